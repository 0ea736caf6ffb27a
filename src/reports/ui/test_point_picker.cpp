/*
 * A picker that builds lists of knowledge points, skills and methods from the test-point database.
 * Each kind has a tab with an editable grid beside a tree: grade and subject pick the tests, and
 * the chosen test loads the three trees. FPointTrees keeps each tree's node data, which the tree
 * items point into by index. Double-clicking a tree node appends it to the grid and
 * double-clicking a grid row removes it; each edit reads the grid into a TPointList, changes that
 * list and writes it back. A grade or subject change runs LoadTests, which runs LoadPointTrees,
 * and code that sets the selectors blocks their signals and calls LoadTests itself.
 */
#include "reports/ui/test_point_picker.h"

#include "foundation/prompt.h"
#include "statistics/exam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace fw {
namespace {

// Object and tab names per point kind, indexed by Index(kind), so their order must follow the
// kinds' indexes.
struct TPairNames {
    const char *Tab, *Tree, *Grid;
};
constexpr TPairNames kPairs[] = {
    {"知识点", "lstKPoint", "KPointGrid"},
    {"技能", "lstTPoint", "TPointGrid"},
    {"思想方法", "lstSPoint", "SPointGrid"},
};

QTableWidget *MakeGrid(const char *name)
{
    // A new grid holds one row with an empty item, the form an empty list takes.
    auto *grid = new QTableWidget(1, 1);
    grid->setObjectName(QLatin1String(name));
    grid->horizontalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double click removes a row, so editing starts from the keyboard only.
    grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid->setItem(0, 0, new QTableWidgetItem);
    return grid;
}

QTreeWidget *MakeTree(const char *name)
{
    auto *tree = new QTreeWidget;
    tree->setObjectName(QLatin1String(name));
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setIndentation(19);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click adds a node to the grid, so it must not also fold or unfold the node.
    tree->setExpandsOnDoubleClick(false);
    return tree;
}

} // namespace

