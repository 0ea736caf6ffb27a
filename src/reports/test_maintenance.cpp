#include "reports/test_maintenance.h"

#include "foundation/log.h"
#include "foundation/prompt.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace fw {
namespace {

constexpr qint64 kBlockSize = 64 * 1024;
constexpr int kProgressMaximum = 2048;
const char *const kSideFiles[] = {"-journal", "-wal", "-shm"};

void SyncFolder(const QString &path)
{
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// rename(2): replaces the destination in one step.
bool ReplaceFile(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    SyncFolder(to);
    return true;
}

void RemoveSideFiles(const QString &path)
{
    for (const char *suffix : kSideFiles)
        QFile::remove(path + QLatin1String(suffix));
}

// Holds the per-database lock, then the connection, for one maintenance action.
class TExclusive {
public:
    explicit TExclusive(TSQLite3DB &db) : FDB(db)
    {
        FDB.Lock();
        FGuard = FDB.Guard();
    }
    ~TExclusive()
    {
        FGuard.unlock();
        FDB.Unlock();
    }
    TExclusive(const TExclusive &) = delete;
    TExclusive &operator=(const TExclusive &) = delete;

private:
    TSQLite3DB &FDB;
    std::unique_lock<std::recursive_mutex> FGuard;
};

// Turns WAL off for an action and back on at its end.
class TWalOff {
public:
    explicit TWalOff(TSQLite3DB &db) : FDB(db)
    {
        FWal = FDB.GetJournalMode() == QLatin1String("wal");
        if (FWal)
            FDB.SetWALMode(false);
    }
    ~TWalOff()
    {
        try {
            if (FWal && FDB.Connected())
                FDB.SetWALMode(true);
        } catch (const std::exception &e) {
            WriteToLog(QString::fromUtf8(e.what()));
        }
    }
    TWalOff(const TWalOff &) = delete;
    TWalOff &operator=(const TWalOff &) = delete;

private:
    TSQLite3DB &FDB;
    bool FWal = false;
};

// Forwards to the user's prompt with the path of the checked copy shown as the chosen file's.
class TRenamingPrompt final : public IPrompt {
public:
    TRenamingPrompt(IPrompt &inner, const QString &from, const QString &to) : FInner(inner), FFrom(from), FTo(to) {}
    TMsgResult Show(TMsgKind kind, const QString &text, TMsgButtons buttons) override
    {
        return FInner.Show(kind, QString(text).replace(FFrom, FTo), buttons);
    }

private:
    IPrompt &FInner;
    QString FFrom, FTo;
};

} // namespace

void CopyDatabaseFile(const QString &source, const QString &destination, const TCopyOptions &options)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw ECopyFailed(QStringLiteral("无法读取文件 \"%1\"：%2").arg(source, in.errorString()));
    const QString temp = destination + QLatin1String(".part");
    QFile::remove(temp);
    QFile out(temp);
    auto fail = [&](const QString &what) {
        const QString message = QStringLiteral("%1 \"%2\"：%3").arg(what, destination, out.errorString());
        out.close();
        QFile::remove(temp);
        throw ECopyFailed(message);
    };
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("无法创建文件"));
    if (options.Progress)
        options.Progress->Start(QString(), kProgressMaximum);
    int position = 0;
    QByteArray block(kBlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(block.data(), kBlockSize);
        if (read < 0) {
            out.close();
            QFile::remove(temp);
            throw ECopyFailed(QStringLiteral("读取文件 \"%1\" 出错：%2").arg(source, in.errorString()));
        }
        if (read == 0)
            break;
        const qint64 written = options.Write ? options.Write(out, block.constData(), read) : out.write(block.constData(), read);
        if (written != read)
            fail(QStringLiteral("写入文件不完整"));
        if (options.Progress) {
            position = position >= kProgressMaximum ? 1 : position + 1;
            options.Progress->SetPosition(position);
        }
    }
    if (!out.flush() || ::fsync(out.handle()) != 0)
        fail(QStringLiteral("写入文件出错"));
    out.close();
    if (out.error() != QFileDevice::NoError) {
        QFile::remove(temp);
        throw ECopyFailed(QStringLiteral("关闭文件 \"%1\" 出错：%2").arg(destination, out.errorString()));
    }
    if (QFileInfo(temp).size() != in.size()) {
        QFile::remove(temp);
        throw ECopyFailed(QStringLiteral("文件 \"%1\" 复制不完整").arg(destination));
    }
    if (!ReplaceFile(temp, destination)) {
        QFile::remove(temp);
        throw ECopyFailed(QStringLiteral("无法替换文件 \"%1\"").arg(destination));
    }
}

bool IsPlainDatabaseFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

bool SamePath(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    if (QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath()))
        return true;
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

TTestDataMaintenance::TTestDataMaintenance(TDBTestData &db, const QStringList &databaseFiles, IPrompt &prompt,
                                           IProgress &progress)
    : FDB(db), FDatabaseFiles(databaseFiles), FPrompt(prompt), FProgress(progress)
{
}

