/*
 * Covers saving a checked score-sheet exam with BuildSavedTest and WriteSavedTest, loading it back
 * with ReadSavedTest and FillSheet, and removing it with DeleteSavedTest, all against the TestData
 * database. BuildSavedTest turns the exam, the sheet, the subject catalogue and the save choices
 * into a TSavedTest, or refuses with a warning. WriteSavedTest stores the result and asks through
 * Prompt before overwriting a test of the same name. The tests query the Test, RawData and Teacher
 * tables directly. Several plant SQLite triggers that make a write or delete fail midway, then
 * check that the old rows stay and no transaction is left open.
 */
#include "reports/saved_test.h"
#include "reports_fixture.h"

using namespace fw;
using namespace fw::test;

namespace {

class SavedTestTest : public ReportsTest {};

// Each row is one class, with one column per entry of SubjectNames and the head teacher in the
// last column, and an empty QString means no teacher; class 1 has 语文, 英语 and a head teacher, class
// 2 only a 数学 teacher.
TTeacherMatrix TwoClassTeachers()
{
    TTeacherMatrix m;
    m.ClassNames = {QStringLiteral("1班"), QStringLiteral("2班")};
    m.SubjectNames = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")};
    m.Teachers = {{QStringLiteral("王语"), QString(), QStringLiteral("李英"), QStringLiteral("赵班")},
                  {QString(), QStringLiteral("钱数"), QString(), QString()}};
    return m;
}

TEST_F(SavedTestTest, TwoClassesSaveTheirNamesCountsMarksAndEveryRow)
{
    TSheet sheet = MakeScoreSheet();
    auto exam = ExamOf(sheet, TwoClassTeachers());
    const std::int64_t id = Save(*exam, sheet);
    ASSERT_GT(id, 0) << Prompt.Last().toStdString();

    auto row = TestData->GetTable(QStringLiteral("Select * From Test"));
    ASSERT_EQ(row->RowCount(), 1);
    auto field = [&](const char *n) { return row->FieldAsString(row->FieldIndex(QLatin1String(n))); };
    EXPECT_EQ(field("Name"), QStringLiteral("2020年春季期中考试"));
    EXPECT_EQ(field("StartYear"), QStringLiteral("2018"));
    EXPECT_EQ(field("GradeID"), QStringLiteral("8"));
    EXPECT_EQ(field("ClassNames"), QStringLiteral("1班,2班"));
    EXPECT_EQ(field("ClassCount"), QStringLiteral("2"));
    // The total comes first, then each class in sheet order: 48 + 47 = 95.
    EXPECT_EQ(field("StudentCount"), QStringLiteral("95,48,47"));
    // With several subjects SubjectID stays 0; a one-subject test gets its own value, as the
    // subject-ID test below shows.
    EXPECT_EQ(field("SubjectID"), QStringLiteral("0"));
    // The "~" between a subject and its full mark is stored as "="; TotalScore below is 3 × 150 =
    // 450.
    EXPECT_EQ(field("Subjects"), QStringLiteral("语文=150,数学=150,英语=150"));
    EXPECT_EQ(field("SubjectCount"), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(row->FieldAsDouble(row->FieldIndex(QStringLiteral("TotalScore"))), 450);
    EXPECT_DOUBLE_EQ(row->FieldAsDouble(row->FieldIndex(QStringLiteral("PassRatio"))), 0.6);

    // Every sheet row, in sheet order, with ColCount - 1 separators (an absent score stays empty).
    auto raw = TestData->GetTable(QStringLiteral("Select RowData From RawData Where TestID=? Order By RawDataID"), {id});
    // RawData also holds the title and header rows, so its count equals the sheet's full row
    // count.
    ASSERT_EQ(raw->RowCount(), sheet.RowCount());
    int r = 0;
    for (raw->MoveFirst(); !raw->Eof(); raw->Next(), ++r) {
        const QString data = raw->FieldAsString(0);
        EXPECT_EQ(data.count(QLatin1Char('`')), sheet.ColCount() - 1) << r;
        EXPECT_EQ(data, JoinRowData(sheet, r));
    }
    // Row 5 is student i = 3, who is 女 because i is odd. The scores are 21 % 100 = 21 and (21 +
    // 13) % 100 = 34. Since 3 % 10 == 3 the last subject has no score, which leaves an empty field
    // after the sixth backtick.
    EXPECT_EQ(JoinRowData(sheet, 5), QStringLiteral("S0004`1班`学生4`女`21`34`"));

    // Class by class, subjects in exam order, the head teacher last.
    auto teachers = TestData->GetTable(QStringLiteral("Select SubjectID,ClassIndex,Name From Teacher Order By TeacherID"));
    QStringList got;
    for (teachers->MoveFirst(); !teachers->Eof(); teachers->Next())
        got << QStringLiteral("%1/%2/%3").arg(teachers->FieldAsString(0), teachers->FieldAsString(1), teachers->FieldAsString(2));
    // Here 1, 2 and 3 are the SubjectIDs of 语文, 数学 and 英语, the head teacher has SubjectID 0, and
    // ClassIndex counts from 1. Empty names write no row, so class 1 gives three rows and class 2
    // gives one.
    EXPECT_EQ(got, (QStringList{"1/1/王语", "3/1/李英", "0/1/赵班", "2/2/钱数"}));
}

TEST_F(SavedTestTest, TheDateIsStoredAsTheLocalJulianDayAndReadsBack)
{
    TSheet sheet = MakeScoreSheet();
    const std::int64_t id = Save(*ExamOf(sheet), sheet);
    // TZ=Asia/Shanghai: midnight UTC of 2020-02-19 is 08:00 local.
    // sqlite3 :memory: "select julianday('2020-02-19 08:00:00')" -> 2458898.83333333
    EXPECT_NEAR(TestData->GetFloat(QStringLiteral("Select TestDate From Test")), 2458898.8333333335, 1e-7);
    TLoadedTest loaded;
    ASSERT_TRUE(ReadSavedTest(*TestData, id, Subjects, loaded));
    // Reading back gives the local time that the stored julian day stands for, 08:00 on the chosen
    // date, not midnight.
    EXPECT_EQ(loaded.Test.StoredDate, QDateTime(QDate(2020, 2, 19), QTime(8, 0)));
}

TEST_F(SavedTestTest, SubjectIdsOfOneSubjectAndUnknownSubjects)
{
    // 综合 is expected to give SubjectID -1 and 数学 with a 120 full mark the catalogue ID 2; an
    // unknown subject is refused with a warning that names it.
    const struct {
        const char *subject;
        int subjectId;        // of the Test row; 0 = refused
        const char *warning;
    } cases[] = {
        {"综合~100", -1, ""},
        {"数学~120", 2, ""},
        {"书法~100", 0, "数据库不支持【书法】学科"},
    };
    for (const auto &c : cases) {
        TSheetSpec spec;
        spec.Subjects = {QString::fromUtf8(c.subject)};
        TSheet sheet = MakeScoreSheet(spec);
        auto exam = ExamOf(sheet);
        TSavedTest test;
        QString warning;
        const bool ok = BuildSavedTest(*exam, sheet, Subjects, Choices(), test, warning);
        // Building succeeds exactly when a SubjectID is expected, and a successful build leaves
        // the warning empty.
        EXPECT_EQ(ok, c.subjectId != 0) << c.subject;
        EXPECT_EQ(warning, QString::fromUtf8(c.warning)) << c.subject;
        if (ok) {
            EXPECT_EQ(test.Test.SubjectID, c.subjectId) << c.subject;
        }
    }
    // A refused subject is named even among known ones, the first one found.
    TSheetSpec spec;
    spec.Subjects = {QStringLiteral("语文~150"), QStringLiteral("书法~100"), QStringLiteral("棋艺~100")};
    TSheet sheet = MakeScoreSheet(spec);
    TSavedTest test;
    QString warning;
    EXPECT_FALSE(BuildSavedTest(*ExamOf(sheet), sheet, Subjects, Choices(), test, warning));
    EXPECT_EQ(warning, QStringLiteral("数据库不支持【书法】学科"));
}

TEST_F(SavedTestTest, BadChoicesAndClassNamesAreRefused)
{
    TSheet sheet = MakeScoreSheet();
    auto exam = ExamOf(sheet);
    // Every case keeps grade 8 except the last, which clears GradeID. Blank text counts as empty,
    // while a letter, a minus sign or an eleven-digit number all fail the digits check.
    const struct {
        const char *startYear;
        bool grade;
        const char *warning;
    } cases[] = {
        {"", true, "届不能为空"},
        {"  ", true, "届不能为空"},
        {"20l8", true, "届必须是数字（如 2018）"},
        {"-2018", true, "届必须是数字（如 2018）"},
        {"99999999999", true, "届必须是数字（如 2018）"},
        {"2018", false, "年级不能为空"},
    };
    for (const auto &c : cases) {
        TSaveChoices choices = Choices(QString::fromUtf8(c.startYear));
        if (!c.grade)
            choices.GradeID.reset();
        TSavedTest test;
        QString warning;
        EXPECT_FALSE(BuildSavedTest(*exam, sheet, Subjects, choices, test, warning)) << c.startYear;
        EXPECT_EQ(warning, QString::fromUtf8(c.warning)) << c.startYear;
    }

    TSheetSpec spec;
    // A class name holding a comma is refused, since ClassNames is stored comma-joined (1班,2班 in
    // the first test); the warning names the class inside 【】.
    spec.Classes = {{QStringLiteral("1班"), 3}, {QStringLiteral("2,3班"), 3}};
    TSheet commaSheet = MakeScoreSheet(spec);
    TSavedTest test;
    QString warning;
    EXPECT_FALSE(BuildSavedTest(*ExamOf(commaSheet), commaSheet, Subjects, Choices(), test, warning));
    EXPECT_TRUE(warning.contains(QStringLiteral("【2,3班】"))) << warning.toStdString();
    // Only BuildSavedTest ran, so none of the refusals above wrote a Test row.
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From Test")), 0);
}

TEST_F(SavedTestTest, OverwritingKeepsTheTestIdAndReplacesItsRows)
{
    TSheet sheet = MakeScoreSheet();
    // The second test has another name and gets the larger TestID; its RawData count is kept to
    // show later that overwriting the first leaves it untouched.
    const std::int64_t first = Save(*ExamOf(sheet, TwoClassTeachers()), sheet);
    TSheet otherSheet = MakeScoreSheet();
    otherSheet.SetText(0, 0, QStringLiteral("另一次考试"));
    const std::int64_t other = Save(*ExamOf(otherSheet), otherSheet);
    ASSERT_GT(other, first);
    const std::int64_t otherRows = Count(QStringLiteral("Select Count(*) From RawData Where TestID=?"), {other});

    // "Yes" twice: one row, the same TestID, the new rows only.
    sheet.SetRowCount(sheet.RowCount() - 10);
    ASSERT_EQ(Save(*ExamOf(sheet), sheet), first);
    ASSERT_EQ(Save(*ExamOf(sheet), sheet), first);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From Test Where Name=?"), {QStringLiteral("2020年春季期中考试")}), 1);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From RawData Where TestID=?"), {first}), sheet.RowCount());
    // The first save had teachers and these exams have none, so the overwrite also clears the old
    // Teacher rows.
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From Teacher Where TestID=?"), {first}), 0);
    EXPECT_EQ(TestData->GetString(QStringLiteral("Select StudentCount From Test Where TestID=?"), {first}),
              QStringLiteral("85,48,37"));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From RawData Where TestID=?"), {other}), otherRows);
    EXPECT_EQ(Prompt.Shown.back().Text, QStringLiteral("已存在同名测验，是否覆盖？"));
    EXPECT_EQ(Prompt.Shown.back().Kind, TMsgKind::Warning);

    // "No": nothing changes, and a later save still commits.
    const QByteArray before = Sha256(TestDataFile());
    Prompt.Answers = {TMsgResult::No};
    TSheet shorter = MakeScoreSheet();
    // Five rows are the title, the header and three students of 1班, so after the later save
    // RawData holds five rows for the same TestID.
    shorter.SetRowCount(5);
    TSavedTest test;
    QString warning;
    ASSERT_TRUE(BuildSavedTest(*ExamOf(shorter), shorter, Subjects, Choices(), test, warning));
    EXPECT_EQ(WriteSavedTest(*TestData, test, Prompt, Progress), TSaveResult::Declined);
    EXPECT_EQ(Sha256(TestDataFile()), before);
    EXPECT_FALSE(TestData->DB().InTransaction());
    EXPECT_EQ(Save(*ExamOf(shorter), shorter), first);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From RawData Where TestID=?"), {first}), 5);
}

