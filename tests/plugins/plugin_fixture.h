#pragma once
// A temporary data folder with a plug-in folder, the process log pointed into it, and the record
// the test plug-ins write.

#include "foundation/log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fw::test {

class PluginTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TLogFile> Log;

    void SetUp() override
    {
        Log = std::make_unique<TLogFile>(Dir.filePath(QStringLiteral("Log")));
        LogFile = Log.get();
        QDir().mkpath(Folder());
        qputenv("FW_PLUGIN_RECORD", Record().toLocal8Bit());
    }
    void TearDown() override
    {
        LogFile = nullptr;
        qunsetenv("FW_PLUGIN_RECORD");
    }
    QString Folder() const { return Dir.filePath(QStringLiteral("Data/Plugin")); }
    QString Record() const { return Dir.filePath(QStringLiteral("record.txt")); }
    // The calls recorded in this process, or with checks true those of the plug-in check's processes.
    QStringList Recorded(bool checks = false) const
    {
        QFile f(Record());
        QStringList lines;
        if (f.open(QIODevice::ReadOnly))
            for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (line.startsWith(QLatin1String("check ")) == checks)
                    lines << (checks ? line.mid(6) : line);
        return lines;
    }
    // Puts the example plug-in or a test plug-in into the plug-in folder under a name.
    void Install(const QString &source, const QString &name) const
    {
        ASSERT_TRUE(QFile::copy(source, Folder() + QLatin1Char('/') + name)) << name.toStdString();
    }
    static QString Example() { return QStringLiteral(FW_EXAMPLE_PLUGIN); }
    static QString TestPlugin(const char *variant)
    {
        return QStringLiteral(FW_TEST_PLUGINS "/%1.so").arg(QLatin1String(variant));
    }
};

} // namespace fw::test
