/*
 * A page that shows one subject of one class entry of an exam as a subject sheet, a stem-and-leaf
 * sheet and a score-section chart. Both selectors lead to ShowSubjectSheet, which rebuilds all
 * three from the exam held by shared pointer. Fill and Clear change the selectors with their
 * signals blocked and then show the result once. FollowEdit swaps in an edited copy of the same
 * exam without touching the selectors. A double click on the chart switches it between bar and pie
 * form, and the stem grid's leaf column is refitted to the right panel whenever the splitter moves
 * or the page resizes.
 */
#include "reports/ui/subject_stats_page.h"

#include "foundation/color.h"
#include "foundation/ui/color_convert.h"
#include "reports/ui/test_point_picker.h"
#include "sheet/ui/sheet_grid.h"
#include "sheet/ui/sheet_look.h"
#include "sheet/ui/sheet_model.h"
#include "statistics/subject_page.h"
#include "statistics/ui/section_chart.h"

#include <QChart>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace fw {
namespace {

constexpr TColor kGridBackground = 0xFFF7F4;
constexpr TColor kChartPanel = 0xFFF7EE;

QTableView *MakeGrid(const char *name)
{
    auto *grid = new QTableView;
    grid->setObjectName(QLatin1String(name));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette p = grid->palette();
    p.setColor(QPalette::Base, ToQColor(kGridBackground));
    grid->setPalette(p);
    return grid;
}

} // namespace

TSubjectStatsPage::TSubjectStatsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabStats"));
    FSheetSubject.SetTitleColor(TitleCellColor);
    FSheetStemLeaf.SetTitleColor(TitleCellColor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    auto *bar = new QHBoxLayout;
    lblExamName = new QLabel;
    lblExamName->setObjectName(QStringLiteral("lblExamName"));
    selStatsClass = new QComboBox;
    selStatsClass->setObjectName(QStringLiteral("selStatsClass"));
    selStatsSubject = new QComboBox;
    selStatsSubject->setObjectName(QStringLiteral("selStatsSubject"));
    bar->addWidget(lblExamName, 1);
    bar->addWidget(new QLabel(QStringLiteral("班级")));
    bar->addWidget(selStatsClass);
    bar->addWidget(new QLabel(QStringLiteral("学科")));
    bar->addWidget(selStatsSubject);
    layout->addLayout(bar);

    Splitter3 = new QSplitter(Qt::Horizontal);
    Splitter3->setObjectName(QStringLiteral("Splitter3"));
    GridSubject = MakeGrid("GridSubject");
    pnlStatsRight = new QWidget;
    pnlStatsRight->setObjectName(QStringLiteral("pnlStatsRight"));
    auto *right = new QVBoxLayout(pnlStatsRight);
    right->setContentsMargins(0, 0, 0, 0);
    Splitter4 = new QSplitter(Qt::Vertical);
    Splitter4->setObjectName(QStringLiteral("Splitter4"));
    GridStemLeaf = MakeGrid("GridStemLeaf");
    // No horizontal scroll bar here: the leaf column is sized to fill the remaining panel width
    // instead.
    GridStemLeaf->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ChartScoreStats = new TScoreChartView;
    ChartScoreStats->setCursor(Qt::PointingHandCursor);
    ChartScoreStats->chart()->setBackgroundBrush(ToQColor(kChartPanel));
    Splitter4->addWidget(GridStemLeaf);
    Splitter4->addWidget(ChartScoreStats);
    Splitter4->setStretchFactor(0, 1);
    Splitter4->setStretchFactor(1, 1);
    Splitter4->setSizes({1000, 1000});   // the chart as high as the stem grid, not squeezed to its legend
    right->addWidget(Splitter4);
    Splitter3->addWidget(GridSubject);
    Splitter3->addWidget(pnlStatsRight);
    // The subject grid and the right panel share extra width 3 to 2.
    Splitter3->setStretchFactor(0, 3);
    Splitter3->setStretchFactor(1, 2);
    layout->addWidget(Splitter3, 1);

    // Each grid is bound to its sheet here; every rebuild below calls this again after changing
    // the sheet.
    ShowSheetInGrid(GridSubject, &FSheetSubject);
    ShowSheetInGrid(GridStemLeaf, &FSheetStemLeaf);

    connect(selStatsClass, &QComboBox::currentIndexChanged, this, &TSubjectStatsPage::selStatsClassChange);
    connect(selStatsSubject, &QComboBox::currentIndexChanged, this, &TSubjectStatsPage::selStatsSubjectChange);
    connect(ChartScoreStats, &TScoreChartView::DoubleClicked, this, &TSubjectStatsPage::ChartScoreStatsDblClick);
    connect(Splitter3, &QSplitter::splitterMoved, this, &TSubjectStatsPage::Splitter3Moved);
}

// The grids' models read the sheets, which die before the base class closes the widget: hide it
// and detach the grids while the sheets are still there.
TSubjectStatsPage::~TSubjectStatsPage()
{
    hide();
    GridSubject->setModel(nullptr);
    GridStemLeaf->setModel(nullptr);
}

QChart *TSubjectStatsPage::Chart() const
{
    return ChartScoreStats->chart();
}

int TSubjectStatsPage::Entry() const
{
    return selStatsClass->currentIndex();
}

int TSubjectStatsPage::Subject() const
{
    return selStatsSubject->currentIndex();
}

