#pragma once
// The test-point picker's model: the grades, subjects and tests of TestPoint.db, the point trees of
// one test (KPoint, TPoint, SPoint), and the one-column lists of chosen points the reports write.

#include "reports/saved_test.h"
#include "storage/sqlite_database.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace fw {

// The three kinds of points, in the order of the picker's tabs.
enum class TPointKind { Knowledge, Skill, Method };
inline constexpr TPointKind kPointKinds[] = {TPointKind::Knowledge, TPointKind::Skill, TPointKind::Method};

// "KPoint", "TPoint" or "SPoint".
QString PointTableName(TPointKind kind);

// The tests of a grade and subject by OrderIndex (ID and Name); empty on failure.
TCatalogue ReadTests(TSqliteDataBase &testPoint, int gradeId, int subjectId);

// A row of a point table.
struct TPointRecord {
    int Id = 0;
    int ParentId = 0;
    QString Summary;
};

struct TPointNode {
    int Id = 0;
    QString Summary;
    int Number = 1;         // position among its siblings, from 1
    int Parent = -1;        // index of the parent node, -1 at the top
    int Depth = 0;          // number of ancestors
    std::vector<int> Children;

    // "<Number>.<Summary>"
    QString Text() const;
};

// The nodes of one tree, each followed by its subtree (the tree's order).
struct TPointTree {
    std::vector<TPointNode> Nodes;
    std::vector<int> Roots;

    bool Empty() const { return Nodes.empty(); }
    // The numbers from the top down joined by "-": "1-3-2".
    QString NumberPath(int node) const;
};

// Builds the tree from rows in sibling order: the rows under ParentID 0, each followed by its own
// children. A row whose parent is missing or that lies on a ParentID loop is left out; every row
// shows at most once.
TPointTree BuildPointTree(const std::vector<TPointRecord> &rows);

// One query for the whole tree of a test: "select <T>ID,ParentID,Summary from <T> where TestID=?
// order by OrderIndex,<T>ID". Empty on failure.
TPointTree LoadPointTree(TSqliteDataBase &testPoint, TPointKind kind, int testId);

// The list text of a node: with numbers two blanks per ancestor, the number path, "." and the
// summary; without numbers the summary alone.
QString PointEntryText(const TPointTree &tree, int node, bool showIndex);

// A list row's summary: the text after its first "." (the whole text when it has none).
QString EntrySummary(const QString &rowText);

// A list of chosen points: never fewer than one row; one blank row is an empty list.
struct TPointList {
    QStringList Rows{QString()};
    int Current = 0;

    bool IsEmpty() const;
    void Clear();
};

// The row whose summary is exactly summary, -1 when there is none.
int FindDuplicate(const TPointList &list, const QString &summary);

// Copies a node into the list: a row already holding its summary becomes current and nothing is
// added; otherwise the entry goes into the only row of an empty list or right after the current
// row, and becomes the current row. False when nothing was added.
bool AddPointToGrid(TPointList &list, const TPointTree &tree, int node, bool showIndex);

// Removes the current row; a list of one row has it blanked.
void DeleteGridRow(TPointList &list);

// Every node of the tree in order, no duplicate check.
void LoadAllPoints(TPointList &list, const TPointTree &tree, bool showIndex);

// One blank row.
void ClearPointGrid(TPointList &list);

// The first entry whose text occurs in text, -1 when none does (or text is blank).
int FirstContainedIn(const TCatalogue &entries, const QString &text);

// The questions of "加载全部" and "清除全部".
inline const QString kLoadAllQuestion = QStringLiteral("全部加载将会覆盖现有考点数据，是否继续？");
inline const QString kClearAllQuestion = QStringLiteral("确定清除所有考点数据 ？");

} // namespace fw
