// The engine against the plain computation (engine_reference.h) on a 30,000-student score sheet
// loaded the way the program loads it: number cells and text cells, halves, quarters, tenths
// that only read back through their text, absent scores, a class without a subject, a class of
// one score. Every figure must be the same to the last bit.

#include "engine_reference.h"
#include "score_sheet_test_prompt.h"
#include "sheet/sheet.h"
#include "statistics/exam.h"
#include "statistics/score_sheet_exam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace fw;

namespace {

// 30,000 students over 300 classes; because 7919 is prime and does not divide 300, i * 7919 % 300
// runs through every residue once in each 300 students, so each class gets exactly 100.
constexpr int kStudents = 30000;
constexpr int kClasses = 300;

TSheet BigSheet()
{
    const QStringList titles = {"学号", "班级", "姓名", "性别", "语文~150", "数学~150", "英语~150",
                                "物理~100", "化学~100", "生物~100", "政治~100"};
    // Row 0 holds the exam title, row 1 the column titles, and students fill rows 2 onward.
    TSheet sheet;
    sheet.SetColCount(int(titles.size()));
    sheet.SetRowCount(kStudents + 2);
    sheet.SetText(0, 0, QStringLiteral("期末考试"));
    for (int c = 0; c < titles.size(); ++c)
        sheet.SetText(c, 1, titles[c]);
    // A fixed seed makes the sheet identical on every run. The values depend on the order of
    // draws: columns are visited from last to first, and each absence draw comes before the score
    // draw.
    std::mt19937 rng(30000);
    std::normal_distribution<double> normal(0.66, 0.16);
    // Scales a normal draw to the full mark, rounds it to a multiple of step and clamps it to [0,
    // full]; for example 0.66 with full 150 and step 0.5 gives round(198) * 0.5 = 99.
    auto draw = [&](double full, double step) {
        return std::clamp(std::round(normal(rng) * full / step) * step, 0.0, full);
    };
    for (int i = 0; i < kStudents; ++i) {
        const int r = i + 2;
        const int cls = 1 + (i * 7919) % kClasses;
        for (int c = int(titles.size()) - 1; c >= 4; --c) {
            const double full = c <= 6 ? 150 : 100;
            // About one cell in 53 is left empty.
            if (rng() % 53 == 0)
                continue;                                        // absent
            switch (c) {
            case 4: sheet.SetNumber(c, r, draw(full, 0.5)); break;
            case 5:                                              // some as padded text
                // Every fifth student's 数学 is padded text, so those cells are read through their
                // text.
                if (i % 5 == 0)
                    sheet.SetText(c, r, QStringLiteral(" %1 ").arg(draw(full, 0.5)));
                else
                    sheet.SetNumber(c, r, draw(full, 0.5));
                break;
            case 6: sheet.SetNumber(c, r, draw(full, 0.25)); break;
            // Integers from 0 to 1000 times 0.1 give tenths, most of which have no exact binary
            // value.
            case 7: sheet.SetNumber(c, r, std::clamp(std::round(normal(rng) * 1000), 0.0, 1000.0) * 0.1); break;  // 0.1 * 3 != 0.3
            case 8: sheet.SetNumber(c, r, std::clamp(std::round(normal(rng) * 10), 0.0, 10.0) * 10); break;
            case 9:
                // 1班 gets no 生物 score at all, which makes it a class without that subject.
                if (cls != 1)
                    sheet.SetNumber(c, r, draw(full, 1));
                break;
            // Every score of 2班 in 政治 is 60.
            default: sheet.SetNumber(c, r, cls == 2 ? 60 : draw(full, 0.5)); break;
            }
        }
        sheet.SetText(3, r, i % 2 ? QStringLiteral("男") : QStringLiteral("女"));
        sheet.SetText(2, r, QStringLiteral("学生%1").arg(i % 4000));    // names repeat
        sheet.SetText(1, r, QStringLiteral("%1班").arg(cls));
        sheet.SetNumber(0, r, 2026000000 + i);
    }
    return sheet;
}

// Collects the first differences.
struct TDiff {
    // Only the first 30 differences are kept, so a failing run gives a bounded message.
    QStringList Lines;
    template <typename T>
    void Same(const QString &what, const T &a, const T &b)
    {
        if (!(a == b) && Lines.size() < 30)
            Lines << what;
    }
    // This non-template overload is picked for double and compares bit patterns, so 0.0 and -0.0
    // differ. It prints 17 significant digits, enough to tell any two doubles apart.
    void Same(const QString &what, double a, double b)
    {
        if (std::memcmp(&a, &b, sizeof a) != 0 && Lines.size() < 30)
            Lines << what + QStringLiteral(": %1 / %2").arg(a, 0, 'g', 17).arg(b, 0, 'g', 17);
    }
};

void CompareSubject(TDiff &d, const QString &at, const TSubject &a, const TSubject &b,
                    const reference::TSectionTexts *texts)
{
    d.Same(at + "Count", a.Count, b.Count);
    // Each tuple pairs a label with the two values; the label is a C string appended to the
    // QString prefix.
    for (auto [name, x, y] : {std::tuple{"Sum", a.Sum, b.Sum}, {"Mean", a.Mean, b.Mean}, {"Max", a.Max, b.Max},
                              {"Min", a.Min, b.Min}, {"LowRate", a.LowRate, b.LowRate},
                              {"PassRate", a.PassRate, b.PassRate}, {"ExcellentRate", a.ExcellentRate, b.ExcellentRate},
                              {"Composite", a.CompositeScore, b.CompositeScore}, {"Median", a.Median, b.Median},
                              {"MinZ", a.MinZ, b.MinZ}, {"MaxZ", a.MaxZ, b.MaxZ}, {"Difficulty", a.Difficulty, b.Difficulty},
                              {"QD", a.QuartileDeviation, b.QuartileDeviation},
                              {"VC", a.VariationCoefficient, b.VariationCoefficient},
                              {"M.Mean", a.Moments.Mean, b.Moments.Mean}, {"M.AvgDev", a.Moments.AvgDev, b.Moments.AvgDev},
                              {"M.StdDev", a.Moments.StdDev, b.Moments.StdDev},
                              {"M.Var", a.Moments.Variance, b.Moments.Variance}, {"M.Skew", a.Moments.Skew, b.Moments.Skew},
                              {"M.Kurt", a.Moments.Kurtosis, b.Moments.Kurtosis}})
        d.Same(at + name, x, y);
    d.Same(at + "Low", a.LowCount, b.LowCount);
    d.Same(at + "Pass", a.PassCount, b.PassCount);
    d.Same(at + "Excellent", a.ExcellentCount, b.ExcellentCount);
    d.Same(at + "ClassRank", a.ClassRank, b.ClassRank);
    d.Same(at + "Sections", a.SectionCounts, b.SectionCounts);
    d.Same(at + "StemCounts", a.StemLeaf.LeafCounts, b.StemLeaf.LeafCounts);
    d.Same(at + "Leaves", a.StemLeaf.Leaves, b.StemLeaf.Leaves);
    d.Same(at + "Mode", a.Mode.Text, b.Mode.Text);
    d.Same(at + "ModeValues", a.Mode.Values, b.Mode.Values);
    d.Same(at + "ScoreCount", a.Scores.size(), b.Scores.size());
    // Only the common length is walked; a length mismatch is already recorded by the ScoreCount
    // check.
    for (std::size_t p = 0; p < std::min(a.Scores.size(), b.Scores.size()); ++p) {
        const TSubjectScore &x = a.Scores[p], &y = b.Scores[p];
        const QString sp = at + QStringLiteral("Scores[%1].").arg(p);
        d.Same(sp + "Student", x.Student, y.Student);
        d.Same(sp + "Rank", x.Rank, y.Rank);
        d.Same(sp + "Score", x.Score, y.Score);
        d.Same(sp + "Z", x.Z, y.Z);
        d.Same(sp + "PR", x.PercentileRank, y.PercentileRank);
    }
    // The total is compared without section texts, so the name lists are checked only for
    // subjects.
    if (texts) {
        // Converted to qsizetype so both sides have the same type for the template overload.
        d.Same(at + "SectionNames.size", qsizetype(a.SectionNames.size()), texts->Names.size());
        for (qsizetype i = 0; i < std::min(a.SectionNames.size(), texts->Names.size()); ++i) {
            d.Same(at + QStringLiteral("SectionNames[%1]").arg(i), a.SectionNames.at(i), texts->Names.at(i));
            d.Same(at + QStringLiteral("SectionNamesWithClass[%1]").arg(i), a.SectionNamesWithClass.at(i),
                   texts->NamesWithClass.at(i));
        }
    }
}

void CompareEntry(TDiff &d, const QString &at, const TGeneralStats &a, const TGeneralStats &b,
                  const std::vector<reference::TSectionTexts> &texts)
{
    d.Same(at + "Students", a.Students.size(), b.Students.size());
    for (std::size_t p = 0; p < std::min(a.Students.size(), b.Students.size()); ++p) {
        const TScore &x = a.Students[p], &y = b.Students[p];
        const QString sp = at + QStringLiteral("Students[%1].").arg(p);
        // Only the info columns before the first score column are compared.
        d.Same(sp + "Info", x.Info.mid(0, a.FirstScoreColumn), y.Info.mid(0, b.FirstScoreColumn));
        // Scores are copied into vectors so the template overload can compare them with ==.
        d.Same(sp + "Scores", std::vector<double>(x.Scores.begin(), x.Scores.end()),
               std::vector<double>(y.Scores.begin(), y.Scores.end()));
        d.Same(sp + "Total", x.Total, y.Total);
        d.Same(sp + "Average", x.Average, y.Average);
        d.Same(sp + "ZSum", x.ZSum, y.ZSum);
        d.Same(sp + "PR", x.PercentileRank, y.PercentileRank);
        d.Same(sp + "Rank", x.Rank, y.Rank);
        d.Same(sp + "Count", x.Count, y.Count);
        d.Same(sp + "Row", x.Row, y.Row);
    }
    d.Same(at + "MeanSum", a.MeanSum, b.MeanSum);
    d.Same(at + "MinZSum", a.MinZSum, b.MinZSum);
    d.Same(at + "MaxZSum", a.MaxZSum, b.MaxZSum);
    d.Same(at + "RankSections", a.RankSectionCounts, b.RankSectionCounts);
    CompareSubject(d, at + "Total.", a.Total, b.Total, nullptr);
    d.Same(at + "Subjects", a.Subjects.size(), b.Subjects.size());
    for (std::size_t k = 0; k < std::min(a.Subjects.size(), b.Subjects.size()); ++k)
        CompareSubject(d, at + a.Subjects[k].Name + ".", a.Subjects[k], b.Subjects[k],
                       k < texts.size() ? &texts[k] : nullptr);
}

// The section member texts of an engine's entry, to hold another run's against.
std::vector<reference::TSectionTexts> SectionTextsOf(const TGeneralStats &st)
{
    // One entry per subject, filled from a computed run, so that other runs can be held against
    // these section names.
    std::vector<reference::TSectionTexts> texts(st.Subjects.size());
    for (std::size_t k = 0; k < st.Subjects.size(); ++k)
        for (qsizetype i = 0; i < st.Subjects[k].SectionNames.size(); ++i) {
            texts[k].Names << st.Subjects[k].SectionNames.at(i);
            texts[k].NamesWithClass << st.Subjects[k].SectionNamesWithClass.at(i);
        }
    return texts;
}

TExam BuiltExam(TSheet sheet)
{
    // EXPECT rather than ASSERT: the exam is still returned if the check or the build fails, and
    // the caller's class count assertion then stops the test.
    const TSheetCheck check = CheckScoreSheet(sheet, DefaultStatsSettings());
    EXPECT_TRUE(check.Ok) << check.Message.left(300).toStdString();
    TExam built;
    EXPECT_TRUE(BuildExamFromSheet(sheet, check, {QStringLiteral("期末考试"), check.Classes, 0}, {}, built));
    return built;
}

} // namespace

