// The batch runner on its own: plain works writing real files, no window.
#include "app/runtime.h"
#include "batch/batch_runner.h"
#include "test_pictures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// What one item does on its worker.
struct Step {
    int sleepMs = 0;          // how long it works
    QString error;            // it fails with this
    bool waitForStop = false; // it works until the run is stopped, then leaves its output unmade
};
Step working(int ms) {
    return Step{ms, QString(), false};
}
Step failing(int ms, const QString& error) {
    return Step{ms, error, false};
}
Step untilStopped() {
    return Step{0, QString(), true};
}

class Runner : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }

    QStringList filesIn() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Item i writes its own index into `name` (replace or not) after its step.
    BatchItem item(int index, const Step& step, const QString& name, bool replace) {
        BatchItem made;
        made.name = QStringLiteral("item%1").arg(index);
        const QString target = path(name);
        made.work = [index, step, target, replace](const std::atomic_bool& cancelled) {
            BatchItemResult result;
            if (step.waitForStop) {
                while (!cancelled.load())
                    std::this_thread::sleep_for(1ms);
                result.cancelled = true;
                return result;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(step.sleepMs));
            if (!step.error.isEmpty()) {
                result.error = step.error;
                return result;
            }
            const PendingFile file =
                writePending(target, QByteArray::number(index), replace, &result.error);
            if (!file.temporary.isEmpty())
                result.files.append(file);
            return result;
        };
        return made;
    }

    QTemporaryDir dir;
    BatchRunner runner;
};

// Reports come in item order whatever order the workers finish in; failures are named; a
// name in use is never written over but moved on to " (N)" in item order.
TEST_F(Runner, ReportsInOrderNamesExclusivelyAndNamesFailures) {
    saveBytes("older", path("out.txt"));
    const QList<Step> steps = {working(60), working(0), failing(30, "坏图"), working(0),
                               working(10)};
    QList<int> order;
    QList<QPair<int, int>> progress;
    BatchRunner::Hooks hooks;
    hooks.prepare = [&](int index) { return item(index, steps[index], "out.txt", false); };
    hooks.reported = [&](int index, const BatchItemResult& result) {
        order.append(index);
        // A reported file is already under its final name.
        for (const QString& written : result.written)
            EXPECT_TRUE(QFile::exists(written));
    };
    hooks.progress = [&](int reported, int total) { progress.append({reported, total}); };
    const BatchOutcome outcome = runner.run(int(steps.size()), hooks);

    EXPECT_EQ(order, (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(progress.first(), qMakePair(0, 5));
    EXPECT_EQ(progress.last(), qMakePair(5, 5));
    EXPECT_EQ(outcome.done, 4);
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(outcome.failures[0].name, "item2");
    EXPECT_EQ(outcome.failures[0].error, "坏图");
    EXPECT_EQ(outcome.written, (QStringList{path("out (2).txt"), path("out (3).txt"),
                                            path("out (4).txt"), path("out (5).txt")}));
    EXPECT_EQ(ReadFile(path("out.txt")), "older");
    for (int i : {0, 1, 3, 4})
        EXPECT_EQ(ReadFile(outcome.written[i < 2 ? i : i - 1]), QByteArray::number(i));
    EXPECT_EQ(filesIn().size(), 5); // no temporary left behind
    EXPECT_FALSE(runner.running());
}

// Numbered outputs replace an earlier run's, and the run says how many it replaced.
TEST_F(Runner, ReplacingOutputsAreCounted) {
    saveBytes("old", path("2_1.jpg"));
    BatchRunner::Hooks hooks;
    hooks.prepare = [&](int index) {
        return item(index, working(0), QStringLiteral("%1_1.jpg").arg(index + 1), true);
    };
    const BatchOutcome outcome = runner.run(3, hooks);
    EXPECT_EQ(outcome.done, 3);
    EXPECT_EQ(outcome.replaced, 1);
    EXPECT_EQ(ReadFile(path("2_1.jpg")), "1");
    EXPECT_EQ(filesIn(), (QStringList{"1_1.jpg", "2_1.jpg", "3_1.jpg"}));
}

// A stop starts nothing more; items stopped under way leave no file, and every file left is
// one the run reported and counted.
TEST_F(Runner, StopLeavesOnlyReportedFiles) {
    const int count = 12;
    QStringList reportedFiles;
    int prepared = 0;
    BatchRunner::Hooks hooks;
    hooks.prepare = [&](int index) {
        ++prepared;
        // The first two finish; the rest work until they are told to stop.
        return item(index, index < 2 ? working(5) : untilStopped(),
                    QStringLiteral("p%1.txt").arg(index), false);
    };
    hooks.reported = [&](int index, const BatchItemResult& result) {
        reportedFiles += result.written;
        if (index == 1)
            runner.Stop();
    };
    const BatchOutcome outcome = runner.run(count, hooks);

    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.done, 2);
    EXPECT_GT(outcome.cancelled, 0);
    EXPECT_TRUE(outcome.failures.isEmpty());
    EXPECT_LT(prepared, count);
    EXPECT_EQ(outcome.written, reportedFiles);
    EXPECT_EQ(filesIn(), (QStringList{"p0.txt", "p1.txt"}));
}

// While a worker renders, the GUI thread runs its event loop: timers fire and a stop arrives
// through the event queue, not only between pictures.
TEST_F(Runner, TheEventLoopRunsWhileAWorkerRenders) {
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    QElapsedTimer sinceStop;
    QTimer::singleShot(100, [&] {
        sinceStop.start();
        runner.Stop();
    });
    BatchRunner::Hooks hooks;
    hooks.prepare = [&](int index) {
        return item(index, index == 0 ? working(400) : untilStopped(),
                    QStringLiteral("q%1.txt").arg(index), false);
    };
    const BatchOutcome outcome = runner.run(3, hooks);
    // A blocking wait would let the timer run only between reports: a handful of ticks.
    EXPECT_GE(ticks, 15);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.done, 1); // the item under way was finished whole
    EXPECT_EQ(outcome.cancelled, 2);
    EXPECT_EQ(filesIn(), QStringList{"q0.txt"});
}

// An item that cannot be made ends the run; the items already under way are still reported.
TEST_F(Runner, RefusedItemEndsTheRun) {
    BatchRunner::Hooks hooks;
    hooks.prepare = [&](int index) {
        if (index == 2) {
            BatchItem refused;
            refused.refused = "没有了";
            return refused;
        }
        return item(index, working(0), QStringLiteral("r%1.txt").arg(index), false);
    };
    const BatchOutcome outcome = runner.run(5, hooks);
    EXPECT_EQ(outcome.refused, "没有了");
    EXPECT_EQ(outcome.done, 2);
    EXPECT_EQ(filesIn(), (QStringList{"r0.txt", "r1.txt"}));
}

} // namespace
