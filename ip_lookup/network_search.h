#pragma once

#include "ip_data/location_databases.h"
#include "ip_data/network_finder.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// 按地区查找 off the GUI thread: a walk of every network of the databases (a second or so over
// the bundled one) on a thread of its own, its networks handed back to the GUI thread in one
// piece. A new search, or the end of the object, stops the one under way first.
class NetworkSearch : public QObject {
    Q_OBJECT
public:
    // What one search found; its columns live as long as it does.
    struct Result {
        QStringList words;
        std::shared_ptr<const LocationSet> databases;
        std::unique_ptr<NetworkFinder> finder;
        std::vector<NetworkFinder::Found> networks;
        QString damage;
    };

    explicit NetworkSearch(QObject* parent = nullptr) : QObject(parent) {}
    ~NetworkSearch() override;

    // Searches databases, or when there are none the file at databasePath (opened on the
    // search's thread, then kept for later searches).
    void start(const QStringList& words, std::shared_ptr<const LocationSet> databases,
               const QString& databasePath);
    void stop();
    bool isRunning() const { return running_; }

signals:
    void finished(std::shared_ptr<NetworkSearch::Result> result);

private:
    void deliver(std::shared_ptr<Result> result, int generation);

    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> stop_;
    // The bundled file as a set, once a search opened it.
    std::shared_ptr<const LocationSet> opened_;
    QString openedPath_;
    // The file the search under way opens itself, if any.
    QString openingPath_;
    int generation_ = 0;
    bool running_ = false;
};
