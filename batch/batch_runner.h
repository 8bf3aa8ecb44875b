#pragma once

#include "batch/output_files.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QThreadPool;

// What a worker hands back for one item of a batch.
struct BatchItemResult {
    QString error;               // a message for the user; empty when the item was done
    QList<PendingFile> files;    // its outputs, committed by the runner when it reports the item
    std::function<void()> shown; // run on the GUI thread when the item is reported; may be empty
    bool cancelled = false;      // the work saw the run stopped and left its output unmade

    // Filled in by the runner when it reports the item:
    QStringList written; // the final names of the files committed
    int replaced = 0;    // how many of them took the place of an existing file

    bool ok() const { return error.isEmpty() && !cancelled; }
};

// The work for one item, made on the GUI thread with everything it needs and run on a worker.
// Once cancelled reads true it may stop early (returning a result with cancelled set); whatever
// it hands back is still committed and reported.
using BatchWork = std::function<BatchItemResult(const std::atomic_bool& cancelled)>;

// One item of a batch as the tool prepares it.
struct BatchItem {
    BatchWork work;  // empty: the item cannot be made, and the run ends with refused
    QString name;    // how the closing message names it when it fails
    QString refused; // why the run ends, when there is no work
};

struct BatchFailure {
    QString name;
    QString error;
};

struct BatchOutcome {
    int total = 0;
    int done = 0;      // items that succeeded
    int cancelled = 0; // items stopped before their output was made
    QList<BatchFailure> failures;
    QStringList written;  // every file committed, in item order
    int replaced = 0;     // of those, how many replaced an existing file
    bool stopped = false; // stop() was called
    QString refused;      // set when an item could not be made: the run ended there
};

// The ordered batch runner below the batch tools: items are rendered on worker threads, a few
// at a time, and reported on the GUI thread strictly in their order; an item's files get their
// final names only when it is reported, so every file a run leaves is one it reported. While it
// waits for a worker the GUI thread runs its event loop, so windows paint and take input at any
// moment of a run. One run at a time; the tool asks running() before starting.
class BatchRunner {
public:
    struct Hooks {
        // Makes item index (0-based) from the settings the tool took when the run started.
        std::function<BatchItem(int index)> prepare;
        // After the start (0) and after each reported item: items done or failed so far (those
        // stopped before they were made are not counted), total.
        std::function<void(int reported, int total)> progress;
        // Each item as it is reported, after its files were committed. May be empty.
        std::function<void(int index, const BatchItemResult& result)> reported;
    };

    // Worker threads: one a core, at most four, as each item under way holds a decoded picture.
    BatchRunner();
    ~BatchRunner(); // waits for the workers and the flushes
    BatchRunner(const BatchRunner&) = delete;
    BatchRunner& operator=(const BatchRunner&) = delete;

    // Runs count items; returns when every item started has finished and been reported. Refused
    // (outcome.refused) while another run of any runner is under way.
    BatchOutcome run(int count, const Hooks& hooks);
    // Starts no further item and tells the items under way to stop. What they still hand back
    // is committed and reported up to the first item that came back unmade; the later ones'
    // outputs are dropped. Nothing is left half-made or unreported.
    void stop();
    bool running() const { return running_; }
    bool stopRequested() const { return stopRequested_; }
    int workerCount() const;

private:
    // Runs under way in the process, of every tool: one run's waiting loop never starts another.
    static std::atomic_int runsUnderWay_;
    struct Run;
    std::unique_ptr<QThreadPool> workers_;
    // Waits for the disk to take each item's files, so a worker never does.
    std::unique_ptr<QThreadPool> flushers_;
    Run* run_ = nullptr; // the run under way
    bool running_ = false;
    bool stopRequested_ = false;
};

// "3 张图片", and "3 张图片（6 个文件）" when the pictures gave more files than one each: how
// every closing message counts what a run saved.
QString countSaved(const BatchOutcome& outcome);

// The closing lines every batch shows, the windows in a message and the command line on
// standard error: "处理完成：3 张图片已保存到 FOLDER" (or the stopped head), then how many
// earlier files were replaced, if any. The composer words its saved phrase its own way.
QString runSummary(const BatchOutcome& outcome, const QString& folder,
                   const QString& stoppedHead = QStringLiteral("批处理已停止："),
                   const QString& savedPhrase = QStringLiteral("已保存到"));

// "\n\nN 张图片处理失败：" with up to five names and the first error; empty without failures.
QString describeFailures(const QList<BatchFailure>& failures);
