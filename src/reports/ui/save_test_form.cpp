/*
 * A modal dialog that stores the computed exam with its sheet as a saved test in the test
 * database. The constructor builds the fields and buttons and then calls FormShow, which shows the
 * exam's name, class and subject read-only and proposes a start year, a grade and today's date.
 * Save collects the choices with the current statistics ratios, lets BuildSavedTest check and
 * assemble them, and writes through WriteSavedTest. Only a result of Saved records the test ID and
 * closes the dialog as accepted; every other outcome leaves it open.
 */
#include "reports/ui/save_test_form.h"

#include "foundation/prompt.h"
#include "reports/test_archive.h"
#include "statistics/score_scheme.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace fw {

TfrmSaveTest::TfrmSaveTest(const TExam &exam, const TSheet &sheet, TSqliteDataBase &testData, const TCatalogue &grades,
                           const TCatalogue &subjects, IPrompt &prompt, IProgress &progress, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FExam(exam), FSheet(sheet),
      FTestData(testData), FGrades(grades), FSubjects(subjects), FPrompt(prompt), FProgress(progress)
{
    setObjectName(QStringLiteral("frmSaveTest"));
    setWindowTitle(QStringLiteral("测验保存"));
    setModal(true);
    setFixedSize(381, 313);

    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setReadOnly(true);
    selStartYear = new QComboBox(this);
    selStartYear->setObjectName(QStringLiteral("selStartYear"));
    selStartYear->setEditable(true);
    // A typed year is not added to the list; the save reads the edit text itself.
    selStartYear->setInsertPolicy(QComboBox::NoInsert);
    // Typed keys are digits only; pasted text that is not a number is refused when saving.
    selStartYear->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), selStartYear));
    selGrade = new QComboBox(this);
    selGrade->setObjectName(QStringLiteral("selGrade"));
    txtClass = new QLineEdit(this);
    txtClass->setObjectName(QStringLiteral("txtClass"));
    txtClass->setReadOnly(true);
    txtSubject = new QLineEdit(this);
    txtSubject->setObjectName(QStringLiteral("txtSubject"));
    txtSubject->setReadOnly(true);
    deTestDate = new QDateEdit(this);
    deTestDate->setObjectName(QStringLiteral("deTestDate"));
    deTestDate->setCalendarPopup(true);
    deTestDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("名称"), txtName);
    form->addRow(QStringLiteral("届"), selStartYear);
    form->addRow(QStringLiteral("年级"), selGrade);
    form->addRow(QStringLiteral("班级"), txtClass);
    form->addRow(QStringLiteral("学科"), txtSubject);
    form->addRow(QStringLiteral("日期"), deTestDate);

    ac_Save = new QAction(QStringLiteral(" 保存"), this);
    ac_Save->setObjectName(QStringLiteral("ac_Save"));
    connect(ac_Save, &QAction::triggered, this, &TfrmSaveTest::ac_SaveExecute);
    ac_Close = new QAction(QStringLiteral(" 取消"), this);
    ac_Close->setObjectName(QStringLiteral("ac_Close"));
    connect(ac_Close, &QAction::triggered, this, &TfrmSaveTest::ac_CloseExecute);
    btnOK = new QPushButton(ac_Save->text(), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // Enter presses the default button, and that is Cancel, so saving needs a click on 保存.
    btnOK->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, ac_Save, &QAction::trigger);
    btnClose = new QPushButton(ac_Close->text(), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, ac_Close, &QAction::trigger);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    FormShow();
}

void TfrmSaveTest::FormShow()
{
    txtName->setText(FExam.Name);
    // One class shows that class's name, otherwise the whole-grade text; a single subject shows
    // its name, while two or more subjects, or none, show the many-subjects text.
    txtClass->setText(FExam.ClassCount < 2 ? FExam.Classes[0].Name : kWholeGrade);
    txtSubject->setText(FExam.SubjectCount < 2 && !FExam.Subjects.empty() ? FExam.Subjects[0].Name : kManySubjects);
    deTestDate->setDate(QDate::currentDate());

    const QStringList years = SavedStartYears(FTestData);
    selStartYear->addItems(years);
    selStartYear->setCurrentIndex(ProposedStartYear(years, FExam.Name));
    // With no proposed year the editable box is left empty, so a save sends an empty year text
    // unless one is typed.
    if (selStartYear->currentIndex() < 0)
        selStartYear->setEditText(QString());

    for (const TCatalogueEntry &g : FGrades)
        selGrade->addItem(g.Name, g.ID);
    selGrade->setCurrentIndex(-1);
    for (int i = 0; i < selGrade->count(); ++i) {
        // The first grade whose name appears in the exam name is chosen, e.g. grade 高一 for an exam
        // named 高一期中; with no match the grade stays unchosen and the save leaves GradeID at its
        // default.
        if (FExam.Name.contains(selGrade->itemText(i))) {
            selGrade->setCurrentIndex(i);
            break;
        }
    }
}

void TfrmSaveTest::ac_SaveExecute()
{
    const QDate date = deTestDate->date();
    if (!date.isValid()) {
        FPrompt.Warning(QStringLiteral("日期有误"));
        return;
    }
    // Cleared before each attempt so that Saved() holds only when this attempt wrote the test.
    FSaved = false;
    TSaveChoices choices;
    choices.StartYearText = selStartYear->currentText();
    if (selGrade->currentIndex() >= 0)
        choices.GradeID = selGrade->currentData().toInt();
    choices.TestDate = date;
    choices.Rows = TRowChoice::Current();
    // The ratios are the global statistics settings as they stand at the moment of saving.
    choices.LowRatio = StatsSettings.LowRatio;
    choices.PassRatio = StatsSettings.PassRatio;
    choices.ExcellentRatio = StatsSettings.ExcellentRatio;

    TSavedTest test;
    QString warning;
    // A refused build shows its warning and keeps the dialog open for another try.
    if (!BuildSavedTest(FExam, FSheet, FSubjects, choices, test, warning)) {
        FPrompt.Warning(warning);
        return;
    }
    // The dialog is disabled during the write so no second save can start, and it is re-enabled
    // whatever the result.
    setEnabled(false);
    const TSaveResult result = WriteSavedTest(FTestData, test, FPrompt, FProgress);
    setEnabled(true);
    if (result == TSaveResult::Saved) {
        FSaved = true;
        FSavedTestId = test.Test.TestID;
        accept();
    }
}

void TfrmSaveTest::ac_CloseExecute()
{
    reject();
}

} // namespace fw
