#include "storage/database_files.h"
#include "foundation/private_files.h"

#include "foundation/error_text.h"
#include "foundation/log.h"
#include "foundation/prompt.h"
#include "sqlite3/cipher_key.h"
#include "sqlite3/sqlite3_db.h"

#include <sqlcipher/sqlite3.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw {
namespace {

constexpr qint64 kBlockSize = 64 * 1024;
constexpr int kProgressMaximum = 2048;
const char *const kSideSuffixes[] = {"-journal", "-wal", "-shm"};

std::atomic<TFileStepHook> gStepHook{nullptr};

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

QString ErrnoText()
{
    return SystemErrorText(errno);
}

// An open handle on a database file, closed when it goes out of scope.
class TRawHandle {
public:
    TRawHandle(const QString &path, int flags)
    {
        OpenDatabaseHandle(path, flags, FHandle, FError);
    }
    ~TRawHandle() { sqlite3_close(FHandle); }
    TRawHandle(const TRawHandle &) = delete;
    TRawHandle &operator=(const TRawHandle &) = delete;

    bool Ok() const { return FHandle != nullptr; }
    QString Error() const { return FError; }
    sqlite3 *Handle() const { return FHandle; }

    bool Key(const QString &key)
    {
        const QByteArray bytes = key.toUtf8();
        if (bytes.isEmpty() || KeyDatabaseHandle(FHandle, bytes) == SQLITE_OK)
            return true;
        FError = QString::fromUtf8(sqlite3_errmsg(FHandle));
        return false;
    }
    // The first column of the first row, or false with the error kept. A statement that gives
    // no row passes with expected SQLITE_DONE.
    bool First(const char *sql, QString &value, int expected = SQLITE_ROW)
    {
        sqlite3_stmt *st = nullptr;
        int rc = sqlite3_prepare_v2(FHandle, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        if (rc != expected)
            FError = QStringLiteral("SQLite3 Error %1 - %2").arg(rc).arg(QString::fromUtf8(sqlite3_errmsg(FHandle)));
        sqlite3_finalize(st);
        return rc == expected;
    }

private:
    sqlite3 *FHandle = nullptr;
    QString FError;
};

// The key that opens the file: none for a plain file.
QString KeyFor(const QString &path, const QString &key)
{
    return IsPlainDatabaseFile(path) ? QString() : key;
}

bool SameContent(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (!OpenForReading(fa) || !OpenForReading(fb) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(kBlockSize), y = fb.read(kBlockSize);
        if (x.isEmpty() || x != y)
            return false;
    }
    return true;
}

bool SameInode(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    return ::stat(Native(a).constData(), &sa) == 0 && ::stat(Native(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool IsColdJournal(const QString &path)
{
    QFile f(path);
    if (!OpenForReading(f))
        return false;
    const QByteArray first = f.read(1);
    return first.isEmpty() || first[0] == '\0';
}

// The temporary files named by a complete record (each line ends in a line feed).
QStringList ReadRecord(const QString &record)
{
    QFile f(record);
    if (!OpenForReading(f))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    QStringList paths;
    qsizetype start = 0;
    for (qsizetype end = text.indexOf(QLatin1Char('\n')); end >= 0; end = text.indexOf(QLatin1Char('\n'), start)) {
        const QString path = text.mid(start, end - start);
        if (path.endsWith(QLatin1String(".part")) && QFileInfo(path).isAbsolute())
            paths << path;
        start = end + 1;
    }
    return paths;
}

// Whether the first page of a file opens with the key, read without SQLite writing anything:
// opened read-only as immutable, so that no lock is taken and no journal or log beside it is
// read, rolled back or removed. The schema may name more pages than the file has (a copy cut
// while its pages were written), so only the page's header is read.
bool FirstPageOpensWithKey(const QString &path, const QString &key)
{
    if (key.isEmpty())
        return false;
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1");
    TRawHandle db(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    QString value;
    return db.Ok() && db.Key(key) && db.First("PRAGMA writable_schema=ON;", value, SQLITE_DONE) &&
           db.First("PRAGMA schema_version;", value);
}

// The page size in the header of a rollback journal that began from a database without pages,
// as the copy of a backup does (it starts from no file), so that the journal holds no page to
// give back; 0 for any other file.
quint32 EmptyStartJournalPageSize(const QString &journal)
{
    QFile f(journal);
    if (!OpenForReading(f))
        return 0;
    const QByteArray head = f.read(28);
    if (head.size() != 28)
        return 0;
    // Its mark (zeros until the journal is first synced), then at 16 the pages the database had.
    const QByteArray mark = head.left(8);
    if ((mark != QByteArray::fromHex("d9d505f920a163d7") && mark != QByteArray(8, '\0')) ||
        qFromBigEndian<quint32>(head.constData() + 16) != 0)
        return 0;
    const quint32 pageSize = qFromBigEndian<quint32>(head.constData() + 24);
    return pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0 ? pageSize : 0;
}

// Whether a file holds no committed page: its journal began from no pages and its first page,
// which SQLite writes only when the transaction commits, is not written yet. This is the copy
// of a backup killed while its pages were being written.
bool HoldsOnlyUncommittedPages(const QString &path)
{
    const quint32 pageSize = EmptyStartJournalPageSize(path + QLatin1String("-journal"));
    QFile f(path);
    if (pageSize == 0 || !OpenForReading(f))
        return false;
    const QByteArray first = f.read(pageSize);
    return first.size() == qsizetype(pageSize) && first.count('\0') == first.size();
}

// Whether a file beside a recorded copy is one that SQLite wrote for the copy of a backup: an
// empty one, a journal that began from no pages or, beside a copy that opens with the key, its
// log and the log's index.
bool IsBackupSideFile(const QString &path, const char *suffix, bool keyed)
{
    QFile f(path);
    if (!OpenForReading(f))
        return false;
    if (f.size() == 0)
        return true;
    if (std::strcmp(suffix, "-journal") == 0)
        return EmptyStartJournalPageSize(path) != 0;
    if (!keyed)
        return false;
    if (std::strcmp(suffix, "-wal") == 0) {
        const QByteArray mark = f.read(4);
        return mark == QByteArray::fromHex("377f0682") || mark == QByteArray::fromHex("377f0683");
    }
    return true;
}

// What a killed backup left under a recorded path: its copy (a plain file, no link, under a clean
// path, that is empty, holds only uncommitted pages or whose first page opens with the key) and the files beside it
// that SQLite wrote for it. Nothing when any of them is not such a file: a record left from
// another time may name anything, and whatever else it names stays.
QStringList BackupLeftovers(const QString &path, const QString &key)
{
    if (path != QDir::cleanPath(path))
        return {};
    QStringList files;
    struct stat st {};
    bool keyed = false;
    if (::lstat(Native(path).constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return {};
        if (st.st_size > 0 && !HoldsOnlyUncommittedPages(path)) {
            keyed = FirstPageOpensWithKey(path, key);
            if (!keyed)
                return {};
        }
        files << path;
    } else if (errno != ENOENT) {
        return {};
    }
    for (const char *suffix : kSideSuffixes) {
        const QString side = path + QLatin1String(suffix);
        if (::lstat(Native(side).constData(), &st) != 0) {
            if (errno == ENOENT)
                continue;
            return {};
        }
        if (!S_ISREG(st.st_mode) || !IsBackupSideFile(side, suffix, keyed))
            return {};
        files << side;
    }
    return files;
}

// Whether a file or a link is at path or beside it under a side name.
bool AnyOf(const QString &path)
{
    struct stat st {};
    if (::lstat(Native(path).constData(), &st) == 0)
        return true;
    for (const char *suffix : kSideSuffixes)
        if (::lstat(Native(path + QLatin1String(suffix)).constData(), &st) == 0)
            return true;
    return false;
}

// A dated backup name beside live that no file has yet.
QString UnusedDatedName(const QString &live)
{
    const QString base = DatedBackupFileName(live);
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base.chopped(4) + QStringLiteral("-%1.bak").arg(n);
    return name;
}

// A digest of every row of every table of a database file, in table and row order; empty when
// the file cannot be read. Two files with the same digest hold the same tests, whatever their bytes.
QByteArray DataDigest(const QString &path, const QString &key)
{
    if (!QFileInfo(path).isFile())
        return {};
    TRawHandle db(path, SQLITE_OPEN_READONLY);
    if (!db.Ok() || !db.Key(KeyFor(path, key)))
        return {};
    sqlite3 *h = db.Handle();
    QStringList tables;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(h, "Select name From sqlite_master Where type='table' Order By name", -1, &st, nullptr) != SQLITE_OK)
        return {};
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &table : std::as_const(tables)) {
        const QByteArray sql = QStringLiteral("Select * From \"%1\" Order By rowid").arg(QString(table).replace(u'"', QStringLiteral("\"\""))).toUtf8();
        if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            return {};
        hash.addData(table.toUtf8() + '\0');
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(st);
            for (int c = 0; c < columns; ++c) {
                const char type = char(sqlite3_column_type(st, c));
                const char *bytes = static_cast<const char *>(sqlite3_column_blob(st, c));
                const qint64 size = sqlite3_column_bytes(st, c);
                hash.addData(QByteArrayView(&type, 1));
                hash.addData(QByteArray::number(size) + ':');
                if (bytes)
                    hash.addData(QByteArrayView(bytes, size));
            }
            hash.addData("\n");
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            return {};
    }
    return hash.result();
}

bool SameData(const QString &a, const QString &b, const QString &key)
{
    const QByteArray da = DataDigest(a, key);
    return !da.isEmpty() && da == DataDigest(b, key);
}

} // namespace

void CopyDatabaseFile(const QString &source, const QString &destination, const TCopyOptions &options)
{
    QFile in(source);
    if (!OpenForReading(in))
        throw ECopyFailed(QStringLiteral("无法读取文件 \"%1\"：%2").arg(source, SystemErrorText(errno)));
    const QString temp = PartFileName(destination);
    QFile::remove(temp);
    QFile out(temp);
    auto fail = [&](const QString &what) {
        const QString message = QStringLiteral("%1 \"%2\"：%3").arg(what, destination, SystemErrorText(errno));
        out.close();
        QFile::remove(temp);
        throw ECopyFailed(message);
    };
    if (!OpenForWriting(out, QIODevice::WriteOnly | QIODevice::Truncate))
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
            throw ECopyFailed(QStringLiteral("读取文件 \"%1\" 出错：%2").arg(source, SystemErrorText(errno)));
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
        throw ECopyFailed(QStringLiteral("关闭文件 \"%1\" 出错：%2").arg(destination, SystemErrorText(errno)));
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
    return OpenForReading(f) && f.read(16) == QByteArray("SQLite format 3", 16);
}

bool SamePath(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    if (QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath()))
        return true;
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

void SyncFolder(const QString &path)
{
    const int dir = ::open(Native(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool ReplaceFile(const QString &from, const QString &to)
{
    if (std::rename(Native(from).constData(), Native(to).constData()) != 0)
        return false;
    SyncFolder(to);
    return true;
}

bool RemoveFileSynced(const QString &path)
{
    if (::unlink(Native(path).constData()) != 0)
        return errno == ENOENT;
    SyncFolder(path);
    return true;
}

void RemoveSideFiles(const QString &path)
{
    for (const char *suffix : kSideSuffixes)
        QFile::remove(path + QLatin1String(suffix));
}

void KeepFileAs(const QString &file, const QString &keep, const TCopyOptions &options)
{
    if (::unlink(Native(keep).constData()) != 0 && errno != ENOENT)
        throw ECopyFailed(QStringLiteral("无法删除文件 \"%1\"：%2").arg(keep, ErrnoText()));
    if (::link(Native(file).constData(), Native(keep).constData()) == 0) {
        SyncFolder(keep);
        return;
    }
    CopyDatabaseFile(file, keep, options);
}

QString PartFileName(const QString &path)
{
    return path + QStringLiteral(".part");
}

QString PreviousFileName(const QString &live)
{
    return live + QStringLiteral(".previous");
}

QString StagingFileName(const QString &live)
{
    return live + QStringLiteral(".restore");
}

QString PendingFileName(const QString &live)
{
    return live + QStringLiteral(".pending");
}

QString AutomaticBackupFileName(const QString &live)
{
    return QFileInfo(live).absolutePath() + QStringLiteral("/TestData.bak");
}

QString DatedBackupFileName(const QString &live)
{
    return QFileInfo(live).absolutePath() +
           QStringLiteral("/TestData-%1.bak")
               .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmsszzz")));
}

bool IsWholeDatabase(const QString &path, const QString &key, QString *reason)
{
    // Read-write, so that SQLite can roll back a hot journal as the program's own open would.
    TRawHandle db(path, SQLITE_OPEN_READWRITE);
    QString check;
    const bool ok = db.Ok() && db.Key(KeyFor(path, key)) && db.First("PRAGMA quick_check;", check) &&
                    check == QLatin1String("ok");
    if (!ok && reason)
        *reason = db.Ok() && check.size() ? check : db.Error();
    return ok;
}

qint64 CountTests(const QString &path, const QString &key)
{
    if (!QFileInfo(path).isFile())
        return -1;
    TRawHandle db(path, SQLITE_OPEN_READONLY);
    QString count;
    if (!db.Ok() || !db.Key(KeyFor(path, key)) || !db.First("Select Count(*) From Test;", count))
        return -1;
    return count.toLongLong();
}

TPendingFile::TPendingFile(const QString &live, const QString &temporary) : FRecord(PendingFileName(live))
{
    QFile f(FRecord);
    const QByteArray line = QDir::cleanPath(QFileInfo(temporary).absoluteFilePath()).toUtf8() + '\n';
    if (!OpenForWriting(f, QIODevice::WriteOnly | QIODevice::Truncate) || f.write(line) != line.size() || !f.flush() ||
        ::fsync(f.handle()) != 0) {
        WriteToLog(QStringLiteral("无法写入文件 \"%1\"：%2").arg(FRecord, SystemErrorText(errno)));
        f.close();
        QFile::remove(FRecord);
        FRecord.clear();
        return;
    }
    f.close();
    SyncFolder(FRecord);
}

TPendingFile::~TPendingFile()
{
    if (!FRecord.isEmpty())
        RemoveFileSynced(FRecord);
}

void SetFileStepHook(TFileStepHook hook)
{
    gStepHook = hook;
}

void FileStep(const char *step)
{
    if (const TFileStepHook hook = gStepHook.load())
        hook(step);
}

namespace {

// rename(2), or between two file systems a checked copy and the removal of from. False when it
// failed; from is then where it was.
bool MoveFile(const QString &from, const QString &to)
{
    if (ReplaceFile(from, to))
        return true;
    if (errno != EXDEV)
        return false;
    try {
        CopyDatabaseFile(from, to);
    } catch (const ECopyFailed &) {
        errno = EXDEV;
        return false;
    }
    return RemoveFileSynced(from);
}

} // namespace

QStringList RecoverTestDatabase(const QString &live, const QString &key, QStringList *notices)
{
    QStringList done;
    auto note = [&done](const QString &line) {
        WriteToLog(line);
        done << line;
    };
    auto tell = [&note, notices](const QString &line) {
        note(line);
        if (notices)
            *notices << line;
    };
    const QString previous = PreviousFileName(live);
    const QString backup = AutomaticBackupFileName(live);
    const QString record = PendingFileName(live);
    // The database files that unfinished operations write beside the live one.
    const QStringList own{StagingFileName(live), PartFileName(previous), PartFileName(StagingFileName(live)),
                          live + QStringLiteral(".encrypting"), PartFileName(backup)};
    // Those and the copies of killed backups under the names the record gives, where they are
    // the backup's own.
    auto copies = [&] {
        QStringList all = own;
        for (const QString &path : ReadRecord(record))
            if (const QStringList left = BackupLeftovers(path, key); !left.isEmpty() && left.first() == path)
                all << path;
        return all;
    };
    // The tests a whole database file holds; 0 for anything else (also a file without the table).
    auto testsIn = [&key](const QString &path) -> qint64 {
        return QFileInfo(path).isFile() && IsWholeDatabase(path, key) ? std::max<qint64>(CountTests(path, key), 0) : 0;
    };

    // A kill between giving the live file a second name and the swap leaves one file under both:
    // the second name goes (the automatic backup is made again as a copy of its own).
    for (const QString &second : {previous, backup}) {
        if (!SameInode(second, live) || !RemoveFileSynced(second))
            continue;
        note(QStringLiteral("已删除与数据库文件 \"%1\" 相同的文件 \"%2\"").arg(live, second));
        if (second == backup) {
            try {
                CopyDatabaseFile(live, backup);
            } catch (const ECopyFailed &e) {
                note(e.Message());
            }
        }
    }
    // A live file that holds no test (empty, without tables, unreadable) gives way to a copy that
    // holds some; it is kept under a dated name.
    if (struct stat st {}; ::lstat(Native(live).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        // Counted read-only: nothing beside a copy is rolled back or removed before the live file is judged.
        bool better = CountTests(previous, key) > 0;
        for (const QString &copy : copies())
            better = better || CountTests(copy, key) > 0;
        if (better && !(st.st_size > 0 && IsWholeDatabase(live, key) && CountTests(live, key) >= 0)) {
            const QString dated = UnusedDatedName(live);
            if (MoveFile(live, dated)) {
                RemoveSideFiles(live);
                tell(QStringLiteral("数据库文件 \"%1\" 中没有测验，已保存为 \"%2\"").arg(live, dated));
            } else {
                note(QStringLiteral("数据库文件 \"%1\" 无法保存为 \"%2\"：%3").arg(live, dated, ErrnoText()));
            }
        }
    }

    if (!QFileInfo::exists(live) && QFileInfo(previous).isFile()) {
        RemoveSideFiles(live);   // nothing of a missing file can apply to the kept one
        if (ReplaceFile(previous, live))
            note(QStringLiteral("数据库文件 \"%1\" 缺失，已由 \"%2\" 恢复").arg(live, previous));
        else
            note(QStringLiteral("数据库文件 \"%1\" 缺失，无法由 \"%2\" 恢复：%3").arg(live, previous, ErrnoText()));
    }
    // With no live file, a whole copy that holds tests becomes it.
    for (const QString &copy : copies()) {
        if (QFileInfo::exists(live))
            break;
        const qint64 tests = testsIn(copy);
        if (tests == 0)
            continue;
        RemoveSideFiles(live);
        if (MoveFile(copy, live))
            tell(QStringLiteral("数据库文件 \"%1\" 缺失，已由 \"%2\" 恢复，其中有 %3 个测验").arg(live, copy).arg(tests));
        else
            note(QStringLiteral("数据库文件 \"%1\" 缺失，无法由 \"%2\" 恢复：%3").arg(live, copy, ErrnoText()));
    }

    // A journal whose first byte is zero is not hot: SQLite ignores it and leaves it behind.
    const QString journal = live + QStringLiteral("-journal");
    const bool journalLeft = QFileInfo::exists(journal);
    QStringList present;
    for (const QString &path : own) {
        if (QFileInfo::exists(path))
            present << path;
        for (const char *suffix : kSideSuffixes)
            if (QFileInfo::exists(path + QLatin1String(suffix)))
                present << path + QLatin1String(suffix);
    }
    for (const QString &path : ReadRecord(record)) {
        const QStringList left = BackupLeftovers(path, key);
        if (!left.isEmpty())
            present << left;
        else if (AnyOf(path))
            note(QStringLiteral("文件 \"%1\" 不是备份未完成时留下的文件，保持不变").arg(path));
    }
    const bool kept = QFileInfo(previous).isFile();
    if (present.isEmpty() && !kept && !journalLeft) {
        if (QFileInfo::exists(record))
            RemoveFileSynced(record);
        return done;
    }

    if (!QFileInfo::exists(live)) {
        note(QStringLiteral("数据库文件 \"%1\" 不存在，其旁的文件保持不变").arg(live));
        return done;
    }
    QString reason;
    if (!IsWholeDatabase(live, key, &reason)) {
        note(QStringLiteral("数据库文件 \"%1\" 不完整（%2），其旁的文件保持不变").arg(live, reason));
        return done;
    }
    // A copy whose tests are in the live file or the automatic backup goes; one found nowhere
    // else stays as a dated backup beside them.
    auto keepDated = [&](const QString &path, qint64 tests) {
        const QString dated = UnusedDatedName(live);
        const QString held = tests > 0 ? QStringLiteral("中有 %1 个测验").arg(tests) : QStringLiteral("无法读取");
        if (MoveFile(path, dated))
            tell(QStringLiteral("数据库文件 \"%1\" %2，已保存为 \"%3\"").arg(path, held, dated));
        else
            note(QStringLiteral("数据库文件 \"%1\" 无法保存为 \"%2\"：%3").arg(path, dated, ErrnoText()));
    };
    auto foundElsewhere = [&](const QString &path) {
        return SameInode(path, live) || SameContent(path, live) || SameContent(path, backup) ||
               SameData(path, live, key) || SameData(path, backup, key);
    };
    for (const QString &copy : copies()) {
        if (!present.contains(copy))
            continue;
        if (const qint64 tests = testsIn(copy); tests > 0 && !foundElsewhere(copy)) {
            keepDated(copy, tests);
            present.removeAll(copy);
        }
    }
    // The check above rolled back a hot journal; what is left of one now is cold.
    if (journalLeft && IsColdJournal(journal))
        present << journal;
    for (const QString &path : std::as_const(present))
        if (QFile::remove(path))
            note(QStringLiteral("已删除未完成的操作留下的文件 \"%1\"").arg(path));
    RemoveFileSynced(record);
    SyncFolder(live);

    if (kept) {
        // Before the swap the kept name is a second link to the live file; after it, the old
        // database went to the automatic backup as well, unless it held no test.
        if (CountTests(previous, key) == 0 || foundElsewhere(previous)) {
            if (RemoveFileSynced(previous))
                note(QStringLiteral("已删除未完成的操作留下的文件 \"%1\"").arg(previous));
        } else {
            keepDated(previous, CountTests(previous, key));
        }
    }
    return done;
}

} // namespace fw
