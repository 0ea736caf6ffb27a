// The fixture exam (data/exam.csv: 3 classes x 10 students x 语文~150, 数学~120, 英语~100, with an
// absent student, one without any score, scores on section edges and ties) against the figures
// that data/expected.R computes independently (data/expected.tsv, rank sections of 10).

#include "exam_builder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <variant>

using namespace fw;

namespace {

using TFigure = std::variant<double, QString>;

// The exam is read, built and computed once for the whole suite and shared by every test in it, so
// no test may change it; SetUpTestSuite runs before the first test and TearDownTestSuite after the
// last.
class ExamFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TStatsSettings settings = DefaultStatsSettings();
        // Sections of 10 ranks match the figures in expected.tsv, so changing this changes every
        // RankSectionCount and rank label entry there.
        settings.RankSectionSize = 10;
        exam = sample::BuildExam(sample::ReadCsv(QStringLiteral(FW_TEST_DATA "/exam.csv")), settings);
        // Compute must run before any figure is read; EntriesAndTies also checks the Computed flag
        // it leaves behind.
        exam->Compute();
    }
    static void TearDownTestSuite() { exam.reset(); }

    static std::shared_ptr<TExam> exam;
};
// The static member needs this one definition outside the class.
std::shared_ptr<TExam> ExamFixture::exam;

// "总分" selects the Total entry; any other name is searched in Subjects and the first match wins. A
// null return makes Figure yield nullopt, which the main test reports as an unknown key.
const TSubject *SubjectOf(const TGeneralStats &st, const QString &name)
{
    if (name == QStringLiteral("总分"))
        return &st.Total;
    for (const TSubject &s : st.Subjects)
        if (s.Name == name)
            return &s;
    return nullptr;
}

std::optional<TFigure> SubjectFigure(const TSubject &s, const QString &field)
{
    // The table is built once, on the first call. Counts and ranks are widened to double so every
    // numeric figure goes through the same tolerance check; Mode is the one text figure and is
    // compared exactly. A field name not in the table gives nullopt.
    static const std::map<QString, std::function<TFigure(const TSubject &)>> fields = {
        {"Count", [](const TSubject &s) { return double(s.Count); }},
        {"Sum", [](const TSubject &s) { return s.Sum; }},
        {"Mean", [](const TSubject &s) { return s.Mean; }},
        {"Max", [](const TSubject &s) { return s.Max; }},
        {"Min", [](const TSubject &s) { return s.Min; }},
        {"Range", [](const TSubject &s) { return s.Range(); }},
        {"LowCount", [](const TSubject &s) { return double(s.LowCount); }},
        {"PassCount", [](const TSubject &s) { return double(s.PassCount); }},
        {"ExcellentCount", [](const TSubject &s) { return double(s.ExcellentCount); }},
        {"LowRate", [](const TSubject &s) { return s.LowRate; }},
        {"PassRate", [](const TSubject &s) { return s.PassRate; }},
        {"ExcellentRate", [](const TSubject &s) { return s.ExcellentRate; }},
        {"CompositeScore", [](const TSubject &s) { return s.CompositeScore; }},
        {"AvgDev", [](const TSubject &s) { return s.Moments.AvgDev; }},
        {"StdDev", [](const TSubject &s) { return s.Moments.StdDev; }},
        {"Variance", [](const TSubject &s) { return s.Moments.Variance; }},
        {"Skew", [](const TSubject &s) { return s.Moments.Skew; }},
        {"Kurtosis", [](const TSubject &s) { return s.Moments.Kurtosis; }},
        {"Median", [](const TSubject &s) { return s.Median; }},
        {"QuartileDeviation", [](const TSubject &s) { return s.QuartileDeviation; }},
        {"VariationCoefficient", [](const TSubject &s) { return s.VariationCoefficient; }},
        {"Difficulty", [](const TSubject &s) { return s.Difficulty; }},
        {"Mode", [](const TSubject &s) { return s.Mode.Text; }},
        {"MinZ", [](const TSubject &s) { return s.MinZ; }},
        {"MaxZ", [](const TSubject &s) { return s.MaxZ; }},
        {"ClassRank", [](const TSubject &s) { return double(s.ClassRank); }},
    };
    const auto it = fields.find(field);
    if (it == fields.end())
        return std::nullopt;
    return it->second(s);
}

