/*
 * Builds and opens Misc.db. OpenOrCreate hands construction to OpenOrCreateAs. CreateDatabase
 * drops and recreates the DBVersion and WebPage tables, writes one version row, then adds one
 * WebPage row for each entry of Pages, reading its content from the resource folder :/web/pages/.
 * Everything runs as one list through ExecSchemaAndRows, so a missing page returns false before
 * any statement is executed.
 */
#include "storage/misc_db.h"

#include "foundation/log.h"

#include <QFile>

namespace fw {

TDBMisc::TDBMisc(const QString &fileName, const QString &password) : TSqliteDataBase(fileName, password, kLockName) {}

std::unique_ptr<TDBMisc> TDBMisc::OpenOrCreate(const QString &fileName, const QString &password, const TFileMade &made)
{
    return OpenOrCreateAs<TDBMisc>(made, fileName, password);
}

const std::vector<TDBMisc::TPage> &TDBMisc::Pages()
{
    // A function-local static, built on the first call and shared afterwards; its order is the
    // insert order of the WebPage rows.
    static const std::vector<TPage> pages = {
        {"Default.htm", "2016-11-02"}, {"Login.htm", "2020-04-05"},   {"Register.htm", "2020-04-06"},
        {"UserInfo.htm", "2020-04-05"}, {"TestList.htm", "2016-11-02"}, {"RawData.htm", "2016-11-02"},
        {"DynData.htm", "2019-11-25"},  {"Help.htm", "2019-03-02"},     {"About.htm", "2016-11-02"},
    };
    return pages;
}

bool TDBMisc::PageContent(const QString &fileName, QByteArray &content)
{
    QFile file(QStringLiteral(":/web/pages/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    content = file.readAll();
    return true;
}

bool TDBMisc::CreateDatabase()
{
    const QStringList schema = DropAndCreate({
        {"DBVersion", DBVersionTableSQL()},
        {"WebPage", CreateTableSQL("WebPage", "[TemplateName] NVARCHAR(20) NOT NULL,[Filename] NVARCHAR(50) NOT NULL,"
                                              "[Content] TEXT NULL,[CreateDate] REAL NOT NULL")},
    });
    QStringList rows{VersionRowSQL(QStringLiteral("Misc"), 6, 0)};
    // The empty first entry belongs to the version row, which binds nothing; each page then
    // appends one set, keeping params index-aligned with rows.
    std::vector<TSqlParams> params{{}};
    for (const TPage &page : Pages()) {
        QByteArray content;
        if (!PageContent(QString::fromLatin1(page.FileName), content)) {
            WriteToLog(QStringLiteral("The built-in page %1 is missing").arg(QString::fromLatin1(page.FileName)));
            return false;
        }
        // The three placeholders take the file name, the content and the page date; SQLite turns
        // the date text into a Julian day number through date(?,'localtime').
        rows << QStringLiteral("insert into WebPage(TemplateName,Filename,Content,CreateDate) "
                               "values('Default',?,?,julianday(date(?,'localtime')))");
        params.push_back({page.FileName, TSqlValue::Utf8(content), page.Date});
    }
    return ExecSchemaAndRows(schema, rows, params);
}

} // namespace fw
