#pragma once
// The subject report window "学科报表": one subject of one class entry on three tabs (the scores
// with the statistics block, the score sections with the chart, the stem-and-leaf table), their
// printable copies and a search that puts a student's row on the clipboard.

#include "sheet/sheet.h"
#include "statistics/exam.h"
#include "statistics/ui/report_window.h"

#include <array>
#include <memory>

class QAction;
class QFrame;
class QLineEdit;
class QToolButton;

namespace fw {

class TfrmSubject : public TReportWindow {
    Q_OBJECT
public:
    TfrmSubject(std::shared_ptr<const TExam> exam, TReportEditor editor, QWidget *mainWindow);

    // Fills the caption and the three sheets; chart: the picture of the sections.
    void BuildSheets(int entry, int subject, const TPicture &chart);
    int SubjectReportEntry = 0;
    int SubjectReportSubject = 0;

    const TSheet &SheetAt(int tab) const { return FSheets[std::size_t(tab)]; }
    QLineEdit *SearchBox() const { return txtSearch; }

    void tcInfoChange(int index);
    void txtSearchChange(const QString &text);
    void CopyRowToClipboard(const TSheet &sheet, int row);
    void EnableReports(bool on);
    void ac_CurSubjectExecute();
    void ac_ScoreSectionExecute();
    void ac_StreamLeafExecute();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void done(int result) override;

private:
    void ShowTab(int tab);
    void ShowCopy(int tab, TSheet copy, const QString &textFormat = {});

    std::shared_ptr<const TExam> FExam;
    std::array<TSheet, 3> FSheets;
    QFrame *Bevel1 = nullptr;
    QLineEdit *txtSearch = nullptr;
    QToolButton *btnClearText = nullptr;
    QList<QAction *> FSearchItems;
};

} // namespace fw
