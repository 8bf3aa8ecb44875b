/*
 * Turns location answers into output rows and looks those answers up. A row is written as
 * rowPrefix, then the address the caller writes, then rowSuffix, with rowHeader giving the tsv or
 * csv header line. DatabaseAnswers answers an address from the corrections first, then the
 * database, then the special networks. It keeps each AnswerColumns it builds and hands out
 * pointers to them. Database records are cached by recordId in an open-addressing table, while
 * correction and special-network answers are built when first met.
 */
#include "ip_data/answer_rows.h"

#include "ip_data/ip_query.h"
#include "ip_data/special_networks.h"

#include <algorithm>

namespace {

// The JSON suffix names its values by indexing these from 1, so this order must match after().
const char* const kColumnNames[] = {"address",  "network", "country", "region",   "city",
                                    "district", "isp",     "owner",   "location", "source"};

// The columns after the address, in order.
std::array<const std::string*, 9> after(const AnswerColumns& c) {
    // The pointers point into c, so c must outlive them. The csv suffix passes its
    // spreadsheet-safe copy here.
    return {&c.network, &c.country, &c.region,   &c.city,  &c.district,
            &c.isp,     &c.owner,   &c.location, &c.source};
}

// A TSV field cannot hold a tab or a line break: they become spaces.
std::string tsvField(std::string_view text) {
    std::string field(text);
    for (char& c : field)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return field;
}

std::string_view valueOf(const IpdbReader::Lookup& found, int index) {
    // A negative index means the database has no such field, and the value is empty.
    return index < 0 ? std::string_view() : found.values[size_t(index)];
}

// The record the database keeps its version in ("纯真网络" "2026年09月16日IP数据").
bool isVersionRecord(const AnswerColumns& c) {
    // The location and source fields are not checked, only these six.
    for (const std::string* field : {&c.country, &c.region, &c.city, &c.district, &c.isp, &c.owner})
        if (field->ends_with("IP数据"))
            return true;
    return false;
}

// The prefix of a network of corrections (IPv4 under ::ffff:0:0/96) in the address's own bits:
// an IPv6 network over all of IPv4 is IPv4's /0.
int networkLengthOf(const IpAddress& address, const IpCorrections::Entry& entry) {
    // An IPv4 correction of /24 is /120 in 128 bits. Asked for an IPv4 address it gives 24, and
    // for an IPv6 address 120. An IPv6 /64 asked for an IPv4 address gives max(0, -32) = 0.
    const int prefix128 = entry.v6 ? entry.prefixLength : 96 + entry.prefixLength;
    return address.v6 ? prefix128 : std::max(0, prefix128 - 96);
}

} // namespace

std::string csvField(std::string_view text) {
    // Text with no comma, quote, CR or LF stays bare. Otherwise it is quoted and each quote
    // doubled, so a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string spreadsheetText(std::string_view text) {
    // A leading = + - @ tab or CR gets an apostrophe so a spreadsheet reads the cell as text:
    // "=1+1" becomes "'=1+1". Empty text stays empty.
    if (text.empty() || std::string_view("=+-@\t\r").find(text.front()) == std::string_view::npos)
        return std::string(text);
    return "'" + std::string(text);
}

AnswerColumns spreadsheetSafe(const AnswerColumns& columns) {
    AnswerColumns safe = columns;
    // Network, source and asn are left as they are.
    for (std::string* cell : {&safe.country, &safe.region, &safe.city, &safe.district, &safe.isp,
                              &safe.owner, &safe.location})
        *cell = spreadsheetText(*cell);
    return safe;
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (uint8_t(c) < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[uint8_t(c) >> 4];
                out += hex[uint8_t(c) & 15];
            } else {
                out += c;
            }
        }
    }
    return out + '"';
}

std::string rowHeader(RowFormat format, bool withAsn) {
    // Text and JSON rows have no header line.
    if (format != RowFormat::Tsv && format != RowFormat::Csv)
        return {};
    std::string header;
    for (const char* name : kColumnNames) {
        if (!header.empty())
            header += format == RowFormat::Tsv ? '\t' : ',';
        header += name;
    }
    if (withAsn)
        header += format == RowFormat::Tsv ? "\tasn" : ",asn";
    return header + '\n';
}

