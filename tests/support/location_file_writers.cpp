#include "location_file_writers.h"

#include <QHash>
#include <algorithm>
#include <map>

namespace {

void put(QByteArray& out, uint64_t value, int count) {
    for (int i = 0; i < count; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

void set(QByteArray& out, qsizetype at, uint64_t value, int count) {
    for (int i = 0; i < count; ++i)
        out[at + i] = char((value >> (8 * i)) & 0xff);
}

// The location records of the 纯真 family with redirects for what was written before.
class CzStrings {
public:
    explicit CzStrings(QByteArray& out) : out_(out) {}
    void location(const QByteArray& area, const QByteArray& carrier) {
        const QByteArray both = area + '\0' + carrier;
        if (locations_.contains(both)) {
            out_.append('\x01');
            put(out_, uint64_t(locations_.value(both)), 3);
            return;
        }
        locations_.insert(both, out_.size());
        if (areas_.contains(area)) {
            out_.append('\x02');
            put(out_, uint64_t(areas_.value(area)), 3);
        } else {
            areas_.insert(area, out_.size());
            out_.append(area).append('\0');
        }
        if (!carrier.isEmpty() && carriers_.contains(carrier)) {
            out_.append('\x02');
            put(out_, uint64_t(carriers_.value(carrier)), 3);
        } else {
            carriers_.insert(carrier, out_.size());
            out_.append(carrier).append('\0');
        }
    }

private:
    QByteArray& out_;
    QHash<QByteArray, qsizetype> locations_, areas_, carriers_;
};

} // namespace

void QqwryWriter::add(uint32_t first, uint32_t last, const QByteArray& area,
                      const QByteArray& carrier) {
    ranges_.push_back({first, last, area, carrier});
}

QByteArray QqwryWriter::build(const QByteArray& version) const {
    std::vector<Range> ranges = ranges_;
    ranges.push_back(
        {0xffffff00u, 0xffffffffu, QByteArray("\xb4\xbf\xd5\xe6\xcd\xf8\xc2\xe7"), version});
    QByteArray out(8, '\0');
    CzStrings strings(out);
    std::vector<qsizetype> records;
    for (const Range& range : ranges) {
        records.push_back(out.size());
        put(out, range.last, 4);
        strings.location(range.area, range.carrier);
    }
    const qsizetype first = out.size();
    for (size_t i = 0; i < ranges.size(); ++i) {
        put(out, ranges[i].first, 4);
        put(out, uint64_t(records[i]), 3);
    }
    set(out, 0, uint64_t(first), 4);
    set(out, 4, uint64_t(out.size() - 7), 4);
    return out;
}

void ZxWriter::add(uint64_t firstUpper64, const QByteArray& area, const QByteArray& carrier) {
    entries_.push_back({firstUpper64, area, carrier});
}

QByteArray ZxWriter::build(const QByteArray& version) const {
    std::vector<Entry> entries = entries_;
    entries.push_back({0xfffffffffffffff0ull, QByteArray(), "ZX公网IPv6库 " + version + "版"});
    QByteArray out("IPDB");
    put(out, 1, 2);
    out.append(char(3)).append(char(8));
    put(out, entries.size(), 8);
    put(out, 0, 8); // the index's offset, set below
    std::vector<qsizetype> records;
    CzStrings strings(out);
    for (const Entry& entry : entries) {
        records.push_back(out.size());
        strings.location(entry.area, entry.carrier);
    }
    const qsizetype index = out.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        put(out, entries[i].first, 8);
        put(out, uint64_t(records[i]), 3);
    }
    set(out, 16, uint64_t(index), 8);
    return out;
}

void Ip2regionWriter::add(uint32_t first, uint32_t last, const QByteArray& region) {
    ranges_.push_back({first, last, region});
}

QByteArray Ip2regionWriter::buildDb() const {
    // The header, then (where a real file keeps its B-tree blocks) nothing, the records, the
    // index.
    QByteArray out(8, '\0');
    std::vector<std::pair<qsizetype, int>> records;
    for (const Range& range : ranges_) {
        records.push_back({out.size(), int(4 + range.region.size())});
        put(out, 0, 4); // city id
        out.append(range.region);
    }
    const qsizetype first = out.size();
    for (size_t i = 0; i < ranges_.size(); ++i) {
        put(out, ranges_[i].first, 4);
        put(out, ranges_[i].last, 4);
        put(out, uint64_t(records[i].first) | uint64_t(records[i].second) << 24, 4);
    }
    set(out, 0, uint64_t(first), 4);
    set(out, 4, uint64_t(out.size() - 12), 4);
    return out;
}

QByteArray Ip2regionWriter::buildXdb(uint32_t createdAt) const {
    constexpr qsizetype kHeader = 256;
    constexpr qsizetype kVector = 256 * 256 * 8;
    QByteArray out(kHeader + kVector, '\0');
    set(out, 0, 2, 2); // version
    set(out, 2, 1, 2); // index policy: vector
    set(out, 4, createdAt, 4);
    std::vector<qsizetype> records;
    for (const Range& range : ranges_) {
        records.push_back(out.size());
        out.append(range.region);
    }
    // Entries split at each /16, as the real maker writes them, so each vector slot points at
    // its own.
    struct Segment {
        uint32_t first, last;
        size_t range;
    };
    std::vector<Segment> segments;
    for (size_t i = 0; i < ranges_.size(); ++i)
        for (uint64_t at = ranges_[i].first; at <= ranges_[i].last;) {
            const uint64_t end = std::min<uint64_t>(ranges_[i].last, at | 0xffff);
            segments.push_back({uint32_t(at), uint32_t(end), i});
            at = end + 1;
        }
    const qsizetype first = out.size();
    std::map<uint32_t, std::pair<qsizetype, qsizetype>> vectorSlots;
    for (const Segment& segment : segments) {
        const qsizetype at = out.size();
        put(out, segment.first, 4);
        put(out, segment.last, 4);
        put(out, uint64_t(ranges_[segment.range].region.size()), 2);
        put(out, uint64_t(records[segment.range]), 4);
        auto& slot = vectorSlots[segment.first >> 16];
        if (slot.second == 0)
            slot.first = at;
        slot.second = at; // the slot's last entry, itself included
    }
    for (const auto& [prefix, slot] : vectorSlots) {
        set(out, kHeader + qsizetype(prefix) * 8, uint64_t(slot.first), 4);
        set(out, kHeader + qsizetype(prefix) * 8 + 4, uint64_t(slot.second), 4);
    }
    set(out, 8, uint64_t(first), 4);
    set(out, 12, uint64_t(out.size() - 14), 4);
    return out;
}