TEST_F(SavedTestTest, AFailedOverwriteLeavesTheOldTestAsItWas)
{
    TSheet sheet = MakeScoreSheet();
    const std::int64_t id = Save(*ExamOf(sheet), sheet);
    // A trigger makes the last insert of the save fail.
    ASSERT_TRUE(TestData->ExecSQL(QStringLiteral("Create Trigger NoTeachers Before Insert On Teacher "
                                                 "Begin Select Raise(Abort, 'teacher rows refused'); End")));
    // This retry changes StartYear to 2019 and carries teachers, so it reaches the Teacher inserts
    // that the trigger aborts.
    auto exam = ExamOf(sheet, TwoClassTeachers());
    TSavedTest test;
    QString warning;
    ASSERT_TRUE(BuildSavedTest(*exam, sheet, Subjects, Choices(QStringLiteral("2019")), test, warning));
    EXPECT_EQ(WriteSavedTest(*TestData, test, Prompt, Progress), TSaveResult::Failed);
    EXPECT_EQ(Prompt.Shown.back().Kind, TMsgKind::Error);
    EXPECT_TRUE(Prompt.Last().contains(QStringLiteral("teacher rows refused")));
    // StartYear still 2018 and every RawData row still present show that the whole overwrite was
    // rolled back, not just the failed insert.
    EXPECT_EQ(Count(QStringLiteral("Select StartYear From Test Where TestID=?"), {id}), 2018);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From RawData Where TestID=?"), {id}), sheet.RowCount());
    EXPECT_FALSE(TestData->DB().InTransaction());
}

