/*
 * Adapts IpdbReader to the LocationReader interface. place walks the node tree for an IPv4 or IPv6
 * address and keeps the prefix and record id. columns reads that record back and fills the
 * location fields found by name in the header. The other methods forward to the reader, and the
 * ByteSource kept beside it supplies the size for info.
 */
#include "ip_data/ipdb_location_reader.h"

#include "ip_data/ip_query.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

// Found and NotFound map to their twins, and any other status becomes Damaged.
LocationReader::Status statusOf(IpdbReader::Status status) {
    switch (status) {
    case IpdbReader::Status::Found:
        return LocationReader::Status::Found;
    case IpdbReader::Status::NotFound:
        return LocationReader::Status::NotFound;
    case IpdbReader::Status::Damaged:
        break;
    }
    return LocationReader::Status::Damaged;
}

} // namespace

std::unique_ptr<IpdbLocationReader>
IpdbLocationReader::open(std::shared_ptr<const ByteSource> bytes, QString* damage) {
    // The shared pointer is copied here, so it can still be moved into the new object afterwards.
    auto reader = IpdbReader::open(bytes, damage);
    if (!reader)
        return nullptr;
    return std::unique_ptr<IpdbLocationReader>(
        new IpdbLocationReader(std::move(bytes), std::move(*reader)));
}

IpdbLocationReader::IpdbLocationReader(std::shared_ptr<const ByteSource> bytes, IpdbReader reader)
    : bytes_(std::move(bytes)), reader_(std::move(reader)) {
    // The field indexes are resolved once. A name the header lacks gives -1, which columns turns
    // into an empty column.
    fields_ = reader_.placeFields();
}

LocationReader::Place IpdbLocationReader::place(const IpAddress& address) const {
    const IpdbReader::Place found =
        address.v6 ? reader_.placeV6(address.v6Bytes()) : reader_.placeV4(address.v4());
    Place place;
    place.status = statusOf(found.status);
    place.prefixLength = found.prefixLength;
    place.recordId = found.recordId;
    if (place.status == Status::Damaged)
        place.damage = QStringLiteral("节点树有环或过深");
    return place;
}

bool IpdbLocationReader::columns(const Place& place, AnswerColumns* out, QString* damage) const {
    // The Place is rebuilt as Found from the stored prefix and record id, so lookup goes straight
    // to the record without walking the tree again. The id is narrowed back to the reader's 32
    // bits.
    IpdbReader::Place at;
    at.status = IpdbReader::Status::Found;
    at.prefixLength = place.prefixLength;
    at.recordId = uint32_t(place.recordId);
    const IpdbReader::Lookup found = reader_.lookup(at);
    if (found.status != IpdbReader::Status::Found) {
        *damage = found.damage;
        return false;
    }
    // An index of -1 gives an empty string. Others copy the view out, since its storage lives only
    // as long as found.
    const auto value = [&found](int index) {
        return index < 0 ? std::string() : std::string(found.values[size_t(index)]);
    };
    *out = AnswerColumns();
    out->country = value(fields_.country);
    out->region = value(fields_.region);
    out->city = value(fields_.city);
    out->district = value(fields_.district);
    out->isp = value(fields_.isp);
    out->owner = value(fields_.owner);
    // The record that holds the version ("纯真网络" "2026年09月16日IP数据") is no place.
    for (const std::string* field :
         {&out->country, &out->region, &out->city, &out->district, &out->isp, &out->owner})
        if (field->ends_with("IP数据")) {
            *out = AnswerColumns();
            out->found = false;
            return true;
        }
    LocationRecord record;
    record.country = QString::fromStdString(out->country);
    record.region = QString::fromStdString(out->region);
    record.city = QString::fromStdString(out->city);
    record.district = QString::fromStdString(out->district);
    record.owner = QString::fromStdString(out->owner);
    record.carrier = QString::fromStdString(out->isp);
    out->location = locationString(record).toStdString();
    // found follows the composed text, so a record holding only the country 中国 with every other
    // field empty reads as not found.
    out->found = !out->location.empty();
    return true;
}

DatabaseInfo IpdbLocationReader::info() const {
    DatabaseInfo info;
    info.format = QStringLiteral("IPDB .ipdb");
    // A build time of 0 or below leaves built empty; the day is taken in UTC, so it does not move
    // with the local zone.
    if (reader_.buildTime() > 0)
        info.built = QDateTime::fromSecsSinceEpoch(reader_.buildTime(), QTimeZone::utc())
                         .date()
                         .toString(QStringLiteral("yyyy-MM-dd"));
    info.size = bytes_->size();
    return info;
}

void IpdbLocationReader::countNetworks(DatabaseInfo* info) const {
    reader_.countNetworks(&info->ipv4Networks, &info->ipv6Networks);
}

bool IpdbLocationReader::forEachNetwork(const NetworkVisit& visit, QString* damage) const {
    (void)damage;
    // Each record of the walk becomes a Found Place carrying its prefix and record id, so columns
    // can read it later; visit's result goes back to forEachRecord.
    return reader_.forEachRecord([&](bool v6, IpNumber first, int prefix, uint32_t recordId) {
        Place place;
        place.status = Status::Found;
        place.prefixLength = prefix;
        place.recordId = recordId;
        return visit(IpAddress{v6, first}, prefix, place);
    });
}

bool IpdbLocationReader::mayHoldAll(const Place& place,
                                    const std::vector<std::string>& words) const {
    // The columns are fields of the record as they stand; the location joins some of them
    // with spaces, through QString (broken UTF-8 turned into U+FFFD).
    std::string_view bytes;
    // Without a whole body, or for an id outside the records, the bytes cannot be viewed. The
    // answer is then true (may hold), which never rules a record out.
    if (!reader_.recordBytes(uint32_t(place.recordId), &bytes))
        return true;
    // Every word must pass piecesMayHold; one failing word rules the record out.
    for (const std::string& word : words)
        if (!piecesMayHold(bytes, word))
            return false;
    return true;
}

bool IpdbLocationReader::recordIdRange(uint64_t* first, uint64_t* end) const {
    reader_.recordIdRange(first, end);
    return true;
}
