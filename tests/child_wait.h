#pragma once
// Waiting in a test with limits that hold on a loaded machine: a condition polled until it holds,
// a child's output read as whole lines.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <functional>

namespace fw::test {

// What a loaded two-core machine may take: a program to start and answer, and anything a test
// waits for in its own process.
inline constexpr int kStartLimitMs = 120000;
inline constexpr int kWaitLimitMs = 60000;

// Polls condition every 5 ms (handling this thread's events, when there is an application) until it
// holds or limitMs has passed; its last value.
template <typename F>
bool WaitFor(F &&condition, int limitMs = kWaitLimitMs)
{
    const QDeadlineTimer deadline(limitMs);
    for (;;) {
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
}

// Bytes as they come cut into whole lines (UTF-8, without their line break).
class TLineBuffer {
public:
    void Append(const QByteArray &bytes) { FBuffer += bytes; }
    // The next whole line, when one has come.
    bool Next(QString &line)
    {
        const qsizetype at = FBuffer.indexOf('\n');
        if (at < 0)
            return false;
        line = QString::fromUtf8(FBuffer.left(at));
        FBuffer.remove(0, at + 1);
        return true;
    }
    // What came after the last line break (the last line of an output that ends without one).
    QString TakeRest()
    {
        const QString rest = QString::fromUtf8(FBuffer);
        FBuffer.clear();
        return rest;
    }

private:
    QByteArray FBuffer;
};

// The whole lines a started child writes to one of its outputs, read as they come.
class TChildLines {
public:
    TChildLines(QProcess &process, QProcess::ProcessChannel channel) : FProcess(process), FChannel(channel) {}

    // Reads until a line that match accepts has come, the child has ended or limitMs has passed;
    // the first such line, or a null text.
    QString WaitForLine(const std::function<bool(const QString &)> &match, int limitMs = kStartLimitMs)
    {
        qsizetype checked = 0;
        auto found = [&]() -> bool {
            for (; checked < FLines.size(); ++checked)
                if (match(FLines[checked]))
                    return true;
            return false;
        };
        return Read(found, limitMs) ? FLines[checked] : QString();
    }
    // Reads until the child has ended (true) or limitMs has passed (false).
    bool ReadToEnd(int limitMs = kStartLimitMs)
    {
        Read([] { return false; }, limitMs);
        return FProcess.state() == QProcess::NotRunning;
    }
    // Every line read so far; once the child has ended, with its last line that has no line break.
    const QStringList &Lines() const { return FLines; }
    // The lines read so far as one text, for a failure's message.
    std::string Text() const { return FLines.join(QLatin1Char('\n')).toStdString(); }

private:
    template <typename F>
    bool Read(F &&done, int limitMs)
    {
        const QDeadlineTimer deadline(limitMs);
        for (;;) {
            const bool ended = FProcess.state() == QProcess::NotRunning;
            Take(ended);
            if (done())
                return true;
            if (ended || deadline.hasExpired())
                return false;
            FProcess.setReadChannel(FChannel);
            const int left = int(std::clamp<qint64>(deadline.remainingTime(), 1, 100));
            if (!FProcess.waitForReadyRead(left) && FProcess.state() != QProcess::NotRunning)
                FProcess.waitForFinished(10);   // that output closed early: wait on the end
        }
    }
    void Take(bool ended)
    {
        FBuffer.Append(FChannel == QProcess::StandardError ? FProcess.readAllStandardError()
                                                           : FProcess.readAllStandardOutput());
        QString line;
        while (FBuffer.Next(line))
            FLines << line;
        if (ended) {
            const QString rest = FBuffer.TakeRest();
            if (!rest.isEmpty())
                FLines << rest;
        }
    }

    QProcess &FProcess;
    QProcess::ProcessChannel FChannel;
    TLineBuffer FBuffer;
    QStringList FLines;
};

} // namespace fw::test
