/*
 * Runs one location search at a time on a worker thread and hands its Result back on the object's
 * own thread through a queued call to deliver. Every stop raises a generation counter, and each
 * search carries the value it started with, so a result queued by a search that was since stopped
 * or replaced is dropped on arrival. A stop flag is shared with the thread and its NetworkFinder.
 * When a search had to open the database file itself, deliver keeps that set and its path, and a
 * later start with the same path and no set reuses it.
 */
#include "ip_lookup/network_search.h"

#include <QMetaObject>

NetworkSearch::~NetworkSearch() {
    stop();
}

// The flag is raised before the join so the walk can be told to end rather than waited out; after
// the join no thread of this search touches the object.
void NetworkSearch::stop() {
    if (stop_)
        stop_->store(true);
    if (thread_.joinable())
        thread_.join();
    running_ = false;
    // A result already on its way is dropped when it arrives.
    ++generation_;
}

void NetworkSearch::start(const QStringList& words, std::shared_ptr<const LocationSet> databases,
                          const QString& databasePath) {
    stop();
    // Reuses the set an earlier search opened only when the caller passes none and names the same
    // path.
    if (!databases && openedPath_ == databasePath)
        databases = opened_;
    auto stopFlag = std::make_shared<std::atomic<bool>>(false);
    stop_ = stopFlag;
    running_ = true;
    const int generation = generation_;
    // Left empty when a set is supplied, so deliver keeps a set only when this search opened it
    // itself.
    openingPath_ = databases ? QString() : databasePath;
    // Words, path and flag are captured by copy, so they outlive this call; the result is shared,
    // so the queued call keeps it alive after the thread ends.
    thread_ = std::thread([this, words, databases, databasePath, stopFlag, generation] {
        auto result = std::make_shared<Result>();
        result->words = words;
        result->databases = databases;
        if (!result->databases) {
            auto set = std::make_shared<LocationSet>();
            QString problem;
            if (set->open({databasePath}, ByteSource::Access::Copy, &problem))
                result->databases = std::move(set);
            else
                result->damage = problem;
        }
        if (result->databases) {
            result->finder = std::make_unique<NetworkFinder>(*result->databases);
            result->finder->setStop(stopFlag.get());
            result->finder->find(
                words,
                [&](const NetworkFinder::Found& found) {
                    result->networks.push_back(found);
                    return true;
                },
                &result->damage);
        }
        // A stopped search queues nothing, and its generation is already stale in any case.
        if (stopFlag->load())
            return;
        // The object waits for this thread before it goes, so it is alive here; the call runs
        // on its thread.
        QMetaObject::invokeMethod(
            this, [this, result, generation] { deliver(result, generation); },
            Qt::QueuedConnection);
    });
}

void NetworkSearch::deliver(std::shared_ptr<Result> result, int generation) {
    // Example: start calls stop, which moves generation_ from 2 to 3, and the thread carries 3; if
    // stop runs again generation_ becomes 4, and a delivery carrying 3 returns here.
    if (generation != generation_)
        return;
    // The thread has already queued this call as its last step, so the join waits only for it to
    // return, and it leaves thread_ free for the next start.
    if (thread_.joinable())
        thread_.join();
    running_ = false;
    if (!openingPath_.isEmpty() && result->databases) {
        opened_ = result->databases;
        openedPath_ = openingPath_;
    }
    emit finished(result);
}
