// Every file the program can't read or write is named in the message with the reason in Chinese,
// whatever the system's locale (the tests run under C.UTF-8): the imports, the exports and the
// written report, against each reason they meet.

#include "docx_fixture.h"
#include "reports/docx_document.h"
#include "sheet/csv_file.h"
#include "sheet/excel_import.h"
#include "sheet/xlsx_export.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

using namespace fw;

namespace {

bool Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

TEST(FileReasons, EachOperationNamesTheFileAndTheReasonInChinese)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path() + u'/';
    const QString docx = base + QStringLiteral("template.docx");
    ASSERT_TRUE(test::WriteDocx(docx, QStringLiteral("<w:p><w:r><w:t>报告</w:t></w:r></w:p>")));
    const QString plain = base + QStringLiteral("plain");   // a file where a folder is wanted
    ASSERT_TRUE(Write(plain, "x"));
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("locked")));
    ASSERT_TRUE(QFile::setPermissions(base + QStringLiteral("locked"), QFile::ReadOwner | QFile::ExeOwner));
    const QString samples[] = {QStringLiteral(FW_SOURCE_DIR "/tests/sheet/data/scores.xls"),
                               QStringLiteral(FW_SOURCE_DIR "/tests/sheet/data/scores.xlsx"),
                               QStringLiteral(FW_SOURCE_DIR "/tests/sheet/data/scores.csv")};
    TSheet sheet;
    sheet.SetText(0, 0, QStringLiteral("学号"));

    // Each operation on a path of the given name, False and its message when it fails.
    using TOperation = std::function<bool(const QString &path, QString *error)>;
    const auto importing = [&](const QString &sample, const TOperation &read) {
        return [&, sample, read](const QString &path, QString *error) {
            // The sample is copied in where the file is looked for, when the path lets it be.
            QFile::copy(sample, path);
            return read(path, error);
        };
    };
    const struct {
        const char *what;
        const char *name;   // the file's name
        TOperation run;
    } operations[] = {
        {"import .xls", "成绩.xls", importing(samples[0], [](const QString &p, QString *e) { TSheet s; return ImportExcel(p, s, e); })},
        {"import .xlsx", "成绩.xlsx", importing(samples[1], [](const QString &p, QString *e) { TSheet s; return ImportExcel(p, s, e); })},
        {"import .csv", "成绩.csv", importing(samples[2], [](const QString &p, QString *e) { TSheet s; return ImportCsv(p, s, e); })},
        {"export .xlsx", "成绩.xlsx", [&](const QString &p, QString *e) { return ExportXlsx(sheet, p, {}, e, nullptr); }},
        {"export .csv", "成绩.csv", [&](const QString &p, QString *e) { return ExportCsv(sheet, p, e); }},
        {"report", "报告.docx",
         [&](const QString &p, QString *e) {
             TDocxDocument doc;
             return doc.Load(docx, e) && doc.Save(p, e);
         }},
    };
    const bool root = ::geteuid() == 0;   // no folder is closed to root
    const struct {
        const char *reason;
        const char *folder;   // where the file is put
        const char *said;
        bool imports, exports;
    } reasons[] = {
        {"missing folder", "none/", "文件或文件夹不存在", true, true},
        {"a file as folder", "plain/", "路径中有一项不是文件夹", true, true},
        {"closed folder", "locked/", "没有权限", false, !root},
    };
    for (const auto &r : reasons) {
        for (const auto &op : operations) {
            const bool exporting = QByteArray(op.what).startsWith("export") || QByteArray(op.what) == "report";
            if (!(exporting ? r.exports : r.imports))
                continue;
            SCOPED_TRACE(std::string(op.what) + " / " + r.reason);
            const QString path = base + QLatin1String(r.folder) + QString::fromUtf8(op.name);
            QString error;
            ASSERT_FALSE(op.run(path, &error));
            EXPECT_TRUE(error.contains(QString::fromUtf8(op.name))) << error.toStdString();
            EXPECT_TRUE(error.contains(QString::fromUtf8(r.said))) << error.toStdString();
        }
    }
    // A folder where the file is wanted, for every operation.
    for (const auto &op : operations) {
        SCOPED_TRACE(op.what);
        const QString path = base + QStringLiteral("folder-") + QString::fromUtf8(op.name);
        ASSERT_TRUE(QDir().mkpath(path));
        QString error;
        ASSERT_FALSE(op.run(path, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(op.name))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("这是一个文件夹")) || error.contains(QStringLiteral("不是 Excel 工作簿")))
            << error.toStdString();
    }
    QFile::setPermissions(base + QStringLiteral("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
