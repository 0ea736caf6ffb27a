/*
 * Runs the modal test-archive window: the constructor reads the grade and subject catalogues,
 * builds the actions and widgets, sets the default date range, and shows page 1 of the saved tests
 * in that range. Each way of changing the list (find, all tests, save, delete, clear, restore)
 * follows the same order: replace FListSQL, call QueryTests to fetch FListTable and rebuild the
 * page count, then call ShowPage. ShowPage reads only FListTable and FPageCount, so it must come
 * after QueryTests. The database tools go through FMaintenance inside a
 * SetBusy(true)/SetBusy(false) pair. Each host callback is checked before it is called, so an
 * empty one is skipped.
 */
#include "reports/ui/admin_test_form.h"

#include "foundation/log.h"
#include "foundation/prompt.h"
#include "foundation/ui/file_folders.h"
#include "reports/ui/save_test_form.h"
#include "statistics/score_sheet_check.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace fw {
namespace {

// Gives the first chosen path, or an empty string when the dialog is null, is cancelled or returns
// no selection; callers treat an empty string as a cancel.
QString FileDialogChoice(QFileDialog *dialog)
{
    if (!dialog || dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().first();
}

// The new combo belongs to parent, and its object name lets the widget be found by name.
QComboBox *NewCombo(QWidget *parent, const char *name, int width)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setMinimumWidth(width);
    return box;
}

// The fixed yyyy-MM-dd format is what the list's date column width of 90 is sized for.
QDateEdit *NewDateEdit(QWidget *parent, const char *name)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

// Signals are blocked so that clearing and refilling emit no currentIndexChanged. Each entry's ID
// is stored as item data, which ac_FindExecute reads back with currentData(). Index -1 leaves
// nothing chosen, which ac_FindExecute treats as no filter for grade and subject.
void FillCombo(QComboBox *box, const std::vector<TFilterEntry> &entries)
{
    const QSignalBlocker block(box);
    box->clear();
    for (const TFilterEntry &e : entries)
        box->addItem(e.Text, e.ID);
    box->setCurrentIndex(-1);
}

} // namespace

// The dialogs are captured as raw pointers, so they must outlive every copy of the host whose
// chooser functions can still be called. A null dialog makes its chooser return an empty string,
// which counts as a cancel.
void TArchiveHost::UseFileDialogs(QFileDialog *openDialog, QFileDialog *saveDialog, const QString &startFolder)
{
    ChooseBackupFile = [saveDialog, startFolder](const QString &proposed) {
        if (!saveDialog)
            return QString();
        saveDialog->setDirectory(StartFolder(TFileKind::Backup, startFolder));
        // Only the file name of the proposed path is preselected; the folder always comes from
        // StartFolder, so the proposed path's own folder is never used.
        saveDialog->selectFile(QFileInfo(proposed).fileName());
        const QString chosen = FileDialogChoice(saveDialog);
        RememberFolder(TFileKind::Backup, chosen);
        return chosen;
    };
    ChooseRestoreFile = [openDialog, startFolder] {
        if (!openDialog)
            return QString();
        openDialog->setDirectory(StartFolder(TFileKind::Backup, startFolder));
        // Clears the previous selection so the open dialog starts with no file chosen.
        openDialog->selectFile(QString());
        const QString chosen = FileDialogChoice(openDialog);
        RememberFolder(TFileKind::Backup, chosen);
        return chosen;
    };
}

// host.Prompt, host.Progress and host.TestData are dereferenced without checks, so all three must
// be non-null. FHost keeps its own copy of the host, including its callbacks.
TfrmAdminTest::TfrmAdminTest(const TArchiveHost &host, QWidget *parent)
    : QDialog(parent), FHost(host), FPrompt(*host.Prompt), FProgress(*host.Progress)
{
    setObjectName(QStringLiteral("frmAdminTest"));
    setWindowTitle(QStringLiteral("测验管理"));
    setModal(true);
    resize(984, 602);
    FMaintenance = std::make_unique<TTestDataMaintenance>(*FHost.TestData, FHost.DatabaseFiles, FPrompt, FProgress);

    // FormCreate
    if (FHost.TestPoint) {
        // Without TestPoint both catalogues stay empty, and the list and filter texts are built
        // from empty tables.
        FGrades = ReadGradeTable(*FHost.TestPoint);
        FSubjects = ReadSubjectTable(*FHost.TestPoint);
    }
    BuildLayout();
    // Checked only once, here. A widget inside a tool bar is shown or hidden through the action
    // returned by addWidget, which is why FSaveButton is used rather than btnSave.
    FSaveButton->setVisible(FHost.Exam && FHost.Exam());
    // The date edits must hold the default range before the default query reads them on the next
    // line.
    SetDefaultDateRange(false);
    FListSQL = DefaultListQuery({deTestStartDate->date(), deTestEndDate->date()});
    QueryTests();
    ShowPage(1);
    FillFilterLists();
}

