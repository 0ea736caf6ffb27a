// Teachers set through the teacher sheet survive saving the test and loading it again: the loaded
// sheet computes to an exam with the same teacher sheet and the same teacher summary.

#include "reports/saved_test.h"
#include "reports_fixture.h"
#include "statistics/class_comparison.h"
#include "statistics/class_summary.h"
#include "statistics/teacher_setup.h"

using namespace fw;
using namespace fw::test;

namespace {

class SavedTeachersTest : public ReportsTest {};

TEST_F(SavedTeachersTest, TeachersSetBeforeSavingComeBackWithTheLoadedTest)
{
    // The default spec gives two classes of 48 and 47 students, and the second spec a single class
    // of 12, so the round trip is checked with one class and with several.
    TSheetSpec twoClasses;
    TSheetSpec oneClass;
    oneClass.Classes = {{QStringLiteral("1班"), 12}};
    for (const TSheetSpec &spec : {twoClasses, oneClass}) {
        TSheet sheet = MakeScoreSheet(spec);
        auto exam = ExamOf(sheet);
        exam->Compute();
        TSheet teachers;
        FillTeacherSheet(teachers, exam.get());
        // Every cell gets a space-padded name " 师<row><0 or 1> ", so within a row one name recurs
        // in alternate columns, and CheckTeacherSheet must still accept the sheet.
        for (int r = 0; r < teachers.RowCount(); ++r)
            for (int c = 0; c < teachers.ColCount(); ++c)
                teachers.SetText(c, r, QStringLiteral(" 师%1%2 ").arg(r).arg(c % 2));
        ASSERT_TRUE(CheckTeacherSheet(teachers, *exam).isEmpty());
        const std::shared_ptr<TExam> edited = ApplyTeacherSheet(teachers, *exam);
        ASSERT_TRUE(TeachersComplete(edited.get()));
        const std::int64_t id = Save(*edited, sheet);
        ASSERT_GT(id, 0);

        TLoadedTest loaded;
        ASSERT_TRUE(ReadSavedTest(*TestData, id, Subjects, loaded));
        TSheet back;
        FillSheet(loaded, back);
        auto again = ExamOf(back, loaded.Teachers);
        again->Compute();
        TSheet before, after;
        FillTeacherSheet(before, edited.get());
        FillTeacherSheet(after, again.get());
        // Streaming the class count shows which of the two specs failed.
        EXPECT_EQ(after, before) << spec.Classes.size();
        EXPECT_TRUE(TeachersComplete(again.get()));
        TSheet settings;
        SetUpComparisonSheet(settings);
        EXPECT_EQ(TeacherSummarySheet(settings, *again), TeacherSummarySheet(settings, *edited));
        // Both specs keep the default exam name, so clearing Test makes the second save a fresh
        // one rather than an overwrite of the first.
        ASSERT_TRUE(TestData->ExecSQL(QStringLiteral("Delete From Test")));
    }
}

} // namespace
