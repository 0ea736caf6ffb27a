/*
 * Tests the statistics engine through sample::BuildExam. Sheet assembles a title row, a header of
 * number, class and name followed by one "name~full" title per subject, and one row per student.
 * Computed builds an exam and computes it, and OneSubject puts every score in one class and one
 * subject of 100. Figures are read from Classes[0], the whole sheet, with Ranks and
 * PercentileRanks listing a subject's ranked scores. Further groups cover score schemes and
 * sections, rank sections, publishing the current exam across threads, and TScoreList storage.
 */
#include "exam_builder.h"

#include "foundation/number_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <thread>

using namespace fw;

namespace {

// Scores are given per subject in header order; an empty text marks an absent score.
struct TRow {
    QString cls, name;
    QStringList scores;
};

// A sheet with the given subject titles and rows; numbers are generated.
std::vector<QStringList> Sheet(const QStringList &subjects, const std::vector<TRow> &rows)
{
    // Row 0 holds the exam name and row 1 the column titles; student numbers start at 1.
    std::vector<QStringList> sheet = {{QStringLiteral("测验")},
                                      QStringList{"学号", "班级", "姓名"} + subjects};
    int number = 1;
    for (const TRow &r : rows)
        sheet.push_back(QStringList{QString::number(number++), r.cls, r.name} + r.scores);
    return sheet;
}

std::shared_ptr<TExam> Computed(const std::vector<QStringList> &sheet,
                                const TStatsSettings &settings = DefaultStatsSettings())
{
    auto exam = sample::BuildExam(sheet, settings);
    exam->Compute();
    return exam;
}

// One class, one subject of 100.
std::shared_ptr<TExam> OneSubject(const QStringList &scores)
{
    std::vector<TRow> rows;
    for (const QString &s : scores)
        rows.push_back({"1班", "学生" + s, {s}});
    return Computed(Sheet({"语文~100"}, rows));
}

std::vector<int> Ranks(const TSubject &s)
{
    std::vector<int> r;
    for (const TSubjectScore &ss : s.Scores)
        r.push_back(ss.Rank);
    return r;
}

std::vector<double> PercentileRanks(const TSubject &s)
{
    std::vector<double> r;
    for (const TSubjectScore &ss : s.Scores)
        r.push_back(ss.PercentileRank);
    return r;
}

} // namespace

TEST(Schemes, SectionsStemsAndLookup)
{
    const TStatsSettings settings = DefaultStatsSettings();
    struct Case { int scheme; double full; int sections, stems; };
    // Stem counts are full/10 + 1: 100 gives 11, 120 gives 13, 150 gives 16.
    for (const Case &c : {Case{0, 100, 7, 11}, Case{1, 120, 7, 13}, Case{2, 150, 9, 16}}) {
        TSubject s;
        s.SetScheme(c.scheme, settings.ScoreSchemes[std::size_t(c.scheme)]);
        EXPECT_EQ(s.SectionCounts.size(), std::size_t(c.sections));
        EXPECT_EQ(s.SectionNames.size(), c.sections);
        EXPECT_EQ(s.StemLeaf.StemCount, c.stems);
        EXPECT_EQ(s.StemLeaf.Leaves.size(), c.stems);
        EXPECT_EQ(settings.FindScheme(c.full), c.scheme);
    }
    EXPECT_EQ(settings.FindScheme(150, 2), -1);
    // A full score of 110 matches no default scheme.
    EXPECT_EQ(settings.FindScheme(110), -1);
    EXPECT_EQ(settings.ScoreSchemes[2].Labels.last(), QStringLiteral("150"));
    EXPECT_EQ(settings.ScoreSchemes[1].Colors[1], TColor(0x000080));
    // Every whole score of a scheme lies in exactly one section, the one its label names.
    for (const TScoreSection &scheme : settings.ScoreSchemes)
        for (int score = 0; score <= int(scheme.FullScore); ++score) {
            // Counts how many sections hold each whole score from 0 to the full mark.
            int in = 0;
            for (int i = 0; i < scheme.SectionCount; ++i)
                in += InSection(score, scheme, i);
            EXPECT_EQ(in, 1) << scheme.FullScore << " " << score;
            // The SectionOf result indexes Bounds, whose two ends are both inclusive.
            const auto &b = scheme.Bounds[std::size_t(scheme.SectionOf(score))];
            EXPECT_TRUE(b[0] <= score && score <= b[1]) << scheme.FullScore << " " << score;
        }
}