TfrmAdminTest::~TfrmAdminTest() = default;

// Registers the action in FActions under its object name; a second action with the same name would
// replace the first in the map. A null slot leaves the connection to the caller.
QAction *TfrmAdminTest::NewAction(const char *name, const QString &caption, void (TfrmAdminTest::*slot)())
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    FActions[action->objectName()] = action;
    return action;
}

// Gives null for an unknown name. Callers in this file call methods on the result directly, so the
// names they pass must match ones registered in BuildLayout.
QAction *TfrmAdminTest::Action(const QString &name) const
{
    const auto it = FActions.find(name);
    return it == FActions.end() ? nullptr : it->second;
}

void TfrmAdminTest::BuildLayout()
{
    NewAction("ac_Find", QStringLiteral("查找测验"), &TfrmAdminTest::ac_FindExecute);
    NewAction("ac_AllTest", QStringLiteral("全部测验"), &TfrmAdminTest::ac_AllTestExecute);
    NewAction("ac_Clear", QStringLiteral("清除选项"), &TfrmAdminTest::ac_ClearExecute);
    NewAction("ac_Load", QStringLiteral("加载测验"), &TfrmAdminTest::ac_LoadExecute);
    NewAction("ac_Delete", QStringLiteral("删除测验"), &TfrmAdminTest::ac_DeleteExecute);
    NewAction("ac_Save", QStringLiteral("保存测验"), &TfrmAdminTest::ac_SaveExecute);
    NewAction("ac_ZipData", QStringLiteral("压缩数据库"), &TfrmAdminTest::ac_ZipDataExecute);
    NewAction("ac_ClearData", QStringLiteral("清空数据库"), &TfrmAdminTest::ac_ClearDataExecute);
    NewAction("ac_BackupData", QStringLiteral("备份数据库"), &TfrmAdminTest::ac_BackupDataExecute);
    NewAction("ac_RestoreData", QStringLiteral("还原数据库"), &TfrmAdminTest::ac_RestoreDataExecute);
    NewAction("ac_Close", QStringLiteral("关闭窗体"), nullptr);
    // Closing this way ends the modal run with Rejected.
    connect(Action(QStringLiteral("ac_Close")), &QAction::triggered, this, &QDialog::reject);
    // Gets no slot here; it gives btnQuick its caption, while the commands are in mnuQuick and
    // open from the button's arrow.
    NewAction("ac_Quick", QStringLiteral("工具"), nullptr);
    NewAction("ac_First", QStringLiteral("首页"), nullptr);
    NewAction("ac_Prev", QStringLiteral("上一页"), nullptr);
    NewAction("ac_Next", QStringLiteral("下一页"), nullptr);
    NewAction("ac_Last", QStringLiteral("末页"), nullptr);
    // Each guard skips a redraw of the page already shown and keeps Prev above 1 and Next at or
    // below FPageCount.
    connect(Action(QStringLiteral("ac_First")), &QAction::triggered, this, [this] {
        if (FCurrentPage != 1)
            ShowPage(1);
    });
    connect(Action(QStringLiteral("ac_Prev")), &QAction::triggered, this, [this] {
        if (FCurrentPage > 1)
            ShowPage(FCurrentPage - 1);
    });
    connect(Action(QStringLiteral("ac_Next")), &QAction::triggered, this, [this] {
        if (FCurrentPage < FPageCount)
            ShowPage(FCurrentPage + 1);
    });
    connect(Action(QStringLiteral("ac_Last")), &QAction::triggered, this, [this] {
        if (FCurrentPage != FPageCount)
            ShowPage(FPageCount);
    });

    // Tool bar
    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    selStartYear = NewCombo(this, "selStartYear", 90);
    selGrade = NewCombo(this, "selGrade", 90);
    selClass = NewCombo(this, "selClass", 90);
    selSubject = NewCombo(this, "selSubject", 90);
    deTestStartDate = NewDateEdit(this, "deTestStartDate");
    deTestEndDate = NewDateEdit(this, "deTestEndDate");
    // The two date edits are separated by a "-" label to read as a range.
    for (QWidget *w : std::initializer_list<QWidget *>{selStartYear, selGrade, selClass, selSubject, deTestStartDate})
        toolBar->addWidget(w);
    toolBar->addWidget(new QLabel(QStringLiteral("-"), this));
    toolBar->addWidget(deTestEndDate);

    mnuQuick = new QMenu(this);
    mnuQuick->setObjectName(QStringLiteral("mnuQuick"));
    mnuQuick->addAction(Action(QStringLiteral("ac_Clear")));
    mnuQuick->addAction(Action(QStringLiteral("ac_AllTest")));
    mnuQuick->addSeparator();
    for (const char *name : {"ac_ZipData", "ac_ClearData", "ac_BackupData", "ac_RestoreData"})
        mnuQuick->addAction(Action(QLatin1String(name)));
    btnQuick = new QToolButton(this);
    btnQuick->setObjectName(QStringLiteral("btnQuick"));
    btnQuick->setDefaultAction(Action(QStringLiteral("ac_Quick")));
    btnQuick->setMenu(mnuQuick);
    btnQuick->setPopupMode(QToolButton::MenuButtonPopup);
    toolBar->addWidget(btnQuick);
    btnFind = new QToolButton(this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setDefaultAction(Action(QStringLiteral("ac_Find")));
    toolBar->addWidget(btnFind);
    btnSave = new QToolButton(this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefaultAction(Action(QStringLiteral("ac_Save")));
    // Keeps the action that stands for btnSave in the tool bar, used by the constructor to show or
    // hide it.
    FSaveButton = toolBar->addWidget(btnSave);

    // The list
    lstTest = new QTreeWidget(this);
    lstTest->setObjectName(QStringLiteral("lstTest"));
    lstTest->setRootIsDecorated(false);
    lstTest->setSelectionMode(QAbstractItemView::SingleSelection);
    lstTest->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstTest->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstTest->setUniformRowHeights(true);
    lstTest->setHeaderLabels({QStringLiteral(" 序号"), QStringLiteral(" 届"), QStringLiteral(" 年级"),
                              QStringLiteral(" 班级"), QStringLiteral(" 学科"), QStringLiteral(" 名称"),
                              QStringLiteral(" 日期")});
    const int widths[] = {60, 60, 60, 60, 80, 0, 90};   // 90: a whole "yyyy-MM-dd" in the CJK font
    for (int c = 0; c < 7; ++c) {
        if (widths[c] > 0)
            lstTest->setColumnWidth(c, widths[c]);
        // Column 0 and the name column keep the default alignment. The other headers are centred
        // to match the cells that ShowPage centres.
        if (c != 0 && c != 5)
            lstTest->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    }
    // Without this the date column would absorb the spare width; with it only the name column
    // stretches.
    lstTest->header()->setStretchLastSection(false);
    lstTest->header()->setSectionResizeMode(5, QHeaderView::Stretch);
    lstTest->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstTest, &QTreeWidget::customContextMenuRequested, this, &TfrmAdminTest::ShowListMenu);
    // Loads only when the current row is also selected, the same test ac_LoadExecute applies.
    connect(lstTest, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (lstTest->currentItem() && lstTest->currentItem()->isSelected())
            ac_LoadExecute();
    });

    // The navigation
    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    // pnlNav is a plain child of pnlBottom and not in a layout, so CenterNav has to place it by
    // hand.
    pnlBottom->setFixedHeight(36);
    pnlNav = new QWidget(pnlBottom);
    pnlNav->setObjectName(QStringLiteral("pnlNav"));
    auto *nav = new QHBoxLayout(pnlNav);
    nav->setContentsMargins(0, 4, 0, 4);
    auto navButton = [&](QToolButton *&button, const char *name, const char *action) {
        button = new QToolButton(pnlNav);
        button->setObjectName(QLatin1String(name));
        button->setDefaultAction(Action(QLatin1String(action)));
        nav->addWidget(button);
    };
    navButton(btnFirst, "btnFirst", "ac_First");
    navButton(btnPrev, "btnPrev", "ac_Prev");
    navButton(btnNext, "btnNext", "ac_Next");
    navButton(btnLast, "btnLast", "ac_Last");
    selPageNum = NewCombo(pnlNav, "selPageNum", 80);
    nav->addWidget(selPageNum);
    // Index -1, which comes when the combo is cleared, is ignored. QueryTests and ShowPage change
    // the combo with signals blocked, so only a user's pick gets here; picking the third entry
    // gives index 2 and ShowPage(3).
    connect(selPageNum, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            ShowPage(index + 1);
    });
    txtTotal = new QLabel(pnlNav);
    txtTotal->setObjectName(QStringLiteral("txtTotal"));
    txtTotal->setMinimumWidth(80);
    nav->addWidget(txtTotal);
    pnlNav->adjustSize();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(lstTest, 1);
    layout->addWidget(pnlBottom);
}