std::string rowPrefix(RowFormat format) {
    switch (format) {
    case RowFormat::Text:
        return "官方数据查询结果：\n查  询IP：";
    case RowFormat::Json:
        // This opens the address string, and rowSuffix's leading quote closes it.
        return "{\"address\":\"";
    case RowFormat::Tsv:
    case RowFormat::Csv:
        break;
    }
    return {};
}

std::string rowPrefix(RowFormat format, const AnswerColumns& columns) {
    // In text format, an answer from the corrections gets its own heading. Every other case falls
    // back to the plain prefix.
    if (format == RowFormat::Text && columns.source == kCorrectionSource)
        return "本地更正查询结果：\n查  询IP：";
    return rowPrefix(format);
}

std::string rowSuffix(RowFormat format, const AnswerColumns& columns, bool withAsn) {
    std::string suffix;
    switch (format) {
    case RowFormat::Text:
        return "\n地理位置：" + columns.location + "\n";
    case RowFormat::Tsv:
        for (const std::string* value : after(columns))
            suffix += '\t' + tsvField(*value);
        if (withAsn)
            suffix += '\t' + tsvField(columns.asn);
        return suffix + '\n';
    case RowFormat::Csv: {
        const AnswerColumns safe = spreadsheetSafe(columns);
        for (const std::string* value : after(safe))
            suffix += ',' + csvField(*value);
        if (withAsn)
            suffix += ',' + csvField(columns.asn);
        return suffix + '\n';
    }
    case RowFormat::Json: {
        suffix = "\"";
        // The count starts at 1 to skip "address", which the prefix and the caller already wrote.
        int i = 1;
        for (const std::string* value : after(columns))
            suffix += std::string(",\"") + kColumnNames[i++] + "\":" + jsonString(*value);
        if (withAsn)
            suffix += ",\"asn\":" + jsonString(columns.asn);
        return suffix + "}\n";
    }
    }
    return suffix;
}

DatabaseAnswers::DatabaseAnswers(const IpdbReader& database, const IpCorrections* corrections)
    : database_(&database) {
    fields_ = database.placeFields();
    // none_ is the one shared answer for every address the database does not hold.
    none_.source = kDatabaseSource;
    none_.found = false;
    // An empty corrections table leaves corrections_ null, so lookup spends only a pointer test on
    // it.
    if (!corrections || corrections->empty())
        return;
    corrections_ = corrections;
}

