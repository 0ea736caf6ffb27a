#pragma once
// The save dialog "测验保存": stores the computed exam and its data sheet as a saved test.

#include "reports/saved_test.h"

#include <QDialog>

class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace fw {

class TfrmSaveTest : public QDialog {
    Q_OBJECT
public:
    TfrmSaveTest(const TExam &exam, const TSheet &sheet, TSqliteDataBase &testData, const TCatalogue &grades,
                 const TCatalogue &subjects, IPrompt &prompt, IProgress &progress, QWidget *parent = nullptr);

    // Set when the last save succeeded.
    bool Saved() const { return FSaved; }
    std::int64_t SavedTestId() const { return FSavedTestId; }

    void ac_SaveExecute();
    void ac_CloseExecute();

private:
    void FormShow();

    const TExam &FExam;
    const TSheet &FSheet;
    TSqliteDataBase &FTestData;
    const TCatalogue &FGrades;
    const TCatalogue &FSubjects;
    IPrompt &FPrompt;
    IProgress &FProgress;
    bool FSaved = false;
    std::int64_t FSavedTestId = 0;

    QLineEdit *txtName;
    QComboBox *selStartYear;
    QComboBox *selGrade;
    QLineEdit *txtClass;
    QLineEdit *txtSubject;
    QDateEdit *deTestDate;
    QAction *ac_Save;
    QAction *ac_Close;
    QPushButton *btnOK;
    QPushButton *btnClose;
};

} // namespace fw