// The bottom panel's width follows the window, so the navigation has to be re-centred after every
// resize.
void TfrmAdminTest::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    CenterNav();
}

// The panel is sized to its buttons and label first, because txtTotal's text changes its width.
// For example, a bottom width of 984 and a nav width of 300 give x = (984 - 300) / 2 = 342.
void TfrmAdminTest::CenterNav()
{
    pnlNav->adjustSize();
    pnlNav->move((pnlBottom->width() - pnlNav->width()) / 2, 0);
}

// pos is in viewport coordinates, which itemAt expects and mapToGlobal turns into the screen point
// for the menu. Close is always offered; Load and Delete only when the row under the cursor is
// selected.
void TfrmAdminTest::ShowListMenu(const QPoint &pos)
{
    QMenu menu(this);
    menu.addAction(Action(QStringLiteral("ac_Close")));
    const QTreeWidgetItem *item = lstTest->itemAt(pos);
    if (item && item->isSelected()) {
        menu.addAction(Action(QStringLiteral("ac_Load")));
        menu.addAction(Action(QStringLiteral("ac_Delete")));
    }
    menu.exec(lstTest->viewport()->mapToGlobal(pos));
}

// Calls must come in pairs, because the override cursor is a stack and every true needs a matching
// false to restore it. processEvents lets the disabled state and the wait cursor paint before the
// blocking work starts.
void TfrmAdminTest::SetBusy(bool busy)
{
    if (busy) {
        setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::processEvents();
    } else {
        QApplication::restoreOverrideCursor();
        setEnabled(true);
    }
}

