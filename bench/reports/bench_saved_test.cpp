// Saving a 3,000-student test of nine subjects into a keyed TestData.db and loading it back.

#include "foundation/prompt.h"
#include "reports/saved_test.h"
#include "statistics/score_sheet_check.h"
#include "storage/test_data_db.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace fw;

namespace {

// Answers Yes to every Yes/No question and OK to anything else, so each question the save asks is
// answered without a user.
class TYes final : public IPrompt {
public:
    TMsgResult Show(TMsgKind, const QString &, TMsgButtons buttons) override
    {
        return buttons == TMsgButtons::YesNo ? TMsgResult::Yes : TMsgResult::OK;
    }
};

const QStringList kSubjects{"语文", "数学", "英语", "物理", "化学", "历史", "政治", "地理", "生物"};

// Row 0 holds the title. Row 1 holds four info headers followed by one "subject~100" header per
// subject. Students start at row 2. Ids are zero-padded to five digits (S00001), classes hold 50
// students each (3,000 students make 60 classes), and gender alternates. A score is (i*7 + k*13) %
// 101, which stays within 0 to 100: i = 10, k = 2 gives 96.
TSheet MakeSheet(int students)
{
    TSheet sheet;
    sheet.SetColCount(4 + int(kSubjects.size()));
    sheet.SetRowCount(students + 2);
    sheet.SetText(0, 0, QStringLiteral("2020年春季期中考试"));
    const QStringList info{"学号", "班级", "姓名", "性别"};
    for (int c = 0; c < 4; ++c)
        sheet.SetText(c, 1, info[c]);
    for (int k = 0; k < kSubjects.size(); ++k)
        sheet.SetText(4 + k, 1, kSubjects[k] + QStringLiteral("~100"));
    for (int i = 0; i < students; ++i) {
        const int r = i + 2;
        sheet.SetText(0, r, QStringLiteral("S%1").arg(i + 1, 5, 10, QLatin1Char('0')));
        sheet.SetText(1, r, QStringLiteral("%1班").arg(i / 50 + 1));
        sheet.SetText(2, r, QStringLiteral("学生%1").arg(i + 1));
        sheet.SetText(3, r, i % 2 ? QStringLiteral("女") : QStringLiteral("男"));
        for (int k = 0; k < kSubjects.size(); ++k)
            sheet.SetNumber(4 + k, r, (i * 7 + k * 13) % 101);
    }
    return sheet;
}

// Members are initialised in declaration order. Dir exists before DB opens a file inside it, and
// Sheet is filled before the constructor body checks it. Destruction runs in reverse, so DB closes
// before Dir is removed.
struct TFixture {
    QTemporaryDir Dir;
    std::unique_ptr<TDBTestData> DB;
    TSheet Sheet = MakeSheet(3000);
    TExam Exam;
    TCatalogue Subjects;

    TFixture()
    {
        DB = TDBTestData::OpenOrCreate(Dir.filePath(QStringLiteral("TestData.db")), QStringLiteral("bench-key"));
        const TSheetCheck check = CheckScoreSheet(Sheet, Exam.Settings);
        BuildExamFromSheet(Sheet, check, {Exam.Name, check.Classes, 0}, {}, Exam);
        Exam.Name = QStringLiteral("2020年春季期中考试");
        // Subject ids run from 1 to 9 in kSubjects order.
        for (int k = 0; k < kSubjects.size(); ++k)
            Subjects.push_back({k + 1, kSubjects[k]});
    }
    // Builds the saved test from scratch on each call. Returns its TestID, or 0 when building
    // fails or the write does not end in Saved.
    std::int64_t Save()
    {
        TSaveChoices choices;
        choices.StartYearText = QStringLiteral("2018");
        choices.GradeID = 8;
        choices.TestDate = QDate(2020, 2, 19);
        TSavedTest test;
        QString warning;
        TYes yes;
        TNullProgress progress;
        if (!BuildSavedTest(Exam, Sheet, Subjects, choices, test, warning) ||
            WriteSavedTest(*DB, test, yes, progress) != TSaveResult::Saved)
            return 0;
        return test.Test.TestID;
    }
};

void BM_SaveTest3000(benchmark::State &state)
{
    TFixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.Save());   // an overwrite after the first round
}
BENCHMARK(BM_SaveTest3000)->Unit(benchmark::kMillisecond);

void BM_LoadTest3000(benchmark::State &state)
{
    TFixture f;
    // Saved once before timing, so the loop measures only reading and filling. If the read fails,
    // the sheet stays empty and its row count is still passed on.
    const std::int64_t id = f.Save();
    for (auto _ : state) {
        TLoadedTest loaded;
        TSheet sheet;
        if (ReadSavedTest(*f.DB, id, f.Subjects, loaded))
            FillSheet(loaded, sheet);
        benchmark::DoNotOptimize(sheet.RowCount());
    }
}
BENCHMARK(BM_LoadTest3000)->Unit(benchmark::kMillisecond);

} // namespace