DatabaseAnswers::Answer DatabaseAnswers::lookup(const IpAddress& address) {
    const int bits = address.v6 ? 128 : 32;
    // With no corrections, one test of a pointer.
    int hostBits = bits;
    if (corrections_) {
        // A correction overrides the database, so it is asked first.
        const IpCorrections::Match match = corrections_->find(address);
        if (match.entry) {
            Answer answer;
            // hostBits 8 on an IPv4 address gives 24: the whole /24 around it has the same answer.
            answer.sameAnswerLength = bits - match.hostBits;
            answer.networkPrefixLength = networkLengthOf(address, *match.entry);
            // Made when a correction first answers: a table of many corrections costs nothing
            // for the ones a run never meets.
            auto made = corrected_.find(match.entry);
            if (made == corrected_.end()) {
                AnswerColumns columns;
                columns.location = match.entry->location;
                columns.source = kCorrectionSource;
                made = corrected_.emplace(match.entry, std::move(columns)).first;
            }
            answer.columns = &made->second;
            answer.correction = match.entry;
            return answer;
        }
        // No correction matched. hostBits bounds how far from the address the nearest correction
        // could begin.
        hostBits = match.hostBits;
    }
    if (databases_)
        return lookupInSet(address, hostBits);
    const IpdbReader::Place place =
        address.v6 ? database_->placeV6(address.v6Bytes()) : database_->placeV4(address.v4());
    Answer answer;
    answer.networkPrefixLength = place.prefixLength;
    // The answer reaches no further than either limit, and the longer prefix wins. A database /16
    // with correction hostBits of 8 gives max(16, 24) = 24.
    answer.sameAnswerLength = std::max(place.prefixLength, bits - hostBits);
    if (place.status == IpdbReader::Status::NotFound) {
        answer.columns = &none_;
        return orSpecial(address, answer);
    }
    if (place.status == IpdbReader::Status::Found) {
        // A record seen before: a probe or two, nothing read, nothing allocated.
        size_t at = size_t(place.recordId * 0x9E3779B1u) >> shift_;
        for (; slots_[at].recordId != 0; at = (at + 1) & (slots_.size() - 1))
            if (slots_[at].recordId == place.recordId) {
                answer.columns = slots_[at].columns;
                // A cached record that was not found still falls back to the special networks,
                // just as a fresh one does.
                return slots_[at].found ? answer : orSpecial(address, answer);
            }
    }
    const IpdbReader::Lookup found = database_->lookup(place);
    // A damaged record sets no columns and is not cached, so it is read again on every lookup.
    if (found.status != IpdbReader::Status::Found) {
        answer.damaged = true;
        answer.damage = found.damage;
        return answer;
    }
    AnswerColumns columns;
    columns.country = valueOf(found, fields_.country);
    columns.region = valueOf(found, fields_.region);
    columns.city = valueOf(found, fields_.city);
    columns.district = valueOf(found, fields_.district);
    columns.isp = valueOf(found, fields_.isp);
    columns.owner = valueOf(found, fields_.owner);
    LocationRecord record;
    record.country = QString::fromStdString(columns.country);
    record.region = QString::fromStdString(columns.region);
    record.city = QString::fromStdString(columns.city);
    record.district = QString::fromStdString(columns.district);
    record.owner = QString::fromStdString(columns.owner);
    record.carrier = QString::fromStdString(columns.isp);
    columns.location = locationString(record).toStdString();
    columns.source = kDatabaseSource;
    // The version record is replaced by none_, so it reads as not found and falls through to the
    // special networks.
    if (isVersionRecord(columns)) {
        columns = none_;
    }
    columns.found = !columns.location.empty();
    columns_.push_back(std::move(columns));
    answer.columns = &columns_.back();
    remember(place.recordId, answer.columns);
    // This is cached before the special-network check, so a later lookup of the same record
    // repeats that check itself.
    return answer.columns->found ? answer : orSpecial(address, answer);
}

DatabaseAnswers::Answer DatabaseAnswers::orSpecial(const IpAddress& address, Answer answer) {
    const IpCorrections::Match match = findSpecialNetwork(address);
    // The same answer goes no further than the special networks' edges.
    answer.sameAnswerLength =
        std::max(answer.sameAnswerLength, (address.v6 ? 128 : 32) - match.hostBits);
    // With no special network, the columns stay as they are and only the reach may narrow.
    if (!match.entry)
        return answer;
    auto made = special_.find(match.entry);
    if (made == special_.end()) {
        AnswerColumns columns;
        columns.location = match.entry->location;
        columns.source = kSpecialSource;
        made = special_.emplace(match.entry, std::move(columns)).first;
    }
    answer.columns = &made->second;
    // The special network's own prefix replaces the database's.
    answer.networkPrefixLength = networkLengthOf(address, *match.entry);
    return answer;
}

void DatabaseAnswers::remember(uint32_t recordId, const AnswerColumns* columns) {
    std::vector<Slot> old;
    // Once the answers outnumber half the slots, the table doubles and shift_ drops by one to
    // match. Every old slot is then put again, which keeps an empty slot for each probe loop to
    // stop at.
    if (columns_.size() * 2 > slots_.size()) {
        old.swap(slots_);
        slots_.resize(old.size() * 2);
        --shift_;
    }
    const auto put = [&](const Slot& slot) {
        size_t at = size_t(slot.recordId * 0x9E3779B1u) >> shift_;
        while (slots_[at].recordId != 0)
            at = (at + 1) & (slots_.size() - 1);
        slots_[at] = slot;
    };
    for (const Slot& slot : old)
        if (slot.recordId != 0)
            put(slot);
    // The found flag is kept with the slot, so a cached lookup can decide on the special networks
    // without reading the record.
    put({recordId, columns->found, columns});
}