// DefaultDateRange builds the range from the test data and today's date; fromOldest is passed
// through unchanged.
void TfrmAdminTest::SetDefaultDateRange(bool fromOldest)
{
    const TDateRange range = DefaultDateRange(*FHost.TestData, fromOldest, QDate::currentDate());
    deTestStartDate->setDate(range.Start);
    deTestEndDate->setDate(range.End);
}

// A null table counts as 0 rows, which gives the count PageCountOf returns for 0 rows.
void TfrmAdminTest::QueryTests()
{
    FListTable = FHost.TestData->GetTable(FListSQL.Sql, FListSQL.Params);
    const int rows = FListTable ? FListTable->RowCount() : 0;
    FPageCount = PageCountOf(rows);
    {
        // Blocked so that refilling does not call ShowPage through the combo's slot; callers call
        // ShowPage themselves afterwards.
        const QSignalBlocker block(selPageNum);
        selPageNum->clear();
        for (int p = 1; p <= FPageCount; ++p)
            selPageNum->addItem(PageText(p));
        selPageNum->setCurrentIndex(FPageCount > 0 ? 0 : -1);
    }
    // Disabled only when there is exactly one page.
    selPageNum->setEnabled(FPageCount != 1);
    txtTotal->setText(TotalText(rows));
    CenterNav();
}

