#pragma once
// Databases in a temporary folder, score sheets made in the test and exams built from them the way
// the score-sheet loader does.

#include "../storage/storage_fixture.h"
#include "reports/saved_test.h"
#include "statistics/score_sheet_check.h"
#include "storage/test_data_db.h"
#include "storage/test_point_db.h"

#include <QDir>

namespace fw::test {

struct TSheetSpec {
    QString ExamName = QStringLiteral("2020年春季期中考试");
    QStringList Subjects{QStringLiteral("语文~150"), QStringLiteral("数学~150"), QStringLiteral("英语~150")};
    std::vector<std::pair<QString, int>> Classes{{QStringLiteral("1班"), 48}, {QStringLiteral("2班"), 47}};
};

// A score sheet: 学号, 班级, 姓名, 性别, then the subjects; student i is "女" when i is odd, has
// score (i * 7 + k * 13) % 100 in subject k, and no score in the last subject when i % 10 == 3.
inline TSheet MakeScoreSheet(const TSheetSpec &spec = {})
{
    TSheet sheet;
    const int cols = 4 + int(spec.Subjects.size());
    int rows = 2;
    for (const auto &c : spec.Classes)
        rows += c.second;
    sheet.SetColCount(cols);
    sheet.SetRowCount(rows);
    sheet.SetText(0, 0, spec.ExamName);
    const QStringList titles = QStringList{QStringLiteral("学号"), QStringLiteral("班级"), QStringLiteral("姓名"),
                                           QStringLiteral("性别")} + spec.Subjects;
    for (int c = 0; c < cols; ++c)
        sheet.SetText(c, 1, titles[c]);
    int r = 2, i = 0;
    for (const auto &[name, count] : spec.Classes) {
        for (int n = 0; n < count; ++n, ++r, ++i) {
            sheet.SetText(0, r, QStringLiteral("S%1").arg(i + 1, 4, 10, QLatin1Char('0')));
            sheet.SetText(1, r, name);
            sheet.SetText(2, r, QStringLiteral("学生%1").arg(i + 1));
            sheet.SetText(3, r, i % 2 ? QStringLiteral("女") : QStringLiteral("男"));
            for (int k = 0; k < int(spec.Subjects.size()); ++k)
                if (!(k + 1 == int(spec.Subjects.size()) && i % 10 == 3))
                    sheet.SetNumber(4 + k, r, (i * 7 + k * 13) % 100);
        }
    }
    return sheet;
}

// The exam of a checked sheet for the chosen classes and sex (all of them by default).
inline std::shared_ptr<TExam> ExamOf(TSheet &sheet, const TTeacherMatrix &teachers = {},
                                     const QStringList &classes = {}, int sex = 0)
{
    auto exam = std::make_shared<TExam>();
    const TSheetCheck check = CheckScoreSheet(sheet, exam->Settings);
    EXPECT_TRUE(check.Ok) << check.Message.toStdString();
    const TExamSelection selection{SheetCellText(sheet, 0, 0).trimmed(), classes.isEmpty() ? check.Classes : classes, sex};
    EXPECT_TRUE(BuildExamFromSheet(sheet, check, selection, teachers, *exam));
    return exam;
}

class ReportsTest : public StorageTest {
protected:
    std::unique_ptr<TDBTestData> TestData;
    std::unique_ptr<TDBTestPoint> TestPoint;
    TCatalogue Grades, Subjects;

    void SetUp() override
    {
        StorageTest::SetUp();
        QDir().mkpath(Folder());
        TestData = TDBTestData::OpenOrCreate(TestDataFile(), kTestKey);
        TestPoint = TDBTestPoint::OpenOrCreate(TestPointFile(), kTestKey);
        Grades = ReadGradeTable(*TestPoint);
        Subjects = ReadSubjectTable(*TestPoint);
    }
    void TearDown() override
    {
        TestData.reset();
        TestPoint.reset();
        StorageTest::TearDown();
    }
    QString Folder() const { return Path(QStringLiteral("Data/Database")); }
    QString TestDataFile() const { return Folder() + QStringLiteral("/TestData.db"); }
    QString TestPointFile() const { return Folder() + QStringLiteral("/TestPoint.db"); }

    static TSaveChoices Choices(const QString &startYear = QStringLiteral("2018"), int grade = 8)
    {
        TSaveChoices c;
        c.StartYearText = startYear;
        c.GradeID = grade;
        c.TestDate = QDate(2020, 2, 19);
        return c;
    }
    // Builds and writes a test; the TestID, or 0 when it was not saved.
    std::int64_t Save(const TExam &exam, const TSheet &sheet, const TSaveChoices &choices = Choices())
    {
        TSavedTest test;
        QString warning;
        EXPECT_TRUE(BuildSavedTest(exam, sheet, Subjects, choices, test, warning)) << warning.toStdString();
        return WriteSavedTest(*TestData, test, Prompt, Progress) == TSaveResult::Saved ? test.Test.TestID : 0;
    }
    std::int64_t Count(const QString &sql, const TSqlParams &params = {})
    {
        return TestData->GetInt64(sql, params);
    }
};

} // namespace fw::test