// Students are matched on their NumberColumn cell, the first match wins, and null means no such
// student in this entry.
const TScore *StudentById(const TGeneralStats &st, const QString &id)
{
    for (const TScore &s : st.Students)
        if (s.Info.value(st.NumberColumn) == id)
            return &s;
    return nullptr;
}

// The engine's figure for one key of expected.tsv.
std::optional<TFigure> Figure(const TExam &exam, const QStringList &key)
{
    // Keys of the form "exam|field|i" read label pair i of the rank sections: element 0 for
    // RankRange and element 1 for any other field.
    if (key[0] == QStringLiteral("exam")) {
        const auto &labels = exam.RankSectionLabels.at(std::size_t(key[2].toInt()));
        return key[1] == QStringLiteral("RankRange") ? labels[0] : labels[1];
    }
    // All other keys start with an entry index; entry 0 is the whole grade, as EntriesAndTies
    // shows.
    const TGeneralStats &st = exam.Classes.at(std::size_t(key[0].toInt())).Stats;
    const QString &what = key[1];
    if (what == QStringLiteral("MeanSum"))
        return st.MeanSum;
    if (what == QStringLiteral("MinZSum"))
        return st.MinZSum;
    if (what == QStringLiteral("MaxZSum"))
        return st.MaxZSum;
    if (what == QStringLiteral("RankSectionCount"))
        return double(st.RankSectionCounts.at(std::size_t(key[2].toInt())));
    // The ids of all students in stored order, joined by commas, so one entry checks the whole
    // ranking order at once.
    if (what == QStringLiteral("order")) {
        QStringList ids;
        for (const TScore &s : st.Students)
            ids << s.Info.value(st.NumberColumn);
        return ids.join(QLatin1Char(','));
    }
    // Keys of the form "i|student|id|field"; an unknown id or field gives nullopt.
    if (what == QStringLiteral("student")) {
        const TScore *s = StudentById(st, key[2]);
        if (!s)
            return std::nullopt;
        const QString &f = key[3];
        if (f == QStringLiteral("Total")) return s->Total;
        if (f == QStringLiteral("Average")) return s->Average;
        if (f == QStringLiteral("Rank")) return double(s->Rank);
        if (f == QStringLiteral("PercentileRank")) return s->PercentileRank;
        if (f == QStringLiteral("ZSum")) return s->ZSum;
        return std::nullopt;
    }
    // From here key[1] names a subject or the total: three parts read a summary figure, and longer
    // keys read one student's score or one section.
    const TSubject *subject = SubjectOf(st, what);
    if (!subject)
        return std::nullopt;
    if (key.size() == 3)
        return SubjectFigure(*subject, key[2]);
    const QString &f = key[2];
    if (f == QStringLiteral("score")) {
        // Scores are scanned in order and tied back to their student through StudentOf; a matching
        // student with an unknown key[4] ends the scan and also gives nullopt.
        for (const TSubjectScore &ss : subject->Scores) {
            if (st.StudentOf(ss).Info.value(st.NumberColumn) != key[3])
                continue;
            if (key[4] == QStringLiteral("Rank")) return double(ss.Rank);
            if (key[4] == QStringLiteral("PercentileRank")) return ss.PercentileRank;
            if (key[4] == QStringLiteral("Z")) return ss.Z;
        }
        return std::nullopt;
    }
    // The remaining keys have the form "i|subject|figure|index", with the index into sections or
    // stem-and-leaf rows.
    const int i = key[3].toInt();
    if (f == QStringLiteral("SectionCount")) return double(subject->SectionCounts.at(std::size_t(i)));
    if (f == QStringLiteral("SectionNames")) return subject->SectionNames.at(i);
    if (f == QStringLiteral("SectionNamesWithClass")) return subject->SectionNamesWithClass.at(i);
    if (f == QStringLiteral("LeafCount")) return double(subject->StemLeaf.LeafCounts.at(std::size_t(i)));
    if (f == QStringLiteral("Leaves")) return subject->StemLeaf.Leaves.at(i);
    return std::nullopt;
}

} // namespace

