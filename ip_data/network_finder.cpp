/*
 * Searches every database of a LocationSet for the networks whose answer holds all the given
 * words. It walks each file's networks in order and reports each match through visit. Each
 * database gets its own RecordMatches keyed by record id, plus a memory of the last record seen,
 * so a record shared by many blocks is decoded and matched once. Matching columns live in kept_, a
 * deque, so the pointers handed to visit stay valid as more are added.
 */
#include "ip_data/network_finder.h"

#include "ip_data/record_matches.h"

// Each word may be found in any of the eight columns, and different words may sit in different
// columns. Matching is a plain byte substring search, and an empty word list holds for any
// columns.
bool columnsHoldAll(const AnswerColumns& columns, const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        bool held = false;
        for (const std::string* column :
             {&columns.location, &columns.country, &columns.region, &columns.city,
              &columns.district, &columns.isp, &columns.owner, &columns.asn})
            if (column->find(word) != std::string::npos) {
                held = true;
                break;
            }
        if (!held)
            return false;
    }
    return true;
}

bool NetworkFinder::find(const QStringList& words, const std::function<bool(const Found&)>& visit,
                         QString* damage) {
    // Empty words are dropped, so a list of only empty words matches every record whose columns
    // are found.
    std::vector<std::string> wanted;
    for (const QString& word : words)
        if (!word.isEmpty())
            wanted.push_back(word.toStdString());
    for (const LocationSet::Member& member : databases_.members()) {
        // Each record once: its columns when they hold the words, null when not.
        uint64_t firstId = 0, endId = 0;
        // Both bounds stay 0 when the reader does not bound its ids.
        member.reader->recordIdRange(&firstId, &endId);
        RecordMatches matched(firstId, endId);
        // Neighbouring networks (the blocks of one range) mostly share their record.
        uint64_t lastRecord = 0;
        const AnswerColumns* lastKnown = nullptr;
        // lastMet tells whether lastRecord holds a real id yet, since 0 may itself be a record id.
        bool lastMet = false;
        bool stopped = false;
        QString why;
        const bool walked = member.reader->forEachNetwork(
            [&](const IpAddress& first, int prefixLength, const LocationReader::Place& place) {
                // A relaxed load is enough, since the flag carries no data, only a request to
                // stop.
                if (stop_ && stop_->load(std::memory_order_relaxed)) {
                    stopped = true;
                    return false;
                }
                const AnswerColumns* known = nullptr;
                if (lastMet && place.recordId == lastRecord) {
                    known = lastKnown;
                } else if (!matched.find(place.recordId, &known)) {
                    AnswerColumns columns;
                    QString ignored;
                    // mayHoldAll runs first as a cheap look at the raw bytes. A record that cannot
                    // be read, says nothing or misses a word is stored in matched as null.
                    if (member.reader->mayHoldAll(place, wanted) &&
                        member.reader->columns(place, &columns, &ignored) && columns.found &&
                        columnsHoldAll(columns, wanted)) {
                        columns.source = member.source;
                        kept_.push_back(std::move(columns));
                        known = &kept_.back();
                    }
                    matched.insert(place.recordId, known);
                }
                lastRecord = place.recordId;
                lastKnown = known;
                lastMet = true;
                // Networks whose record did not match are passed over without calling visit.
                if (!known)
                    return true;
                Found found;
                found.first = first;
                found.prefixLength = prefixLength;
                found.columns = known;
                if (!visit(found)) {
                    stopped = true;
                    return false;
                }
                return true;
            },
            &why);
        // A reader may give false for a walk that was told to stop too: that is no damage.
        if (stopped)
            return true;
        // The damage text puts the file's path before the reader's reason, and the databases after
        // this one are not searched.
        if (!walked) {
            *damage = QStringLiteral("“%1”：%2").arg(member.path, why);
            return false;
        }
    }
    return true;
}
