#pragma once
// The tab "考点" of the report views: a grade, subject and test of TestPoint.db, the test's three
// point trees, and three one-column lists of chosen points that the reports write.

#include "reports/test_point_picker.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;

namespace fw {

class IPrompt;
class TExam;

// The unit view shows all three kinds and starts with numbers shown; the term view shows only the
// knowledge points (the other two pairs still exist) and starts without numbers.
enum class TPickerKind { Unit, Term };

class TTestPointPicker : public QWidget {
    Q_OBJECT
public:
    TTestPointPicker(TPickerKind kind, TSqliteDataBase *testPoint, IPrompt &prompt, QWidget *parent = nullptr);

    TPickerKind Kind() const { return FKind; }
    void SetDatabase(TSqliteDataBase *testPoint) { FDB = testPoint; }

    // Part of the view's "数据获取": the grade and subject lists (first entries chosen), then the tests.
    void FillLists();
    // The rest of it: the choices that follow the loaded exam (null: none).
    void Preselect(const TExam *exam);
    // The statistics page's subject: the first picker subject whose name occurs in it becomes the
    // chosen one and the tests are loaded again; none: nothing changes.
    void FollowExamSubject(const QString &examSubjectName);
    // "数据清除": blank lists, empty drop-downs and trees.
    void ClearAll();

    void LoadTests();
    void LoadPointTrees();

    // The list of a kind as the reports read it (the rows' texts).
    QStringList Points(TPointKind kind) const;
    // The chosen subject's text ("" when none).
    QString SubjectText() const;
    QTreeWidget *Tree(TPointKind kind) const { return FTrees[Index(kind)]; }
    QTableWidget *Grid(TPointKind kind) const { return FGrids[Index(kind)]; }
    QTabWidget *Tabs() const { return FTabs; }

    // Handlers, by their controls.
    void selGradeChange();
    void selSubjectChange();
    void selTestChange();
    void AddPointToGrid(TPointKind kind);
    void DeleteGridRow(TPointKind kind);
    void btnLoadAllTreeDataClick();
    void btnClearDataClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static int Index(TPointKind kind) { return static_cast<int>(kind); }
    int SelectedId(QComboBox *box) const;
    void LoadPointTree(TPointKind kind);
    TPointList ReadList(TPointKind kind) const;
    void WriteList(TPointKind kind, const TPointList &list);
    bool ListsEmpty() const;

    TPickerKind FKind;
    TSqliteDataBase *FDB;
    IPrompt &FPrompt;
    std::array<TPointTree, 3> FPointTrees;
    std::array<QTreeWidget *, 3> FTrees{};
    std::array<QTableWidget *, 3> FGrids{};
    QTabWidget *FTabs = nullptr;
    QComboBox *selGrade = nullptr;
    QComboBox *selSubject = nullptr;
    QComboBox *selTest = nullptr;
    QCheckBox *chkShowIndex = nullptr;
    QPushButton *btnLoadAllTreeData = nullptr;
    QPushButton *btnClearData = nullptr;
};

} // namespace fw
