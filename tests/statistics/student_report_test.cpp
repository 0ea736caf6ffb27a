// The student report's sheet and its personal analysis copy on the fixture exam (data/exam.csv,
// figures from data/expected.R in data/expected.tsv) and on hand-made cases.

#include "expected_figures.h"
#include "report_exams.h"
#include "statistics/report_kit.h"
#include "statistics/student_report.h"

#include <gtest/gtest.h>

using namespace fw;

namespace {

// Shorthands for a cell's shown text and its font colour.
QString Shown(const TSheet &s, int col, int row) { return s.DisplayText(col, row); }
TColor FontOf(const TSheet &s, int col, int row) { return s.Cell(col, row).Font.Color; }

// The key the general view reads back for the grade's student with that number.
TStudentKey KeyOf(const TExam &exam, const QString &number)
{
    // The search runs over the grade's students only, and the first student with that number wins.
    const TGeneralStats &grade = exam.Classes[0].Stats;
    for (const TScore &s : grade.Students)
        if (s.Info.value(grade.NumberColumn) == number)
            return {s, number, s.Info.value(grade.ClassColumn), s.Info.value(grade.NameColumn)};
    // A missing number fails the test and returns a default key.
    ADD_FAILURE() << number.toStdString();
    return {};
}

// Standard scores and percentile ranks are shown with up to two decimals.
QString Z(double v) { return FormatFloat(QStringLiteral("0.##"), v); }

TEST(StudentReport, TheFixturesStudentAgainstR)
{
    const auto exam = sample::FixtureExam();
    const auto figures = sample::ExpectedFigures();
    const TStudentKey key = KeyOf(*exam, QStringLiteral("2026014"));
    // The caption joins exam, class, number and name with '·', then adds " - 学生报表".
    EXPECT_EQ(StudentReportCaption(*exam, key), QStringLiteral("高一期中考试·2班·2026014·徐英艳 - 学生报表"));
    TSheet t;
    BuildStudentSheet(t, *exam, key);
    // There are 11 columns: subject, full mark, the student's score, class mean, grade mean, then
    // a class/grade pair for each of standard score, percentile rank and rank. There are 4 rows:
    // three subjects and the summary.
    ASSERT_EQ(t.ColCount(), 11);
    ASSERT_EQ(t.RowCount(), 4);
    EXPECT_EQ(t.TitleRows(), 2);
    EXPECT_EQ(Shown(t, 0, -2), QStringLiteral("2班·徐英艳"));
    // Title row -2 merges columns 0–1 for the student, 2–4 over the score columns, and 9–10 for
    // the rank pair.
    EXPECT_EQ(t.SpanAt(0, -2), (TCellRange{0, -2, 1, -2}));
    EXPECT_EQ(t.SpanAt(2, -2), (TCellRange{2, -2, 4, -2}));
    EXPECT_EQ(Shown(t, 5, -2), QStringLiteral("标准分"));
    EXPECT_EQ(Shown(t, 7, -2), QStringLiteral("百分等级"));
    EXPECT_EQ(t.SpanAt(9, -2), (TCellRange{9, -2, 10, -2}));
    const QStringList lower = {"学科", "分制", "个人", "班级", "年级", "班级", "年级", "班级", "年级", "班级", "年级"};
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(Shown(t, c, -1), lower[c]);

    const char *subjects[] = {"语文", "数学", "英语"};
    const char *full[] = {"150", "120", "100"};
    const char *scores[] = {"131", "113", "75"};
    const char *classMeans[] = {"97.55", "92.05", "68.5"};
    const char *gradeMeans[] = {"98.26", "81.19", "63.98"};
    for (int j = 0; j < 3; ++j) {
        const QString subject = QString::fromUtf8(subjects[j]);
        EXPECT_EQ(Shown(t, 0, j), subject);
        EXPECT_EQ(t.Cell(0, j).Fill, kHeaderFill);
        EXPECT_EQ(Shown(t, 1, j), QString::fromLatin1(full[j]));
        EXPECT_EQ(Shown(t, 2, j), QString::fromLatin1(scores[j]));
        EXPECT_EQ(FontOf(t, 2, j), clMaroon);
        EXPECT_EQ(Shown(t, 3, j), QString::fromLatin1(classMeans[j]));
        EXPECT_EQ(Shown(t, 4, j), QString::fromLatin1(gradeMeans[j]));
        // Entry 2 is the student's class and entry 0 the grade. The grade figure sits one column
        // right of the class figure in each pair.
        for (int e : {2, 0}) {
            const QString k = QString::number(e) + QLatin1Char('|') + subject + QStringLiteral("|score|2026014|");
            const int off = e == 0 ? 1 : 0;
            EXPECT_EQ(Shown(t, 5 + off, j), Z(sample::ExpectedFigure(figures, k + "Z")));
            EXPECT_EQ(FontOf(t, 5 + off, j), clGreen);
            EXPECT_EQ(Shown(t, 7 + off, j), Z(sample::ExpectedFigure(figures, k + "PercentileRank")));
            EXPECT_EQ(Shown(t, 9 + off, j), FormatGeneral(sample::ExpectedFigure(figures, k + "Rank")));
        }
    }
    EXPECT_EQ(Shown(t, 0, 3), QStringLiteral("汇总"));
    // The summary row adds up the columns: 150 + 120 + 100 = 370, 131 + 113 + 75 = 319, 97.55 +
    // 92.05 + 68.5 = 258.1 and 98.26 + 81.19 + 63.98 = 243.43.
    EXPECT_EQ(Shown(t, 1, 3), QStringLiteral("370"));
    EXPECT_EQ(Shown(t, 2, 3), QStringLiteral("319"));
    EXPECT_EQ(Shown(t, 3, 3), QStringLiteral("258.1"));
    EXPECT_EQ(Shown(t, 4, 3), QStringLiteral("243.43"));
    for (int e : {2, 0}) {
        const QString k = QString::number(e) + QStringLiteral("|student|2026014|");
        const int off = e == 0 ? 1 : 0;
        EXPECT_EQ(Shown(t, 5 + off, 3), Z(sample::ExpectedFigure(figures, k + "ZSum")));
        EXPECT_EQ(Shown(t, 7 + off, 3), Z(sample::ExpectedFigure(figures, k + "PercentileRank")));
        EXPECT_EQ(Shown(t, 9 + off, 3), FormatGeneral(sample::ExpectedFigure(figures, k + "Rank")));
    }
}

TEST(StudentReport, Cases)
{
    const auto exam = sample::FixtureExam();
    const auto figures = sample::ExpectedFigures();
    // Absent in 语文: the full mark and both means, nothing else.
    {
        TSheet t;
        BuildStudentSheet(t, *exam, KeyOf(*exam, QStringLiteral("2026026")));
        EXPECT_EQ(Shown(t, 1, 0), QStringLiteral("150"));
        EXPECT_FALSE(Shown(t, 3, 0).isEmpty());
        EXPECT_FALSE(Shown(t, 4, 0).isEmpty());
        // Every cell but the full mark and the two means stays empty for the absent subject.
        for (int c : {2, 5, 6, 7, 8, 9, 10})
            EXPECT_FALSE(t.Cell(c, 0).HasValue()) << c;
    }
    // No score at all: empty score cells, total 0, the total's ranks from R.
    {
        TSheet t;
        BuildStudentSheet(t, *exam, KeyOf(*exam, QStringLiteral("2026007")));
        for (int j = 0; j < 3; ++j)
            EXPECT_FALSE(t.Cell(2, j).HasValue());
        EXPECT_EQ(Shown(t, 2, 3), QStringLiteral("0"));
        // Column 10 holds the grade rank and column 9 the class rank, read from class entry 1's
        // figures.
        EXPECT_EQ(Shown(t, 10, 3), FormatGeneral(sample::ExpectedFigure(figures, "0|student|2026007|Rank")));
        EXPECT_EQ(Shown(t, 9, 3), FormatGeneral(sample::ExpectedFigure(figures, "1|student|2026007|Rank")));
        // Column 6 is the grade standard score of the total.
        EXPECT_EQ(Shown(t, 6, 3), QStringLiteral("0"));   // no standard score at all
    }
    // One class: the class columns are the grade's.
    {
        // In a one-class exam the class is the grade, so each class column must equal its grade
        // neighbour.
        auto one = sample::SmallExam(1, 4, 2);
        const TGeneralStats &g = one->Classes[0].Stats;
        const TScore &s = g.Students[1];
        TSheet t;
        BuildStudentSheet(t, *one, {s, s.Info.value(g.NumberColumn), s.Info.value(g.ClassColumn), s.Info.value(g.NameColumn)});
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(Shown(t, 3, r), Shown(t, 4, r));
            EXPECT_EQ(Shown(t, 5, r), Shown(t, 6, r));
            EXPECT_EQ(Shown(t, 9, r), Shown(t, 10, r));
        }
        EXPECT_FALSE(Shown(t, 9, 2).isEmpty());
    }
    // A total standard score of 1E-15: the number 0 in plain colour.
    {
        // The edit goes into a copy so the shared fixture is untouched. Rows are matched by their
        // whole info list.
        auto edited = std::make_shared<TExam>(*exam);
        const TStudentKey key = KeyOf(*edited, QStringLiteral("2026014"));
        for (TScore &s : edited->Classes[0].Stats.Students)
            if (s.Info == key.Row.Info)
                s.ZSum = 1e-15;
        TSheet t;
        BuildStudentSheet(t, *edited, key);
        // A value this close to zero is shown as the plain number 0, with no format and no colour.
        EXPECT_EQ(Shown(t, 6, 3), QStringLiteral("0"));
        EXPECT_EQ(t.Cell(6, 3).Format, QString());
        EXPECT_EQ(FontOf(t, 6, 3), clNone);
    }
    // Two students alike in class, number and name: every figure from the first.
    {
        // The first two rows share class, number and name but not the score.
        std::vector<QStringList> rows = {{"双"}, {"学号", "班级", "姓名", "数学~100"},
                                         {"1", "1班", "甲", "90"}, {"1", "1班", "甲", "40"}, {"2", "2班", "乙", "60"}};
        auto twin = sample::BuildExam(rows, DefaultStatsSettings());
        twin->Compute();
        const TGeneralStats &g = twin->Classes[0].Stats;
        // The key carries the second row's scores, yet the sheet shows 90 and rank 1 from the
        // first match.
        TScore key = g.Students.back();   // the read-back row of the lower one: only its key counts
        TSheet t;
        BuildStudentSheet(t, *twin, {key, "1", "1班", "甲"});
        EXPECT_EQ(Shown(t, 2, 0), QStringLiteral("90"));
        EXPECT_EQ(Shown(t, 10, 0), QStringLiteral("1"));
        EXPECT_EQ(Shown(t, 9, 0), QStringLiteral("1"));
    }
    // Not found: empty cells, the total's standard scores 0.
    {
        TSheet t;
        TScore nobody;
        nobody.Info = {"0", "9班", "无名", ""};
        BuildStudentSheet(t, *exam, {nobody, "0", "9班", "无名"});
        EXPECT_FALSE(t.Cell(2, 0).HasValue());
        EXPECT_FALSE(t.Cell(3, 0).HasValue());
        // A key that matches no student leaves the score cells empty. The total's standard scores
        // show 0 and the rank stays empty.
        EXPECT_EQ(Shown(t, 5, 3), QStringLiteral("0"));
        EXPECT_EQ(Shown(t, 6, 3), QStringLiteral("0"));
        EXPECT_FALSE(t.Cell(10, 3).HasValue());
    }
}

