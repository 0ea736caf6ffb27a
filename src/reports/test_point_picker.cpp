/*
 * Reads tests and point tables of TestPoint.db and turns each point table into a numbered tree,
 * then edits the one-column lists of chosen points. LoadPointTree reads the rows in order and
 * BuildPointTree links them through ParentID. PointEntryText gives each node's list text, which
 * AddPointToGrid and LoadAllPoints put into a TPointList. EntrySummary and FindDuplicate compare
 * rows by the text after the first ".", so a point is found whether or not its numbers are shown.
 * A TPointList keeps at least one row, and a single blank row counts as empty.
 */
#include "reports/test_point_picker.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace fw {

QString PointTableName(TPointKind kind)
{
    switch (kind) {
    case TPointKind::Knowledge: return QStringLiteral("KPoint");
    case TPointKind::Skill: return QStringLiteral("TPoint");
    case TPointKind::Method: return QStringLiteral("SPoint");
    }
    // A value outside the enum gives an empty table name.
    return QString();
}

TCatalogue ReadTests(TSqliteDataBase &testPoint, int gradeId, int subjectId)
{
    TCatalogue tests;
    const auto table = testPoint.GetTable(
        QStringLiteral("select TestID,Name from Test where GradeID=? and SubjectID=? order by OrderIndex,TestID"),
        {gradeId, subjectId});
    if (!table)
        return tests;
    for (table->MoveFirst(); !table->Eof(); table->Next())
        tests.push_back({static_cast<int>(table->FieldAsInteger(0)), table->FieldAsString(1)});
    return tests;
}

QString TPointNode::Text() const
{
    return QString::number(Number) + QLatin1Char('.') + Summary;
}

QString TPointTree::NumberPath(int node) const
{
    QStringList numbers;
    // Walks parent links up to -1, prepending each number: the third child of the second child of
    // the first root gives "1-2-3".
    for (int n = node; n >= 0; n = Nodes[n].Parent)
        numbers.prepend(QString::number(Nodes[n].Number));
    return numbers.join(QLatin1Char('-'));
}

TPointTree BuildPointTree(const std::vector<TPointRecord> &rows)
{
    // Grouping keeps query order within each parent, and that order sets the sibling numbers.
    std::unordered_map<int, std::vector<int>> childrenOf;   // parent id -> row indexes in sibling order
    for (int i = 0; i < int(rows.size()); ++i)
        childrenOf[rows[i].ParentId].push_back(i);

    TPointTree tree;
    std::unordered_set<int> visited;
    // Depth first without recursion: a stack of (row, parent node, number).
    struct TPending {
        int Row, Parent, Number;
    };
    std::vector<TPending> stack;
    auto pushChildren = [&](int parentId, int parentNode) {
        const auto it = childrenOf.find(parentId);
        if (it == childrenOf.end())
            return;
        const std::vector<int> &kids = it->second;
        // Pushed in reverse so that the first child is popped first; each number is the row's
        // position among all its siblings, so a skipped sibling still takes up its number.
        for (int k = int(kids.size()) - 1; k >= 0; --k)
            stack.push_back({kids[k], parentNode, k + 1});
    };
    pushChildren(0, -1);
    while (!stack.empty()) {
        const TPending p = stack.back();
        stack.pop_back();
        const TPointRecord &row = rows[p.Row];
        // Rows with Id 0 would list the top level again, and visited stops ParentID loops and
        // repeated Ids.
        if (row.Id == 0 || !visited.insert(row.Id).second)
            continue;
        TPointNode node;
        node.Id = row.Id;
        node.Summary = row.Summary;
        node.Number = p.Number;
        node.Parent = p.Parent;
        node.Depth = p.Parent < 0 ? 0 : tree.Nodes[p.Parent].Depth + 1;
        const int index = int(tree.Nodes.size());
        tree.Nodes.push_back(std::move(node));
        if (p.Parent < 0)
            tree.Roots.push_back(index);
        else
            tree.Nodes[p.Parent].Children.push_back(index);
        // Children go on the stack right after their parent is added, so they pop next and each
        // node is followed by its whole subtree.
        pushChildren(row.Id, index);
    }
    return tree;
}

