#include "app/batch_runner.h"

#include "app/batch_memory.h"
#include "app/runtime.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <deque>
#include <future>

namespace {

// How many names of failed items the closing message lists.
constexpr int kListedFailures = 5;

struct Started {
    int index = 0;
    BatchItem item;
    std::shared_ptr<std::atomic_bool> cancelled;
    std::shared_future<BatchItemResult> result;
};

} // namespace

BatchRunner::BatchRunner() : workers_(std::make_unique<QThreadPool>()) {
    workers_->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
}

BatchRunner::~BatchRunner() {
    workers_->waitForDone();
}

int BatchRunner::workerCount() const {
    return workers_->maxThreadCount();
}

BatchOutcome BatchRunner::run(int count, const Hooks& hooks) {
    BatchOutcome outcome;
    outcome.total = count;
    running_ = true;
    stopRequested_ = false;
    const BatchMemory memory;

    // An item made again waits for its earlier making to end first, so the later one's files
    // are the ones left. The pool starts its tasks in order, so that wait never holds up the
    // task waited for.
    const auto launch = [this](int index, BatchItem item,
                               std::shared_future<BatchItemResult> earlier) {
        Started started{index, std::move(item), std::make_shared<std::atomic_bool>(false), {}};
        auto task = std::make_shared<std::packaged_task<BatchItemResult()>>(
            [work = started.item.work, cancelled = started.cancelled, earlier] {
                if (earlier.valid())
                    earlier.wait();
                return work(*cancelled);
            });
        started.result = task->get_future().share();
        workers_->start([task] { (*task)(); });
        return started;
    };

    std::deque<Started> started; // in item order, not yet reported
    // Twice as many items under way as there are workers, so that a worker that is done finds
    // the next item waiting even while an earlier, slower one holds up the report.
    const qsizetype inFlight = 2 * workers_->maxThreadCount();
    int next = 0;
    const auto startMore = [&] {
        while (!stopRequested_ && outcome.refused.isEmpty() && next < count &&
               qsizetype(started.size()) < inFlight) {
            BatchItem item = hooks.prepare(next);
            if (!item.work) {
                outcome.refused = item.refused;
                return;
            }
            started.push_back(launch(next, std::move(item), {}));
            ++next;
        }
    };
    // Items under way whose settings changed since they were made are made again with the
    // settings now in force.
    const auto remakeChanged = [&] {
        if (!hooks.currentValues || stopRequested_ || !outcome.refused.isEmpty())
            return;
        const QVariant now = hooks.currentValues();
        for (Started& item : started) {
            if (item.item.values == now)
                continue;
            BatchItem again = hooks.prepare(item.index);
            if (!again.work) {
                outcome.refused = again.refused;
                return;
            }
            item.cancelled->store(true);
            item = launch(item.index, std::move(again), item.result);
        }
    };

    if (hooks.progress)
        hooks.progress(0, count);
    startMore();
    int reported = 0;
    while (!started.empty()) {
        remakeChanged();
        if (!outcome.refused.isEmpty()) {
            for (Started& waiting : started)
                waiting.cancelled->store(true);
        }
        Started item = std::move(started.front());
        started.pop_front();
        // Every item under way is finished (whole) before the run returns; once the run is
        // refused, the items still under way are not reported: they were made with settings
        // that no longer hold.
        const BatchItemResult result = item.result.get();
        if (!outcome.refused.isEmpty())
            continue;
        if (result.shown)
            result.shown();
        if (result.ok())
            ++outcome.done;
        else
            outcome.failures.append({item.item.name, result.error});
        ++reported;
        if (hooks.progress)
            hooks.progress(reported, count);
        ProcessEvents();
        startMore();
    }
    outcome.stopped = stopRequested_;
    running_ = false;
    return outcome;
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