void TSubjectStatsPage::Fill(std::shared_ptr<const TExam> exam)
{
    FExam = std::move(exam);
    {
        // Blocked so that clearing and refilling do not run ShowSubjectSheet at each step; the
        // single call at the end shows the result.
        const QSignalBlocker a(selStatsClass), b(selStatsSubject);
        selStatsClass->clear();
        selStatsSubject->clear();
        if (FExam) {
            // An exam of one class has the grade entry and that class: only entry 0 is offered.
            const int entries = FExam->Classes.size() < 3 ? std::min<int>(1, int(FExam->Classes.size()))
                                                          : int(FExam->Classes.size());
            // E.g. three or more classes list every one, one or two list only entry 0, and an exam
            // with no classes lists none, so nothing is shown.
            for (int i = 0; i < entries; ++i)
                selStatsClass->addItem(FExam->Classes[size_t(i)].Name);
            for (const TExamSubject &s : FExam->Subjects)
                selStatsSubject->addItem(s.Name);
            // -1 when a list is empty, which ShowSubjectSheet treats as nothing to show.
            selStatsClass->setCurrentIndex(selStatsClass->count() > 0 ? 0 : -1);
            selStatsSubject->setCurrentIndex(selStatsSubject->count() > 0 ? 0 : -1);
        }
    }
    lblExamName->setText(FExam ? FExam->Name : QString());
    // Choosing the first subject moves the picker as a change of it does.
    selStatsSubjectChange();
}

void TSubjectStatsPage::Clear()
{
    FExam.reset();
    {
        const QSignalBlocker a(selStatsClass), b(selStatsSubject);
        selStatsClass->clear();
        selStatsSubject->clear();
    }
    lblExamName->clear();
    FSheetSubject.Clear();
    FSheetStemLeaf.Clear();
    ShowSheetInGrid(GridSubject, &FSheetSubject);
    ShowSheetInGrid(GridStemLeaf, &FSheetStemLeaf);
    // The chart form held in FPie survives a clear.
    Chart()->removeAllSeries();
}

bool TSubjectStatsPage::FollowEdit(std::shared_ptr<const TExam> exam)
{
    // Refused when either exam is null, when it is the very same object, or when the ID differs.
    // The entry and subject indexes stay as selected, so they must still fit the edited exam.
    if (!exam || !FExam || exam == FExam || exam->ID != FExam->ID)
        return false;
    FExam = std::move(exam);
    ShowSubjectSheet();
    return true;
}

int TSubjectStatsPage::LeafWidth() const
{
    // The width left for the leaf column is the right panel minus the two stem columns and 2
    // pixels, e.g. 300 - 40 - 60 - 2 = 198; it can go negative on a narrow panel.
    return pnlStatsRight->width() - FSheetStemLeaf.ColWidth(0) - FSheetStemLeaf.ColWidth(1) - 2;
}

void TSubjectStatsPage::ShowSubjectSheet()
{
    // A blank exam name, or a missing entry or subject, leaves the sheets and the chart as they
    // were.
    if (!FExam || FExam->Name.trimmed().isEmpty() || Entry() < 0 || Subject() < 0)
        return;
    BuildChart();
    BuildSubjectSheet(*FExam, Entry(), Subject(), FSheetSubject);
    // The subject sheet's columns are widened to the header font before display, and the
    // stem-and-leaf sheet is built to the current leaf width.
    WidenColumnsToText(FSheetSubject, GridSubject->horizontalHeader()->font());
    BuildStemLeafSheet(*FExam, Entry(), Subject(), LeafWidth(), FSheetStemLeaf);
    ShowSheetInGrid(GridSubject, &FSheetSubject);
    ShowSheetInGrid(GridStemLeaf, &FSheetStemLeaf);
}

void TSubjectStatsPage::BuildChart()
{
    // Callers make sure FExam is set and Entry() is a valid entry; a subject past this entry's
    // subjects leaves the chart unchanged.
    const TGeneralStats &stats = FExam->Classes[size_t(Entry())].Stats;
    if (Subject() >= int(stats.Subjects.size()))
        return;
    FillSectionChart(Chart(), SectionBars(FExam->Settings, stats.Subjects[size_t(Subject())]), FPie,
                     TLegendText::LabelAndShare);
}

void TSubjectStatsPage::selStatsClassChange()
{
    ShowSubjectSheet();
}

void TSubjectStatsPage::selStatsSubjectChange()
{
    if (FPicker && Subject() >= 0)
        FPicker->FollowExamSubject(selStatsSubject->currentText());
    ShowSubjectSheet();
}

void TSubjectStatsPage::ChartScoreStatsDblClick()
{
    // The form flips even with nothing shown and takes effect at the next chart build.
    FPie = !FPie;
    if (FExam && Entry() >= 0 && Subject() >= 0)
        BuildChart();
}

void TSubjectStatsPage::FitLeafColumn()
{
    // Without a leaf column (fewer than three columns) there is nothing to fit.
    if (FSheetStemLeaf.ColCount() < 3)
        return;
    // Negative widths are clamped to 0.
    FSheetStemLeaf.SetColWidth(2, std::max(LeafWidth(), 0));
    ApplySheetLayout(GridStemLeaf, FSheetStemLeaf);
}

void TSubjectStatsPage::Splitter3Moved()
{
    FitLeafColumn();
}

void TSubjectStatsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FitLeafColumn();
}

} // namespace fw