TEST_F(ExamFixture, EveryFigureMatchesTheIndependentComputation)
{
    QFile f(QStringLiteral(FW_TEST_DATA "/expected.tsv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Splitting on '\n' leaves an empty last piece for a trailing newline, and the loop skips it.
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Guards against an empty or cut-short file that would otherwise pass with nothing checked.
    ASSERT_GT(lines.size(), 100);
    for (const QByteArray &raw : lines) {
        if (raw.isEmpty())
            continue;
        const QString line = QString::fromUtf8(raw);
        const int tab = line.indexOf(QLatin1Char('\t'));
        const QString key = line.left(tab), text = line.mid(tab + 1);
        // The key part is split on '|' into the parts that Figure reads by position.
        const std::optional<TFigure> got = Figure(*exam, key.split(QLatin1Char('|')));
        // ASSERT stops the test at the first key the engine cannot answer, naming that key.
        ASSERT_TRUE(got.has_value()) << key.toStdString();
        if (const double *v = std::get_if<double>(&*got)) {
            bool numeric = false;
            const double expected = text.toDouble(&numeric);
            ASSERT_TRUE(numeric) << key.toStdString() << " " << text.toStdString();
            // The tolerance is relative, with a floor of 1: an expected 1200 allows 1.2e-6, and an
            // expected 0.5 allows 1e-9.
            EXPECT_NEAR(*v, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << key.toStdString();
        } else {
            // Text figures such as Mode, the order list and section names must match character for
            // character.
            EXPECT_EQ(std::get<QString>(*got).toStdString(), text.toStdString()) << key.toStdString();
        }
    }
}

TEST_F(ExamFixture, EntriesAndTies)
{
    // Classes[0] is the whole grade and Classes[2] is "2班", so entry index 1 in expected.tsv keys
    // is the first class.
    ASSERT_EQ(exam->ClassCount, 3);
    EXPECT_EQ(exam->Classes[0].Name, QStringLiteral("全年级"));
    EXPECT_EQ(exam->Classes[2].Name, QStringLiteral("2班"));
    EXPECT_TRUE(exam->Computed);
    // The whole grade keeps class rank 0 in an exam of several classes.
    EXPECT_EQ(exam->Classes[0].Stats.Total.ClassRank, 0);
    EXPECT_EQ(exam->Classes[0].Stats.Subjects[0].ClassRank, 0);

    // All following checks are on the first class, entry 1.
    const TGeneralStats &c1 = exam->Classes[1].Stats;
    // 60.1 + 64.1 + 0 and 60.6 + 63.6 + 0 differ in binary but tie by the tolerance rule.
    const TScore *a = StudentById(c1, QStringLiteral("2026002"));
    const TScore *b = StudentById(c1, QStringLiteral("2026004"));
    ASSERT_TRUE(a && b);
    // The totals differ as doubles, yet the rank is shared, so ranking compares with a tolerance
    // and not with ==.
    EXPECT_NE(a->Total, b->Total);
    EXPECT_EQ(a->Rank, b->Rank);
    // Pointer difference 1 means b comes right after a in Students: tied students stay in sheet
    // order.
    EXPECT_EQ(b - a, 1);  // sheet order kept
    // The student without any score: total 0, counted, at the bottom.
    const TScore &last = c1.Students.back();
    EXPECT_EQ(last.Info.value(c1.NumberColumn), QStringLiteral("2026007"));
    EXPECT_EQ(last.Count, 0);
    EXPECT_EQ(last.Total, 0);
    EXPECT_EQ(last.Average, 0);
    // -1 marks each of the three subjects as missing, while Total and Average read 0.
    EXPECT_EQ(last.Scores, (std::vector<double>{-1, -1, -1}));
    // The class total counts all 10 students, the one without any score among them.
    EXPECT_EQ(c1.Total.Count, 10);
    // Each student's row index leads back to the sheet row.
    for (const TScore &s : c1.Students)
        EXPECT_EQ(c1.Rows.at(std::size_t(s.Row)).value(c1.NumberColumn), s.Info.value(c1.NumberColumn));
}