TTestPointPicker::TTestPointPicker(TPickerKind kind, TSqliteDataBase *testPoint, IPrompt &prompt, QWidget *parent)
    : QWidget(parent), FKind(kind), FDB(testPoint), FPrompt(prompt)
{
    setObjectName(QStringLiteral("tabTestPoint"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    FTabs = new QTabWidget;
    FTabs->setObjectName(QStringLiteral("pcPoints"));
    for (TPointKind k : kPointKinds) {
        const int i = Index(k);
        auto *splitter = new QSplitter(Qt::Horizontal);
        FGrids[i] = MakeGrid(kPairs[i].Grid);
        FTrees[i] = MakeTree(kPairs[i].Tree);
        splitter->addWidget(FGrids[i]);
        splitter->addWidget(FTrees[i]);
        splitter->setStretchFactor(0, 1);
        splitter->setStretchFactor(1, 1);
        // The tree repaints when the splitter between the grid and the tree moves.
        connect(splitter, &QSplitter::splitterMoved, FTrees[i]->viewport(), qOverload<>(&QWidget::update));
        FTabs->addTab(splitter, QString::fromUtf8(kPairs[i].Tab));
        // The picker filters the grid's keys so that Enter can start editing.
        FGrids[i]->installEventFilter(this);
        // Each handler captures its own kind, so a tab acts only on its own tree and grid.
        connect(FTrees[i], &QTreeWidget::itemDoubleClicked, this, [this, k] { AddPointToGrid(k); });
        connect(FGrids[i], &QTableWidget::cellDoubleClicked, this, [this, k] { DeleteGridRow(k); });
    }
    if (kind == TPickerKind::Term) {
        // The term picker hides skills and methods; their grids and trees are still loaded,
        // cleared and counted in ListsEmpty.
        FTabs->setTabVisible(Index(TPointKind::Skill), false);
        FTabs->setTabVisible(Index(TPointKind::Method), false);
    }
    layout->addWidget(FTabs, 1);

    auto *bar = new QHBoxLayout;
    auto addBox = [&](QComboBox *&box, const char *name, const char *caption, int width) {
        box = new QComboBox;
        box->setObjectName(QLatin1String(name));
        box->setMinimumWidth(width);
        auto *label = new QLabel(QString::fromUtf8(caption));
        label->setBuddy(box);
        bar->addWidget(label);
        bar->addWidget(box);
    };
    addBox(selGrade, "selGrade", "年级", 90);
    addBox(selSubject, "selSubject", "学科", 90);
    addBox(selTest, "selTest", "考试", 320);
    // Item 5 of the bar is the test box (labels and boxes alternate: grade label 0 and box 1,
    // subject 2 and 3, test 4 and 5), so the test box takes the spare width.
    bar->setStretch(5, 1);
    chkShowIndex = new QCheckBox(QStringLiteral("显示序号"));
    chkShowIndex->setObjectName(QStringLiteral("chkShowIndex"));
    // Numbering of added points starts checked for unit reports only.
    chkShowIndex->setChecked(kind == TPickerKind::Unit);
    bar->addWidget(chkShowIndex);
    btnLoadAllTreeData = new QPushButton(QStringLiteral("加载全部"));
    btnLoadAllTreeData->setObjectName(QStringLiteral("btnLoadAllTreeData"));
    btnClearData = new QPushButton(QStringLiteral("清除全部"));
    btnClearData->setObjectName(QStringLiteral("btnClearData"));
    bar->addWidget(btnLoadAllTreeData);
    bar->addWidget(btnClearData);
    layout->addLayout(bar);

    connect(selGrade, &QComboBox::currentIndexChanged, this, &TTestPointPicker::selGradeChange);
    connect(selSubject, &QComboBox::currentIndexChanged, this, &TTestPointPicker::selSubjectChange);
    connect(selTest, &QComboBox::currentIndexChanged, this, &TTestPointPicker::selTestChange);
    connect(btnLoadAllTreeData, &QPushButton::clicked, this, &TTestPointPicker::btnLoadAllTreeDataClick);
    connect(btnClearData, &QPushButton::clicked, this, &TTestPointPicker::btnClearDataClick);
}

int TTestPointPicker::SelectedId(QComboBox *box) const
{
    // -1 without a selection, otherwise the ID stored as item data.
    return box->currentIndex() < 0 ? -1 : box->currentData().toInt();
}

void TTestPointPicker::FillLists()
{
    const auto fill = [](QComboBox *box, const TCatalogue &entries) {
        // Blocked so that filling does not start LoadTests for each list; it runs once after both.
        // Without a database both lists stay empty.
        const QSignalBlocker block(box);
        box->clear();
        for (const TCatalogueEntry &e : entries)
            box->addItem(e.Name, e.ID);
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    };
    fill(selGrade, FDB ? ReadGradeTable(*FDB) : TCatalogue());
    fill(selSubject, FDB ? ReadSubjectTable(*FDB) : TCatalogue());
    LoadTests();
}

void TTestPointPicker::Preselect(const TExam *exam)
{
    // Rebuilds an ID-and-name catalogue from a box's items for FirstContainedIn.
    const auto entries = [](QComboBox *box) {
        TCatalogue list;
        for (int i = 0; i < box->count(); ++i)
            list.push_back({box->itemData(i).toInt(), box->itemText(i)});
        return list;
    };
    const auto choose = [](QComboBox *box, int index) {
        const QSignalBlocker block(box);
        box->setCurrentIndex(index);
    };
    if (!exam)
        return;
    const QString name = exam->Name;
    // Unit picker: only the grade follows the exam name, and a blank name returns before any tests
    // are loaded.
    if (FKind == TPickerKind::Unit) {
        const int grade = FirstContainedIn(entries(selGrade), name);
        if (name.trimmed().isEmpty())
            return;
        if (grade >= 0)
            choose(selGrade, grade);
        LoadTests();
        return;
    }
    // Term picker: an exam without classes changes nothing.
    if (exam->Classes.empty())
        return;
    {
        // Exam subjects not already in the list (exact, case-sensitive match) are appended with ID
        // 0, which SelectedId then returns for them.
        const QSignalBlocker block(selSubject);
        for (const TExamSubject &s : exam->Subjects)
            if (selSubject->findText(s.Name, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
                selSubject->addItem(s.Name, 0);
    }
    // The first entries are chosen, then replaced by any grade and subject FirstContainedIn finds
    // for the exam name; all changes are blocked and LoadTests runs once.
    if (selGrade->count() > 0)
        choose(selGrade, 0);
    if (selSubject->count() > 0)
        choose(selSubject, 0);
    if (!name.trimmed().isEmpty()) {
        const int grade = FirstContainedIn(entries(selGrade), name);
        const int subject = FirstContainedIn(entries(selSubject), name);
        if (grade >= 0)
            choose(selGrade, grade);
        if (subject >= 0)
            choose(selSubject, subject);
    }
    LoadTests();
}

void TTestPointPicker::FollowExamSubject(const QString &examSubjectName)
{
    TCatalogue subjects;
    for (int i = 0; i < selSubject->count(); ++i)
        subjects.push_back({selSubject->itemData(i).toInt(), selSubject->itemText(i)});
    const int index = FirstContainedIn(subjects, examSubjectName);
    // No match keeps the current subject and its tests.
    if (index < 0)
        return;
    {
        const QSignalBlocker block(selSubject);
        selSubject->setCurrentIndex(index);
    }
    LoadTests();
}

void TTestPointPicker::ClearAll()
{
    // The selectors, the trees, the node data and all three grids are emptied; the grids get a
    // default TPointList.
    for (QComboBox *box : {selGrade, selSubject, selTest}) {
        const QSignalBlocker block(box);
        box->clear();
    }
    for (TPointKind k : kPointKinds) {
        FPointTrees[Index(k)] = {};
        FTrees[Index(k)]->clear();
        WriteList(k, TPointList());
    }
}

void TTestPointPicker::LoadTests()
{
    {
        const QSignalBlocker block(selTest);
        // The test list, the trees and their node data are emptied first, so a missing database,
        // an unchosen grade or subject, or no tests leave nothing stale.
        selTest->clear();
    }
    for (TPointKind k : kPointKinds) {
        FPointTrees[Index(k)] = {};
        FTrees[Index(k)]->clear();
    }
    if (!FDB || selGrade->currentIndex() < 0 || selSubject->currentIndex() < 0)
        return;
    const TCatalogue tests = ReadTests(*FDB, SelectedId(selGrade), SelectedId(selSubject));
    if (tests.empty())
        return;
    {
        const QSignalBlocker block(selTest);
        for (const TCatalogueEntry &t : tests)
            selTest->addItem(t.Name, t.ID);
        // The first test is chosen with signals blocked, and the trees are then loaded once by
        // hand.
        selTest->setCurrentIndex(0);
    }
    LoadPointTrees();
}

void TTestPointPicker::LoadPointTrees()
{
    // With no tests the trees stay as they are.
    if (selTest->count() == 0)
        return;
    for (TPointKind k : kPointKinds)
        LoadPointTree(k);
}

void TTestPointPicker::LoadPointTree(TPointKind kind)
{
    QTreeWidget *tree = FTrees[Index(kind)];
    TPointTree &points = FPointTrees[Index(kind)];
    // Painting is off while the tree is rebuilt.
    tree->setUpdatesEnabled(false);
    tree->clear();
    points = {};
    if (FDB && selTest->currentIndex() >= 0 && selGrade->currentIndex() >= 0 && selSubject->currentIndex() >= 0)
        points = fw::LoadPointTree(*FDB, kind, SelectedId(selTest));
    // Items are made in node order and a child is attached to items[Parent], so every node's
    // parent must come before it in Nodes; a negative Parent makes a top-level item.
    std::vector<QTreeWidgetItem *> items(points.Nodes.size());
    QList<QTreeWidgetItem *> top;
    for (int i = 0; i < int(points.Nodes.size()); ++i) {
        const TPointNode &node = points.Nodes[i];
        auto *item = new QTreeWidgetItem(QStringList{node.Text()});
        // The node index kept in the user role lets AddPointToGrid find the node in FPointTrees.
        item->setData(0, Qt::UserRole, i);
        items[i] = item;
        if (node.Parent < 0)
            top << item;
        else
            items[node.Parent]->addChild(item);
    }
    tree->addTopLevelItems(top);
    tree->setUpdatesEnabled(true);
    tree->scrollToTop();
}

void TTestPointPicker::selGradeChange()
{
    LoadTests();
}

void TTestPointPicker::selSubjectChange()
{
    LoadTests();
}

void TTestPointPicker::selTestChange()
{
    LoadPointTrees();
}

TPointList TTestPointPicker::ReadList(TPointKind kind) const
{
    const QTableWidget *grid = FGrids[Index(kind)];
    TPointList list;
    // Rows are cleared in case the default list holds any. An empty grid still reads as one blank
    // row, and Current is the current row, or 0 when there is none.
    list.Rows.clear();
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QTableWidgetItem *item = grid->item(r, 0);
        list.Rows << (item ? item->text() : QString());
    }
    if (list.Rows.isEmpty())
        list.Rows << QString();
    list.Current = std::max(grid->currentRow(), 0);
    return list;
}

void TTestPointPicker::WriteList(TPointKind kind, const TPointList &list)
{
    QTableWidget *grid = FGrids[Index(kind)];
    // Items are reused where they exist and created for new rows.
    grid->setRowCount(int(list.Rows.size()));
    for (int r = 0; r < list.Rows.size(); ++r) {
        if (QTableWidgetItem *item = grid->item(r, 0))
            item->setText(list.Rows[r]);
        else
            grid->setItem(r, 0, new QTableWidgetItem(list.Rows[r]));
    }
    grid->setCurrentCell(list.Current, 0);
}

QStringList TTestPointPicker::Points(TPointKind kind) const
{
    return ReadList(kind).Rows;
}

QString TTestPointPicker::SubjectText() const
{
    return selSubject->currentText();
}

bool TTestPointPicker::ListsEmpty() const
{
    // All three kinds count, hidden ones included.
    for (TPointKind k : kPointKinds)
        if (!ReadList(k).IsEmpty())
            return false;
    return true;
}

void TTestPointPicker::AddPointToGrid(TPointKind kind)
{
    const QTreeWidgetItem *item = FTrees[Index(kind)]->currentItem();
    if (!item)
        return;
    // The grid is read, changed through fw::AddPointToGrid with the numbering choice, and written
    // back whole.
    TPointList list = ReadList(kind);
    fw::AddPointToGrid(list, FPointTrees[Index(kind)], item->data(0, Qt::UserRole).toInt(), chkShowIndex->isChecked());
    WriteList(kind, list);
}

void TTestPointPicker::DeleteGridRow(TPointKind kind)
{
    TPointList list = ReadList(kind);
    fw::DeleteGridRow(list);
    WriteList(kind, list);
}

void TTestPointPicker::btnLoadAllTreeDataClick()
{
    // Nothing is loaded when every tree is empty. Confirmation is asked only when a grid already
    // has rows, and each grid is then replaced by its tree's full list.
    bool anyTree = false;
    for (const TPointTree &t : FPointTrees)
        anyTree = anyTree || !t.Empty();
    if (!anyTree)
        return;
    if (!ListsEmpty() && FPrompt.Show(TMsgKind::Warning, kLoadAllQuestion, TMsgButtons::OKCancel) != TMsgResult::OK)
        return;
    for (TPointKind k : kPointKinds) {
        TPointList list;
        fw::LoadAllPoints(list, FPointTrees[Index(k)], chkShowIndex->isChecked());
        WriteList(k, list);
        QTreeWidget *tree = FTrees[Index(k)];
        // Each tree is expanded and its last item in walk order is made current.
        tree->expandAll();
        QTreeWidgetItem *last = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            last = *it;
        if (last)
            tree->setCurrentItem(last);
    }
}

void TTestPointPicker::btnClearDataClick()
{
    // Nothing is cleared when all grids are empty; a confirmed clear also collapses each tree and
    // makes its first top item current.
    if (ListsEmpty())
        return;
    if (FPrompt.Show(TMsgKind::Warning, kClearAllQuestion, TMsgButtons::OKCancel) != TMsgResult::OK)
        return;
    for (TPointKind k : kPointKinds) {
        TPointList list;
        fw::ClearPointGrid(list);
        WriteList(k, list);
        QTreeWidget *tree = FTrees[Index(k)];
        tree->collapseAll();
        if (tree->topLevelItemCount() > 0)
            tree->setCurrentItem(tree->topLevelItem(0));
    }
}

bool TTestPointPicker::eventFilter(QObject *watched, QEvent *event)
{
    // Enter starts editing the current cell, as F2 does.
    if (event->type() == QEvent::KeyPress) {
        auto *grid = qobject_cast<QTableWidget *>(watched);
        const int key = static_cast<QKeyEvent *>(event)->key();
        // An open editor holds the focus; its unused keys still pass through the grid.
        if (grid && grid->hasFocus() && (key == Qt::Key_Return || key == Qt::Key_Enter) && grid->currentItem()) {
            grid->editItem(grid->currentItem());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace fw
