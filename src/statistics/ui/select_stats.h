#pragma once
// The class selection dialog "选择统计项目": the exam name, the classes to compute (ticked, in an
// order the user may change by dragging) and the sex of the students to compute.

#include "foundation/prompt.h"
#include "statistics/score_sheet_exam.h"

#include <QDialog>
#include <QListWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace fw {

// The class list: a dragged item moves to the place it is dropped on, keeps its tick and becomes
// the selected item.
class TClassList final : public QListWidget {
    Q_OBJECT
public:
    explicit TClassList(QWidget *parent = nullptr);
    // Moves the item at from to the place of the item at to.
    void MoveClass(int from, int to);

protected:
    void dropEvent(QDropEvent *event) override;
};

class TfrmSelectStats final : public QDialog {
    Q_OBJECT
public:
    TfrmSelectStats(IPrompt &prompt, const TExamSelection &proposal, bool hasSex, QWidget *parent = nullptr);

    TExamSelection Selection() const;
    QLineEdit *ExamNameEdit() const { return edtName; }
    TClassList *ClassList() const { return lstClasses; }
    QComboBox *SexBox() const { return cbSex; }
    QPushButton *ComputeButton() const { return btnCompute; }

    // Closes the dialog when the exam name and the ticked classes pass; otherwise warns and stays.
    bool TryClose();

    // Esc and the window's close run the same checks as the button.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    IPrompt &FPrompt;
    QLineEdit *edtName;
    TClassList *lstClasses;
    QComboBox *cbSex;
    QPushButton *btnCompute;
};

// Runs the dialog modally over parent and returns what the user chose.
TExamSelection RunSelectStats(IPrompt &prompt, const TExamSelection &proposal, bool hasSex, QWidget *parent);

} // namespace fw