TEST(Schemes, AScoreBelongsToTheSectionWhoseLowerBoundItReaches)
{
    const TStatsSettings settings = DefaultStatsSettings();
    struct Case { int scheme; double score; int section; };
    // Values within a tiny distance below a lower bound reach it (30 - 1e-13 is in section 1), one
    // a tiny distance above a bound stays below the next (29 + 1e-13 is in 0), and 100.5 and -0.5
    // fall outside every section, giving -1.
    for (const Case &c : {Case{0, 0, 0}, Case{0, 29.5, 0}, Case{0, 30 - 1e-13, 1}, Case{0, 29 + 1e-13, 0},
                          Case{0, 59.9, 1}, Case{0, 99.5, 5}, Case{0, 100, 6}, Case{0, 100 + 1e-13, 6},
                          Case{0, 100.5, -1}, Case{0, -0.5, -1}, Case{1, 30.5, 0}, Case{1, 71.5, 2},
                          Case{1, 119.5, 5}, Case{1, 120, 6}, Case{2, 49.5, 0}, Case{2, 89.5, 1},
                          Case{2, 149.5, 7}, Case{2, 150, 8}}) {
        const TScoreSection &scheme = settings.ScoreSchemes[std::size_t(c.scheme)];
        EXPECT_EQ(scheme.SectionOf(c.score), c.section) << scheme.FullScore << " " << c.score;
        // Indices -1 and SectionCount lie outside the scheme, so InSection must be false for them.
        for (int i = -1; i <= scheme.SectionCount; ++i)
            EXPECT_EQ(InSection(c.score, scheme, i), i >= 0 && i == c.section) << scheme.FullScore << " " << c.score << " " << i;
    }
    // The top section reaches the full mark even when its label stops short of it.
    TScoreSection shortTop = settings.ScoreSchemes[0];
    // A six-section copy whose top bounds stop at 95 still takes 97.5 and the full mark into
    // section 5.
    shortTop.SectionCount = 6;
    shortTop.Bounds.resize(6);
    shortTop.Bounds.back() = {90, 95};
    EXPECT_EQ(shortTop.SectionOf(97.5), 5);
    EXPECT_EQ(shortTop.SectionOf(100), 5);
}

TEST(Engine, WorkedExamples)
{
    // 90 ranks first, the two 85s share rank 2 and 70 gets 4; percentiles follow 100 - (100·rank -
    // 50)/4, median (85 + 85)/2 and quartile deviation (87.5 - 77.5)/2.
    auto four = OneSubject({"85", "90", "70", "85"});
    const TSubject &s = four->Classes[0].Stats.Subjects[0];
    EXPECT_EQ(Ranks(s), (std::vector<int>{1, 2, 2, 4}));
    EXPECT_EQ(PercentileRanks(s), (std::vector<double>{87.5, 62.5, 62.5, 12.5}));
    EXPECT_EQ(s.Median, 85);
    EXPECT_EQ(s.QuartileDeviation, 5);
    EXPECT_EQ(s.Mode.Text, QStringLiteral("85(2)"));
    // The two 85s: the first of the sheet first.
    EXPECT_EQ(four->Classes[0].Stats.StudentOf(s.Scores[1]).Row, 0);

    // With three scores the quartile deviation is (90 - 70)/2; rank 1 gives 100 - 50/3 and rank 3
    // gives 100 - 250/3.
    auto three = OneSubject({"90", "85", "70"});
    const TSubject &t = three->Classes[0].Stats.Subjects[0];
    EXPECT_EQ(t.Median, 85);
    EXPECT_EQ(t.QuartileDeviation, 10);
    EXPECT_NEAR(t.Scores[0].PercentileRank, 83.333333333333, 1e-9);
    EXPECT_NEAR(t.Scores[2].PercentileRank, 16.666666666667, 1e-9);
}