TEST(StudentReport, PersonalAnalysisCopy)
{
    // A fixed time makes the date in the copy's heading predictable: 2026.11.5, without leading
    // zeros.
    auto exam = sample::FixtureExam(QDateTime(QDate(2026, 11, 5), QTime(8, 0)));
    const TStudentKey key = KeyOf(*exam, QStringLiteral("2026014"));
    TSheet t;
    BuildStudentSheet(t, *exam, key);
    const TSheet copy = PersonalAnalysisSheet(t, *exam, key);
    EXPECT_EQ(copy.Title(), QStringLiteral("高一期中考试-2班-徐英艳(2026014)-个人分析表"));
    EXPECT_EQ(copy.TitleRows(), 0);
    // The 8 rows are the heading, the number/成绩 row, the column labels, three subjects, the
    // summary, and the 小结 row.
    EXPECT_EQ(copy.RowCount(), 8);
    EXPECT_EQ(Shown(copy, 0, 0), QStringLiteral("《高一期中考试》个人分析表    2班·徐英艳    2026.11.5"));
    EXPECT_EQ(copy.SpanAt(0, 0), (TCellRange{0, 0, 10, 0}));
    EXPECT_EQ(copy.RowHeight(0), 30);
    EXPECT_EQ(copy.Cell(4, 0).Borders[sdBottom], kWhiteLine);
    EXPECT_EQ(Shown(copy, 0, 1), QStringLiteral("NO.2026014"));
    EXPECT_EQ(copy.SpanAt(0, 1), (TCellRange{0, 1, 1, 1}));
    EXPECT_EQ(Shown(copy, 2, 1), QStringLiteral("成绩"));
    EXPECT_EQ(copy.SpanAt(2, 1), (TCellRange{2, 1, 4, 1}));
    EXPECT_EQ(Shown(copy, 0, 2), QStringLiteral("学科"));
    EXPECT_EQ(Shown(copy, 1, 2), QStringLiteral("分制"));
    EXPECT_EQ(Shown(copy, 10, 2), QStringLiteral("年级"));
    EXPECT_EQ(copy.Cell(6, 2).Fill, kHeaderFill);
    EXPECT_EQ(Shown(copy, 0, 3), QStringLiteral("语文"));
    EXPECT_EQ(Shown(copy, 2, 4), QStringLiteral("113"));
    // The \r characters stack the two characters of 小结 vertically in the tall row 7.
    EXPECT_EQ(Shown(copy, 0, 7), QStringLiteral("小\r\r\r\r结"));
    EXPECT_EQ(copy.RowHeight(7), 200);
    EXPECT_EQ(copy.SpanAt(1, 7), (TCellRange{1, 7, 10, 7}));
    EXPECT_EQ(copy.Cell(0, 7).Fill, kHeaderFill);
    EXPECT_EQ(copy.Cell(5, 5).Borders[sdLeft], kSilverLine);
    // Building the copy leaves the shown sheet's two title rows in place.
    EXPECT_EQ(t.TitleRows(), 2);   // the shown sheet keeps its titles

    // Without a number column the header is "NO." alone.
    TStudentKey bare = key;
    bare.Number.clear();
    EXPECT_EQ(Shown(PersonalAnalysisSheet(t, *exam, bare), 0, 1), QStringLiteral("NO."));
    // An empty number leaves a doubled separator in the caption.
    EXPECT_EQ(StudentReportCaption(*exam, bare), QStringLiteral("高一期中考试·2班··徐英艳 - 学生报表"));
}

} // namespace
