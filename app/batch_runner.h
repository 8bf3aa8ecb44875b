#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

class QThreadPool;

// What a worker hands back for one item of a batch.
struct BatchItemResult {
    QString error;               // a message for the user; empty when the item was done
    std::function<void()> shown; // run on the GUI thread when the item is reported; may be empty
    bool ok() const { return error.isEmpty(); }
};

// The work for one item, made on the GUI thread with everything it needs and run on a worker.
// Once cancelled reads true it may stop early; whatever it writes must still be whole.
using BatchWork = std::function<BatchItemResult(const std::atomic_bool& cancelled)>;

// One item of a batch as the tool prepares it.
struct BatchItem {
    BatchWork work;  // empty: the item cannot be made, and the run ends with refused
    QVariant values; // the settings it was made with (see BatchRunner::Hooks::currentValues)
    QString name;    // how the closing message names it when it fails
    QString refused; // why the run ends, when there is no work
};

struct BatchFailure {
    QString name;
    QString error;
};

struct BatchOutcome {
    int total = 0;
    int done = 0; // items that succeeded
    QList<BatchFailure> failures;
    bool stopped = false; // Stop() was called; the items under way were finished and reported
    QString refused;      // set when an item could not be made: the run ended there
};

// The ordered batch runner below the batch tools: items are rendered on worker threads, a few
// at a time, and reported on the GUI thread strictly in their order, with pending events let
// run once after each report. One run at a time; the tool asks running() before starting.
class BatchRunner {
public:
    struct Hooks {
        // Makes item index (0-based) with the settings in force now. GUI thread.
        std::function<BatchItem(int index)> prepare;
        // The settings items made now would get. An item under way that was made with other
        // settings and is not reported yet is made again, so every item reported after a
        // change uses it, as if the items ran one after another. May be empty.
        std::function<QVariant()> currentValues;
        // After the start (0) and after each reported item: reported so far, total.
        std::function<void(int reported, int total)> progress;
    };

    // Worker threads: one a core, at most four, as each item under way holds a decoded picture.
    BatchRunner();
    ~BatchRunner(); // waits for the workers
    BatchRunner(const BatchRunner&) = delete;
    BatchRunner& operator=(const BatchRunner&) = delete;

    // Runs count items; returns when every item started has finished.
    BatchOutcome run(int count, const Hooks& hooks);
    // Starts no further item; the items under way are finished whole and reported.
    void Stop() { stopRequested_ = true; }
    bool running() const { return running_; }
    bool stopRequested() const { return stopRequested_; }
    int workerCount() const;

private:
    std::unique_ptr<QThreadPool> workers_;
    bool running_ = false;
    bool stopRequested_ = false;
};

// "\n\nN 张图片处理失败：" with up to five names and the first error; empty without failures.
QString describeFailures(const QList<BatchFailure>& failures);