TEST(Engine, DegenerateSubjects)
{
    // Nobody has a score in 数学; one score in 英语; every 物理 score equal.
    std::vector<TRow> rows = {{"1班", "甲", {"", "77", "50"}}, {"1班", "乙", {"", "", "50"}},
                              {"1班", "丙", {"", "", "50"}}};
    auto exam = Computed(Sheet({"数学~120", "英语~100", "物理~100"}, rows));
    const TGeneralStats &st = exam->Classes[0].Stats;
    const TSubject &none = st.Subjects[0];
    EXPECT_EQ(none.Count, 0);
    EXPECT_EQ(none.Mean, 0);
    EXPECT_EQ(none.PassRate, 0);
    EXPECT_EQ(none.Median, 0);
    EXPECT_EQ(none.QuartileDeviation, 0);
    // With no scores Min stays at the full score of 120.
    EXPECT_EQ(none.Min, 120);
    EXPECT_EQ(none.Max, 0);
    EXPECT_EQ(none.Range(), 0);
    EXPECT_EQ(none.Difficulty, 0);
    EXPECT_TRUE(none.Scores.empty());
    EXPECT_EQ(none.Mode.Count, 0);

    const TSubject &one = st.Subjects[1];
    ASSERT_EQ(one.Scores.size(), 1u);
    EXPECT_EQ(one.Scores[0].Rank, 1);
    // A single score ranks 1 with percentile 100 - 50/1 = 50.
    EXPECT_EQ(one.Scores[0].PercentileRank, 50);
    EXPECT_EQ(one.Scores[0].Z, 0);
    EXPECT_EQ(one.Median, 77);
    EXPECT_EQ(one.QuartileDeviation, 0);
    EXPECT_EQ(one.Moments.StdDev, 0);
    EXPECT_EQ(one.Moments.Mean, 0);  // no moments for one score
    EXPECT_EQ(one.Range(), 0);

    const TSubject &flat = st.Subjects[2];
    EXPECT_EQ(Ranks(flat), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(flat.VariationCoefficient, 0);
    // A zero standard deviation leaves the z extremes at their starting values of 3 and -3.
    EXPECT_EQ(flat.MinZ, 3.0);
    EXPECT_EQ(flat.MaxZ, -3.0);
    for (const TSubjectScore &ss : flat.Scores)
        EXPECT_EQ(ss.Z, 0);
    EXPECT_EQ(flat.Mode.Count, 0);  // one run: no mode
    for (const TScore &s : st.Students)
        EXPECT_EQ(s.ZSum, 0);
}

TEST(Engine, StandardScoresFollowTheStudentNotTheName)
{
    // Two students of the same name in the same class, the first absent in the first subject.
    std::vector<TRow> rows = {{"1班", "王伟", {"", "90"}}, {"1班", "王伟", {"80", "60"}},
                              {"1班", "李娜", {"60", "75"}}};
    auto exam = Computed(Sheet({"语文~100", "数学~100"}, rows));
    const TGeneralStats &st = exam->Classes[0].Stats;
    // By hand: 语文 80, 60: mean 70, sd 14.142..; 数学 90, 60, 75: mean 75, sd 15.
    const double sd1 = std::sqrt(200.0);
    // 数学 z scores are 1, -1 and 0 for rows 0 to 2, and 语文 gives row 1 10/sd1 and row 2 -10/sd1;
    // row 0 has no 语文 score, so its sum is 1.0, the largest, and row 2's is the smallest.
    std::map<int, double> expected = {{0, 1.0}, {1, 10 / sd1 - 1.0}, {2, -10 / sd1}};
    for (const TScore &s : st.Students)
        EXPECT_NEAR(s.ZSum, expected[s.Row], 1e-12) << s.Row;
    EXPECT_EQ(st.Students[0].Row, 1);  // 140 first
    EXPECT_EQ(st.Students[0].Rank, 1);
    EXPECT_EQ(st.Students[1].Row, 2);  // 135
    EXPECT_NEAR(st.MaxZSum, 1.0, 1e-12);
    EXPECT_NEAR(st.MinZSum, -10 / sd1, 1e-12);
}

TEST(Engine, SettingsAreTakenFromTheExam)
{
    std::vector<TRow> rows = {{"1班", "甲", {"55", "50"}}, {"1班", "乙", {"65", "60"}}};
    TStatsSettings settings = DefaultStatsSettings();
    // Total full 200 at a ratio of 0.5 gives a total pass line of 100; both subjects have a full
    // score of 100 and share scheme 0, so both use its pass line of 55.
    settings.PassRatio = 0.5;
    settings.ScoreSchemes[0].PassLine = 55;
    auto exam = Computed(Sheet({"语文~100", "数学~100"}, rows), settings);
    const TGeneralStats &st = exam->Classes[0].Stats;
    EXPECT_EQ(st.Subjects[0].PassCount, 2);  // 55 passes on the line
    EXPECT_EQ(st.Subjects[1].PassCount, 1);
    EXPECT_EQ(st.Total.PassCount, 2);        // 105 and 125 against 100
    auto defaults = Computed(Sheet({"语文~100", "数学~100"}, rows));
    EXPECT_EQ(defaults->Classes[0].Stats.Subjects[0].PassCount, 1);
    EXPECT_EQ(defaults->Classes[0].Stats.Total.PassCount, 1);  // 125 against 120
}

TEST(Engine, ComputingAgainGivesTheSameFigures)
{
    // A second Compute must reset rather than add: the counts stay at two and section 1 lists
    // 甲(50) once.
    auto exam = sample::BuildExam(Sheet({"语文~100"}, {{"1班", "甲", {"50"}}, {"1班", "乙", {"70"}}}),
                                  DefaultStatsSettings());
    exam->Compute();
    exam->Compute();
    const TGeneralStats &st = exam->Classes[0].Stats;
    EXPECT_EQ(st.Subjects[0].Count, 2);
    EXPECT_EQ(st.Subjects[0].SectionCounts[1], 1);
    EXPECT_EQ(st.Subjects[0].SectionNames[1], QStringLiteral("甲(50)"));
    EXPECT_EQ(st.Total.Count, 2);
    EXPECT_EQ(st.Students.size(), 2u);
    EXPECT_EQ(st.Subjects[0].ClassRank, 1);
}

TEST(RankSections, SizesLabelsAndTies)
{
    struct Case {
        const char *name;
        int students;
        int size;
        std::vector<QString> ranks;
    };
    const Case cases[] = {
        {"100 of 50", 100, 50, {"1-50", "51-100"}},
        {"101 of 50", 101, 50, {"1-50", "51-100", "101-101"}},
        {"size 0 is 50", 101, 0, {"1-50", "51-100", "101-101"}},
        {"151 of 50", 151, 50, {"1-50", "51-100", "101-150", "151-151"}},
    };
    for (const Case &c : cases) {
        std::vector<TRow> rows;
        // Students alternate between two classes, so Classes[1] and Classes[2] split the grade;
        // every total differs by 0.5.
        for (int i = 0; i < c.students; ++i)  // totals 500, 499, ... in halves of subjects
            rows.push_back({i % 2 ? "2班" : "1班", "学生", QStringList{FormatGeneral(150 - i * 0.5)}});
        TStatsSettings settings = DefaultStatsSettings();
        settings.RankSectionSize = c.size;
        auto exam = Computed(Sheet({"语文~150"}, rows), settings);
        ASSERT_EQ(exam->RankSectionLabels.size(), c.ranks.size()) << c.name;
        for (std::size_t k = 0; k < c.ranks.size(); ++k)
            EXPECT_EQ(exam->RankSectionLabels[k][0], c.ranks[k]) << c.name;
        // A section size of 0 is replaced by 50 in the exam's settings.
        EXPECT_EQ(exam->Settings.RankSectionSize, 50);
        const TScore &lastStudent = exam->Classes[0].Stats.Students.back();
        const QString end = FormatGeneral(lastStudent.Total);
        // When the last section holds one student, its score label repeats that student's total.
        if (c.students % 50 == 1) {
            EXPECT_EQ(exam->RankSectionLabels.back()[1], end + "-" + end) << c.name;
        }
        const auto &grade = exam->Classes[0].Stats.RankSectionCounts;
        const auto &c1 = exam->Classes[1].Stats.RankSectionCounts;
        const auto &c2 = exam->Classes[2].Stats.RankSectionCounts;
        for (std::size_t k = 0; k < grade.size(); ++k)
            EXPECT_EQ(grade[k], c1[k] + c2[k]);
        EXPECT_EQ(grade[0], 50);
    }
    // The score label runs from the highest total down to the lowest.
    EXPECT_EQ(OneSubject({"60", "70"})->RankSectionLabels[0][1], QStringLiteral("70-60"));
}

TEST(RankSections, TieAtTheLastRankStaysInTheSection)
{
    std::vector<TRow> rows;
    for (int i = 0; i < 101; ++i) {
        double score = 120 - i;
        if (i == 50)
            score = 120 - 49;  // ties with rank 50
        rows.push_back({"1班", "学生", QStringList{FormatGeneral(score)}});
    }
    TStatsSettings settings = DefaultStatsSettings();
    auto exam = Computed(Sheet({"数学~120"}, rows), settings);
    const TGeneralStats &grade = exam->Classes[0].Stats;
    EXPECT_EQ(grade.Students[49].Rank, 50);
    EXPECT_EQ(grade.Students[50].Rank, 50);
    EXPECT_EQ(grade.Students[51].Rank, 52);
    // The rank-50 tie pulls student 51 into the first section, so it has 51 members (scores 120
    // down to 71), the second has ranks 52 to 100 (69 down to 21) and the third has score 20.
    EXPECT_EQ(grade.RankSectionCounts, (std::vector<int>{51, 49, 1}));
    EXPECT_EQ(exam->RankSectionLabels[0][1], QStringLiteral("120-71"));
    EXPECT_EQ(exam->RankSectionLabels[1][0], QStringLiteral("51-100"));
    EXPECT_EQ(exam->RankSectionLabels[1][1], QStringLiteral("69-21"));
    EXPECT_EQ(exam->RankSectionLabels[2][0], QStringLiteral("101-101"));
    EXPECT_EQ(exam->RankSectionLabels[2][1], QStringLiteral("20-20"));

    // Sixty equal totals all rank 1: the section of ranks 51-60 has no member.
    std::vector<TRow> equal(60, TRow{"1班", "学生", {"88"}});
    auto flat = Computed(Sheet({"数学~120"}, equal), settings);
    EXPECT_EQ(flat->Classes[0].Stats.RankSectionCounts, (std::vector<int>{60, 0}));
    EXPECT_EQ(flat->RankSectionLabels[1][0], QStringLiteral("51-60"));
    EXPECT_EQ(flat->RankSectionLabels[1][1], QStringLiteral("0-0"));
}

TEST(RankSections, OneClassAndNoStudents)
{
    auto exam = OneSubject({"60", "70", "80"});
    ASSERT_EQ(exam->ClassCount, 1);
    const TGeneralStats &grade = exam->Classes[0].Stats;
    EXPECT_EQ(exam->Classes[0].Name, QStringLiteral("1班"));
    EXPECT_EQ(grade.Subjects[0].ClassRank, 1);
    EXPECT_EQ(grade.Total.ClassRank, 1);
    // With a single class, its class entry must report the same rank-section counts as the grade.
    EXPECT_EQ(grade.RankSectionCounts, exam->Classes[1].Stats.RankSectionCounts);
    EXPECT_EQ(grade.RankSectionCounts, std::vector<int>{3});

    // An exam with one empty entry and no students still completes and is marked computed.
    TExam empty;
    empty.Classes.resize(1);
    empty.Compute();
    EXPECT_TRUE(empty.RankSectionLabels.empty());
    EXPECT_TRUE(empty.Computed);
}

TEST(CurrentExam, NumbersAndPublishing)
{
    // Each constructed exam takes the next number after ExamCounter, while a copy keeps the ID of
    // its source.
    const int before = ExamCounter;
    TExam a, b;
    EXPECT_EQ(a.ID, before + 1);
    EXPECT_EQ(b.ID, before + 2);
    EXPECT_EQ(b.IDText(), FormatGeneral(before + 2));
    TExam copy = b;
    EXPECT_EQ(copy.ID, b.ID);

    auto fresh = std::make_shared<TExam>();
    // Publishing an exam that has not been computed is refused.
    EXPECT_FALSE(SetCurrentExam(fresh));  // not computed yet: never visible
    EXPECT_EQ(CurrentExam(), nullptr);
    auto done = OneSubject({"60", "70"});
    EXPECT_TRUE(SetCurrentExam(done));
    EXPECT_EQ(CurrentExam(), done);
    EXPECT_TRUE(SetCurrentExam(nullptr));
    EXPECT_EQ(CurrentExam(), nullptr);
}

TEST(CurrentExam, ReadersSeeOnlyComputedExams)
{
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0}, bad{0};
    std::vector<std::thread> readers;
    // Four readers poll CurrentExam while 200 computed three-student exams are published; any exam
    // they see must be computed and complete. The writer waits for at least one sighting before
    // stopping them, and clears the current exam so later tests start with none.
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                if (auto exam = CurrentExam()) {
                    const TGeneralStats &st = exam->Classes[0].Stats;
                    if (!exam->Computed || st.Students.size() != 3 || st.Subjects[0].Scores.size() != 3)
                        ++bad;
                    ++seen;
                }
            }
        });
    for (int i = 0; i < 200; ++i)
        SetCurrentExam(OneSubject({"60", "70", FormatGeneral(i % 100)}));
    while (seen == 0)
        std::this_thread::yield();
    stop = true;
    for (std::thread &t : readers)
        t.join();
    SetCurrentExam(nullptr);
    EXPECT_EQ(bad, 0);
}