QString TTestDataMaintenance::AutomaticBackupFile() const
{
    return QFileInfo(FDB.FileName()).absolutePath() + QStringLiteral("/TestData.bak");
}

void TTestDataMaintenance::Copy(const QString &source, const QString &destination)
{
    CopyDatabaseFile(source, destination, {&FProgress, FWrite});
}

void TTestDataMaintenance::ReopenLogged()
{
    try {
        FDB.DB().Open();
    } catch (const std::exception &e) {
        WriteToLog(QString::fromUtf8(e.what()));
    }
}

bool TTestDataMaintenance::Compact()
{
    TExclusive exclusive(FDB.DB());
    return FDB.Compact();
}

bool TTestDataMaintenance::Clear()
{
    TSQLite3DB &db = FDB.DB();
    TExclusive exclusive(db);
    if (!db.HasPassword()) {
        WriteToLog(QStringLiteral("清空数据库前无法备份：数据库没有密钥"));
        return false;
    }
    bool copied = false;
    try {
        TWalOff walOff(db);
        db.Close();
        try {
            Copy(FDB.FileName(), AutomaticBackupFile());
            copied = !IsPlainDatabaseFile(AutomaticBackupFile());
        } catch (const std::exception &e) {
            WriteToLog(QString::fromUtf8(e.what()));
        }
        db.Open();
    } catch (const std::exception &e) {
        WriteToLog(QString::fromUtf8(e.what()));
        ReopenLogged();
        copied = false;
    }
    FProgress.Finish();
    return copied && db.Connected() && FDB.ClearTables();
}

TBackupResult TTestDataMaintenance::Backup(const QString &fileName)
{
    for (const QString &file : FDatabaseFiles)
        if (SamePath(fileName, file))
            return TBackupResult::OntoDatabase;
    if (SamePath(fileName, FDB.FileName()))
        return TBackupResult::OntoDatabase;
    TExclusive exclusive(FDB.DB());
    if (!FDB.DB().HasPassword()) {
        WriteToLog(QStringLiteral("数据库没有密钥，不能备份"));
        return TBackupResult::Failed;
    }
    if (!FDB.Backup(fileName))
        return TBackupResult::Failed;
    if (IsPlainDatabaseFile(fileName)) {   // never leave an unencrypted copy behind
        QFile::remove(fileName);
        return TBackupResult::Failed;
    }
    return TBackupResult::Done;
}

TRestoreResult TTestDataMaintenance::Restore(const QString &fileName)
{
    TRestoreResult result;
    const QString live = FDB.FileName();
    if (SamePath(fileName, live)) {
        result.Outcome = TRestoreOutcome::Ignored;
        return result;
    }
    const QString staging = live + QStringLiteral(".restore");
    const QString previous = live + QStringLiteral(".previous");
    try {
        // The chosen file is copied first; only the copy is checked and put in place.
        Copy(fileName, staging);
        TRenamingPrompt prompt(FPrompt, staging, fileName);
        if (!FDB.CheckDatabaseFile(staging, QStringLiteral("TestData"), prompt)) {
            QFile::remove(staging);
            FProgress.Finish();
            return result;
        }
    } catch (const std::exception &e) {
        QFile::remove(staging);
        FProgress.Finish();
        result.ErrorText = QString::fromUtf8(e.what());
        WriteToLog(result.ErrorText);
        return result;
    }

    TSQLite3DB &db = FDB.DB();
    TExclusive exclusive(db);
    bool swapped = false;
    bool wal = false;
    try {
        wal = db.GetJournalMode() == QLatin1String("wal");
        if (wal)
            db.SetWALMode(false);
        db.Close();
        RemoveSideFiles(live);
        if (!SamePath(fileName, AutomaticBackupFile()))
            Copy(live, AutomaticBackupFile());
        QFile::remove(previous);
        if (!ReplaceFile(live, previous)) {
            result.Outcome = TRestoreOutcome::Locked;
        } else if (!ReplaceFile(staging, live)) {
            ReplaceFile(previous, live);
            result.Outcome = TRestoreOutcome::Locked;
        } else {
            swapped = true;
            db.Open();
            result.Version = db.GetString(
                QStringLiteral("Select MainVersion||'.'||SubVersion From DBVersion Where Name='TestData'"));
            QFile::remove(previous);
            result.Outcome = TRestoreOutcome::Done;
        }
    } catch (const std::exception &e) {
        result.Outcome = TRestoreOutcome::Failed;
        result.ErrorText = QString::fromUtf8(e.what());
        WriteToLog(result.ErrorText);
        if (swapped) {   // the new file would not open: the old one goes back
            try {
                db.Close();
            } catch (const std::exception &e2) {
                WriteToLog(QString::fromUtf8(e2.what()));
            }
            RemoveSideFiles(live);
            ReplaceFile(previous, live);
        }
    }
    QFile::remove(staging);
    if (!db.Connected())
        ReopenLogged();
    try {
        if (wal && db.Connected())
            db.SetWALMode(true);
    } catch (const std::exception &e) {
        WriteToLog(QString::fromUtf8(e.what()));
    }
    FProgress.Finish();
    return result;
}

} // namespace fw
