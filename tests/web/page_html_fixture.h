#pragma once
// Helpers of the page tests: exams from score-sheet rows, a temporary test database with saved
// tests, the page builder over the shipped templates, and an HTML check through xmllint.

#include "../statistics/exam_builder.h"
#include "foundation/text_codec.h"
#include "statistics/exam.h"
#include "storage/test_data_db.h"
#include "web/http_server.h"
#include "web/web_service.h"
#include "web_fixture.h"

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace fwtest {

// The fixture sheet of the statistics tests: 3 classes of 10 students, 语文~150, 数学~120, 英语~100.
inline std::vector<QStringList> FixtureSheet()
{
    return fw::sample::ReadCsv(QStringLiteral(FW_SOURCE_DIR "/tests/statistics/data/exam.csv"));
}

// The sheet's title rows and the rows whose class cell (column 1) passes keep.
template <class Keep>
std::vector<QStringList> FilterRows(const std::vector<QStringList> &sheet, Keep keep)
{
    std::vector<QStringList> out(sheet.begin(), sheet.begin() + 2);
    for (std::size_t r = 2; r < sheet.size(); ++r)
        if (keep(sheet[r]))
            out.push_back(sheet[r]);
    return out;
}

// A computed exam dated 2026-04-20.
inline std::shared_ptr<fw::TExam> ComputedExam(const std::vector<QStringList> &sheet)
{
    auto exam = fw::sample::BuildExam(sheet, fw::StatsSettings);
    exam->Date = QDateTime(QDate(2026, 4, 20), QTime(0, 0));
    exam->Compute();
    return exam;
}

// The page builder over the templates the program ships.
struct TShippedPages {
    QTemporaryDir Dir;
    fw::TFolderTemplateSource Source{QStringLiteral(FW_SOURCE_DIR "/resources/web/pages")};
    fw::TWebService Pages{Dir.path() + u'/', QStringLiteral("Default"), &Source};
    TShippedPages() { Pages.Reload(); }
};

// The shipped pages served on a free loopback port.
struct TServedPages : TShippedPages {
    fw::THttpServerQuillendor Server{false, &Pages, nullptr};
    int Port = 0;
    explicit TServedPages(fw::TSqliteDataBase *testData = nullptr)
    {
        Pages.SetTestData(testData);
        const int port = FreePort();
        Server.SetBinding(QStringLiteral("127.0.0.1"), port, 0);
        if (Server.Start(port, 60))
            Port = Server.Port();
    }
    ~TServedPages() { Server.Stop(); }
};

// A new TestData.db in a temporary folder, with helpers that save tests as the archive does.
struct TTestDatabase {
    QTemporaryDir Dir;
    std::unique_ptr<fw::TDBTestData> Db;
    TTestDatabase() { Db = fw::TDBTestData::OpenOrCreate(Dir.path() + QStringLiteral("/TestData.db"), QStringLiteral("k")); }

    // Inserts a Test row dated dateText ("yyyy-MM-dd") and its raw rows; returns its TestID.
    long long AddTest(const QString &name, const QString &dateText, const QStringList &rawRows = {})
    {
        Db->ExecSQL(QStringLiteral("insert into Test(Name,StartYear,GradeID,ClassNames,ClassCount,StudentCount,SubjectID,"
                                   "Subjects,SubjectCount,TotalScore,LowRatio,PassRatio,ExcellentRatio,TestDate) "
                                   "values(?,2024,1,'1班',1,'1',0,'语文=150',1,150,0.2,0.6,0.8,"
                                   "julianday(datetime(?,'localtime')))"),
                    {name, dateText});
        const long long id = Db->GetInt64(QStringLiteral("select max(TestID) from Test"));
        for (const QString &row : rawRows)
            Db->ExecSQL(QStringLiteral("insert into RawData(TestID,RowData) values(?,?)"), {id, row});
        return id;
    }
};

// xmllint's complaints about a page sent as GBK (empty when it parses cleanly).
inline QString HtmlProblems(const QString &page)
{
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), QStringLiteral("-")});
    if (!lint.waitForStarted(fw::test::kStartLimitMs))
        return QStringLiteral("xmllint did not start");
    lint.write(fw::ToGbkHtml(page));
    lint.closeWriteChannel();
    lint.waitForFinished(fw::test::kStartLimitMs);
    return QString::fromLocal8Bit(lint.readAllStandardError() + lint.readAllStandardOutput());
}

} // namespace fwtest
