/*
 * Gives each storage test a fresh temporary folder, a log file inside it installed as the global
 * LogFile, a scripted prompt and a null progress sink. It also provides helpers to build paths,
 * read today's log lines, hash, read or write a file, and open a second connection. SetUp must run
 * before any helper touches the log.
 */
#pragma once
// A temporary folder with the process log pointed into it, and small file helpers.

#include "../shell/scripted_prompt.h"
#include "foundation/log.h"
#include "sqlite3/sqlite3_db.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace fw::test {

// Key for every encrypted file the tests create. Connect uses it too, so a second connection can
// read what the database under test wrote.
const QString kTestKey = QStringLiteral("测试-key");

class StorageTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TLogFile> Log;
    TScriptedPrompt Prompt;
    TNullProgress Progress;

    void SetUp() override
    {
        Log = std::make_unique<TLogFile>(Dir.filePath(QStringLiteral("Log")));
        // Routes the process-wide log into this test's folder, where LogLines reads it back.
        LogFile = Log.get();
    }
    // Clears the global pointer before Log is destroyed, so nothing later writes through it.
    void TearDown() override { LogFile = nullptr; }

    QString Path(const QString &name) const { return Dir.filePath(name); }
    QStringList LogLines() const
    {
        // Reads only today's file. A missing file gives an empty list, and empty pieces of the
        // CRLF split are dropped.
        QFile f(Log->DayFileName(QDate::currentDate()));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    static QByteArray Sha256(const QString &path)
    {
        QFile f(path);
        // An unopenable file hashes to an empty array, so a file that is missing before and after
        // compares equal.
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    }
    static QByteArray Bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A second connection to a database file, with the test key.
    static std::unique_ptr<TSQLite3DB> Connect(const QString &path)
    {
        auto db = std::make_unique<TSQLite3DB>(path, kTestKey, 1000);
        db->Open();
        return db;
    }
};

} // namespace fw::test
