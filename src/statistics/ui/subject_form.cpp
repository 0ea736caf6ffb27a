/*
 * Shows one subject of one class entry on three tabs that share a single grid; each tab swaps
 * which of the three sheets the grid shows. The constructor shows an empty first sheet.
 * BuildSheets fills all three sheets and stores the entry and subject that the search and the
 * three report actions use afterwards. The search tools appear only on the first tab, and a search
 * hit puts that row on the clipboard, which a new search and closing the window clear.
 */
#include "statistics/ui/subject_form.h"

#include "foundation/number_format.h"
#include "foundation/ui/color_convert.h"
#include "sheet/ui/sheet_look.h"
#include "sheet/ui/sheet_model.h"
#include "statistics/score_table.h"
#include "statistics/subject_report.h"

#include <QAction>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace fw {

namespace {

void ClearClipboard()
{
    if (QClipboard *clip = QGuiApplication::clipboard())
        clip->clear();
}

} // namespace

TfrmSubject::TfrmSubject(std::shared_ptr<const TExam> exam, TReportEditor editor, QWidget *mainWindow)
    : TReportWindow(QStringLiteral("frmSubject"), std::move(editor), mainWindow, 0xFFEBE6, QSize(792, 615)),
      FExam(std::move(exam))
{
    setWindowTitle(QStringLiteral("学科报表"));
    connect(AddAction("ac_CurSubject", QStringLiteral("学科报表"), "btnCurSubject"), &QAction::triggered, this,
            &TfrmSubject::ac_CurSubjectExecute);
    connect(AddAction("ac_ScoreSection", QStringLiteral("分数段"), "btnSubjectStats"), &QAction::triggered, this,
            &TfrmSubject::ac_ScoreSectionExecute);
    connect(AddAction("ac_StreamLeaf", QStringLiteral("茎叶图"), "btnStreamLeaf"), &QAction::triggered, this,
            &TfrmSubject::ac_StreamLeafExecute);
    Bevel1 = new QFrame(ToolBar);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::VLine);
    // The separator, the box and the button are kept as their toolbar actions, so tcInfoChange can
    // hide all three by hiding the actions.
    FSearchItems << ToolBar->addWidget(Bevel1);
    txtSearch = new QLineEdit(ToolBar);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setFixedWidth(100);
    FSearchItems << ToolBar->addWidget(txtSearch);
    btnClearText = new QToolButton(ToolBar);
    btnClearText->setObjectName(QStringLiteral("btnClearText"));
    btnClearText->setFixedWidth(25);
    FSearchItems << ToolBar->addWidget(btnClearText);
    connect(txtSearch, &QLineEdit::textChanged, this, &TfrmSubject::txtSearchChange);
    // Clearing a non-empty box fires textChanged, so txtSearchChange also clears the clipboard.
    connect(btnClearText, &QToolButton::clicked, txtSearch, &QLineEdit::clear);

    AddGridAndTabs();

    tcInfo->addTab(QStringLiteral("单科报表"));
    tcInfo->addTab(QStringLiteral("分数段"));
    tcInfo->addTab(QStringLiteral("茎叶图"));
    connect(tcInfo, &QTabBar::currentChanged, this, &TfrmSubject::tcInfoChange);
    ShowTab(0);
}

void TfrmSubject::BuildSheets(int entry, int subject, const TPicture &chart)
{
    // With no exam, or an entry or subject out of range, the window and the stored indexes stay as
    // they were.
    if (!FExam || entry < 0 || entry >= int(FExam->Classes.size()) || subject < 0
        || subject >= int(FExam->Classes[std::size_t(entry)].Stats.Subjects.size()))
        return;
    SubjectReportEntry = entry;
    SubjectReportSubject = subject;
    const TExamClass &cls = FExam->Classes[std::size_t(entry)];
    const TSubject &t = cls.Stats.Subjects[std::size_t(subject)];
    // The caption reads exam·class·subject(full score) - 学科报表; a full score of 150 shows as (150).
    setWindowTitle(FExam->Name + QStringLiteral("·") + cls.Name + QStringLiteral("·") + t.Name + QLatin1Char('(')
                   + FormatGeneral(t.FullScore) + QStringLiteral(") - 学科报表"));
    tcInfo->setTabText(0, t.Name + QStringLiteral("科"));
    BuildSubjectScores(FSheets[0], *FExam, entry, subject);
    BuildSubjectSections(FSheets[1], *FExam, entry, subject, chart);
    BuildSubjectStemLeaf(FSheets[2], *FExam, entry, subject);
    // Student numbers and member names whole; the titles are cells in the sheet's own font.
    WidenColumnsToText(FSheets[0], SheetFont(TFont()));
    WidenColumnsToText(FSheets[1], SheetFont(TFont()));
    const TSubjectBlock block = SubjectBlockLayout(*FExam, entry, subject);
    // The window grows by the rows the statistics block adds: with a default row height of 20, a
    // rank block and a teacher row add 60 pixels.
    resize(width(), height() + (block.Rank ? 2 * FSheets[0].DefaultRowHeight() : 0)
                        + (block.Teacher ? FSheets[0].DefaultRowHeight() : 0));
    CentreOver(this, FMainWindow);
    // With the tab bar's signals blocked, setting index 0 does not run tcInfoChange. Calling it
    // directly below runs it exactly once, even when the first tab was already current and no
    // signal would come.
    const QSignalBlocker block2(tcInfo);
    tcInfo->setCurrentIndex(0);
    tcInfoChange(0);
}

