#pragma once
// The archive window "测验管理": lists the saved tests page by page, filters them, loads one into
// the data sheet, deletes tests, opens the save dialog, and carries the test database's
// maintenance tools (compact, clear, back up, restore).

#include "reports/saved_test.h"
#include "reports/test_archive.h"
#include "reports/test_maintenance.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QFileDialog;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace fw {

// What the archive window needs from the rest of the program. Empty functions are skipped.
struct TArchiveHost {
    TDBTestData *TestData = nullptr;
    TSqliteDataBase *TestPoint = nullptr;
    QStringList DatabaseFiles;       // Misc.db, TestPoint.db, TestData.db: never backup targets
    IPrompt *Prompt = nullptr;
    IProgress *Progress = nullptr;

    std::function<std::shared_ptr<const TExam>()> Exam;   // the computed exam, or null
    std::function<TSheet *()> DataSheet;                  // the general statistics view's sheet
    std::function<void()> ClearData;                      // its "清除表格"
    std::function<void(const TTeacherMatrix &)> SetTeachers;
    std::function<void()> TestLoaded;       // caption, editable grid, tabs and buttons after a load
    std::function<void()> DatabaseChanged;  // after a clear or a restore
    std::function<void()> CloseProgram;     // after a restore of an older version
    // The backup file dialogs: the chosen path, empty when cancelled.
    std::function<QString(const QString &proposed)> ChooseBackupFile;
    std::function<QString()> ChooseRestoreFile;

    // ChooseBackupFile/ChooseRestoreFile over the main window's two dialogs; both open in the folder
    // of the last backup file chosen, else in startFolder.
    void UseFileDialogs(QFileDialog *openDialog, QFileDialog *saveDialog, const QString &startFolder);
};

class TfrmAdminTest : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAdminTest(const TArchiveHost &host, QWidget *parent = nullptr);
    ~TfrmAdminTest() override;

    QAction *Action(const QString &name) const;
    QTreeWidget *List() const { return lstTest; }
    int CurrentPage() const { return FCurrentPage; }
    int PageCount() const { return FPageCount; }
    const TCatalogue &GradeTable() const { return FGrades; }
    const TCatalogue &SubjectTable() const { return FSubjects; }
    TTestDataMaintenance &Maintenance() { return *FMaintenance; }

    void ac_FindExecute();
    void ac_AllTestExecute();
    void ac_ClearExecute();
    void ac_LoadExecute();
    void ac_DeleteExecute();
    void ac_SaveExecute();
    void ac_ZipDataExecute();
    void ac_ClearDataExecute();
    void ac_BackupDataExecute();
    void ac_RestoreDataExecute();
    void ShowPage(int page);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QAction *NewAction(const char *name, const QString &caption, void (TfrmAdminTest::*slot)());
    void BuildLayout();
    void SetDefaultDateRange(bool fromOldest);
    void QueryTests();
    void FillFilterLists();
    void LoadTest(qint64 testId);
    void CenterNav();
    void ShowListMenu(const QPoint &pos);
    // Disables the window with the hourglass for a long action.
    void SetBusy(bool busy);

    TArchiveHost FHost;
    IPrompt &FPrompt;
    IProgress &FProgress;
    std::unique_ptr<TTestDataMaintenance> FMaintenance;
    TCatalogue FGrades, FSubjects;
    TListQuery FListSQL;
    std::unique_ptr<TSQLiteTable> FListTable;
    int FCurrentPage = 1;
    int FPageCount = 0;
    std::map<QString, QAction *> FActions;

    QComboBox *selStartYear;
    QComboBox *selGrade;
    QComboBox *selClass;
    QComboBox *selSubject;
    QDateEdit *deTestStartDate;
    QDateEdit *deTestEndDate;
    QToolButton *btnQuick;
    QMenu *mnuQuick;
    QToolButton *btnFind;
    QToolButton *btnSave;
    QAction *FSaveButton = nullptr;   // btnSave's place in the tool bar (shows or hides it)
    QTreeWidget *lstTest;
    QWidget *pnlBottom;
    QWidget *pnlNav;
    QToolButton *btnFirst, *btnPrev, *btnNext, *btnLast;
    QComboBox *selPageNum;
    QLabel *txtTotal;
};

} // namespace fw
