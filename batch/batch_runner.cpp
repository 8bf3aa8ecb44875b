#include "batch/batch_runner.h"

#include "app/runtime.h"
#include "batch/batch_memory.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <new>

namespace {

// How many names of failed items the closing message lists.
constexpr int kListedFailures = 5;

struct Started {
    int index = 0;
    BatchItem item;
    std::shared_ptr<std::atomic_bool> cancelled;
    std::shared_future<BatchItemResult> result;
};

bool finished(const Started& item) {
    return item.result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Gives the item's files their final names together, all or none, and notes what came of it.
void commitFiles(BatchItemResult& result) {
    if (!result.error.isEmpty()) {
        // A failed item leaves nothing, whatever it had written before it failed.
        for (const PendingFile& file : result.files)
            discardPending(file);
        result.files.clear();
        return;
    }
    QList<PendingFile> files;
    for (const PendingFile& file : result.files)
        if (file.ok())
            files.append(file);
    if (files.isEmpty())
        return;
    const CommittedGroup group = commitTogether(files);
    result.files.clear();
    if (!group.error.isEmpty()) {
        result.error = group.error;
        return;
    }
    result.written = group.written;
    result.replaced = group.replaced;
    // Whatever the work still finished after the stop is kept and counted as done.
    result.cancelled = false;
}

// Waits until every file of the item is on the disk; one that fails takes the item's files
// with it, as a write that failed would have.
void flushFiles(BatchItemResult& result) {
    for (const PendingFile& file : result.files) {
        QString error;
        if (file.ok() && !flushPending(file, &error)) {
            for (const PendingFile& dropped : result.files)
                discardPending(dropped);
            result.files.clear();
            if (result.error.isEmpty())
                result.error = error;
            return;
        }
    }
}

// A worker's failure of any kind becomes that item's error, never the end of the program.
BatchItemResult runWork(const BatchWork& work, const std::atomic_bool& cancelled) {
    try {
        return work(cancelled);
    } catch (const std::bad_alloc&) {
        BatchItemResult result;
        result.error = QStringLiteral("内存不足。");
        return result;
    } catch (const std::exception& failure) {
        BatchItemResult result;
        result.error =
            QStringLiteral("处理出错（%1）。").arg(QString::fromLocal8Bit(failure.what()));
        return result;
    } catch (...) {
        BatchItemResult result;
        result.error = QStringLiteral("处理出错。");
        return result;
    }
}

} // namespace

struct BatchRunner::Run {
    std::deque<Started> started; // in item order, not yet reported
};

BatchRunner::BatchRunner()
    : workers_(std::make_unique<QThreadPool>()), flushers_(std::make_unique<QThreadPool>()) {
    workers_->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
    // A flush mostly waits for the disk; two let the file system take them in one journal
    // commit.
    flushers_->setMaxThreadCount(2);
}

BatchRunner::~BatchRunner() {
    workers_->waitForDone();
    flushers_->waitForDone();
}

int BatchRunner::workerCount() const {
    return workers_->maxThreadCount();
}

void BatchRunner::stop() {
    stopRequested_ = true;
    if (!run_)
        return;
    for (Started& item : run_->started)
        item.cancelled->store(true);
}

std::atomic_int BatchRunner::runsUnderWay_{0};

BatchOutcome BatchRunner::run(int count, const Hooks& hooks) {
    BatchOutcome outcome;
    outcome.total = count;
    // A run never starts inside another one's waiting loop, of this tool or any other.
    if (running_ || runsUnderWay_.load() > 0) {
        outcome.refused = QStringLiteral("另一个批处理正在进行，请等它结束后再开始。");
        return outcome;
    }
    running_ = true;
    ++runsUnderWay_;
    stopRequested_ = false;
    const BatchMemory memory;
    Run state;
    run_ = &state;

    // A worker that is done wakes the GUI thread's wait through its event queue; the wait runs
    // the event loop, so painting, clicks and a close are handled while pictures render.
    QEventLoop waiting;
    QObject waker;
    const auto wake = [&waiting, &waker] {
        QMetaObject::invokeMethod(
            &waker, [&waiting] { waiting.quit(); }, Qt::QueuedConnection);
    };

    const auto launch = [&](int index, BatchItem item) {
        Started started{index, std::move(item), std::make_shared<std::atomic_bool>(false), {}};
        auto promise = std::make_shared<std::promise<BatchItemResult>>();
        started.result = promise->get_future().share();
        QThreadPool* flushers = flushers_.get();
        workers_->start([promise, work = started.item.work, cancelled = started.cancelled, wake,
                         flushers] {
            auto result = std::make_shared<BatchItemResult>();
            if (cancelled->load())
                result->cancelled = true;
            else
                *result = runWork(work, *cancelled);
            // A failed item's files are dropped at its report: nothing to wait for.
            if (result->files.isEmpty() || !result->error.isEmpty()) {
                promise->set_value(std::move(*result));
                wake();
                return;
            }
            // The worker goes on to the next item while the disk takes this one's files.
            flushers->start([promise, result, wake] {
                flushFiles(*result);
                promise->set_value(std::move(*result));
                wake();
            });
        });
        return started;
    };

    // However the run ends, by its last report or by an exception from a hook, the workers are
    // stopped and waited for (every task has posted its wake-up by then, and none may reach the
    // waker once it is gone), outputs never reported are dropped, and the runner is free again.
    const auto finish = qScopeGuard([&] {
        for (Started& item : state.started)
            item.cancelled->store(true);
        // The workers first: the last of them may still hand files to the flushers.
        workers_->waitForDone();
        flushers_->waitForDone();
        for (Started& item : state.started)
            for (const PendingFile& file : item.result.get().files)
                discardPending(file);
        state.started.clear();
        run_ = nullptr;
        running_ = false;
        --runsUnderWay_;
    });

    // Twice as many items under way as there are workers, so that a worker that is done finds
    // the next item waiting even while an earlier, slower one holds up the report.
    const qsizetype inFlight = 2 * workers_->maxThreadCount();
    int next = 0;
    const auto startMore = [&] {
        while (!stopRequested_ && outcome.refused.isEmpty() && next < count &&
               qsizetype(state.started.size()) < inFlight) {
            BatchItem item = hooks.prepare(next);
            if (!item.work) {
                outcome.refused = item.refused;
                return;
            }
            state.started.push_back(launch(next, std::move(item)));
            ++next;
        }
    };

    if (hooks.progress)
        hooks.progress(0, count);
    startMore();
    int handled = 0; // items done or failed: what the progress shows
    bool droppingRest = false;
    while (!state.started.empty()) {
        if (!finished(state.started.front())) {
            waiting.exec();
            continue;
        }
        const Started item = std::move(state.started.front());
        state.started.pop_front();
        BatchItemResult result = item.result.get();
        // After a stop, once one item came back unmade, the later ones are dropped too, so a
        // stopped run leaves the outputs of an unbroken first part of its items.
        if (droppingRest) {
            for (const PendingFile& file : result.files)
                discardPending(file);
            result.files.clear();
            if (result.error.isEmpty())
                result.cancelled = true;
        }
        commitFiles(result);
        if (stopRequested_ && result.cancelled)
            droppingRest = true;
        if (result.shown)
            result.shown();
        outcome.written += result.written;
        outcome.replaced += result.replaced;
        if (result.ok())
            ++outcome.done;
        else if (result.cancelled)
            ++outcome.cancelled;
        else
            outcome.failures.append({item.item.name, result.error});
        if (hooks.reported)
            hooks.reported(item.index, result);
        if (!result.cancelled)
            ++handled;
        if (hooks.progress)
            hooks.progress(handled, count);
        ProcessEvents();
        startMore();
    }
    // What the run reports as saved stays saved through a power cut.
    syncFolders(outcome.written);
    outcome.stopped = stopRequested_;
    return outcome;
}

QString countSaved(const BatchOutcome& outcome) {
    QString text = QStringLiteral("%1 张图片").arg(outcome.done);
    if (outcome.written.size() != outcome.done)
        text += QStringLiteral("（%1 个文件）").arg(outcome.written.size());
    return text;
}

QString runSummary(const BatchOutcome& outcome, const QString& folder, const QString& stoppedHead,
                   const QString& savedPhrase) {
    QString text = (outcome.stopped ? stoppedHead : QStringLiteral("处理完成：")) +
                   countSaved(outcome) + savedPhrase + QLatin1Char(' ') + folder;
    if (outcome.replaced > 0)
        text += QStringLiteral("\n替换了 %1 个已有文件").arg(outcome.replaced);
    return text;
}

QString describeFailures(const QList<BatchFailure>& failures) {
    if (failures.isEmpty())
        return {};
    QString text = QStringLiteral("\n\n%1 张图片处理失败：").arg(failures.size());
    for (qsizetype i = 0; i < failures.size() && i < kListedFailures; ++i)
        text += QLatin1Char('\n') + failures[i].name;
    if (failures.size() > kListedFailures)
        text += QStringLiteral("\n……");
    text += QStringLiteral("\n\n第一个错误：") + failures.first().error;
    return text;
}
