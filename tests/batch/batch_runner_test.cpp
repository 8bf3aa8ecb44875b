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
#include <stdexcept>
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
            if (file.ok())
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

// A stop starts nothing more; items stopped under way leave no file, the ones after the first
// item stopped unmade are dropped even when they finished, and every file left is one the run
// reported and counted.
TEST_F(Runner, StopLeavesOnlyReportedFiles) {
    ASSERT_GE(runner.workerCount(), 2) << "items behind the stopped one must be under way";
    const int count = 12;
    QStringList reportedFiles;
    int prepared = 0;
    BatchRunner::Hooks hooks;
    hooks.prepare = [&](int index) {
        ++prepared;
        // The first two finish; the third works until it is told to stop; the ones after it
        // finish at once, behind it.
        return item(index, index < 2 ? working(5) : index == 2 ? untilStopped() : working(0),
                    QStringLiteral("p%1.txt").arg(index), false);
    };
    QList<int> progress;
    hooks.progress = [&](int handled, int) { progress.append(handled); };
    hooks.reported = [&](int index, const BatchItemResult& result) {
        reportedFiles += result.written;
        if (index == 1)
            runner.stop();
    };
    const BatchOutcome outcome = runner.run(count, hooks);

    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.done, 2);
    EXPECT_GT(outcome.cancelled, 1);
    EXPECT_TRUE(outcome.failures.isEmpty());
    EXPECT_LT(prepared, count);
    EXPECT_EQ(outcome.written, reportedFiles);
    EXPECT_EQ(filesIn(), (QStringList{"p0.txt", "p1.txt"}));
    // The progress counts what was made, so its last figure is the summary's.
    EXPECT_EQ(progress.last(), outcome.done);
}

// While a worker renders, the GUI thread runs its event loop: timers fire and a stop arrives
// through the event queue, not only between pictures. The first item works until the GUI
// thread's timer has ticked a few times, which a blocking wait would never let happen.
TEST_F(Runner, TheEventLoopRunsWhileAWorkerRenders) {
    std::atomic_int ticks{0};
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 5)
            runner.stop();
    });
    ticker.start(10);
    BatchRunner::Hooks hooks;
    hooks.prepare = [&](int index) {
        BatchItem made = item(index, index == 0 ? working(0) : untilStopped(),
                              QStringLiteral("q%1.txt").arg(index), false);
        if (index == 0) {
            const BatchWork write = made.work;
            made.work = [&ticks, write](const std::atomic_bool& cancelled) {
                // A generous ceiling: a loaded machine may take a while, a blocked loop forever.
                for (int waited = 0; ticks.load() < 5 && waited < 60000; waited += 5)
                    std::this_thread::sleep_for(5ms);
                return write(cancelled);
            };
        }
        return made;
    };
    const BatchOutcome outcome = runner.run(3, hooks);
    EXPECT_GE(ticks.load(), 5);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.done, 1); // the item under way was finished whole
    EXPECT_EQ(outcome.cancelled, 2);
    EXPECT_EQ(filesIn(), QStringList{"q0.txt"});
}

// An item's outputs are committed together: when one of them cannot be named, the ones already
// named are taken back, nothing is counted as saved and the item is a failure.
TEST_F(Runner, AnItemsOutputsAreAllOrNone) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("small"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("large"));
    BatchRunner::Hooks hooks;
    hooks.prepare = [&](int) {
        BatchItem made;
        made.name = "a.jpg";
        const QString folder = dir.path();
        made.work = [folder](const std::atomic_bool&) {
            BatchItemResult result;
            for (const char* size : {"small", "large"})
                result.files.append(writePending(folder + "/" + size + "/a.jpg", size, false,
                                                 &result.error));
            // The second folder goes away before the run names the outputs.
            QDir(folder).rename("large", "gone");
            return result;
        };
        return made;
    };
    const BatchOutcome outcome = runner.run(1, hooks);
    EXPECT_EQ(outcome.done, 0);
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_TRUE(outcome.failures[0].error.contains("large/a.jpg"))
        << outcome.failures[0].error.toStdString();
    EXPECT_TRUE(outcome.written.isEmpty());
    EXPECT_EQ(countSaved(outcome), "0 张图片");
    EXPECT_EQ(QDir(path("small")).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(path("gone")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A hook that throws on the GUI thread or a work that throws on a worker leaves the runner
// usable: the worker's failure is that item's error, the hook's ends the run and frees it.
TEST_F(Runner, ExceptionsLeaveTheRunnerUsable) {
    BatchRunner::Hooks hooks;
    hooks.prepare = [&](int index) {
        BatchItem made = item(index, working(0), QStringLiteral("e%1.txt").arg(index), false);
        if (index == 1)
            made.work = [](const std::atomic_bool&) -> BatchItemResult {
                throw std::runtime_error("boom");
            };
        return made;
    };
    const BatchOutcome thrown = runner.run(3, hooks);
    EXPECT_EQ(thrown.done, 2);
    ASSERT_EQ(thrown.failures.size(), 1);
    EXPECT_TRUE(thrown.failures[0].error.contains("boom"));

    hooks.reported = [](int index, const BatchItemResult&) {
        if (index == 0)
            throw std::runtime_error("hook");
    };
    EXPECT_THROW(runner.run(3, hooks), std::runtime_error);
    EXPECT_FALSE(runner.running());
    hooks.reported = {};
    const BatchOutcome after = runner.run(2, hooks);
    EXPECT_TRUE(after.refused.isEmpty());
    EXPECT_EQ(after.done, 1);
}

// One run at a time in the whole program: a run started inside another's waiting loop, by the
// same tool or another, is refused and leaves the first to finish.
TEST_F(Runner, NoRunStartsInsideAnother) {
    BatchRunner other;
    BatchOutcome inner;
    BatchRunner::Hooks hooks;
    hooks.prepare = [&](int index) {
        return item(index, working(0), QStringLiteral("n%1.txt").arg(index), false);
    };
    BatchRunner::Hooks outerHooks = hooks;
    outerHooks.reported = [&](int index, const BatchItemResult&) {
        if (index == 0)
            inner = other.run(2, hooks);
    };
    const BatchOutcome outer = runner.run(2, outerHooks);
    EXPECT_EQ(outer.done, 2);
    EXPECT_FALSE(inner.refused.isEmpty());
    EXPECT_EQ(inner.done, 0);
    EXPECT_EQ(other.run(1, hooks).done, 1); // and afterwards it runs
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