void TfrmSubject::ShowTab(int tab)
{
    TSheet &sheet = FSheets[std::size_t(tab)];
    ShowSheetInGrid(sheet, TTitleMode::Cells);
    // The third column of the stem-and-leaf tab takes the grid's width less 80 pixels, and at
    // least 30: a 700-pixel grid gives 620, a 100-pixel grid gives 30. The width is set before the
    // layout is applied, so the grid uses it.
    if (tab == 2 && sheet.ColCount() >= 3)
        sheet.SetColWidth(2, std::max(30, FGrid->width() - 80));
    ApplySheetLayout(FGrid, sheet);
}

void TfrmSubject::tcInfoChange(int index)
{
    ShowTab(index);
    txtSearch->clear();
    for (QAction *item : FSearchItems)
        item->setVisible(index == 0);
}

void TfrmSubject::txtSearchChange(const QString &text)
{
    ClearClipboard();
    // The clipboard is cleared first on every change, so the row of an earlier hit never stays
    // once the text no longer finds it.
    if (text.isEmpty() || tcInfo->currentIndex() != 0 || !FExam)
        return;
    const TGeneralStats &stats = FExam->Classes[std::size_t(SubjectReportEntry)].Stats;
    const TSearchHit hit = FindStudentRow(FSheets[0], stats.NameColumn, stats.NumberColumn, text);
    if (hit.Row < 0)
        return;
    const QModelIndex index = FModel->IndexOf(hit.Col, hit.Row);
    FGrid->setCurrentIndex(index);
    FGrid->scrollTo(index);
    CopyRowToClipboard(FSheets[0], hit.Row);
}

void TfrmSubject::CopyRowToClipboard(const TSheet &sheet, int row)
{
    if (QClipboard *clip = QGuiApplication::clipboard())
        clip->setText(RowClipboardText(sheet, row, sheet.ColCount() - 4));
}

void TfrmSubject::EnableReports(bool on)
{
    // The actions are found by the object names the constructor gave them.
    for (const char *name : {"ac_CurSubject", "ac_ScoreSection", "ac_StreamLeaf"})
        Action(QString::fromLatin1(name))->setEnabled(on);
}

void TfrmSubject::ShowCopy(int tab, TSheet copy, const QString &textFormat)
{
    // The guard's callback turns the three report actions on or off around the report.
    const TReportGuard guard([this](bool on) { EnableReports(on); });
    tcInfo->setCurrentIndex(tab);
    ShowReport(copy, textFormat);
}

void TfrmSubject::ac_CurSubjectExecute()
{
    if (FExam)
        ShowCopy(0, SubjectScoresCopy(FSheets[0], *FExam, SubjectReportEntry, SubjectReportSubject));
}

void TfrmSubject::ac_ScoreSectionExecute()
{
    if (FExam)
        ShowCopy(1, SubjectSectionsCopy(FSheets[1], *FExam, SubjectReportEntry, SubjectReportSubject));
}

void TfrmSubject::ac_StreamLeafExecute()
{
    if (FExam)
        ShowCopy(2, SubjectStemLeafCopy(FSheets[2], *FExam, SubjectReportEntry, SubjectReportSubject),
                 QStringLiteral("@"));
}

void TfrmSubject::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    TSheet &leaves = FSheets[2];
    // The stem-and-leaf width follows the grid on every resize. The layout is applied only while
    // that tab shows, because ShowTab applies it when the tab is chosen.
    if (leaves.ColCount() >= 3) {
        leaves.SetColWidth(2, std::max(30, FGrid->width() - 80));
        if (tcInfo->currentIndex() == 2)
            ApplySheetLayout(FGrid, leaves);
    }
}

void TfrmSubject::done(int result)
{
    // The sheets go and a row the search copied goes with them.
    FGrid->setModel(nullptr);
    for (TSheet &sheet : FSheets)
        sheet.Clear();
    ShowTab(tcInfo->currentIndex());
    ClearClipboard();
    QDialog::done(result);
}

} // namespace fw
