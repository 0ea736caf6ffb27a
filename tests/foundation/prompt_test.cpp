// The progress that shows only once a run has lasted: nothing of a short run reaches the window; a
// run that lasts starts it with the caption, the maximum and the position reached.

#include "foundation/prompt.h"

#include "child_wait.h"

#include <QElapsedTimer>
#include <QStringList>
#include <gtest/gtest.h>

using namespace fw;

namespace {

// Every call, as text.
class TRecordedProgress final : public IProgress {
public:
    void Start(const QString &caption, int maximum) override { Calls << QStringLiteral("Start %1 %2").arg(caption).arg(maximum); }
    void SetCaption(const QString &caption) override { Calls << QStringLiteral("Caption ") + caption; }
    void SetMaximum(int maximum) override { Calls << QStringLiteral("Maximum %1").arg(maximum); }
    void Step(int by) override { Calls << QStringLiteral("Step %1").arg(by); }
    void SetPosition(int position) override { Calls << QStringLiteral("Position %1").arg(position); }
    bool Cancelled() const override { return false; }
    void Finish() override { Calls << QStringLiteral("Finish"); }
    QStringList Calls;
};

} // namespace

TEST(DelayedProgress, AShortRunShowsNothingAndADueOneStartsWhereTheRunIs)
{
    {
        TRecordedProgress shown;
        TDelayedProgress progress(shown, 60000);
        progress.Start(QStringLiteral("读取"), 10);
        progress.Step(3);
        progress.SetMaximum(20);
        progress.Finish();
        EXPECT_EQ(shown.Calls, QStringList());
    }
    {
        TRecordedProgress shown;
        TDelayedProgress progress(shown, 0);
        progress.Start(QStringLiteral("读取"), 10);
        progress.Step(2);
        progress.Start(QStringLiteral("写入"), 4);   // a new round finishes the first
        progress.Finish();
        progress.Finish();
        EXPECT_EQ(shown.Calls, (QStringList{"Start 读取 10", "Step 2", "Finish", "Start 写入 4", "Finish"}));
    }
    {
        // Due during the run: started with the position reached by then, then followed step by step.
        TRecordedProgress shown;
        TDelayedProgress progress(shown, 20);
        progress.Start(QString(), 100000);
        int steps = 0;
        QElapsedTimer waited;
        waited.start();
        while (!progress.Started() && waited.elapsed() < fw::test::kWaitLimitMs) {
            progress.Step();
            ++steps;
        }
        ASSERT_TRUE(progress.Started());
        progress.Step(5);
        QStringList expected{"Start  100000"};
        if (steps > 0)
            expected << QStringLiteral("Position %1").arg(steps);
        expected << "Step 5";
        EXPECT_EQ(shown.Calls, expected);
    }
}