TEST(EngineEquivalence, ThreadsGiveTheFiguresOfOneThread)
{
    const TExam built = BuiltExam(BigSheet());
    ASSERT_EQ(built.ClassCount, kClasses);
    TExam oneClass = built;   // the grade alone: only its steps are spread
    // Only ClassCount changes; the Classes entries are left as built.
    oneClass.ClassCount = 1;
    for (const TExam &exam : {built, oneClass}) {
        TExam single = exam;
        // The one-thread run is the baseline, and the section texts are taken from it.
        single.Compute(1);
        std::vector<std::vector<reference::TSectionTexts>> texts;
        for (const TExamClass &entry : single.Classes)
            texts.push_back(SectionTextsOf(entry.Stats));
        for (int threads : {2, 8}) {
            // Each thread count starts again from the uncomputed exam.
            TExam threaded = exam;
            threaded.Compute(threads);
            ASSERT_TRUE(threaded.Computed);
            EXPECT_EQ(threaded.RankSectionLabels, single.RankSectionLabels);
            TDiff d;
            for (std::size_t e = 0; e < threaded.Classes.size(); ++e)
                CompareEntry(d, threaded.Classes[e].Name + ": ", threaded.Classes[e].Stats, single.Classes[e].Stats,
                             texts[e]);
            EXPECT_TRUE(d.Lines.isEmpty()) << threads << " threads, " << exam.ClassCount << " classes:\n"
                                           << d.Lines.join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST(EngineEquivalence, BigSheetGivesThePlainFigures)
{
    TSheet sheet = BigSheet();
    const TSheetCheck check = CheckScoreSheet(sheet, DefaultStatsSettings());
    ASSERT_TRUE(check.Ok) << check.Message.left(300).toStdString();
    TExam built;
    ASSERT_TRUE(BuildExamFromSheet(sheet, check, {QStringLiteral("期末考试"), check.Classes, 0}, {}, built));
    ASSERT_EQ(built.ClassCount, kClasses);

    TExam plain = built;
    // reference::Compute fills the section texts for each entry as it goes.
    std::vector<std::vector<reference::TSectionTexts>> texts(plain.Classes.size());
    for (std::size_t e = 0; e < plain.Classes.size(); ++e)
        reference::Compute(plain.Classes[e].Stats, plain.Settings, texts[e]);
    // The rank sections are computed separately from the per-entry statistics on this path.
    plain.ComputeRankSections();

    TExam &fast = built;
    // Compute without a thread count.
    fast.Compute();
    ASSERT_TRUE(fast.Computed);
    // The texts a plain read of the scores gives, for the entries the fast path read from cells.
    EXPECT_EQ(fast.RankSectionLabels, plain.RankSectionLabels);
    TDiff d;
    for (std::size_t e = 0; e < fast.Classes.size(); ++e)
        CompareEntry(d, fast.Classes[e].Name + ": ", fast.Classes[e].Stats, plain.Classes[e].Stats, texts[e]);
    EXPECT_TRUE(d.Lines.isEmpty()) << d.Lines.join(QLatin1Char('\n')).toStdString();
}
