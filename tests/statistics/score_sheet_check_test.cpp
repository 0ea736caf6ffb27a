/*
 * Tests the score sheet check and the parse of a data sheet into an exam, both run on a CSV
 * fixture. Each check case loads a fresh fixture, applies text edits to it and compares the whole
 * message that CheckScoreSheet returns. A structural problem gives one message, while cell
 * problems give one "\r"-ended line per cell, in row order and then column order. The parse tests
 * drive ParseDataSheet through TParseRun, which scripts the class selection dialog. They also read
 * globals that the parse sets (ComputeMode, SexFilter, ClassSelectionChanged, NameColumn,
 * SexColumn), so each run has to restore ComputeMode afterwards.
 */
#include "sheet/csv_file.h"
#include "statistics/score_sheet_check.h"
#include "statistics/score_sheet_exam.h"

#include <gtest/gtest.h>

#include "score_sheet_test_prompt.h"

using namespace fw;

namespace {

// Columns of score_sheet_good.csv: A 学号, B 班别, C 姓名, D 性别, E 备注, F 语文~100, G 数学~150;
// five students in rows 3 to 7, class " 1班" in row 5.
TSheet Fixture(const char *file = "score_sheet_good.csv")
{
    // A failed import is reported, but the sheet is still returned, so the case goes on and fails
    // on its own checks.
    TSheet sheet;
    QString error;
    EXPECT_TRUE(ImportCsv(QStringLiteral(FW_TEST_DATA "/") + QLatin1String(file), sheet, &error)) << error.toStdString();
    return sheet;
}

// One edit: zero-based column and row, UTF-8 text.
struct TEdit {
    int col, row;
    const char *text;
};

// A case's message is the entire expected message. An empty one means the check passes.
struct TCase {
    const char *what;
    std::vector<TEdit> edits;
    const char *message;   // the whole warning
};

// Every edit is written as a text, numbers included, so the check has to read scores out of texts.
void Apply(TSheet &sheet, const std::vector<TEdit> &edits)
{
    for (const TEdit &e : edits)
        sheet.SetText(e.col, e.row, QString::fromUtf8(e.text));
}

using fw::test_support::TRecordingPrompt;

TEST(ScoreSheetCheck, GoodSheetPasses)
{
    TSheet sheet = Fixture();
    const TSheetCheck check = CheckScoreSheet(sheet, DefaultStatsSettings());
    ASSERT_TRUE(check.Ok) << check.Message.toStdString();
    // Columns are found from their titles in row 1. The subjects run from column 5 to column 6 (F,
    // G).
    EXPECT_EQ(check.NumberColumn, 0);
    EXPECT_EQ(check.ClassColumn, 1);
    EXPECT_EQ(check.NameColumn, 2);
    EXPECT_EQ(check.SexColumn, 3);
    EXPECT_EQ(check.FirstSubjectColumn, 5);
    EXPECT_EQ(check.LastSubjectColumn, 6);
    ASSERT_EQ(check.Subjects.size(), 2u);
    EXPECT_EQ(check.Subjects[1].Name, "数学");
    // Subject 1 has a full mark of 150, scheme index 2 among the three schemes 100, 120 and 150,
    // and the total is 100 + 150 = 250.
    EXPECT_EQ(check.Subjects[1].SchemeIndex, 2);
    EXPECT_DOUBLE_EQ(check.TotalFullScore, 250);
    // " 1班" belongs to 1班.
    EXPECT_EQ(check.Classes, (QStringList{"1班", "2班", "3班"}));
}

TEST(ScoreSheetCheck, StructuralProblemsStopWithOneMessage)
{
    const char *schemes = "学科栏标题格式应为：科目~分制 (100,120,150)";
    const char *adjacency = "各学科列不接邻  或  学科列后含其他列或空列";
    // Each case makes one structural fault, and the single message names only it. A scheme fault
    // in column F wins over a bad title in G, and a missing number column wins over a bad score
    // cell.
    const std::vector<TCase> cases = {
        {"blank exam name", {{0, 0, "  "}}, "测验名称不能为空"},
        {"full mark without a scheme", {{6, 1, "物理~110"}}, schemes},
        {"second scheme of 150", {{6, 1, "数学~150~2"}}, schemes},
        {"full mark not a number", {{6, 1, "数学~满分"}}, schemes},
        {"scheme error before a later bad column", {{5, 1, "语文~90"}, {6, 1, "备注"}}, schemes},
        {"known title after the subjects", {{7, 1, "性别"}}, adjacency},
        {"empty title after the subjects", {{7, 2, "x"}}, adjacency},
        {"title starting with ~ after the subjects", {{6, 1, "~150"}}, adjacency},
        {"no number column", {{0, 1, "序号"}}, "表格没有学号列  或  学号列头不在第二行"},
        {"no class column", {{1, 1, "年级"}}, "表格没有班别列  或  班别列头不在第二行"},
        {"no name column", {{2, 1, ""}}, "表格没有姓名列  或  姓名列头不在第二行"},
        {"no subject column", {{5, 1, "语文"}, {6, 1, "数学"}}, "表格没有学科成绩列  或  学科列头不在第二行"},
        {"duplicate subject", {{6, 1, "语文~150"}}, "表格有重复的【语文】科成绩列"},
        {"duplicate after trimming", {{6, 1, "语文 ~150"}}, "表格有重复的【语文】科成绩列"},
        {"number column missing before a bad cell", {{0, 1, "序号"}, {5, 2, "八十"}}, "表格没有学号列  或  学号列头不在第二行"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case, so edits never carry over.
        TSheet sheet = Fixture();
        Apply(sheet, c.edits);
        const TSheetCheck check = CheckScoreSheet(sheet, DefaultStatsSettings());
        EXPECT_FALSE(check.Ok);
        EXPECT_EQ(check.Message, QString::fromUtf8(c.message));
    }
}

TEST(ScoreSheetCheck, SheetTooSmall)
{
    // A sheet of two rows, or one cut down to one column, is refused with the general format
    // message before any column is looked for.
    TSheet twoRows = Fixture("score_sheet_two_rows.csv");
    EXPECT_EQ(CheckScoreSheet(twoRows, DefaultStatsSettings()).Message, "数据不符合成绩表格格式");
    TSheet oneColumn = Fixture();
    oneColumn.SetColCount(1);
    EXPECT_EQ(CheckScoreSheet(oneColumn, DefaultStatsSettings()).Message, "数据不符合成绩表格格式");
}

TEST(ScoreSheetCheck, BadCellsAreListedOneLineEach)
{
    // Each bad cell gives "ref:reason\r", with the last line also ending in "\r". Padded scores
    // such as " 150 " are accepted. A reserved character is reported only when no other cell is
    // wrong, and then A1 comes before E4 in row order.
    const std::vector<TCase> cases = {
        {"85.5 is a score", {{5, 2, "85.5"}, {6, 3, " 150 "}}, ""},
        {"above the full mark", {{5, 2, "100.5"}}, "F3:分数不在分制区间 [0,100]\r"},
        {"below zero", {{6, 4, "-1"}}, "G5:分数不在分制区间 [0,150]\r"},
        {"Chinese numerals", {{5, 2, "八十"}}, "F3:分数出错\r"},
        {"a lone point", {{5, 2, "."}}, "F3:分数出错\r"},
        {"sign and point", {{5, 2, "+."}}, "F3:分数出错\r"},
        {"exponent without digits before", {{5, 2, ".e5"}}, "F3:分数出错\r"},
        {"sex neither 男 nor 女", {{3, 2, "M"}}, "D3:请输入性别男或女\r"},
        {"empty number, class and name", {{0, 3, ""}, {1, 3, " "}, {2, 3, ""}},
         "A4:学号不能为空\rB4:班别不能为空\rC4:姓名不能为空\r"},
        {"row by row, left to right", {{6, 2, "x"}, {3, 4, "?"}, {0, 4, ""}, {5, 2, "101"}},
         "F3:分数不在分制区间 [0,100]\rG3:分数出错\rA5:学号不能为空\rD5:请输入性别男或女\r"},
        {"reserved character", {{4, 3, "a`b"}, {0, 0, "期中`"}},
         "A1:【`】为成绩表格保留字符，请用其他字符代替\rE4:【`】为成绩表格保留字符，请用其他字符代替\r"},
        {"reserved character only when nothing else is wrong", {{4, 3, "a`b"}, {5, 2, "八十"}}, "F3:分数出错\r"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        TSheet sheet = Fixture();
        Apply(sheet, c.edits);
        const TSheetCheck check = CheckScoreSheet(sheet, DefaultStatsSettings());
        // Ok exactly when the expected message is empty.
        EXPECT_EQ(check.Ok, *c.message == 0);
        EXPECT_EQ(check.Message, QString::fromUtf8(c.message));
    }
}

TEST(ScoreSheetCheck, BadCellsTurnRedUntilTheNextCheck)
{
    TSheet sheet = Fixture();
    // A leftover red that the next check must clear.
    sheet.CellAt(2, 2).Font.Color = clRed;   // red from an earlier check
    Apply(sheet, {{5, 2, "八十"}, {6, 3, "151"}, {3, 4, "M"}});
    // The bad scores turn red and the bad sex cell does not, while the earlier red is cleared.
    EXPECT_FALSE(CheckScoreSheet(sheet, DefaultStatsSettings()).Ok);
    EXPECT_EQ(sheet.Cell(5, 2).Font.Color, clRed);
    EXPECT_EQ(sheet.Cell(6, 3).Font.Color, clRed);
    EXPECT_EQ(sheet.Cell(3, 4).Font.Color, clNone);   // only score cells turn red
    EXPECT_EQ(sheet.Cell(2, 2).Font.Color, clNone);

    // After fixing those cells and adding a reserved character in column E, the fixed cells lose
    // their red and the reserved character's cell turns red.
    Apply(sheet, {{5, 2, "80"}, {6, 3, "150"}, {3, 4, "女"}, {4, 5, "`"}});
    EXPECT_FALSE(CheckScoreSheet(sheet, DefaultStatsSettings()).Ok);
    EXPECT_EQ(sheet.Cell(5, 2).Font.Color, clNone);
    EXPECT_EQ(sheet.Cell(6, 3).Font.Color, clNone);
    EXPECT_EQ(sheet.Cell(4, 5).Font.Color, clRed);
}

TEST(ScoreSheetCheck, LongMessageIsCutTo500CharactersAndDots)
{
    TSheet sheet = Fixture();
    // 300 student rows, 2 to 301, each with a bad score in F. The resulting message is far longer
    // than 512 characters.
    sheet.SetRowCount(302);
    for (int r = 2; r < 302; ++r) {
        sheet.SetText(0, r, QStringLiteral("1"));
        sheet.SetText(1, r, QStringLiteral("1班"));
        sheet.SetText(2, r, QStringLiteral("某"));
        sheet.SetText(3, r, QStringLiteral("男"));
        sheet.SetText(5, r, QStringLiteral("八十"));
    }
    const TSheetCheck check = CheckScoreSheet(sheet, DefaultStatsSettings());
    // Cut to 500 characters plus six dots: 506.
    ASSERT_EQ(check.Message.size(), 506);
    EXPECT_TRUE(check.Message.endsWith("......"));
    EXPECT_TRUE(check.Message.startsWith("F3:分数出错\rF4:分数出错\r"));
    // A message of 512 characters is kept whole.
    EXPECT_EQ(CutSheetMessage(QString(512, u'x')), QString(512, u'x'));
    EXPECT_EQ(CutSheetMessage(QString(513, u'x')), QString(500, u'x') + "......");
}

TEST(ScoreSheetCheck, NumberCellsAreReadInTheGeneralForm)
{
    TSheet sheet = Fixture();
    // A number cell with format "0" shows 101 but holds 100.5, and the check reads the value: F3
    // is out of range. 149.5 in G stays within 150.
    sheet.SetNumber(5, 2, 100.5, QStringLiteral("0"));   // shown as "101", read as 100.5
    sheet.SetNumber(6, 2, 149.5, QStringLiteral("0"));
    EXPECT_EQ(CheckScoreSheet(sheet, DefaultStatsSettings()).Message, "F3:分数不在分制区间 [0,100]\r");
}

// ---- building the exam

// One parse of the fixture with the class selection dialog scripted to answer.
struct TParseRun {
    // Each run starts from a fresh fixture. The teacher matrix is passed to the parse to fill in
    // the entries' teachers.
    TSheet Sheet = Fixture();
    TExam Exam;
    TRecordingPrompt Prompt;
    TTeacherMatrix Teachers;
    bool Asked = false;
    bool HasSex = false;
    TExamSelection Proposal;

    // mode 1 answers the dialog with the selection; mode 0 asks nothing.
    bool Parse(int mode, const TExamSelection &answer = {})
    {
        // ComputeMode is a global read by ParseDataSheet. It is reset afterwards so that later
        // tests start from mode 0.
        ComputeMode = mode;
        const bool ok = ParseDataSheet(Sheet, Exam, Prompt, [&](const TExamSelection &proposal, bool hasSex) {
            Asked = true;
            HasSex = hasSex;
            Proposal = proposal;
            return answer;
        }, Teachers);
        ComputeMode = 0;
        return ok;
    }
};

// The name of every student row of an entry, in row order.
QStringList Names(const TGeneralStats &stats)
{
    QStringList names;
    for (const QStringList &row : stats.Rows)
        names << row.value(stats.NameColumn);
    return names;
}

// The entry names of an exam, in entry order.
QStringList EntryNames(const TExam &exam)
{
    QStringList names;
    for (const TExamClass &c : exam.Classes)
        names << c.Name;
    return names;
}

TEST(ScoreSheetExam, EveryClassInSheetOrder)
{
    // The pending id and date are globals that the parse copies into the exam.
    PendingExamId = 7;
    PendingExamDate = QDateTime(QDate(2026, 5, 1), QTime(8, 0));
    TParseRun run;
    // Mode 0 neither shows the dialog nor prompts.
    ASSERT_TRUE(run.Parse(0));
    const TExam &exam = run.Exam;
    EXPECT_FALSE(run.Asked);
    EXPECT_TRUE(run.Prompt.Texts.isEmpty());
    EXPECT_EQ(exam.Name, "期中考试");
    EXPECT_EQ(exam.SavedTestId, 7);
    EXPECT_EQ(exam.Date, PendingExamDate);
    EXPECT_EQ(exam.ClassCount, 3);
    // Three classes give four entries: the whole grade first, then the classes in sheet order.
    EXPECT_EQ(EntryNames(exam), (QStringList{"全年级", "1班", "2班", "3班"}));
    EXPECT_EQ(exam.Header.size(), 2u);
    EXPECT_EQ(exam.Header[1].value(6), "数学~150");
    EXPECT_EQ(ClassSelectionChanged, 0);
    EXPECT_EQ(NameColumn, 2);
    EXPECT_EQ(FirstSubjectColumn, 5);

    const TGeneralStats &grade = exam.Classes[0].Stats;
    EXPECT_EQ(Names(grade), (QStringList{"张三", "李四", "王五", "赵六", "钱七"}));
    // Row 2 held " 1班", which is stored trimmed.
    EXPECT_EQ(grade.Rows[2].value(1), "1班");   // cells trimmed
    EXPECT_DOUBLE_EQ(grade.TotalFullScore, 250);
    EXPECT_EQ(grade.SexColumn, 3);
    EXPECT_EQ(Names(exam.Classes[1].Stats), (QStringList{"张三", "王五"}));
    EXPECT_EQ(exam.Classes[2].Stats.StudentCount, 2);
    ASSERT_EQ(exam.Classes[3].Stats.Subjects.size(), 2u);
    // The scheme of 150 has 9 sections.
    EXPECT_EQ(exam.Classes[3].Stats.Subjects[1].SectionCounts.size(), 9u);   // the scheme of 150

    // Students are filled only by Compute, which also sets Computed.
    run.Exam.Compute();
    EXPECT_TRUE(exam.Computed);
    EXPECT_EQ(exam.Classes[0].Stats.Students.front().Info.value(2), "张三");
}

TEST(ScoreSheetExam, ChosenClassesInTheDialogsOrderAndOneSex)
{
    TParseRun run;
    // The answer gives a padded exam name, two classes in reverse order and sex filter 2.
    ASSERT_TRUE(run.Parse(1, {QStringLiteral(" 期中考试女生 "), {"3班", "1班"}, 2}));
    const TExam &exam = run.Exam;
    EXPECT_TRUE(run.Asked);
    EXPECT_TRUE(run.HasSex);
    // The proposal carries the sheet's exam name and every class in sheet order.
    EXPECT_EQ(run.Proposal.ExamName, "期中考试");
    EXPECT_EQ(run.Proposal.Classes, (QStringList{"1班", "2班", "3班"}));
    EXPECT_EQ(exam.Name, "期中考试女生");
    EXPECT_EQ(ClassSelectionChanged, 1);
    EXPECT_EQ(SexFilter, 2);
    // Entries follow the dialog's order, after the grade entry. The grade entry keeps only the
    // students passing the sex filter.
    EXPECT_EQ(EntryNames(exam), (QStringList{"全年级", "3班", "1班"}));
    EXPECT_EQ(Names(exam.Classes[0].Stats), (QStringList{"王五"}));
    // An entry left without students still keeps its subjects.
    EXPECT_EQ(exam.Classes[1].Stats.StudentCount, 0);   // 3班 has no girl
    EXPECT_EQ(exam.Classes[1].Stats.Subjects.size(), 2u);
    EXPECT_EQ(Names(exam.Classes[2].Stats), (QStringList{"王五"}));

    // A later run that asks nothing starts from all students again.
    TParseRun again;
    ASSERT_TRUE(again.Parse(0));
    EXPECT_EQ(SexFilter, 0);
    EXPECT_EQ(ClassSelectionChanged, 0);
}

TEST(ScoreSheetExam, OneClassIsItsOwnEntryZero)
{
    TParseRun run;
    run.Teachers.ClassNames = {"1班", "2班"};
    run.Teachers.SubjectNames = {"数学", "语文"};
    // One row per class in ClassNames order, with the teachers in SubjectNames order followed by
    // the head teacher. 2班 takes row 1: 数学 丁, 语文 戊, head teacher 己.
    run.Teachers.Teachers = {{"甲", "乙", "丙"}, {"丁", "戊", "己"}};
    ASSERT_TRUE(run.Parse(1, {QStringLiteral("期中考试"), {"2班"}, 0}));
    TExam &exam = run.Exam;
    EXPECT_EQ(exam.ClassCount, 1);
    // With one class chosen, ClassCount is 1 and entry 0 is the class itself. Entry 1 carries the
    // same name but no rows and no subjects.
    EXPECT_EQ(EntryNames(exam), (QStringList{"2班", "2班"}));
    EXPECT_EQ(Names(exam.Classes[0].Stats), (QStringList{"李四", "钱七"}));
    EXPECT_TRUE(exam.Classes[1].Stats.Rows.empty());
    EXPECT_TRUE(exam.Classes[1].Stats.Subjects.empty());
    // Teachers are matched by subject name, not by position: the sheet's subject 0 is 语文, which
    // gets 戊.
    EXPECT_EQ(exam.Classes[0].Stats.Subjects[0].Teacher, "戊");   // 语文
    EXPECT_EQ(exam.Classes[0].Stats.Subjects[1].Teacher, "丁");   // 数学
    EXPECT_EQ(exam.Classes[0].HeadTeacher, "己");
    exam.Compute();
    EXPECT_EQ(exam.Classes[0].Stats.Students.size(), 2u);
}

TEST(ScoreSheetExam, SelectionLeavingNobodyIsRefused)
{
    TParseRun run;
    // 3班 with filter 2 leaves no student, so the parse fails with one warning.
    EXPECT_FALSE(run.Parse(1, {QStringLiteral("期中考试"), {"3班"}, 2}));
    ASSERT_EQ(run.Prompt.Texts.size(), 1);
    EXPECT_EQ(run.Prompt.Texts[0], "没有符合条件的学生");
    EXPECT_EQ(run.Prompt.Kinds[0], TMsgKind::Warning);
}

TEST(ScoreSheetExam, FailedCheckShowsItsMessageAndAsksNothing)
{
    TParseRun run;
    // A bad score makes the check fail before the dialog.
    Apply(run.Sheet, {{5, 2, "八十"}});
    EXPECT_FALSE(run.Parse(1, {QStringLiteral("期中考试"), {"1班"}, 0}));
    EXPECT_FALSE(run.Asked);
    // The check's own message is shown through the prompt, and no entry is built.
    EXPECT_EQ(run.Prompt.Texts, QStringList{"F3:分数出错\r"});
    EXPECT_TRUE(run.Exam.Classes.empty());
}

TEST(ScoreSheetExam, SexFilterIgnoredWithoutSexColumn)
{
    TParseRun run;
    // Deleting column 3 removes the sex column, so the subject columns move one to the left.
    run.Sheet.DeleteCols(3);   // no sex column any more
    // The answer picks every class in sheet order with filter 2. Without a sex column the filter
    // is dropped, and all five students stay in the grade entry.
    ASSERT_TRUE(run.Parse(1, {QStringLiteral("期中考试"), {"1班", "2班", "3班"}, 2}));
    EXPECT_FALSE(run.HasSex);
    EXPECT_EQ(SexFilter, 0);
    EXPECT_EQ(SexColumn, -1);
    EXPECT_EQ(ClassSelectionChanged, 0);
    EXPECT_EQ(run.Exam.Classes[0].Stats.StudentCount, 5);
}

} // namespace