// Does nothing until a query has produced a table. FCurrentPage takes the page number PageRows
// returns, not page itself.
void TfrmAdminTest::ShowPage(int page)
{
    if (!FListTable)
        return;
    const TPageRows rows = PageRows(page, FListTable->RowCount());
    FCurrentPage = rows.Page;
    lstTest->clear();
    QList<QTreeWidgetItem *> items;
    // The table is walked as a cursor: it is rewound, then advanced past rows.First rows. If
    // PageRows gives First 20 and Last 39, 20 rows are skipped and rows 20 to 39 are shown.
    FListTable->MoveFirst();
    for (int r = 0; r < rows.First; ++r)
        FListTable->Next();
    // Rows First to Last are both included, and the cursor advances after each line has been read.
    for (int r = rows.First; r <= rows.Last; ++r, FListTable->Next()) {
        // ListLineTexts reads the row under the cursor and turns grade and subject IDs into text
        // through the two catalogues.
        auto *item = new QTreeWidgetItem(ListLineTexts(*FListTable, FGrades, FSubjects));
        for (int c = 1; c < 7; ++c)
            if (c != 5)
                item->setTextAlignment(c, Qt::AlignCenter);
        items << item;
    }
    // Added in one batch rather than row by row.
    lstTest->addTopLevelItems(items);
    const TNavState nav = NavState(FCurrentPage, FPageCount);
    Action(QStringLiteral("ac_First"))->setEnabled(nav.First);
    Action(QStringLiteral("ac_Prev"))->setEnabled(nav.Prev);
    Action(QStringLiteral("ac_Next"))->setEnabled(nav.Next);
    Action(QStringLiteral("ac_Last"))->setEnabled(nav.Last);
    // Blocked so that moving the combo does not call ShowPage again through its slot.
    if (FPageCount >= 2) {
        const QSignalBlocker block(selPageNum);
        selPageNum->setCurrentIndex(FCurrentPage - 1);
    }
}

void TfrmAdminTest::FillFilterLists()
{
    const TFilterLists lists = ReadFilterLists(*FHost.TestData, FGrades, FSubjects);
    FillCombo(selStartYear, lists.StartYears);
    FillCombo(selGrade, lists.Grades);
    FillCombo(selClass, lists.Classes);
    FillCombo(selSubject, lists.Subjects);
}

// Both dates must be valid and end must not come before start, or nothing is queried.
void TfrmAdminTest::ac_FindExecute()
{
    const QDate start = deTestStartDate->date(), end = deTestEndDate->date();
    if (!start.isValid() || !end.isValid()) {
        FPrompt.Warning(QStringLiteral("日期有误"));
        return;
    }
    if (end < start) {
        FPrompt.Warning(QStringLiteral("日期范围有误"));
        return;
    }
    TArchiveFilter filter;
    filter.StartYearText = selStartYear->currentText();
    // Grade and subject are set only when an entry is chosen; with index -1 the filter keeps its
    // default for them. The year and class filters take the combo text, which is empty when
    // nothing is chosen.
    if (selGrade->currentIndex() >= 0)
        filter.GradeID = selGrade->currentData().toInt();
    filter.ClassText = selClass->currentText();
    if (selSubject->currentIndex() >= 0)
        filter.SubjectID = selSubject->currentData().toInt();
    filter.Range = {start, end};
    FListSQL = FindQuery(filter);
    QueryTests();
    ShowPage(1);
}

// Resets the filters and dates but does not query again, so the list stays as it is until the next
// Find.
void TfrmAdminTest::ac_ClearExecute()
{
    for (QComboBox *box : {selStartYear, selGrade, selClass, selSubject})
        box->setCurrentIndex(-1);
    SetDefaultDateRange(false);
    selStartYear->setFocus();
}

void TfrmAdminTest::ac_AllTestExecute()
{
    for (QComboBox *box : {selStartYear, selGrade, selClass, selSubject})
        box->setCurrentIndex(-1);
    // The dates are reset from the oldest test, but AllTestsQuery does not read them.
    SetDefaultDateRange(true);
    FListSQL = AllTestsQuery();
    QueryTests();
    ShowPage(1);
    selStartYear->setFocus();
}

