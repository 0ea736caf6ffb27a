// The subject report's sheets on the fixture exam (data/exam.csv, figures from data/expected.R in
// data/expected.tsv) and on small exams with hand-set figures, and their printable copies.

#include "expected_figures.h"
#include "report_exams.h"
#include "statistics/general_stats_summary.h"
#include "statistics/report_kit.h"
#include "statistics/subject_report.h"

#include <gtest/gtest.h>

using namespace fw;

namespace {

// Shorthand for the displayed text at a column and row.
QString Shown(const TSheet &s, int col, int row) { return s.DisplayText(col, row); }

// The fixture with 教师甲 teaching 数学 in 2班.
std::shared_ptr<TExam> Fixture()
{
    auto exam = sample::FixtureExam();
    // Entry 2 is 2班 and subject 1 is 数学, as the block's first rows show; the teacher makes the
    // optional teacher row appear.
    exam->Classes[2].Stats.Subjects[1].Teacher = QStringLiteral("教师甲");
    return exam;
}

TEST(SubjectReport, BlockOfAClassWithATeacher)
{
    const auto exam = Fixture();
    const auto figures = sample::ExpectedFigures();
    TSheet t;
    BuildSubjectScores(t, *exam, 2, 1);
    // In the fixture the score column is 4, so the block's label and value sit at columns 9 and
    // 10.
    const int F = 4;
    EXPECT_EQ(t.ColCount(), F + 7);
    // 30 = 27 base rows plus teacher, rank and contribution; the ten scores fit inside it.
    EXPECT_EQ(SubjectBlockLayout(*exam, 2, 1).Rows, 30);
    EXPECT_EQ(t.RowCount(), 30);
    EXPECT_EQ(t.ColTitle(F), QStringLiteral("数学"));
    EXPECT_EQ(t.ColTitle(1), QStringLiteral("班级"));
    EXPECT_EQ(t.SpanAt(F + 4, -1), (TCellRange{F + 4, -1, F + 6, -1}));
    const int L = F + 5, V = F + 6;
    // Worked from the ten scores: row 8 holds their total 920.5, ten times the mean 92.05 in row
    // 9; rows 10 and 11 hold the top 117 and bottom 71.5, and row 20 their difference 45.5. Rows
    // 21, 22 and 26 come from the expected figures, formatted "0.##".
    const std::pair<int, QString> rows[] = {
        {0, "2班"}, {1, "数学"}, {2, "教师甲"}, {3, "1"}, {4, "120"}, {5, "10"}, {6, "10"}, {7, "0"}, {8, "920.5"},
        {9, "92.05"}, {10, "117"}, {11, "71.5"}, {18, "93"}, {20, "45.5"},
        {21, FormatFloat("0.##", sample::ExpectedFigure(figures, "2|数学|AvgDev"))},
        {22, FormatFloat("0.##", sample::ExpectedFigure(figures, "2|数学|StdDev"))},
        {26, FormatFloat("0.##", sample::ExpectedFigure(figures, "2|数学|Skew"))},
    };
    for (const auto &[row, text] : rows)
        EXPECT_EQ(Shown(t, V, row), text) << row;
    EXPECT_EQ(Shown(t, L, 2), QStringLiteral("任课教师"));
    EXPECT_EQ(Shown(t, L, 3), QStringLiteral("排名"));
    EXPECT_EQ(Shown(t, L, 19), QStringLiteral("众数"));
    // The mode is compared with the computed statistics' own text, not a literal.
    EXPECT_EQ(Shown(t, V, 19), exam->Classes[2].Stats.Subjects[1].Mode.Text);
    EXPECT_EQ(Shown(t, L, 28), QStringLiteral("难度"));
    EXPECT_EQ(Shown(t, V, 28), FormatFloat("0.##", sample::ExpectedFigure(figures, "2|数学|Difficulty")));
    // (92.05 - 81.1857) / 81.1857 by hand.
    EXPECT_EQ(Shown(t, L, 29), QStringLiteral("贡献度"));
    // 10.8643 / 81.1857 ≈ 0.13382, shown with two decimals as 13.38%.
    EXPECT_EQ(Shown(t, V, 29), QStringLiteral("13.38%"));
    // Bands and fonts.
    EXPECT_EQ(t.Cell(L, 0).Fill, TColor(0xFFEBE6));
    EXPECT_EQ(t.Cell(L, 17).Fill, TColor(0xFFEBE6));
    EXPECT_EQ(t.Cell(L, 18).Fill, TColor(0xAEFDCF));
    EXPECT_EQ(t.Cell(L, 20).Fill, TColor(0xFFD7FF));
    EXPECT_EQ(t.Cell(L, 26).Fill, kBandFill);
    EXPECT_EQ(t.Cell(L, 29).Fill, kBandFill);
    EXPECT_EQ(t.Cell(L, 5).Borders[sdTop], kSilverLine);
    // Red for the teacher row, blue for the rank row below it.
    EXPECT_EQ(t.Cell(V, 2).Font.Color, clRed);
    EXPECT_EQ(t.Cell(V, 3).Font.Color, clBlue);
    EXPECT_TRUE(t.ColHidden(1));

    // Students from the highest score, with R's figures.
    const TGeneralStats &stats = exam->Classes[2].Stats;
    // Each student's key is "2|数学|score|<number>|" with the number from column 0; Z,
    // PercentileRank and Rank select the figures for F + 1, F + 2 and F + 3.
    for (int p = 0; p < 10; ++p) {
        const QString number = Shown(t, 0, p);
        const QString key = QStringLiteral("2|数学|score|") + number + QLatin1Char('|');
        EXPECT_EQ(Shown(t, F + 1, p), FormatFloat("0.##", sample::ExpectedFigure(figures, key + "Z"))) << p;
        EXPECT_EQ(Shown(t, F + 2, p), FormatFloat("0.##", sample::ExpectedFigure(figures, key + "PercentileRank")));
        EXPECT_EQ(Shown(t, F + 3, p), FormatGeneral(sample::ExpectedFigure(figures, key + "Rank")));
    }
    EXPECT_EQ(Shown(t, 2, 0), QStringLiteral("刘超娟"));
    EXPECT_EQ(Shown(t, F, 0), QStringLiteral("117"));
    // The shade column runs from the top score's colour to the bottom score's, and it is only 1
    // wide.
    EXPECT_EQ(ColorToHtml(t.Cell(F + 4, 0).Fill), QStringLiteral("#006A01"));
    EXPECT_EQ(ColorToHtml(t.Cell(F + 4, 9).Fill), QStringLiteral("#BF0000"));
    EXPECT_EQ(t.Cell(F + 1, 0).Font.Color, clGreen);
    EXPECT_EQ(t.Cell(F + 1, 9).Font.Color, clRed);
    EXPECT_EQ(t.ColWidth(F + 4), 1);
    // The ten rows checked above are every student, since the subject holds exactly ten scores.
    EXPECT_EQ(stats.Subjects[1].Scores.size(), 10u);
}

TEST(SubjectReport, BlockCases)
{
    // The grade of several classes: 27 rows, the class column shown, members with the class.
    {
        const auto exam = Fixture();
        TSheet t;
        BuildSubjectScores(t, *exam, 0, 1);
        // The grade has no teacher or rank row, so 分制 moves up to row 2.
        EXPECT_EQ(SubjectBlockLayout(*exam, 0, 1).Rows, 27);
        EXPECT_EQ(Shown(t, 9, 2), QStringLiteral("分制"));
        EXPECT_FALSE(t.ColHidden(1));
        // 28 scores against 27 block rows: row 27 lies below the block, and its label and value
        // cells merge.
        EXPECT_EQ(t.RowCount(), 28);
        EXPECT_EQ(t.SpanAt(9, 27), (TCellRange{9, 27, 10, 27}));
        TSheet s;
        // An empty picture is passed; row 6 holds a band's members, which name the class for a
        // grade entry.
        BuildSubjectSections(s, *exam, 0, 1, {});
        EXPECT_TRUE(Shown(s, 0, 6).contains(QStringLiteral("班")));
    }
    // One class with a teacher: 28 rows, no rank, the class column hidden.
    {
        // In this small exam the label and value columns are 8 and 9.
        auto exam = sample::SmallExam(1, 4);
        exam->Classes[0].Stats.Subjects[0].Teacher = QStringLiteral("孙");
        TSheet t;
        BuildSubjectScores(t, *exam, 0, 0);
        EXPECT_EQ(SubjectBlockLayout(*exam, 0, 0).Rows, 28);
        EXPECT_EQ(Shown(t, 8, 2), QStringLiteral("任课教师"));
        // With no rank row, 分制 follows the teacher at row 3.
        EXPECT_EQ(Shown(t, 8, 3), QStringLiteral("分制"));
        EXPECT_TRUE(t.ColHidden(1));
    }
    // A class at the grade's mean, and a grade mean of 0.
    {
        auto exam = sample::SmallExam(2, 3);
        // Equal means give a contribution of (m - m) / m = 0, shown as 0%.
        exam->Classes[1].Stats.Subjects[0].Mean = exam->Classes[0].Stats.Subjects[0].Mean;
        TSheet t;
        BuildSubjectScores(t, *exam, 1, 0);
        EXPECT_EQ(Shown(t, 8, 28), QStringLiteral("贡献度"));
        EXPECT_EQ(Shown(t, 9, 28), QStringLiteral("0%"));
        // The grade's mean is the divisor, so at 0 the value cell is left with no value at all,
        // not even empty text.
        exam->Classes[0].Stats.Subjects[0].Mean = 0;
        BuildSubjectScores(t, *exam, 1, 0);
        EXPECT_EQ(Shown(t, 8, 28), QStringLiteral("贡献度"));
        EXPECT_FALSE(t.Cell(9, 28).HasValue());
    }
    // Nobody sat: no student rows, zero counts, range 0, cumulative 0.
    {
        // Two students, both blank in the only subject.
        std::vector<QStringList> rows = {{"空考"}, {"学号", "班级", "姓名", "数学~100"}, {"1", "1班", "甲", ""}, {"2", "1班", "乙", ""}};
        auto exam = sample::BuildExam(rows, DefaultStatsSettings());
        exam->Compute();
        TSheet t;
        BuildSubjectScores(t, *exam, 0, 0);
        // Only the block's 27 rows remain, with the student cells empty.
        EXPECT_EQ(t.RowCount(), 27);
        EXPECT_TRUE(Shown(t, 0, 0).isEmpty());
        // Range sits at row 18 here, two rows above the fixture class's row 20, since this block
        // has no teacher or rank row.
        EXPECT_EQ(Shown(t, 8, 18), QStringLiteral("全距"));
        EXPECT_EQ(Shown(t, 9, 18), QStringLiteral("0"));
        TSheet s;
        BuildSubjectSections(s, *exam, 0, 0, {});
        // Six rows with no member rows; the counts in row 2 and the cumulative shares in row 4 are
        // 0 in every column.
        EXPECT_EQ(s.RowCount(), 6);
        for (int c = 0; c < s.ColCount(); ++c) {
            EXPECT_EQ(Shown(s, c, 2), QStringLiteral("0"));
            EXPECT_EQ(Shown(s, c, 4), QStringLiteral("0"));
        }
    }
}

TEST(SubjectReport, SectionsAndStemLeaf)
{
    const auto exam = Fixture();
    TPicture picture;
    picture.Data = "png";
    picture.Width = 350;
    picture.Height = 180;
    TSheet s;
    // Entry 1 is 1班; the picture is 350 by 180.
    BuildSubjectSections(s, *exam, 1, 1, picture);
    // Row 2 counts each band, nine scores in all; row 3's shares follow as 1/9 = 11.11% and 3/9 =
    // 33.33%, and row 4's cumulative share ends at 100%.
    const int counts[] = {1, 0, 4, 1, 0, 3, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Shown(s, i, 2), FormatGeneral(counts[i])) << i;
    EXPECT_EQ(Shown(s, 0, 3), QStringLiteral("11.11%"));
    EXPECT_EQ(Shown(s, 5, 3), QStringLiteral("33.33%"));
    EXPECT_EQ(Shown(s, 6, 4), QStringLiteral("100%"));
    // Row 1 and the column titles carry each band's label.
    EXPECT_EQ(Shown(s, 0, 1), QStringLiteral("0-30"));
    EXPECT_EQ(s.ColTitle(0), QStringLiteral("0-30"));
    // The picture sits in row 0 over columns 0 to 4, and the row takes its height of 180; columns
    // 5 and 6 are merged beside it, and row 5 is 3 high.
    EXPECT_EQ(s.Cell(0, 0).Picture, picture);
    EXPECT_EQ(s.RowHeight(0), 180);
    EXPECT_EQ(s.RowHeight(5), 3);
    EXPECT_EQ(s.SpanAt(0, 0), (TCellRange{0, 0, 4, 0}));
    EXPECT_EQ(s.SpanAt(5, 0), (TCellRange{5, 0, 6, 0}));
    // The title column's cell spans rows 0 to 5 whichever row inside it is asked.
    EXPECT_EQ(s.SpanAt(-1, 2), (TCellRange{-1, 0, -1, 5}));
    EXPECT_EQ(s.Cell(2, 2).Fill, kBandFill);
    EXPECT_EQ(s.Cell(2, 1).Fill, kHeaderFill);
    EXPECT_EQ(s.RowCount(), 10);
    // From row 6 down, members appear as "name(score)" under their band; the title column numbers
    // row 7 as 2.
    EXPECT_EQ(Shown(s, 2, 6), QStringLiteral("罗芳平(52)"));
    EXPECT_EQ(Shown(s, -1, 7), QStringLiteral("2"));
    // 2班 英语: 29.5 counts in "0-29" and 99.5 in "90-99", so the cumulative share ends at 100 %.
    BuildSubjectSections(s, *exam, 2, 2, {});
    EXPECT_EQ(Shown(s, 0, 2), QStringLiteral("1"));
    EXPECT_EQ(Shown(s, 5, 2), QStringLiteral("2"));
    EXPECT_EQ(Shown(s, 6, 4), QStringLiteral("100%"));

    // A name holding a comma stays one member.
    std::vector<QStringList> rows = {{"测"}, {"学号", "班级", "姓名", "数学~100"}, {"1", "1班", "A,B", "95"}, {"2", "1班", "C", "96"}};
    auto comma = sample::BuildExam(rows, DefaultStatsSettings());
    comma->Compute();
    BuildSubjectSections(s, *comma, 0, 0, {});
    // Walks left to the last band that has a member in row 6, which is where 95 and 96 fall.
    int last = s.ColCount() - 1;
    while (last > 0 && !s.Cell(last, 6).HasValue())
        --last;
    // Both members share that band, one per row, and "A,B" stays whole.
    EXPECT_EQ(Shown(s, last, 6), QStringLiteral("A,B(95)"));
    EXPECT_EQ(Shown(s, last, 7), QStringLiteral("C(96)"));

    TSheet leaf;
    // The grade's English: eleven rows for stems 0 to 10; row 8 counts seven leaves under stem 8.
    BuildSubjectStemLeaf(leaf, *exam, 0, 2);
    EXPECT_EQ(leaf.RowCount(), 11);
    EXPECT_EQ(leaf.ColTitle(2), QStringLiteral("叶"));
    EXPECT_EQ(Shown(leaf, 0, 8), QStringLiteral("7"));
    EXPECT_EQ(Shown(leaf, 1, 8), QStringLiteral("8"));
    for (int L = 0; L <= 10; ++L) {
        // Leaves are red on rows 0 to 5, plain on 6 and 7, and green from 8.
        const TColor want = L <= 5 ? clRed : L >= 8 ? clGreen : clNone;
        EXPECT_EQ(leaf.Cell(2, L).Font.Color, want) << L;
    }
    EXPECT_TRUE(Shown(leaf, 2, 8).startsWith(QStringLiteral("  ")));
}

TEST(SubjectReport, PrintableCopies)
{
    const auto exam = Fixture();
    TSheet scores;
    BuildSubjectScores(scores, *exam, 2, 1);
    // The copy puts the column titles into an added row 0, so it has one row more and no title
    // rows or columns; its title joins exam, entry, subject and sheet kind with hyphens.
    const TSheet copy = SubjectScoresCopy(scores, *exam, 2, 1);
    EXPECT_EQ(copy.Title(), QStringLiteral("高一期中考试-2班-数学科-成绩统计表"));
    EXPECT_EQ(copy.TitleRows(), 0);
    EXPECT_EQ(copy.TitleCols(), 0);
    EXPECT_EQ(copy.RowCount(), scores.RowCount() + 1);
    // Row 0 carries the former title row, "学科统计" spanning columns 8 to 10.
    EXPECT_EQ(Shown(copy, 8, 0), QStringLiteral("学科统计"));
    EXPECT_EQ(copy.SpanAt(8, 0), (TCellRange{8, 0, 10, 0}));
    EXPECT_EQ(copy.Cell(4, 0).Fill, kHeaderFill);
    // Block rows move down one: the entry label from row 0 is now at row 1, and the last block row
    // at 30.
    EXPECT_EQ(Shown(copy, 9, 1), QStringLiteral("班别"));
    EXPECT_EQ(copy.Cell(9, 1).Fill, TColor(0xFFEBE6));
    EXPECT_EQ(copy.Cell(9, 30).Fill, kBandFill);
    // The last value cell closes with a silver bottom line and a white left line.
    EXPECT_EQ(copy.Cell(10, 30).Borders[sdBottom], kSilverLine);
    EXPECT_EQ(copy.Cell(10, 30).Borders[sdLeft], kWhiteLine);

    TSheet sections;
    BuildSubjectSections(sections, *exam, 2, 1, {});
    const TSheet sc = SubjectSectionsCopy(sections, *exam, 2, 1);
    EXPECT_EQ(sc.Title(), QStringLiteral("高一期中考试-2班-数学科-分数段"));
    // The copied header row ends in a white line and the counts begin under a silver one.
    EXPECT_EQ(sc.Cell(2, 0).Borders[sdBottom], kWhiteLine);
    EXPECT_EQ(sc.Cell(2, 1).Borders[sdTop], kSilverLine);

    TSheet leaf;
    BuildSubjectStemLeaf(leaf, *exam, 2, 1);
    const TSheet lc = SubjectStemLeafCopy(leaf, *exam, 2, 1);
    EXPECT_EQ(lc.Title(), QStringLiteral("高一期中考试-2班-数学科-茎叶图"));
    EXPECT_EQ(lc.TitleRows(), 0);
    // The leaf copy moves the "叶" title into row 0 with the header fill.
    EXPECT_EQ(Shown(lc, 2, 0), QStringLiteral("叶"));
    EXPECT_EQ(lc.Cell(1, 0).Fill, kHeaderFill);
    EXPECT_EQ(lc.RowCount(), leaf.RowCount() + 1);
    EXPECT_EQ(lc.Cell(0, 5).Borders[sdLeft], kSilverLine);
}

} // namespace
