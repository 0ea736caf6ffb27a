#include "report_exams.h"
#include "statistics/report_kit.h"
#include "statistics/subject_page.h"

#include <gtest/gtest.h>

using namespace fw;
using namespace fw::sample;

namespace {

int EntryOf(const TExam &exam, const QString &name)
{
    for (int i = 0; i < int(exam.Classes.size()); ++i)
        if (exam.Classes[size_t(i)].Name == name)
            return i;
    return -1;
}

// The block's value by its label.
QString BlockValue(const TSheet &sheet, int F, const QString &label)
{
    for (int r = 0; r < sheet.RowCount(); ++r)
        if (sheet.DisplayText(F + 5, r) == label)
            return sheet.DisplayText(F + 6, r);
    return QStringLiteral("<none>");
}

TEST(SubjectPageTest, ClassEntryWithTeacher)
{
    auto exam = FixtureExam();
    const int entry = EntryOf(*exam, "2班");
    ASSERT_GT(entry, 0);
    exam->Classes[size_t(entry)].Stats.Subjects[1].Teacher = "王老师";
    TSheet sheet;
    BuildSubjectSheet(*exam, entry, 1, sheet);
    const int F = exam->Classes[size_t(entry)].Stats.FirstScoreColumn;
    EXPECT_EQ(sheet.ColCount(), F + 7);
    EXPECT_EQ(sheet.RowCount(), 30);   // 10 scores, 30 block rows
    EXPECT_EQ(sheet.DisplayText(F + 5, 29), "贡献度");
    const std::pair<const char *, const char *> values[] = {
        {"班别", "2班"},      {"科目", "数学"},     {"任课教师", "王老师"}, {"排名", "1"},
        {"参考人数", "10"},   {"实考人数", "10"},   {"缺考人数", "0"},     {"平均分", "92.05"},
        {"及格率", "90%"},    {"优秀率", "50%"},    {"标准差", "16.29"},   {"方差", "265.47"},
        {"全距", "45.5"},     {"贡献度", "13.38%"}, {"分制", "120"},
    };
    for (const auto &[label, value] : values)
        EXPECT_EQ(BlockValue(sheet, F, label), value) << label;
    // Red for the entry, the subject and the teacher; blue below.
    EXPECT_EQ(sheet.Cell(F + 6, 2).Font.Color, clRed);
    EXPECT_EQ(sheet.Cell(F + 6, 3).Font.Color, clBlue);
    EXPECT_EQ(sheet.Cell(F + 5, 0).Fill, TColor(0xFFEBE6));
    EXPECT_EQ(sheet.Cell(F + 5, 2 + 16).Fill, TColor(0xAEFDCF));
    EXPECT_EQ(sheet.Cell(F + 5, 2 + 18).Fill, TColor(0xFFD7FF));
    EXPECT_EQ(sheet.Cell(F + 5, 29).Fill, TColor(0xFFFFEE));
    // Students from the highest score down; the class column hidden in a class entry.
    EXPECT_EQ(sheet.DisplayText(F, 0), "117");
    EXPECT_EQ(sheet.DisplayText(F + 3, 0), "1");
    EXPECT_EQ(sheet.DisplayText(F, 9), "71.5");
    EXPECT_EQ(sheet.Cell(F + 1, 0).Font.Color, clGreen);
    EXPECT_EQ(sheet.Cell(F + 1, 9).Font.Color, clRed);
    EXPECT_NE(sheet.Cell(F + 4, 0).Fill, clNone);
    const int nameCol = exam->Classes[size_t(entry)].Stats.NameColumn;
    EXPECT_EQ(sheet.Cell(nameCol, 0).Fill, sheet.Cell(F + 4, 0).Fill);
    EXPECT_TRUE(sheet.ColHidden(exam->Classes[size_t(entry)].Stats.ClassColumn));
    EXPECT_EQ(sheet.ColTitle(F + 4), "学科统计");
    EXPECT_EQ(sheet.SpanAt(F + 4, -1), (TCellRange{F + 4, -1, F + 6, -1}));

    // Stems 7, 9 and 11; leaves below the pass line red, from the excellent line on green.
    TSheet stems;
    BuildStemLeafSheet(*exam, entry, 1, 200, stems);
    EXPECT_EQ(stems.ColCount(), 3);
    EXPECT_EQ(stems.DisplayText(2, 7), "  229");
    EXPECT_EQ(stems.DisplayText(2, 9), "  069");
    EXPECT_EQ(stems.DisplayText(2, 11), "  37");
    EXPECT_EQ(stems.ColWidth(2), 200);
    EXPECT_EQ(stems.Cell(0, 7).Fill, kHeaderFill);
    for (int k = 0; k < stems.RowCount(); ++k)
        EXPECT_EQ(stems.Cell(2, k).Font.Color, k < 7 ? clRed : k < 9 ? clNone : clGreen) << k;
}

TEST(SubjectPageTest, BlockRowsAndClassColumnByEntry)
{
    auto exam = FixtureExam();
    TSheet sheet;
    BuildSubjectSheet(*exam, 0, 0, sheet);
    const int F = exam->Classes[0].Stats.FirstScoreColumn;
    EXPECT_EQ(SubjectBlockRows(*exam, 0, 0), 27);
    EXPECT_EQ(BlockValue(sheet, F, "排名"), "<none>");
    EXPECT_EQ(BlockValue(sheet, F, "贡献度"), "<none>");
    EXPECT_EQ(sheet.RowCount(), 28);   // 28 scores below a block of 27: the rest merged blank
    EXPECT_EQ(sheet.SpanAt(F + 5, 27), (TCellRange{F + 5, 27, F + 6, 27}));
    EXPECT_FALSE(sheet.ColHidden(exam->Classes[0].Stats.ClassColumn));

    // A class whose grade mean is 0: the contribution row keeps its label, no value.
    auto zero = SmallExam(2, 3);
    for (auto &c : zero->Classes)
        for (auto &s : c.Stats.Subjects)
            if (&c == &zero->Classes[0])
                s.Mean = 0;
    BuildSubjectSheet(*zero, 1, 0, sheet);
    EXPECT_EQ(sheet.RowCount(), 29);   // fewer scores than block rows
    EXPECT_EQ(BlockValue(sheet, zero->Classes[1].Stats.FirstScoreColumn, "贡献度"), "");
}

TEST(SubjectPageTest, OneClassExam)
{
    auto exam = SmallExam(1, 40);
    ASSERT_EQ(exam->ClassCount, 1);
    exam->Classes[0].Stats.Subjects[0].Teacher = "李";
    TSheet sheet;
    BuildSubjectSheet(*exam, 0, 0, sheet);
    const int F = exam->Classes[0].Stats.FirstScoreColumn;
    EXPECT_EQ(SubjectBlockRows(*exam, 0, 0), 28);
    EXPECT_EQ(BlockValue(sheet, F, "任课教师"), "李");
    EXPECT_EQ(BlockValue(sheet, F, "排名"), "<none>");
    EXPECT_TRUE(sheet.ColHidden(exam->Classes[0].Stats.ClassColumn));
}

TEST(SubjectPageTest, EqualScoresAndFullMarks)
{
    // Every score 50: all standard scores 0, nothing shaded.
    auto flat = SmallExam(1, 0, 1, 50, 5);
    TSheet sheet;
    BuildSubjectSheet(*flat, 0, 0, sheet);
    const int F = flat->Classes[0].Stats.FirstScoreColumn;
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(sheet.Cell(F + 4, r).Fill, clNone);
        EXPECT_EQ(sheet.Cell(F + 1, r).Font.Color, clNone);
    }
    // A 100 of 100 lies in stem 10, green.
    auto full = SmallExam(1, 14);   // student 13 scores (31 * 13) % 101 = 100
    TSheet stems;
    BuildStemLeafSheet(*full, 0, 0, 100, stems);
    ASSERT_EQ(stems.RowCount(), 11);
    EXPECT_EQ(stems.DisplayText(2, 10), "  0");
    EXPECT_EQ(stems.Cell(2, 10).Font.Color, clGreen);
}

TEST(SubjectPageTest, AllAbsentSubject)
{
    std::vector<QStringList> rows{{"小测"}, {"学号", "班级", "姓名", "语文~100", "数学~100"}};
    for (int i = 0; i < 4; ++i)
        rows.push_back({QString::number(i), "1班", QStringLiteral("生%1").arg(i), QString::number(60 + i), ""});
    auto exam = BuildExam(rows, DefaultStatsSettings());
    exam->Compute();
    TSheet sheet;
    BuildSubjectSheet(*exam, 0, 1, sheet);
    const int F = exam->Classes[0].Stats.FirstScoreColumn;
    EXPECT_EQ(BlockValue(sheet, F, "全距"), "0");
    EXPECT_EQ(BlockValue(sheet, F, "缺考人数"), "4");
    EXPECT_EQ(sheet.RowCount(), 27);
    for (int r = 0; r < sheet.RowCount(); ++r)
        EXPECT_EQ(sheet.DisplayText(F, r), "") << r;
}

} // namespace
