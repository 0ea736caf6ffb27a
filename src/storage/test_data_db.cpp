/*
 * Opens, builds, checks and repairs the TestData database. OpenOrCreate starts the three default
 * users' password hashes on other threads when the file is missing, then hands over to
 * OpenOrCreateAs, which calls CreateDatabase to write the nine tables, the version row and the
 * users. At start-up CheckVersion reads the version row. 7.0 passes, 3.0 and 6.0 go to Upgrade,
 * which changes the schema in one transaction, and any other value goes to Regenerate, which
 * builds a new file beside the old one and swaps the two. Hashes begun early wait in
 * FDefaultHashes until the first DefaultUsers takes them.
 */
#include "storage/test_data_db.h"

#include "foundation/log.h"
#include "foundation/prompt.h"
#include "storage/database_files.h"
#include "storage/user_password.h"

#include <QFile>
#include <QFileInfo>

#include <future>

namespace fw {
namespace {

// The version row as one "main.sub" text (MainVersion 7 and SubVersion 0 give "7.0"), which
// CheckVersion compares as a string.
const QString kVersionQuery =
    QStringLiteral("select MainVersion||'.'||SubVersion from DBVersion where Name='TestData'");
// This is an SQL expression, not a value. It is put into statements with arg, so the database
// itself takes the local current time as a Julian day number when each statement runs.
const QString kNow = QStringLiteral("julianday(datetime('now','localtime'))");

bool AskWarning(IPrompt &prompt, const QString &text)
{
    // Any answer other than Yes counts as a refusal.
    return prompt.Show(TMsgKind::Warning, text, TMsgButtons::YesNo) == TMsgResult::Yes;
}

// Renames a database file with its side files; false when the main file did not move.
bool MoveDatabaseFiles(const QString &from, const QString &to)
{
    // Side files move only after the main file has moved. A failed side-file rename is ignored, so
    // the result reports on the main file alone.
    if (!QFile::rename(from, to))
        return false;
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        if (QFileInfo::exists(from + QLatin1String(suffix)))
            QFile::rename(from + QLatin1String(suffix), to + QLatin1String(suffix));
    return true;
}

} // namespace

// Only Current and UpgradeFailed let start-up go on. Upgraded and Regenerated also end the
// program, since their messages ask for a restart.
bool EndsProgram(TVersionCheck result)
{
    return result != TVersionCheck::Current && result != TVersionCheck::UpgradeFailed;
}

namespace {

// DefaultUsers reuses early hashes only when exactly this many were started.
constexpr int kDefaultUsers = 3;

// Each hash is a slow key derivation with a salt of its own: the three run side by side.
TDBTestData::THashes StartDefaultHashes(const QString &password)
{
    // The lambda captures password by value, so each thread keeps its own copy after the caller
    // returns. A future from std::async with launch::async waits in its destructor, so dropping
    // unused hashes waits for their threads.
    TDBTestData::THashes hashes;
    for (int i = 0; i < kDefaultUsers; ++i)
        hashes.push_back(std::async(std::launch::async, [password] { return HashUserPassword(password); }));
    return hashes;
}

} // namespace

TDBTestData::TDBTestData(const QString &fileName, const QString &password, const QString &defaultUserPassword,
                         THashes hashes)
    : TSqliteDataBase(fileName, password, kLockName)
    , FDefaultUserPassword(defaultUserPassword)
    , FDefaultHashes(std::move(hashes))
{
}

std::unique_ptr<TDBTestData> TDBTestData::OpenOrCreate(const QString &fileName, const QString &password,
                                                       const QString &defaultUserPassword, const TFileMade &made)
{
    // A new file's users' hashes run beside the file's own key derivation.
    THashes hashes;
    // The check runs before OpenOrCreateAs makes the file, so hashes are begun only for a file
    // that is about to be built. For an existing file the hashes stay empty.
    if (!QFileInfo::exists(fileName))
        hashes = StartDefaultHashes(defaultUserPassword);
    return OpenOrCreateAs<TDBTestData>(made, fileName, password, defaultUserPassword, std::move(hashes));
}

QString TDBTestData::UserTableSQL()
{
    return CreateTableSQL("User",
                  "[Status] INTEGER NOT NULL DEFAULT 0,[KeyWord] VARCHAR(20) NULL,[UserType] INTEGER NOT NULL DEFAULT 0,"
                  "[Username] NVARCHAR(20) NOT NULL,[Password] NVARCHAR(20) NOT NULL,[ID] NVARCHAR(30) NULL,"
                  "[Name] NVARCHAR(20) NOT NULL,[Sex] NVARCHAR(2) NOT NULL DEFAULT '男',[Unit] NVARCHAR(40) NULL,"
                  "[Duty] NVARCHAR(30) NULL,[Address] NVARCHAR(50) NULL,[Phone] NVARCHAR(30) NULL,"
                  "[EMail] NVARCHAR(30) NULL,[QQ] NVARCHAR(30) NULL,[WX] NVARCHAR(30) NULL,[Birthday] REAL NULL,"
                  "[Photo] NVARCHAR(255) NULL,[Note] TEXT NULL,[ExamGroupList] TEXT NULL,[CreateDate] REAL NOT NULL,"
                  "[IP] VARCHAR(30) NULL,[LoginDate] REAL NULL");
}

QString TDBTestData::ExamGroupTableSQL()
{
    return CreateTableSQL("ExamGroup", "[ParentID] INTEGER NOT NULL DEFAULT 0,[Name] NVARCHAR(50) NOT NULL");
}

// Takes the same order as Tables(), so the creates come out in creation order.
QStringList TDBTestData::TableSQL()
{
    QStringList creates;
    for (const auto &table : Tables())
        creates << table.second;
    return creates;
}

std::vector<std::pair<const char *, QString>> TDBTestData::Tables()
{
    // This order is the creation order that both DropAndCreate and TableSQL follow.
    return {
        {"DBVersion", DBVersionTableSQL()},
        {"Test", CreateTableSQL("Test", "[Name] NVARCHAR(50) NOT NULL,[StartYear] INTEGER NOT NULL,[GradeID] INTEGER NOT NULL,"
                       "[ClassNames] TEXT NOT NULL,[ClassCount] INTEGER NOT NULL,[StudentCount] TEXT NOT NULL,"
                       "[SubjectID] INTEGER NOT NULL,[Subjects] TEXT NOT NULL,[SubjectCount] INTEGER NOT NULL,"
                       "[TotalScore] FLOAT NOT NULL,[LowRatio] FLOAT NOT NULL,[PassRatio] FLOAT NOT NULL,"
                       "[ExcellentRatio] FLOAT NOT NULL,[TestDate] REAL NOT NULL")},
        {"RawData", CreateTableSQL("RawData", "[TestID] INTEGER NOT NULL,[RowData] TEXT NOT NULL")},
        {"Student", CreateTableSQL("Student", "[ID] NVARCHAR(20) NOT NULL,[Name] NVARCHAR(10) NOT NULL,[StartYear] INTEGER NOT NULL,"
                          "[GradeID] INTEGER NOT NULL,[ClassName] NVARCHAR(10) NOT NULL")},
        {"Teacher", CreateTableSQL("Teacher", "[TestID] INTEGER NOT NULL,[SubjectID] INTEGER NOT NULL,[ClassIndex] INTEGER NOT NULL,"
                          "[Name] NVARCHAR(10) NOT NULL")},
        {"GradeStats", CreateTableSQL("GradeStats", "[ClassIndex] INTEGER NOT NULL,[TestID] INTEGER NOT NULL,[SubjectID] INTEGER NOT NULL,"
                             "[ScoreType] INTEGER NOT NULL,[Score] NUMERIC NULL")},
        {"StudentStats", CreateTableSQL("StudentStats", "[StudentID] NVARCHAR(20) NOT NULL,[TestID] INTEGER NOT NULL,"
                               "[SubjectID] INTEGER NOT NULL,[ScoreType] INTEGER NOT NULL,[Score] NUMERIC NULL")},
        {"User", UserTableSQL()},
        {"ExamGroup", ExamGroupTableSQL()},
    };
}

void TDBTestData::DefaultUsers(QStringList &lines, std::vector<TSqlParams> &params)
{
    // %1 becomes kNow three times, so Birthday, CreateDate and LoginDate all get the current time.
    // The four ? bind type, username, hash and name, in the order that params receives them.
    const QString insert = QStringLiteral("Insert Into [User]([UserType],[Username],[Password],[Name],[Birthday],"
                                          "[CreateDate],[LoginDate]) values(?,?,?,?,%1,%1,%1);")
                               .arg(kNow);
    const struct {
        int type;
        const char *username, *name;
    } users[kDefaultUsers] = {{0, "guest", "学生"}, {1, "user", "教师"}, {2, "super", "管理员"}};
    // Early hashes are used only when all three were started. Otherwise, as on a ClearTables or an
    // upgrade from 3.0, three new ones are started now and waited for by get.
    THashes hashes = FDefaultHashes.size() == size_t(kDefaultUsers) ? std::move(FDefaultHashes)
                                                                    : StartDefaultHashes(FDefaultUserPassword);
    // Leaves the moved-from vector empty, so a later call always starts fresh hashes.
    FDefaultHashes.clear();
    for (size_t i = 0; i < std::size(users); ++i) {
        lines << insert;
        // get() blocks until that thread finishes, and a future can be read only once, so the
        // hashes are not kept.
        params.push_back({users[i].type, users[i].username, hashes[i].get(), users[i].name});
    }
}

bool TDBTestData::CreateDatabase()
{
    QStringList rows{VersionRowSQL(QStringLiteral("TestData"), 7, 0)};
    // rows[0] is the version row and binds nothing. params therefore starts with one empty entry,
    // which keeps params[i] paired with rows[i] after DefaultUsers appends three lines and three
    // parameter sets.
    std::vector<TSqlParams> params{{}};
    DefaultUsers(rows, params);
    return ExecSchemaAndRows(DropAndCreate(Tables()), rows, params);
}

bool TDBTestData::ClearTables()
{
    return ClearTablesKeepingVersion(QStringLiteral("TestData"), 7, 0);
}

TVersionCheck TDBTestData::CheckVersion(IPrompt &prompt, IProgress &progress)
{
    QString version;
    try {
        // Reads through DB() directly so that failures raise with an error code, instead of the
        // logging wrapper that returns "".
        version = DB().GetString(kVersionQuery);
    } catch (const ESQLite3 &e) {
        // A missing table or column is a database of another version; anything else (busy,
        // I/O, a damaged file) is an error, not a reason to throw the file away.
        if (e.ErrorCode() != 1) {
            WriteToLog(InvalidDatabaseText(FileName()) + e.Message());
            prompt.Error(InvalidDatabaseText(FileName()) + QLatin1Char('\n') + e.Message());
            return TVersionCheck::Failed;
        }
        // version stays empty here, matches no known version, and leads to Regenerate.
        WriteToLog(e.Message());
    }
    if (version == QLatin1String("7.0"))
        return TVersionCheck::Current;
    if (version == QLatin1String("3.0") || version == QLatin1String("6.0"))
        return Upgrade(version, prompt);
    return Regenerate(prompt, progress);
}

TVersionCheck TDBTestData::Upgrade(const QString &version, IPrompt &prompt)
{
    // Declining leaves the file untouched.
    if (!AskWarning(prompt, QStringLiteral("数据库需要升级，是否继续？")))
        return TVersionCheck::Declined;
    TSQLite3DB &db = DB();
    try {
        // Every step runs in one transaction. A raising step jumps to the catch, which rolls back,
        // so the file stays at its old version.
        db.BeginTransaction(0);
        if (version == QLatin1String("3.0")) {
            // The 3.0 branch creates the User table and its default users. The file already
            // existed, so FDefaultHashes is empty and the hashes are computed here.
            db.ExecSQL(UserTableSQL());
            QStringList lines;
            std::vector<TSqlParams> params;
            DefaultUsers(lines, params);
            for (qsizetype i = 0; i < lines.size(); ++i)
                db.ExecSQL(lines[i], params[static_cast<size_t>(i)]);
        } else {
            // A 6.0 file has User but lacks this column.
            db.ExecSQL(QStringLiteral("ALTER TABLE [User] ADD COLUMN [ExamGroupList] TEXT NULL;"));
        }
        // Both older versions lack the ExamGroup table.
        db.ExecSQL(ExamGroupTableSQL());
        db.ExecSQL(QStringLiteral("UPDATE DBVersion Set MainVersion=7,SubVersion=0,UpdateDate=%1 where Name='TestData';")
                       .arg(kNow));
        db.Commit();
    } catch (const std::exception &e) {
        WriteToLog(QString::fromUtf8(e.what()));
        // Rollback can raise as well. Its error is only logged, so the user sees the original
        // failure.
        try {
            db.Rollback();
        } catch (const std::exception &e2) {
            WriteToLog(QString::fromUtf8(e2.what()));
        }
        prompt.Warning(QString::fromUtf8(e.what()));
        // The caller goes on with the old database.
        return TVersionCheck::UpgradeFailed;
    }
    prompt.Information(QStringLiteral("数据库升级成功，请重新启动程序。"));
    return TVersionCheck::Upgraded;
}

TVersionCheck TDBTestData::Regenerate(IPrompt &prompt, IProgress &progress)
{
    if (!AskWarning(prompt, QStringLiteral("数据库需要重新生成，是否继续？")))
        return TVersionCheck::Declined;
    const QString live = FileName();
    const QString backup = AutomaticBackupFileName(live);
    const QString staging = StagingFileName(live);
    // Closes the progress and warns the user. It is used on every path where the file could not be
    // moved or replaced.
    auto locked = [&] {
        progress.Finish();
        prompt.Warning(QStringLiteral("数据库文件被锁定，请尝试系统重启后再更新。"));
        return TVersionCheck::Locked;
    };
    // There are three steps: the old backup, the staging build and the swap.
    progress.Start(QString(), 3);

    // An earlier backup is kept under a dated name.
    if (QFileInfo::exists(backup) && !MoveDatabaseFiles(backup, DatedBackupFileName(live)))
        return locked();
    progress.Step();

    TSQLite3DB &db = DB();
    // Remembers whether the live file used WAL, so that the new file gets the same mode.
    bool wal = false;
    try {
        auto guard = db.Guard();
        wal = db.GetJournalMode() == QLatin1String("wal");
        if (wal)
            db.SetWALMode(false);
        db.Close();
    } catch (const std::exception &e) {
        WriteToLog(QString::fromUtf8(e.what()));
    }
    // A connection still open after a failed close means the file stays in use. Nothing on disk
    // has changed yet.
    if (db.Connected())
        return locked();

    // The new file is built beside the old one and replaces it in one rename, after the old one
    // got its second name "TestData.bak": a kill leaves one or the other as the live file.
    bool built = false;
    try {
        // Leftovers of an interrupted build are removed, so Open starts with no file and
        // CreateDatabase builds from nothing.
        RemoveDatabaseFiles(staging);
        db.SetDatabaseName(staging);
        db.Open();
        built = CreateDatabase();
        // Only a successful build takes the old file's WAL mode.
        if (built && wal)
            db.SetWALMode(true);
        db.Close();
    } catch (const std::exception &e) {
        WriteToLog(QString::fromUtf8(e.what()));
        built = false;
    }
    try {
        // A second close covers the path where an exception skipped the first. Afterwards the name
        // points back to live whatever happened.
        db.Close();
    } catch (const std::exception &e) {
        WriteToLog(QString::fromUtf8(e.what()));
    }
    db.SetDatabaseName(live);
    progress.Step();
    if (built) {
        try {
            FileStep("keep old");
            // If keeping the old file fails, the staging file is dropped and Locked is returned.
            KeepFileAs(live, backup);
        } catch (const std::exception &e) {
            WriteToLog(QString::fromUtf8(e.what()));
            RemoveDatabaseFiles(staging);
            return locked();
        }
        FileStep("swap");
        // A failed replacement drops the staging file, and the result is Locked.
        if (!ReplaceFile(staging, live)) {
            RemoveDatabaseFiles(staging);
            return locked();
        }
        try {
            // If reopening fails after the swap, the result is Failed, though the new file is
            // already in place.
            db.Open();
        } catch (const std::exception &e) {
            WriteToLog(QString::fromUtf8(e.what()));
            built = false;
        }
    } else {
        RemoveDatabaseFiles(staging);
    }
    progress.Step();
    progress.Finish();
    if (!built) {
        // Failed shows the same message as a failed first build.
        prompt.Error(CreateFailed(live).Message());
        return TVersionCheck::Failed;
    }
    prompt.Information(QStringLiteral("数据库重新生成成功，请重新启动程序。"));
    return TVersionCheck::Regenerated;
}

} // namespace fw