TEST_F(SavedTestTest, SelectedClassesAndSexKeepOnlyTheirRowsBelowTheHeader)
{
    TSheetSpec spec;
    // Student i sits on row i + 2, so rows 2–5 are 1班, 6–9 are 2班 and 10–13 are 3班; the padded
    // cell below moves row 3 (i = 1, a 女) into 3班.
    spec.Classes = {{QStringLiteral("1班"), 4}, {QStringLiteral("2班"), 4}, {QStringLiteral("3班"), 4}};
    TSheet sheet = MakeScoreSheet(spec);
    sheet.SetText(1, 3, QStringLiteral(" 3班 "));   // a padded class cell still matches
    // Rows 0 and 1, the title and header, are always kept. Sex 1 keeps even i (男) and sex 2 keeps
    // odd i (女). For example, 3班 and 1班 with sex 2 keeps rows 3, 5, 11 and 13, in sheet order
    // whatever the order of the class list.
    const struct {
        TRowChoice choice;
        QStringList classes;
        int sex;
        QList<int> rows;
    } cases[] = {
        {{0, 1, 1}, {"3班"}, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},   // ComputeMode 0 keeps every row
        {{1, 0, 0}, {"1班", "2班", "3班"}, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {{1, 1, 0}, {"3班"}, 0, {0, 1, 3, 10, 11, 12, 13}},
        {{1, 1, 2}, {"3班", "1班"}, 2, {0, 1, 3, 5, 11, 13}},
        {{1, 0, 1}, {"1班", "2班", "3班"}, 1, {0, 1, 2, 4, 6, 8, 10, 12}},
    };
    for (const auto &c : cases) {
        auto exam = ExamOf(sheet, {}, c.classes, c.sex);
        TSaveChoices choices = Choices();
        choices.Rows = c.choice;
        TSavedTest test;
        QString warning;
        ASSERT_TRUE(BuildSavedTest(*exam, sheet, Subjects, choices, test, warning));
        QStringList expected;
        for (int r : c.rows)
            expected << JoinRowData(sheet, r);
        EXPECT_EQ(test.RawRows, expected) << c.classes.join(',').toStdString() << " sex " << c.sex;
    }
}

TEST_F(SavedTestTest, SaveThenLoadGivesTheSameCellsAndTeachers)
{
    // The second case has one class whose name holds parentheses, two subjects with full marks 120
    // and 100, and a 数学 teacher and head teacher but no 物理 teacher.
    const struct {
        TSheetSpec spec;
        TTeacherMatrix teachers;
    } cases[] = {
        {TSheetSpec(), TwoClassTeachers()},
        {[] {
             TSheetSpec s;
             s.Classes = {{QStringLiteral("高一(3)班"), 6}};
             s.Subjects = {QStringLiteral("数学~120"), QStringLiteral("物理~100")};
             return s;
         }(),
         [] {
             TTeacherMatrix m;
             m.ClassNames = {QStringLiteral("高一(3)班")};
             m.SubjectNames = {QStringLiteral("数学"), QStringLiteral("物理")};
             m.Teachers = {{QStringLiteral("孙数"), QString(), QStringLiteral("周班")}};
             return m;
         }()},
    };
    for (const auto &c : cases) {
        TSheet sheet = MakeScoreSheet(c.spec);
        // Row 4 holds a student's name in both cases; padding it checks that the text reads back
        // equal through SheetCellText after saving and loading.
        sheet.SetText(2, 4, QStringLiteral("  带空格  "));
        auto exam = ExamOf(sheet, c.teachers);
        const std::int64_t id = Save(*exam, sheet);
        ASSERT_GT(id, 0);

        TLoadedTest loaded;
        ASSERT_TRUE(ReadSavedTest(*TestData, id, Subjects, loaded));
        TSheet back;
        FillSheet(loaded, back);
        ASSERT_EQ(back.RowCount(), sheet.RowCount());
        ASSERT_EQ(back.ColCount(), sheet.ColCount());
        for (int r = 0; r < sheet.RowCount(); ++r)
            for (int col = 0; col < sheet.ColCount(); ++col)
                ASSERT_EQ(SheetCellText(back, col, r), SheetCellText(sheet, col, r)) << col << "," << r;
        // The loaded title cell spans every column of the sheet.
        EXPECT_EQ(back.SpanAt(0, 0).Width(), sheet.ColCount());
        EXPECT_EQ(loaded.Teachers.ClassNames, c.teachers.ClassNames);
        EXPECT_EQ(loaded.Teachers.SubjectNames, c.teachers.SubjectNames);
        EXPECT_EQ(loaded.Teachers.Teachers, c.teachers.Teachers);

        // The loaded sheet computes to the same exam with the same teachers.
        auto again = ExamOf(back, loaded.Teachers);
        ASSERT_EQ(again->Classes.size(), exam->Classes.size());
        for (std::size_t e = 0; e < exam->Classes.size(); ++e) {
            EXPECT_EQ(again->Classes[e].HeadTeacher, exam->Classes[e].HeadTeacher);
            EXPECT_EQ(again->Classes[e].Stats.StudentCount, exam->Classes[e].Stats.StudentCount);
            for (std::size_t k = 0; k < exam->Classes[e].Stats.Subjects.size(); ++k)
                EXPECT_EQ(again->Classes[e].Stats.Subjects[k].Teacher, exam->Classes[e].Stats.Subjects[k].Teacher);
        }
        // Both cases keep the default exam name, so clearing Test stops the second save from
        // overwriting the first.
        ASSERT_TRUE(TestData->ExecSQL(QStringLiteral("Delete From Test")));
    }
}

TEST_F(SavedTestTest, LoadingRowsOfDifferentLengthsAndMissingTests)
{
    // These are RawData rows for TestID 7 with no Test row, holding one, four and two fields; the
    // doubled backtick makes an empty second field.
    ASSERT_TRUE(TestData->ExecSQLList({QStringLiteral("Insert Into RawData(TestID,RowData) values(7,'考试')"),
                                       QStringLiteral("Insert Into RawData(TestID,RowData) values(7,'a``c`d')"),
                                       QStringLiteral("Insert Into RawData(TestID,RowData) values(7,'x`y')")}));
    TLoadedTest loaded;
    ASSERT_TRUE(ReadSavedTest(*TestData, 7, Subjects, loaded));
    EXPECT_FALSE(loaded.HasTestRow);
    // The widest row sets ColCount: 'a``c`d' has four fields.
    EXPECT_EQ(loaded.ColCount, 4);
    TSheet sheet;
    FillSheet(loaded, sheet);
    EXPECT_EQ(sheet.ColCount(), 4);
    EXPECT_EQ(SheetCellText(sheet, 1, 1), QString());
    EXPECT_EQ(SheetCellText(sheet, 3, 1), QStringLiteral("d"));
    EXPECT_EQ(SheetCellText(sheet, 1, 2), QStringLiteral("y"));
    // The two-field row 'x`y' has no third field, so that cell stays truly empty rather than
    // holding empty text.
    EXPECT_TRUE(sheet.Cell(2, 2).IsEmpty());
    // TestID 8 has neither a Test row nor RawData rows, so reading it fails.
    EXPECT_FALSE(ReadSavedTest(*TestData, 8, Subjects, loaded));
}

TEST_F(SavedTestTest, DeleteRemovesTheFiveTablesRowsOfOneTestOrNothing)
{
    TSheet sheet = MakeScoreSheet();
    const std::int64_t a = Save(*ExamOf(sheet, TwoClassTeachers()), sheet);
    sheet.SetText(0, 0, QStringLiteral("第二次"));
    const std::int64_t b = Save(*ExamOf(sheet, TwoClassTeachers()), sheet);
    // Each test gets one GradeStats row (ClassIndex 0) and one StudentStats row (StudentID 'S1'),
    // so all five tables hold rows for both a and b.
    for (const char *table : {"GradeStats", "StudentStats"})
        for (std::int64_t id : {a, b})
            ASSERT_TRUE(TestData->ExecSQL(QStringLiteral("Insert Into %1(%2TestID,SubjectID,ScoreType,Score) values(%3?,1,1,5)")
                                              .arg(QLatin1String(table),
                                                   QLatin1String(table[0] == 'G' ? "ClassIndex," : "StudentID,"),
                                                   QLatin1String(table[0] == 'G' ? "0," : "'S1',")),
                                          {id}));
    const QStringList tables{"Test", "RawData", "GradeStats", "StudentStats", "Teacher"};
    auto rowsOf = [&](std::int64_t id) {
        std::int64_t n = 0;
        for (const QString &t : tables)
            n += Count(QStringLiteral("Select Count(*) From %1 Where TestID=?").arg(t), {id});
        return n;
    };
    // a and b come from the same sheet and teachers plus the same added rows, so their totals
    // agree; comparing a with this count shows that a failed delete removed nothing.
    const std::int64_t rowsOfB = rowsOf(b);

    // A failure in the middle deletes nothing.
    ASSERT_TRUE(TestData->ExecSQL(QStringLiteral("Create Trigger KeepTeachers Before Delete On Teacher "
                                                 "Begin Select Raise(Abort, 'kept'); End")));
    QString error;
    EXPECT_FALSE(DeleteSavedTest(*TestData, a, error));
    EXPECT_TRUE(error.contains(QStringLiteral("kept")));
    EXPECT_EQ(rowsOf(a), rowsOfB);
    EXPECT_FALSE(TestData->DB().InTransaction());

    ASSERT_TRUE(TestData->ExecSQL(QStringLiteral("Drop Trigger KeepTeachers")));
    EXPECT_TRUE(DeleteSavedTest(*TestData, a, error));
    EXPECT_EQ(rowsOf(a), 0);
    EXPECT_EQ(rowsOf(b), rowsOfB);
}

} // namespace