TEST(ScoreList, KeepsItsScoresInPlaceAndPastTheInlineRoom)
{
    // Sizes around kInline cover lists held inline and lists past that room: copies must be
    // independent, a move must empty its source, the emptied list must accept new scores, assign
    // must both shrink and grow, and lists must survive being moved as a vector grows.
    for (std::size_t n : {std::size_t(0), std::size_t(3), TScoreList::kInline, TScoreList::kInline + 1, std::size_t(40)}) {
        TScoreList list;
        std::vector<double> expected;
        for (std::size_t i = 0; i < n; ++i) {
            list.push_back(double(i) + 0.5);
            expected.push_back(double(i) + 0.5);
        }
        ASSERT_TRUE(list == expected) << n;
        TScoreList copy = list;
        if (n > 0)
            copy[0] = -1;   // a copy is its own
        EXPECT_TRUE(list == expected) << n;
        if (n > 0)
            copy[0] = list[0];
        TScoreList moved = std::move(copy);
        EXPECT_EQ(moved.size(), n);
        EXPECT_TRUE(copy.empty());
        copy = moved;   // a moved-from list takes scores again
        EXPECT_TRUE(copy == moved);
        list.assign(2, -1.0);   // fewer after many
        EXPECT_TRUE(list == (std::vector<double>{-1.0, -1.0})) << n;
        list.assign(TScoreList::kInline + 5, 7.0);
        EXPECT_EQ(std::count(list.begin(), list.end(), 7.0), std::ptrdiff_t(TScoreList::kInline + 5));
        std::vector<TScoreList> lists(3, moved);   // moved around by the vector as it grows
        lists.resize(50, moved);
        for (const TScoreList &l : lists)
            ASSERT_TRUE(l == moved);
    }
}