TPointTree LoadPointTree(TSqliteDataBase &testPoint, TPointKind kind, int testId)
{
    const QString t = PointTableName(kind);
    const auto table = testPoint.GetTable(
        QStringLiteral("select %1ID,ParentID,Summary from %1 where TestID=? order by OrderIndex,%1ID").arg(t), {testId});
    if (!table)
        return {};
    std::vector<TPointRecord> rows;
    rows.reserve(size_t(table->RowCount()));
    for (table->MoveFirst(); !table->Eof(); table->Next())
        rows.push_back({static_cast<int>(table->FieldAsInteger(0)), static_cast<int>(table->FieldAsInteger(1)),
                        table->FieldAsString(2)});
    return BuildPointTree(rows);
}

QString PointEntryText(const TPointTree &tree, int node, bool showIndex)
{
    const TPointNode &n = tree.Nodes[node];
    if (!showIndex)
        return n.Summary;
    // A node at depth 2 with path "1-3-2" gives four blanks, then "1-3-2." and the summary.
    return QString(2 * n.Depth, QLatin1Char(' ')) + tree.NumberPath(node) + QLatin1Char('.') + n.Summary;
}

QString EntrySummary(const QString &rowText)
{
    const qsizetype dot = rowText.indexOf(QLatin1Char('.'));
    // "1-3-2.Sum" gives "Sum"; a summary that contains its own "." loses the part before the first
    // one.
    return dot < 0 ? rowText : rowText.mid(dot + 1);
}

bool TPointList::IsEmpty() const
{
    // A row of blanks only also counts as empty.
    return Rows.size() == 1 && Rows.front().trimmed().isEmpty();
}

void TPointList::Clear()
{
    Rows = QStringList{QString()};
    Current = 0;
}

int FindDuplicate(const TPointList &list, const QString &summary)
{
    for (int i = 0; i < list.Rows.size(); ++i)
        if (EntrySummary(list.Rows[i]) == summary)
            return i;
    return -1;
}

bool AddPointToGrid(TPointList &list, const TPointTree &tree, int node, bool showIndex)
{
    if (tree.Empty() || node < 0 || node >= int(tree.Nodes.size()) || tree.Nodes[node].Text().trimmed().isEmpty())
        return false;
    // Restores the one-row invariant before any row is indexed.
    if (list.Rows.isEmpty())
        list.Clear();
    // Compared by summary only, so a point shown with numbers matches the same point shown without
    // them.
    const int duplicate = FindDuplicate(list, tree.Nodes[node].Summary);
    if (duplicate >= 0) {
        list.Current = duplicate;
        return false;
    }
    const QString entry = PointEntryText(tree, node, showIndex);
    if (list.IsEmpty()) {
        list.Rows[0] = entry;
        list.Current = 0;
        return true;
    }
    // Inserts after the clamped current row: with 3 rows and current 1 the entry goes to row 2.
    const int at = std::clamp(list.Current, 0, int(list.Rows.size()) - 1) + 1;
    list.Rows.insert(at, entry);
    list.Current = at;
    return true;
}

void DeleteGridRow(TPointList &list)
{
    // A single row is blanked rather than removed, keeping at least one row.
    if (list.Rows.size() <= 1) {
        list.Clear();
        return;
    }
    const int row = std::clamp(list.Current, 0, int(list.Rows.size()) - 1);
    list.Rows.removeAt(row);
    // Removing the last row moves the current row to the new last row.
    list.Current = std::min(row, int(list.Rows.size()) - 1);
}

void LoadAllPoints(TPointList &list, const TPointTree &tree, bool showIndex)
{
    list.Clear();
    if (tree.Empty())
        return;
    // An empty tree keeps the one blank row from Clear; otherwise that row is dropped before the
    // nodes are filled in.
    list.Rows.clear();
    list.Rows.reserve(qsizetype(tree.Nodes.size()));
    for (int i = 0; i < int(tree.Nodes.size()); ++i)
        list.Rows << PointEntryText(tree, i, showIndex);
    list.Current = int(list.Rows.size()) - 1;
}

void ClearPointGrid(TPointList &list)
{
    list.Clear();
}

int FirstContainedIn(const TCatalogue &entries, const QString &text)
{
    // Blank text returns -1, and entries with empty names are skipped because every text contains
    // "".
    if (text.trimmed().isEmpty())
        return -1;
    for (int i = 0; i < int(entries.size()); ++i)
        if (!entries[i].Name.isEmpty() && text.contains(entries[i].Name))
            return i;
    return -1;
}

} // namespace fw
