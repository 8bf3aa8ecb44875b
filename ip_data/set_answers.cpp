// DatabaseAnswers over several databases of any format (LocationSet).
#include "ip_data/answer_rows.h"
#include "ip_data/location_databases.h"
#include "ip_data/special_networks.h"

#include <algorithm>

// none_ is the one answer shared by addresses that no member covers; an empty corrections set is
// not kept, so lookups never consult it.
DatabaseAnswers::DatabaseAnswers(const LocationSet& databases, const IpCorrections* corrections)
    : databases_(&databases) {
    none_.source = kDatabaseSource;
    none_.found = false;
    if (corrections && !corrections->empty())
        corrections_ = corrections;
}

// Finds the member that covers the address and caches each member record's columns under a key of
// member and record id, so ranges sharing a record read its text once.
DatabaseAnswers::Answer DatabaseAnswers::lookupInSet(const IpAddress& address, int hostBits) {
    const int bits = address.v6 ? 128 : 32;
    const LocationSet::Found found = databases_->find(address);
    Answer answer;
    answer.networkPrefixLength = found.place.prefixLength;
    // The answer holds at least across the block that hostBits leaves; e.g. IPv4 with hostBits 8
    // inside a /16 network gives max(16, 24) = 24.
    answer.sameAnswerLength = std::max(found.place.prefixLength, bits - hostBits);
    // The reason is prefixed with the member's file path.
    if (found.place.status == LocationReader::Status::Damaged) {
        answer.damaged = true;
        answer.damage =
            QStringLiteral("“%1”：%2")
                .arg(databases_->members()[size_t(found.member)].path, found.place.damage);
        return answer;
    }
    // No member covers the address: the not-found answer goes to orSpecial.
    if (found.member < 0) {
        answer.columns = &none_;
        return orSpecial(address, answer);
    }
    // A member's record ids stay below 2^48 (they are offsets or entry numbers in its file).
    const uint64_t key = uint64_t(found.member) << 48 | found.place.recordId;
    const AnswerColumns* known = setColumns_.find(key);
    if (!known) {
        const LocationSet::Member& member = databases_->members()[size_t(found.member)];
        AnswerColumns columns;
        QString damage;
        if (!member.reader->columns(found.place, &columns, &damage)) {
            answer.damaged = true;
            answer.damage = QStringLiteral("“%1”：%2").arg(member.path, damage);
            return answer;
        }
        columns.source = member.source;
        // The table keeps a pointer to the element just stored in columns_.
        columns_.push_back(std::move(columns));
        known = &columns_.back();
        setColumns_.insert(key, known);
    }
    answer.columns = known;
    // A record whose columns say nothing was found also goes to orSpecial.
    return answer.columns->found ? answer : orSpecial(address, answer);
}