// The test id is read from column 0's text; text that is not a number loads nothing.
void TfrmAdminTest::ac_LoadExecute()
{
    const QTreeWidgetItem *item = lstTest->currentItem();
    if (!item || !item->isSelected())
        return;
    bool ok = false;
    const qint64 testId = item->text(0).toLongLong(&ok);
    if (ok)
        LoadTest(testId);
}

// The host's sheet is cleared and this window hidden before reading. accept() runs whatever
// happens, even after an error or an exception, so the window always closes with Accepted.
void TfrmAdminTest::LoadTest(qint64 testId)
{
    try {
        if (FHost.ClearData)
            FHost.ClearData();
        hide();
        TLoadedTest loaded;
        // When the test cannot be read, only a message is shown, and the cleared sheet stays
        // empty.
        if (!ReadSavedTest(*FHost.TestData, testId, FSubjects, loaded)) {
            FPrompt.Information(QStringLiteral("测验不存在，无法加载。"));
        } else if (TSheet *sheet = FHost.DataSheet ? FHost.DataSheet() : nullptr) {
            FillSheet(loaded, *sheet);
            // The exam id and date and the teachers are passed on only when the loaded test has
            // its test row.
            if (loaded.HasTestRow) {
                PendingExamId = int(loaded.Test.TestID);
                PendingExamDate = loaded.Test.StoredDate;
                if (FHost.SetTeachers)
                    FHost.SetTeachers(loaded.Teachers);
            }
            if (FHost.TestLoaded)
                FHost.TestLoaded();
            btnSave->setEnabled(false);
        }
    } catch (const std::exception &e) {
        FPrompt.Error(QString::fromUtf8(e.what()));
    }
    accept();
    QApplication::processEvents();
}

void TfrmAdminTest::ac_DeleteExecute()
{
    const QTreeWidgetItem *item = lstTest->currentItem();
    if (!item || !item->isSelected())
        return;
    // The confirmation names the test from column 5; any answer other than Yes cancels.
    if (FPrompt.Show(TMsgKind::Warning, QStringLiteral("是否要删除【") + item->text(5) + QStringLiteral("】"),
                     TMsgButtons::YesNo) != TMsgResult::Yes)
        return;
    // Remembers the page so the list can come back near it after the delete.
    const int shown = FCurrentPage;
    const QString testId = item->text(0);
    QApplication::processEvents();
    setEnabled(false);
    QString error;
    // The window is disabled while the delete runs; on failure the error text is shown and the
    // list is left as it was.
    const bool deleted = DeleteSavedTest(*FHost.TestData, testId.toLongLong(), error);
    setEnabled(true);
    if (!deleted) {
        FPrompt.Error(error);
        return;
    }
    QueryTests();
    // Keeps the page unless it is gone: deleting the only row on page 3 of 3 leaves 2 pages, and
    // page 2 is shown.
    ShowPage(std::min(FPageCount, shown));
    // The filter lists are refilled because the deleted test may have been the only one with some
    // year, grade, class or subject.
    FillFilterLists();
    // Clears the selection, so Load and Delete need a new pick.
    lstTest->clearSelection();
    lstTest->setCurrentItem(nullptr);
}

void TfrmAdminTest::ac_SaveExecute()
{
    // Saving needs both a computed exam and the sheet; without either, nothing happens.
    const std::shared_ptr<const TExam> exam = FHost.Exam ? FHost.Exam() : nullptr;
    TSheet *sheet = FHost.DataSheet ? FHost.DataSheet() : nullptr;
    if (!exam || !sheet)
        return;
    // The dialog runs over this window, which stays open: hiding a window that runs modally would
    // end its modal run. Both are centred on the main window.
    TfrmSaveTest dialog(*exam, *sheet, *FHost.TestData, FGrades, FSubjects, FPrompt, FProgress, this);
    dialog.exec();
    // After a save the list goes back to the default range, so the new test shows among the
    // latest.
    if (dialog.Saved()) {
        SetDefaultDateRange(false);
        FListSQL = DefaultListQuery({deTestStartDate->date(), deTestEndDate->date()});
        QueryTests();
        ShowPage(1);
        FillFilterLists();
    }
    // Brings this window back in front once the save dialog has closed.
    raise();
    activateWindow();
}

