#include "statistics/subject_page.h"

#include "foundation/color.h"
#include "foundation/number_format.h"
#include "statistics/report_kit.h"
#include "statistics/score_table.h"

#include <cmath>

namespace fw {
namespace {

bool Valid(const TExam &exam, int entry, int subject)
{
    return entry >= 0 && entry < int(exam.Classes.size()) && subject >= 0 &&
           subject < int(exam.Classes[size_t(entry)].Stats.Subjects.size());
}

const TSubject &SubjectOf(const TExam &exam, int entry, int subject)
{
    return exam.Classes[size_t(entry)].Stats.Subjects[size_t(subject)];
}

// A class entry of an exam of several classes: rank and contribution rows.
bool ClassOfSeveral(const TExam &exam, int entry)
{
    return entry > 0 && exam.ClassCount > 1;
}

bool ShowsTeacher(const TExam &exam, int entry, const TSubject &s)
{
    return !s.Teacher.isEmpty() && (ClassOfSeveral(exam, entry) || exam.ClassCount == 1);
}

const TScoreSection *SchemeOf(const TExam &exam, const TSubject &s)
{
    const auto &schemes = exam.Settings.ScoreSchemes;
    return s.SchemeIndex >= 0 && s.SchemeIndex < int(schemes.size()) ? &schemes[size_t(s.SchemeIndex)] : nullptr;
}

QString Mask(double v)
{
    return FormatFloat(QStringLiteral("0.##"), v);
}

QString Rate(double fraction)
{
    return FormatFloat(QStringLiteral("0.##%"), fraction);
}

} // namespace

bool Contribution(double mean, double gradeMean, double &fraction)
{
    if (gradeMean == 0)
        return false;
    fraction = (mean - gradeMean) / gradeMean;
    return true;
}

TSubjectFigures SubjectFigures(const TExam &exam, int entry, int subject)
{
    TSubjectFigures f;
    if (!Valid(exam, entry, subject))
        return f;
    const TSubject &s = SubjectOf(exam, entry, subject);
    f.Count = QString::number(s.Count);
    f.Sum = FormatGeneral(s.Sum);
    f.Mean = Mask(s.Mean);
    f.Max = FormatGeneral(s.Max);
    f.Min = FormatGeneral(s.Min);
    f.LowCount = QString::number(s.LowCount);
    f.LowRate = Rate(s.LowRate);
    f.PassCount = QString::number(s.PassCount);
    f.PassRate = Rate(s.PassRate);
    f.ExcellentCount = QString::number(s.ExcellentCount);
    f.ExcellentRate = Rate(s.ExcellentRate);
    f.Median = FormatGeneral(s.Median);
    f.Mode = s.Mode.Text;
    f.Range = FormatGeneral(s.Range());
    f.AvgDev = Mask(s.Moments.AvgDev);
    f.StdDev = Mask(s.Moments.StdDev);
    f.Variance = Mask(s.Moments.Variance);
    f.VariationCoefficient = Mask(s.VariationCoefficient);
    f.QuartileDeviation = Mask(s.QuartileDeviation);
    f.Skew = Mask(s.Moments.Skew);
    f.Kurtosis = Mask(s.Moments.Kurtosis);
    f.Difficulty = Mask(s.Difficulty);
    if (ClassOfSeveral(exam, entry)) {
        f.Rank = QString::number(s.ClassRank);
        double fraction = 0;
        if (Contribution(s.Mean, SubjectOf(exam, 0, subject).Mean, fraction))
            f.Contribution = Rate(fraction);
    }
    return f;
}

int SubjectBlockRows(const TExam &exam, int entry, int subject)
{
    if (!Valid(exam, entry, subject))
        return 0;
    const TSubject &s = SubjectOf(exam, entry, subject);
    return 27 + (ShowsTeacher(exam, entry, s) ? 1 : 0) + (ClassOfSeveral(exam, entry) ? 2 : 0);
}

void BuildSubjectSheet(const TExam &exam, int entry, int subject, TSheet &sheet)
{
    sheet.Clear();
    sheet.SetTitle(QStringLiteral("单科报表"));
    sheet.SetTitleRows(1);
    sheet.SetTitleCols(0);
    sheet.SetDefaultColWidth(55);
    sheet.SetDefaultRowHeight(20);
    sheet.SetTitleColor(TitleCellColor);
    sheet.SetReadOnly(true);
    if (!Valid(exam, entry, subject))
        return;
    const TExamClass &cls = exam.Classes[size_t(entry)];
    const TGeneralStats &e = cls.Stats;
    const TSubject &s = SubjectOf(exam, entry, subject);
    const TSubjectFigures fig = SubjectFigures(exam, entry, subject);
    const int F = e.FirstScoreColumn;
    const int B = SubjectBlockRows(exam, entry, subject);
    const int scores = int(s.Scores.size());

    sheet.SetColCount(F + 7);
    sheet.SetColWidth(F + 4, 1);
    sheet.SetColWidth(F + 6, 70);
    sheet.SetRowCount(std::max(scores, B));
    if (scores > B)
        sheet.Merge({F + 5, B, F + 6, scores - 1});

    // Title row.
    const QStringList titles = exam.Header.empty() ? QStringList() : exam.Header.back();
    for (int c = 0; c < F; ++c)
        sheet.SetText(c, -1, titles.value(c));
    sheet.SetText(F, -1, s.Name);
    sheet.SetText(F + 1, -1, QStringLiteral("标准分"));
    sheet.SetText(F + 2, -1, QStringLiteral("百分等级"));
    sheet.SetText(F + 3, -1, QStringLiteral("名次"));
    sheet.SetText(F + 4, -1, QStringLiteral("学科统计"));
    sheet.Merge({F + 4, -1, F + 6, -1});

    // The block.
    std::vector<std::pair<QString, QString>> block{{QStringLiteral("班别"), cls.Name}, {QStringLiteral("科目"), s.Name}};
    if (ShowsTeacher(exam, entry, s))
        block.push_back({QStringLiteral("任课教师"), s.Teacher});
    if (ClassOfSeveral(exam, entry))
        block.push_back({QStringLiteral("排名"), fig.Rank});
    const int X = int(block.size()) - 2;
    const QString absent = QString::number(e.StudentCount - s.Count);
    block.insert(block.end(), {
        {QStringLiteral("分制"), FormatGeneral(s.FullScore)},
        {QStringLiteral("参考人数"), QString::number(e.StudentCount)},
        {QStringLiteral("实考人数"), fig.Count},
        {QStringLiteral("缺考人数"), absent},
        {QStringLiteral("总分"), fig.Sum},
        {QStringLiteral("平均分"), fig.Mean},
        {QStringLiteral("最高分"), fig.Max},
        {QStringLiteral("最低分"), fig.Min},
        {QStringLiteral("低分人数"), fig.LowCount},
        {QStringLiteral("低分率"), fig.LowRate},
        {QStringLiteral("及格人数"), fig.PassCount},
        {QStringLiteral("及格率"), fig.PassRate},
        {QStringLiteral("优秀人数"), fig.ExcellentCount},
        {QStringLiteral("优秀率"), fig.ExcellentRate},
        {QStringLiteral("中位数"), fig.Median},
        {QStringLiteral("众数"), fig.Mode},
        {QStringLiteral("全距"), fig.Range},
        {QStringLiteral("平均差"), fig.AvgDev},
        {QStringLiteral("标准差"), fig.StdDev},
        {QStringLiteral("方差"), fig.Variance},
        {QStringLiteral("差异系数"), fig.VariationCoefficient},
        {QStringLiteral("四分差"), fig.QuartileDeviation},
        {QStringLiteral("偏度"), fig.Skew},
        {QStringLiteral("峰度"), fig.Kurtosis},
        {QStringLiteral("难度"), fig.Difficulty},
    });
    if (ClassOfSeveral(exam, entry))
        block.push_back({QStringLiteral("贡献度"), fig.Contribution});
    for (int r = 0; r < int(block.size()); ++r) {
        sheet.SetText(F + 5, r, block[size_t(r)].first);
        sheet.SetText(F + 6, r, block[size_t(r)].second);
        TCell &label = sheet.CellAt(F + 5, r);
        label.Fill = r <= X + 15 ? 0xFFEBE6 : r <= X + 17 ? 0xAEFDCF : r <= X + 23 ? 0xFFD7FF : 0xFFFFEE;
        sheet.CellAt(F + 6, r).Font.Color = (r < 2 || (r == 2 && X > 0)) ? clRed : clBlue;
    }
    SilverBorders(sheet, {F + 5, 0, F + 5, B - 1});

    // Student rows, highest first.
    for (int k = 0; k < scores; ++k) {
        const TSubjectScore &sc = s.Scores[size_t(k)];
        const TScore &student = e.StudentOf(sc);
        for (int c = 0; c < F; ++c)
            sheet.SetText(c, k, student.Info.value(c));
        sheet.SetNumber(F, k, sc.Score);
        sheet.SetNumber(F + 1, k, sc.Z, QStringLiteral("0.##"));
        sheet.SetNumber(F + 2, k, sc.PercentileRank, QStringLiteral("0.##"));
        sheet.SetNumber(F + 3, k, sc.Rank);
        const TColor shade = NameCellShade(sc.Z, s.MinZ, s.MaxZ);
        if (shade != clNone) {
            sheet.CellAt(F + 1, k).Font.Color = sc.Z > 0 ? clGreen : clRed;
            if (e.NameColumn >= 0 && e.NameColumn < F)
                sheet.CellAt(e.NameColumn, k).Fill = shade;
            sheet.CellAt(F + 4, k).Fill = shade;
        }
    }

    if (e.ClassColumn >= 0 && e.ClassColumn < F && (entry > 0 || exam.ClassCount == 1))
        sheet.SetColHidden(e.ClassColumn, true);
}

void BuildStemLeafSheet(const TExam &exam, int entry, int subject, int leafWidth, TSheet &sheet)
{
    sheet.Clear();
    sheet.SetTitle(QStringLiteral("茎叶图"));
    sheet.SetTitleRows(1);
    sheet.SetTitleCols(0);
    sheet.SetDefaultColWidth(30);
    sheet.SetDefaultRowHeight(20);
    sheet.SetTitleColor(TitleCellColor);
    sheet.SetReadOnly(true);
    if (!Valid(exam, entry, subject))
        return;
    const TSubject &s = SubjectOf(exam, entry, subject);
    const TStemLeaf &t = s.StemLeaf;
    sheet.SetColCount(3);
    sheet.SetRowCount(t.StemCount);
    sheet.SetText(0, -1, QStringLiteral("频数"));
    sheet.SetText(1, -1, QStringLiteral("茎"));
    sheet.SetText(2, -1, QStringLiteral("叶"));
    sheet.SetColWidth(2, std::max(leafWidth, 0));
    const TScoreSection *scheme = SchemeOf(exam, s);
    const int passStem = scheme ? int(std::trunc(scheme->PassLine / 10)) : 0;
    const int excellentStem = scheme ? int(std::trunc(scheme->ExcellentLine / 10)) : t.StemCount;
    for (int k = 0; k < t.StemCount; ++k) {
        sheet.SetNumber(0, k, k < int(t.LeafCounts.size()) ? t.LeafCounts[size_t(k)] : 0);
        sheet.SetNumber(1, k, k);
        sheet.SetText(2, k, QStringLiteral("  ") + t.Leaves.value(k));
        TCell &leaves = sheet.CellAt(2, k);
        leaves.HAlign = THAlign::Left;
        if (k < passStem)
            leaves.Font.Color = clRed;
        else if (k >= excellentStem)
            leaves.Font.Color = clGreen;
    }
    if (t.StemCount > 0)
        StyleHeader(sheet, {0, 0, 0, t.StemCount - 1});
}

} // namespace fw
