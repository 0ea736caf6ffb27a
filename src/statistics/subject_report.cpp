/*
 * Builds one subject's report for one class entry, entry 0 being the grade that the contribution
 * row compares with. SubjectBlockLayout fixes which optional rows the statistics block has, and
 * SubjectBlockFigures produces those rows in display order. BuildSubjectScores and SubjectFigures
 * both read those rows, so the sheet and the quoted texts agree. Each Build function clears and
 * sets up its own sheet, and each Copy function restyles an already built sheet for printing.
 */
#include "statistics/subject_report.h"

#include "foundation/compare.h"
#include "statistics/report_kit.h"
#include "statistics/general_stats_summary.h"
#include "statistics/score_sheet_check.h"
#include "statistics/score_table.h"

#include <algorithm>
#include <cmath>

namespace fw {

namespace {

// Display masks: up to two decimals, and a rate as a percentage with up to two decimals.
const QString kMask2 = QStringLiteral("0.##");
const QString kRate = QStringLiteral("0.##%");
constexpr TColor kBandFirst = 0xFFEBE6;
constexpr TColor kBandMiddle = 0xAEFDCF;
constexpr TColor kBandSpread = 0xFFD7FF;

// Indexes without checking bounds.
const TSubject &SubjectOf(const TExam &exam, int entry, int subject)
{
    return exam.Classes[std::size_t(entry)].Stats.Subjects[std::size_t(subject)];
}

// Clears first, so a rebuild never keeps the cells of a previous subject.
void SetUpReportSheet(TSheet &sheet, const QString &name, const QString &title, int colWidth, int rowHeight,
                      int titleCols)
{
    sheet.Clear();
    sheet.SetName(name);
    sheet.SetTitle(title);
    sheet.SetTitleRows(1);
    sheet.SetTitleCols(titleCols);
    sheet.SetDefaultColWidth(colWidth);
    sheet.SetDefaultRowHeight(rowHeight);
    sheet.SetMargins(5, 5, 0, 5);
    sheet.SetPrintTitles(true);
    sheet.SetTitleColor(TitleCellColor);
    sheet.SetReadOnly(true);
}

// The fill of a block label row.
TColor BandOf(int row, int g, int rows)
{
    // g counts the optional rows before 分制 and shifts every later row down. The first band runs up
    // to g + 15 (班别 to 优秀率), the middle band covers 中位数 and 众数, and the spread band covers 全距 to
    // 四分差. The rest of the block takes the common fill, and rows at or past rows get none.
    // Example: g = 2 and rows = 30 give bands 0-17, 18-19, 20-25 and 26-29.
    if (row <= g + 15)
        return kBandFirst;
    if (row <= g + 17)
        return kBandMiddle;
    if (row <= g + 23)
        return kBandSpread;
    return row < rows ? kBandFill : clNone;
}

void BandLines(TSheet &sheet, int col, int row)
{
    TCell &cell = sheet.CellAt(col, row);
    cell.Borders[sdTop] = kSilverLine;
    cell.Borders[sdRight] = kSilverLine;
    cell.Borders[sdBottom] = kSilverLine;
}

// E.g. exam 期中, class 1班, subject 数学 and what 分数段 give 期中-1班-数学科-分数段.
QString CopyTitle(const TExam &exam, int entry, int subject, const QString &what)
{
    return exam.Name + QLatin1Char('-') + exam.Classes[std::size_t(entry)].Name + QLatin1Char('-')
           + SubjectOf(exam, entry, subject).Name + QStringLiteral("科-") + what;
}

// Subject is checked against this entry's own subject list, not against the exam's SubjectCount.
bool Valid(const TExam &exam, int entry, int subject)
{
    return entry >= 0 && entry < int(exam.Classes.size()) && subject >= 0
           && subject < int(exam.Classes[std::size_t(entry)].Stats.Subjects.size());
}

} // namespace

// Entry 0 of several classes, or an entry named 全年级, is the grade; with a single class every entry
// counts as one class.
bool EntryIsOneClass(const TExam &exam, int entry)
{
    return (entry > 0 && exam.Classes[std::size_t(entry)].Name != QStringLiteral("全年级")) || exam.ClassCount == 1;
}

TSubjectBlock SubjectBlockLayout(const TExam &exam, int entry, int subject)
{
    TSubjectBlock b;
    if (!Valid(exam, entry, subject))
        return b;
    const TSubject &t = SubjectOf(exam, entry, subject);
    // Rank and contribution compare a class with the grade, so both need entry > 0 and several
    // classes. Example: a subject with a teacher in entry 2 of 4 classes gives 27 + 3 = 30 rows,
    // while the grade entry gives 27.
    const bool classOfSeveral = entry > 0 && exam.ClassCount > 1;
    b.Rank = classOfSeveral;
    b.Contribution = classOfSeveral;
    b.Teacher = !t.Teacher.isEmpty() && (classOfSeveral || exam.ClassCount == 1);
    b.Rows = 27 + (b.Rank ? 1 : 0) + (b.Contribution ? 1 : 0) + (b.Teacher ? 1 : 0);
    return b;
}

std::optional<double> Contribution(double classMean, double gradeMean)
{
    // Example: a class mean of 82 and a grade mean of 80 give 0.025, shown as 2.5%. A zero grade
    // mean gives no value instead of a division.
    if (IsZeroValue(gradeMean))
        return std::nullopt;
    return (classMean - gradeMean) / gradeMean;
}

std::vector<double> SectionShares(const TSubject &subject)
{
    std::vector<double> shares;
    for (int count : subject.SectionCounts)
        shares.push_back(subject.Count > 0 ? double(count) / subject.Count : 0.0);
    return shares;
}

std::vector<TSubjectBlockRow> SubjectBlockFigures(const TExam &exam, int entry, int subject)
{
    std::vector<TSubjectBlockRow> rows;
    if (!Valid(exam, entry, subject))
        return rows;
    const TGeneralStats &stats = exam.Classes[std::size_t(entry)].Stats;
    const TSubject &t = stats.Subjects[std::size_t(subject)];
    const TSubjectBlock block = SubjectBlockLayout(exam, entry, subject);
    rows.reserve(std::size_t(block.Rows));
    // Number rows keep value and mask apart, so the sheet formats them and Shown yields the same
    // text.
    auto text = [&](const QString &label, const QString &value) {
        rows.push_back({label, TCellKind::Text, 0, {}, value});
    };
    auto number = [&](const QString &label, double value, const QString &mask = {}) {
        rows.push_back({label, TCellKind::Number, value, mask, {}});
    };
    text(QStringLiteral("班别"), exam.Classes[std::size_t(entry)].Name);
    text(QStringLiteral("科目"), t.Name);
    if (block.Teacher)
        text(QStringLiteral("任课教师"), t.Teacher);
    if (block.Rank)
        number(QStringLiteral("排名"), t.ClassRank);
    number(QStringLiteral("分制"), t.FullScore);
    number(QStringLiteral("参考人数"), stats.StudentCount);
    number(QStringLiteral("实考人数"), t.Count);
    // Absent: the entry's students less those with a score in this subject.
    number(QStringLiteral("缺考人数"), stats.StudentCount - t.Count);
    number(QStringLiteral("总分"), t.Sum);
    number(QStringLiteral("平均分"), t.Mean, kMask2);
    number(QStringLiteral("最高分"), t.Max);
    number(QStringLiteral("最低分"), t.Min);
    number(QStringLiteral("低分人数"), t.LowCount);
    number(QStringLiteral("低分率"), t.LowRate, kRate);
    number(QStringLiteral("及格人数"), t.PassCount);
    number(QStringLiteral("及格率"), t.PassRate, kRate);
    number(QStringLiteral("优秀人数"), t.ExcellentCount);
    number(QStringLiteral("优秀率"), t.ExcellentRate, kRate);
    number(QStringLiteral("中位数"), t.Median);
    text(QStringLiteral("众数"), t.Mode.Text);
    number(QStringLiteral("全距"), t.Range());
    number(QStringLiteral("平均差"), t.Moments.AvgDev, kMask2);
    number(QStringLiteral("标准差"), t.Moments.StdDev, kMask2);
    number(QStringLiteral("方差"), t.Moments.Variance, kMask2);
    number(QStringLiteral("差异系数"), t.VariationCoefficient, kMask2);
    number(QStringLiteral("四分差"), t.QuartileDeviation, kMask2);
    number(QStringLiteral("偏度"), t.Moments.Skew, kMask2);
    number(QStringLiteral("峰度"), t.Moments.Kurtosis, kMask2);
    number(QStringLiteral("难度"), t.Difficulty, kMask2);
    if (block.Contribution) {
        // Classes[0] is taken as the grade entry.
        const TSubject &g = exam.Classes[0].Stats.Subjects[std::size_t(subject)];
        // Without a value an Empty row is still pushed, so the rows always number block.Rows, the
        // range that BuildSubjectScores bands.
        if (const auto c = Contribution(t.Mean, g.Mean))
            number(QStringLiteral("贡献度"), *c, kRate);
        else
            rows.push_back({QStringLiteral("贡献度"), TCellKind::Empty, 0, {}, {}});
    }
    return rows;
}

TSubjectFigures SubjectFigures(const TExam &exam, int entry, int subject)
{
    TSubjectFigures f;
    // Only these labels are quoted. A row the block lacks, such as 排名 in the grade entry, leaves
    // its field empty, and so does an invalid call.
    const std::pair<const char *, QString TSubjectFigures::*> fields[] = {
        {"实考人数", &TSubjectFigures::Count},
        {"总分", &TSubjectFigures::Sum},
        {"平均分", &TSubjectFigures::Mean},
        {"最高分", &TSubjectFigures::Max},
        {"最低分", &TSubjectFigures::Min},
        {"低分人数", &TSubjectFigures::LowCount},
        {"低分率", &TSubjectFigures::LowRate},
        {"及格人数", &TSubjectFigures::PassCount},
        {"及格率", &TSubjectFigures::PassRate},
        {"优秀人数", &TSubjectFigures::ExcellentCount},
        {"优秀率", &TSubjectFigures::ExcellentRate},
        {"中位数", &TSubjectFigures::Median},
        {"众数", &TSubjectFigures::Mode},
        {"全距", &TSubjectFigures::Range},
        {"平均差", &TSubjectFigures::AvgDev},
        {"标准差", &TSubjectFigures::StdDev},
        {"方差", &TSubjectFigures::Variance},
        {"差异系数", &TSubjectFigures::VariationCoefficient},
        {"四分差", &TSubjectFigures::QuartileDeviation},
        {"偏度", &TSubjectFigures::Skew},
        {"峰度", &TSubjectFigures::Kurtosis},
        {"难度", &TSubjectFigures::Difficulty},
        {"排名", &TSubjectFigures::Rank},
        {"贡献度", &TSubjectFigures::Contribution},
    };
    for (const TSubjectBlockRow &row : SubjectBlockFigures(exam, entry, subject))
        for (const auto &[label, field] : fields)
            if (row.Label == QString::fromUtf8(label)) {
                f.*field = row.Shown();
                break;
            }
    return f;
}

void BuildSubjectScores(TSheet &sheet, const TExam &exam, int entry, int subject, const TSubjectScoresLook &look)
{
    SetUpReportSheet(sheet, QStringLiteral("Sheet0"), QStringLiteral("单科报表"), 55, 20, look.RowNumbers ? 1 : 0);
    if (!Valid(exam, entry, subject))
        return;
    const TGeneralStats &stats = exam.Classes[std::size_t(entry)].Stats;
    const TSubject &t = stats.Subjects[std::size_t(subject)];
    // Columns: F info columns, the score at F, then standard score, percentile rank and rank. A
    // 1-wide strip sits at F + 4, labels at F + 5 and values at F + 6.
    const int F = stats.FirstScoreColumn;
    const TSubjectBlock block = SubjectBlockLayout(exam, entry, subject);
    const int o = block.Rows;
    const int n = int(t.Scores.size());
    sheet.SetColCount(F + 7);
    // Rows for the longer of the block and the score list: 30 block rows and 12 students give 30.
    sheet.SetRowCount(std::max(o, n));
    SizeRows(sheet, F + 6, 0, o - 1);   // the student rows below the block end at column F + 4
    if (look.RowNumbers)
        sheet.SetColWidth(-1, 28);
    // Column F + 4 is only a strip showing each student's standard-score shade.
    sheet.SetColWidth(F + 4, 1);
    if (look.LabelWidth > 0)
        sheet.SetColWidth(F + 5, look.LabelWidth);
    if (look.ValueWidth > 0)
        sheet.SetColWidth(F + 6, look.ValueWidth);

    // Info titles come from the header row at HeaderRow; a missing row or cell gives an empty
    // title.
    const QStringList titles = exam.Header.size() > std::size_t(HeaderRow) ? exam.Header[HeaderRow] : QStringList();
    for (int c = 0; c < F; ++c)
        sheet.SetText(c, -1, titles.value(c).trimmed());
    sheet.SetText(F, -1, t.Name);
    sheet.SetText(F + 1, -1, QStringLiteral("标准分"));
    sheet.SetText(F + 2, -1, QStringLiteral("百分等级"));
    sheet.SetText(F + 3, -1, QStringLiteral("名次"));
    sheet.SetText(F + 4, -1, QStringLiteral("学科统计"));
    // 学科统计 spans the strip, label and value columns in the title row.
    sheet.Merge({F + 4, -1, F + 6, -1});
    // Student rows beyond the block merge their label and value cells into one, e.g. rows 30 to 41
    // for 42 students and 30 block rows.
    if (n > o)
        sheet.Merge({F + 5, o, F + 6, n - 1});

    // The block.
    const int L = F + 5, V = F + 6;
    const std::vector<TSubjectBlockRow> rows = SubjectBlockFigures(exam, entry, subject);
    for (int r = 0; r < int(rows.size()); ++r) {
        const TSubjectBlockRow &row = rows[std::size_t(r)];
        sheet.SetText(L, r, row.Label);
        if (row.Kind == TCellKind::Number)
            sheet.SetNumber(V, r, row.Number, row.Mask);
        else if (row.Kind == TCellKind::Text)
            sheet.SetText(V, r, row.Text);
    }
    const int G = block.Optional();
    // 班别 and 科目 values are red and row 2's follows the look; the rest are blue.
    const bool redTwo = look.RedAfterOptional ? G > 0 : block.Teacher;
    for (int r = 0; r < o; ++r) {
        sheet.CellAt(L, r).Fill = BandOf(r, G, o);
        BandLines(sheet, L, r);
        sheet.CellAt(V, r).Font.Color = r < 2 || (redTwo && r == 2) ? clRed : clBlue;
    }

    // The students from the highest score down.
    const bool shadeNames = look.ShadeNames && stats.NameColumn >= 0 && stats.NameColumn < F;
    for (int p = 0; p < n; ++p) {
        const TSubjectScore &s = t.Scores[std::size_t(p)];
        const TScore &student = stats.StudentOf(s);
        sheet.SetNumber(F + 3, p, s.Rank);
        sheet.SetNumber(F + 2, p, s.PercentileRank, kMask2);
        sheet.SetNumber(F + 1, p, s.Z, kMask2);
        sheet.SetNumber(F, p, s.Score);
        for (int c = 0; c < F; ++c)
            sheet.SetText(c, p, student.Info.value(c));
        // This applies only when SignColor gives a colour, which the standard score's font then
        // takes. The strip takes NameCellShade's shade, placed between the subject's MinZ and
        // MaxZ, and so does the name cell when the look asks for it.
        if (const TColor sign = SignColor(s.Z); sign != clNone) {
            const TColor shade = NameCellShade(s.Z, t.MinZ, t.MaxZ);
            sheet.CellAt(F + 1, p).Font.Color = sign;
            sheet.CellAt(F + 4, p).Fill = shade;
            if (shadeNames)
                sheet.CellAt(stats.NameColumn, p).Fill = shade;
        }
    }
    // Hidden only when the class column lies among the info columns.
    if (EntryIsOneClass(exam, entry) && stats.ClassColumn >= 0 && stats.ClassColumn < F)
        sheet.SetColHidden(stats.ClassColumn, true);
}

void BuildSubjectSections(TSheet &sheet, const TExam &exam, int entry, int subject, const TPicture &chart)
{
    const TSubject &t = SubjectOf(exam, entry, subject);
    const int schemeIndex = t.SchemeIndex;
    // An index outside ScoreSchemes means no scheme: K is 0 and only the chart and 5 columns
    // remain.
    const TScoreSection *scheme = schemeIndex >= 0 && schemeIndex < int(exam.Settings.ScoreSchemes.size())
                                      ? &exam.Settings.ScoreSchemes[std::size_t(schemeIndex)]
                                      : nullptr;
    const int K = scheme ? scheme->SectionCount : 0;
    // At least 5 columns for the chart's merge over columns 0 to 4; extra sections get a second
    // merge from column 5.
    const int cols = std::max(K, 5);
    SetUpReportSheet(sheet, QStringLiteral("Sheet1"), QStringLiteral("分数段"), 70, 25, 1);
    sheet.SetColCount(cols);
    sheet.SetRowCount(6);
    SizeRows(sheet, cols - 1, -1, 5);
    sheet.SetColWidth(-1, 28);

    // Row 0 holds the chart, 250 high when the picture has no height. Rows 1 to 4 hold labels,
    // counts, shares and cumulative shares, row 5 is a 3-high strip in each section's colour, and
    // rows 6 on list the members.
    sheet.CellAt(0, 0).Picture = chart;
    sheet.SetRowHeight(0, chart.Height > 0 ? chart.Height : 250);
    for (int r = 2; r <= 4; ++r)
        sheet.SetRowHeight(r, 20);
    sheet.SetRowHeight(5, 3);
    sheet.Merge({0, 0, 4, 0});
    if (cols > 5)
        sheet.Merge({5, 0, cols - 1, 0});

    const bool oneClass = EntryIsOneClass(exam, entry);
    const std::vector<double> shares = SectionShares(t);
    int cumulative = 0;
    int longest = 0;
    std::vector<QStringList> lists;
    for (int i = 0; i < K; ++i) {
        const QString label = scheme->Labels.value(i);
        sheet.SetText(i, -1, label);
        sheet.SetText(i, 1, label);
        StyleHeader(sheet, {i, 1, i, 1});
        const int count = i < int(t.SectionCounts.size()) ? t.SectionCounts[std::size_t(i)] : 0;
        // Counts 3, 5 and 2 of 10 present give cumulative shares of 30%, 80% and 100%. With nobody
        // present, plain zeros are written.
        cumulative += count;
        sheet.SetNumber(i, 2, count);
        if (t.Count > 0) {
            sheet.SetNumber(i, 3, shares[std::size_t(i)], kRate);
            sheet.SetNumber(i, 4, double(cumulative) / t.Count, kRate);
        } else {
            sheet.SetNumber(i, 3, 0);
            sheet.SetNumber(i, 4, 0);
        }
        SilverBorders(sheet, {i, 2, i, 5});
        sheet.SetFill({i, 2, i, 4}, kBandFill);
        sheet.SetFill({i, 5, i, 5}, i < int(scheme->Colors.size()) ? scheme->Colors[std::size_t(i)] : clNone);
        // Member lists are gathered first, so the row count can follow the longest one.
        lists.push_back(SectionMemberList(exam, entry, subject, i, oneClass ? 0 : 1));
        longest = std::max(longest, int(lists.back().size()));
    }
    sheet.SetRowCount(6 + longest);
    for (int i = 0; i < K; ++i)
        for (int j = 0; j < lists[std::size_t(i)].size(); ++j)
            sheet.SetText(i, 6 + j, lists[std::size_t(i)][j]);
    sheet.Merge({-1, 0, -1, 5});
    for (int j = 0; j < longest; ++j)
        sheet.SetNumber(-1, 6 + j, j + 1);
}

void BuildSubjectStemLeaf(TSheet &sheet, const TExam &exam, int entry, int subject, const TStemLeafLook &look)
{
    SetUpReportSheet(sheet, QStringLiteral("Sheet2"), QStringLiteral("茎叶图"), 30, 20, 0);
    if (!Valid(exam, entry, subject))
        return;
    const TSubject &t = SubjectOf(exam, entry, subject);
    const int schemeIndex = t.SchemeIndex;
    const TScoreSection *scheme = schemeIndex >= 0 && schemeIndex < int(exam.Settings.ScoreSchemes.size())
                                      ? &exam.Settings.ScoreSchemes[std::size_t(schemeIndex)]
                                      : nullptr;
    const int stems = t.StemLeaf.StemCount;
    sheet.SetColCount(3);
    sheet.SetRowCount(stems);
    sheet.SetText(0, -1, QStringLiteral("频数"));
    sheet.SetText(1, -1, QStringLiteral("茎"));
    sheet.SetText(2, -1, QStringLiteral("叶"));
    if (look.LeafWidth)
        sheet.SetColWidth(2, std::max(*look.LeafWidth, 0));
    // Stem L is row L, the scores divided by 10. A pass line of 60 reds stems 0 to 5, and an
    // excellent line of 85 greens stems 8 and up. Without a scheme nothing is coloured.
    const int pass = scheme ? int(std::trunc(scheme->PassLine / 10)) : 0;
    const int excellent = scheme ? int(std::trunc(scheme->ExcellentLine / 10)) : stems;
    for (int L = stems - 1; L >= 0; --L) {
        // Two spaces lead each stem's leaves, so a stem without a leaves text shows only those.
        sheet.SetText(2, L, QStringLiteral("  ") + t.StemLeaf.Leaves.value(L));
        sheet.CellAt(2, L).HAlign = THAlign::Left;
        if (L < pass)
            sheet.CellAt(2, L).Font.Color = clRed;
        else if (L >= excellent)
            sheet.CellAt(2, L).Font.Color = clGreen;
        sheet.SetNumber(1, L, L);
        sheet.SetNumber(0, L, L < int(t.StemLeaf.LeafCounts.size()) ? t.StemLeaf.LeafCounts[std::size_t(L)] : 0);
    }
    // Skipped with no stems, which would give a range ending at row -1.
    if (look.FramedCounts && stems > 0)
        StyleHeader(sheet, {0, 0, 0, stems - 1});
}

TSheet SubjectScoresCopy(const TSheet &scores, const TExam &exam, int entry, int subject)
{
    // There is no Valid check here. Entry and subject must be valid and must match the sheet,
    // since F and the block's rows are recomputed from them.
    const TGeneralStats &stats = exam.Classes[std::size_t(entry)].Stats;
    const int F = stats.FirstScoreColumn;
    const TSubjectBlock block = SubjectBlockLayout(exam, entry, subject);
    const int o = block.Rows;
    TSheet copy = scores;
    copy.SetReadOnly(false);
    copy.SetTitle(CopyTitle(exam, entry, subject, QStringLiteral("成绩统计表")));
    // The title row becomes real row 0 so it prints as data. Every row shifts down by one, hence
    // block rows 1 to o and BandOf(r - 1).
    copy.InsertRows(0, 1);
    const int cols = copy.ColCount();
    SizeRows(copy, cols - 1, 0, 0);
    for (int c = 0; c < cols; ++c)
        copy.SetText(c, 0, scores.Cell(c, -1).DisplayText());
    copy.Unmerge({0, -1, cols - 1, -1});
    copy.SetTitleRows(0);
    copy.SetTitleCols(0);
    StyleHeader(copy, {0, 0, cols - 1, 0});
    copy.Merge({F + 4, 0, F + 6, 0});
    const int last = copy.RowCount() - 1;
    // White lines go below the block; the silver lines drawn later on rows 1 to o win on the
    // block's last row.
    if (last >= o)
        copy.SetBorders({F + 5, o, F + 6, last}, TBorderSet::All, kWhiteLine);
    const int G = block.Optional();
    for (int r = 1; r <= o; ++r) {
        copy.CellAt(F + 5, r).Fill = BandOf(r - 1, G, o);
        BandLines(copy, F + 5, r);
        BandLines(copy, F + 6, r);
    }
    return copy;
}

TSheet SubjectSectionsCopy(const TSheet &sections, const TExam &exam, int entry, int subject)
{
    TSheet copy = sections;
    copy.SetReadOnly(false);
    copy.SetTitle(CopyTitle(exam, entry, subject, QStringLiteral("分数段")));
    const int cols = copy.ColCount();
    // White lines go around the chart row, and each row 1 cell then takes its right border as its
    // top.
    copy.SetBorders({0, 0, cols - 1, 0}, TBorderSet::All, kWhiteLine);
    for (int c = 0; c < cols; ++c) {
        TCell &cell = copy.CellAt(c, 1);
        cell.Borders[sdTop] = cell.Borders[sdRight];
    }
    return copy;
}

TSheet SubjectStemLeafCopy(const TSheet &stemLeaf, const TExam &exam, int entry, int subject)
{
    TSheet copy = stemLeaf;
    copy.SetReadOnly(false);
    copy.SetTitle(CopyTitle(exam, entry, subject, QStringLiteral("茎叶图")));
    copy.SetTitleRows(0);
    // The title row is switched off and its texts rewritten into a new row 0 with the header fill,
    // so the heads print as data.
    copy.InsertRows(0, 1);
    copy.SetText(0, 0, QStringLiteral("频数"));
    copy.SetText(1, 0, QStringLiteral("茎"));
    copy.SetText(2, 0, QStringLiteral("叶"));
    copy.SetFill({0, 0, 2, 0}, kHeaderFill);
    SilverBorders(copy, copy.DataRange());
    return copy;
}

} // namespace fw