void TfrmAdminTest::ac_ZipDataExecute()
{
    SetBusy(true);
    const bool ok = FMaintenance->Compact();
    SetBusy(false);
    if (ok)
        FPrompt.Information(QStringLiteral("数据库压缩完成"));
    else
        FPrompt.Warning(QStringLiteral("数据库压缩失败"));
}

// The query is rerun with the current dates while the window is still busy, so the emptied list is
// shown before SetBusy(false) returns control.
void TfrmAdminTest::ac_ClearDataExecute()
{
    if (FPrompt.Show(TMsgKind::Warning, QStringLiteral("是否清空并初始化数据库？"), TMsgButtons::YesNo) != TMsgResult::Yes)
        return;
    SetBusy(true);
    const bool ok = FMaintenance->Clear();
    if (ok) {
        FListSQL = DefaultListQuery({deTestStartDate->date(), deTestEndDate->date()});
        QueryTests();
        ShowPage(1);
        FillFilterLists();
    }
    SetBusy(false);
    // The progress is closed whether or not the clear worked.
    FProgress.Finish();
    if (ok) {
        if (FHost.DatabaseChanged)
            FHost.DatabaseChanged();
        FPrompt.Information(QStringLiteral("数据库清空完成"));
    } else {
        FPrompt.Warning(QStringLiteral("数据库清空失败"));
    }
}

void TfrmAdminTest::ac_BackupDataExecute()
{
    // The proposed backup is TestData_ followed by today's date as eight digits and .bak, in the
    // database file's folder.
    const QString proposed = QFileInfo(FHost.TestData->FileName()).absolutePath() + QStringLiteral("/TestData_") +
                             QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".bak");
    const QString chosen = FHost.ChooseBackupFile ? FHost.ChooseBackupFile(proposed) : QString();
    if (chosen.isEmpty())
        return;
    SetBusy(true);
    const TBackupResult result = FMaintenance->Backup(chosen);
    SetBusy(false);
    // OntoDatabase means the chosen path is the database file itself; nothing is written over it.
    switch (result) {
    case TBackupResult::OntoDatabase:
        FPrompt.Warning(QStringLiteral("不能覆盖数据库文件 \"") + FHost.TestData->FileName() + QLatin1Char('"'));
        break;
    case TBackupResult::Done:
        FPrompt.Information(QStringLiteral("数据库备份完成"));
        break;
    case TBackupResult::Failed:
        FPrompt.Warning(QStringLiteral("数据库备份失败"));
        break;
    }
}

void TfrmAdminTest::ac_RestoreDataExecute()
{
    const QString chosen = FHost.ChooseRestoreFile ? FHost.ChooseRestoreFile() : QString();
    if (chosen.isEmpty())
        return;
    SetBusy(true);
    const TRestoreResult result = FMaintenance->Restore(chosen);
    SetBusy(false);
    // The progress is closed before any message, whatever the outcome.
    FProgress.Finish();
    switch (result.Outcome) {
    // Ignored shows no message.
    case TRestoreOutcome::Ignored:
        break;
    case TRestoreOutcome::Locked:
        FPrompt.Warning(QStringLiteral("数据库文件被锁定，请尝试系统重启后再还原。"));
        break;
    case TRestoreOutcome::Failed:
        FPrompt.Error(QStringLiteral("未知故障，可尝试将已备份的数据库文件直接覆盖错误文件：\n") + result.ErrorText);
        break;
    case TRestoreOutcome::Done:
        if (FHost.DatabaseChanged)
            FHost.DatabaseChanged();
        // A restored database with any version text other than 7.0 closes the window with Rejected
        // and asks the host to close the program. With 7.0 the list is reloaded with all tests.
        if (result.Version != QLatin1String("7.0")) {
            lstTest->clear();
            FPrompt.Information(QStringLiteral("数据库还原完成，需要重启程序升级数据库。"));
            reject();
            if (FHost.CloseProgram)
                FHost.CloseProgram();
        } else {
            ac_AllTestExecute();
            FPrompt.Information(QStringLiteral("数据库还原完成。"));
        }
        break;
    }
}

} // namespace fw
