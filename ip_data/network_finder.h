#pragma once

#include "ip_data/location_databases.h"

#include <QStringList>
#include <atomic>
#include <deque>
#include <functional>
#include <unordered_map>

// Back from a place to its networks: every network of every database in use whose answer holds
// all the given words (in its location or any column: place, carrier, owner, autonomous
// system), in each database's order. Each record is read and matched once, however many
// networks share it.
class NetworkFinder {
public:
    explicit NetworkFinder(const LocationSet& databases) : databases_(databases) {}

    struct Found {
        IpAddress first;
        int prefixLength = 0;
        // Its columns, the source the file's name; alive as long as the finder.
        const AnswerColumns* columns = nullptr;
    };
    // False with *damage when a database could not be walked to its end; visit gives false
    // to stop (the result is then true).
    bool find(const QStringList& words, const std::function<bool(const Found&)>& visit,
              QString* damage);

    // A flag that, once set (from another thread), ends the walk early as if visit had said stop.
    void setStop(const std::atomic<bool>* stop) { stop_ = stop; }

private:
    const LocationSet& databases_;
    const std::atomic<bool>* stop_ = nullptr;
    std::deque<AnswerColumns> kept_;
};

// Whether the columns hold every word.
bool columnsHoldAll(const AnswerColumns& columns, const std::vector<std::string>& words);
