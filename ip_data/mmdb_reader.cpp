/*
 * Reads .mmdb files through libmaxminddb after copying each file into sealed memory, so a file cut
 * short on disk cannot take pages away from the mapping. open makes that copy, opens it, and fills
 * the DatabaseInfo with the database type, the build date, the size and whether the first records
 * carry an autonomous system. place looks an address up through a sockaddr, and the record id it
 * gives is the entry's offset in the data section, which columns turns back into an entry.
 * forEachNetwork and countNetworks walk the node tree themselves with explicit stacks. In an IPv6
 * tree they handle the IPv4 subtree apart and skip it in the IPv6 walk.
 */
#include "ip_data/mmdb_reader.h"

#include "ip_data/byte_source.h"
#include "ip_data/ip_query.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <maxminddb.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// The byte sequence that precedes the metadata; recognise looks for it in the file's tail.
const char kMetadataMarker[] = "\xAB\xCD\xEFMaxMind.com";
// The metadata lies within this many bytes of the end.
constexpr int64_t kMetadataSpan = 128 * 1024;

// A sealed in-memory copy of the file: the descriptor, or -1 with the reason.
int sealedCopy(const QString& path, uint64_t* size, QString* problem) {
    QString why;
    const auto source = ByteSource::open(path, ByteSource::Access::Copy, &why);
    if (!source) {
        *problem = why;
        return -1;
    }
    // MFD_ALLOW_SEALING is needed for the F_ADD_SEALS below, and MFD_CLOEXEC keeps the descriptor
    // out of child processes.
    const int fd = memfd_create("zorvelta-mmdb", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        *problem = QString::fromLocal8Bit(strerror(errno));
        return -1;
    }
    uint64_t done = 0;
    // write may take fewer bytes than asked, so the loop resumes from done until the whole source
    // is copied, and it retries after EINTR.
    while (done < source->size()) {
        const ssize_t wrote = write(fd, source->data() + done, size_t(source->size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            *problem = QString::fromLocal8Bit(strerror(errno));
            close(fd);
            return -1;
        }
        done += uint64_t(wrote);
    }
    // Once sealed, the memfd cannot shrink, grow or be written, and F_SEAL_SEAL stops the seals
    // from being lifted, so a mapping of it keeps all its pages.
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        *problem = QString::fromLocal8Bit(strerror(errno));
        close(fd);
        return -1;
    }
    *size = done;
    return fd;
}

// A string value at path under entry, or empty.
std::string stringAt(MMDB_entry_s entry, const std::vector<const char*>& path) {
    // MMDB_aget_value takes a null-terminated array of keys, so the terminator goes on a copy of
    // path.
    std::vector<const char*> terminated = path;
    terminated.push_back(nullptr);
    MMDB_entry_data_s data{};
    if (MMDB_aget_value(&entry, &data, terminated.data()) != MMDB_SUCCESS || !data.has_data)
        return {};
    // Numbers come back in decimal, so an autonomous system number stored as uint32 reads as text
    // such as "12345". Other types count as absent.
    switch (data.type) {
    case MMDB_DATA_TYPE_UTF8_STRING:
        return std::string(data.utf8_string, data.data_size);
    case MMDB_DATA_TYPE_UINT16:
        return std::to_string(data.uint16);
    case MMDB_DATA_TYPE_UINT32:
        return std::to_string(data.uint32);
    default:
        return {};
    }
}

// A name in Simplified Chinese, else English, under entry's key.
std::string nameAt(MMDB_entry_s entry, std::vector<const char*> path) {
    // path is taken by value, so these appends leave the caller's vector alone. The languages are
    // tried in order, and an empty name counts as absent.
    path.push_back("names");
    for (const char* language : {"zh-CN", "en"}) {
        path.push_back(language);
        std::string name = stringAt(entry, path);
        path.pop_back();
        if (!name.empty())
            return name;
    }
    return {};
}

// How many networks lead to data under node, not counting the subtree at skip; the first
// records met go to samples.
uint64_t countNetworks(const MMDB_s& db, uint32_t root, uint32_t skip,
                       std::vector<MMDB_entry_s>* samples) {
    // Depth-first over an explicit stack of node numbers. A node that fails to read is passed
    // over, so the count covers only the nodes that could be read. At most kSamples entries are
    // kept.
    constexpr size_t kSamples = 32;
    uint64_t count = 0;
    std::vector<uint32_t> open{root};
    while (!open.empty()) {
        const uint32_t node = open.back();
        open.pop_back();
        MMDB_search_node_s search{};
        if (MMDB_read_node(&db, node, &search) != MMDB_SUCCESS)
            continue;
        const struct {
            uint64_t record;
            uint8_t type;
            MMDB_entry_s entry;
        } children[] = {{search.left_record, search.left_record_type, search.left_record_entry},
                        {search.right_record, search.right_record_type, search.right_record_entry}};
        for (const auto& [record, type, entry] : children) {
            // A data record ends one network. A search node opens its subtree unless it is skip,
            // which is how the IPv4 subtree of an IPv6 tree is left out of the IPv6 count.
            if (type == MMDB_RECORD_TYPE_DATA) {
                ++count;
                if (samples->size() < kSamples)
                    samples->push_back(entry);
            } else if (type == MMDB_RECORD_TYPE_SEARCH_NODE && record != skip)
                open.push_back(uint32_t(record));
        }
    }
    return count;
}

} // namespace

// make_unique value-initialises MMDB_s, so file_content stays null until MMDB_open fills it.
MmdbReader::MmdbReader() : db_(std::make_unique<MMDB_s>()) {}

MmdbReader::~MmdbReader() {
    // open clears file_content when MMDB_open fails, so MMDB_close is called only for a database
    // that opened.
    if (db_->file_content)
        MMDB_close(db_.get());
}

bool MmdbReader::recognise(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const int64_t size = file.size();
    // Reads at most the last 128 KiB; a file smaller than that is read whole from its start.
    file.seek(std::max<int64_t>(0, size - kMetadataSpan));
    return file.read(kMetadataSpan).contains(QByteArray(kMetadataMarker));
}

std::unique_ptr<MmdbReader> MmdbReader::open(const QString& path, QString* damage) {
    std::unique_ptr<MmdbReader> reader(new MmdbReader);
    const int fd = sealedCopy(path, &reader->size_, damage);
    if (fd < 0)
        return nullptr;
    // libmaxminddb opens by path, so the memfd is reached through its /proc entry. The mapping it
    // makes outlives the descriptor, which is why the descriptor is closed right after.
    const QByteArray name = "/proc/self/fd/" + QByteArray::number(fd);
    const int status = MMDB_open(name.constData(), MMDB_MODE_MMAP, reader->db_.get());
    close(fd);
    if (status != MMDB_SUCCESS) {
        // Cleared so that the destructor does not call MMDB_close on a database that never opened.
        reader->db_->file_content = nullptr;
        *damage = QStringLiteral("不是有效的 MaxMind DB：%1")
                      .arg(QString::fromUtf8(MMDB_strerror(status)));
        return nullptr;
    }
    const MMDB_s& db = *reader->db_;
    DatabaseInfo& info = reader->info_;
    info.format =
        QStringLiteral("MaxMind DB .mmdb（%1）").arg(QString::fromUtf8(db.metadata.database_type));
    // build_epoch counts seconds since 1970, and zero leaves built empty. The date is taken in UTC
    // and written as year-month-day.
    if (db.metadata.build_epoch > 0)
        info.built =
            QDateTime::fromSecsSinceEpoch(qint64(db.metadata.build_epoch), QTimeZone::utc())
                .date()
                .toString(QStringLiteral("yyyy-MM-dd"));
    info.size = reader->size_;
    // The first records of the tree, for what the file holds.
    std::vector<MMDB_entry_s> samples;
    // Record ids from forEachNetwork are data-section offsets, so each one turns straight back
    // into an entry. The walk stops once 32 have been gathered.
    reader->forEachNetwork(
        [&](const IpAddress&, int, const Place& place) {
            samples.push_back({&db, uint32_t(place.recordId)});
            return samples.size() < 32;
        },
        damage);
    // Whether its records carry an autonomous system: asked of the first records met.
    for (const MMDB_entry_s& entry : samples)
        if (!stringAt(entry, {"autonomous_system_number"}).empty()) {
            info.hasAsn = true;
            break;
        }
    return reader;
}

LocationReader::Place MmdbReader::place(const IpAddress& address) const {
    Place place;
    sockaddr_storage storage{};
    // An IPv6 address in a file whose tree is IPv4 only is not found, with prefix length 0, so
    // every IPv6 address shares that answer.
    if (address.v6) {
        if (db_->metadata.ip_version != 6)
            return place;
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        const Ipv6Bytes bytes = address.v6Bytes();
        std::memcpy(&in6->sin6_addr, bytes.data(), bytes.size());
    } else {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        // The IPv4 number is in host order, and sin_addr wants network order.
        in->sin_addr.s_addr = htonl(address.v4());
    }
    int error = MMDB_SUCCESS;
    const MMDB_lookup_result_s result =
        MMDB_lookup_sockaddr(db_.get(), reinterpret_cast<const sockaddr*>(&storage), &error);
    if (error != MMDB_SUCCESS) {
        place.status = Status::Damaged;
        place.damage = QString::fromUtf8(MMDB_strerror(error));
        return place;
    }
    // Example: an IPv4 /24 looked up in an IPv6 tree comes back with netmask 120, which becomes
    // 24.
    int netmask = result.netmask;
    // An IPv4 address in an IPv6 tree: the netmask counts the 96 bits above it.
    if (!address.v6 && db_->metadata.ip_version == 6)
        netmask = std::max(0, netmask - 96);
    place.prefixLength = netmask;
    // A place that is not found still carries the netmask, so the whole empty block shares the
    // not-found answer.
    if (!result.found_entry)
        return place;
    place.status = Status::Found;
    // The entry's data-section offset is the same for every network that points to this record,
    // and columns rebuilds the entry from it.
    place.recordId = result.entry.offset;
    return place;
}

bool MmdbReader::columns(const Place& place, AnswerColumns* out, QString* damage) const {
    (void)damage;
    // The entry is rebuilt from the id that place or forEachNetwork gave. damage is not used, and
    // the result is always true.
    MMDB_entry_s entry{db_.get(), uint32_t(place.recordId)};
    *out = AnswerColumns();
    // Country is taken from its name, else its ISO code, else a top-level country_code. Region is
    // the name of the first subdivision.
    out->country = nameAt(entry, {"country"});
    if (out->country.empty())
        out->country = stringAt(entry, {"country", "iso_code"});
    if (out->country.empty())
        out->country = stringAt(entry, {"country_code"});
    out->region = nameAt(entry, {"subdivisions", "0"});
    out->city = nameAt(entry, {"city"});
    out->asn = stringAt(entry, {"autonomous_system_number"});
    out->owner = stringAt(entry, {"autonomous_system_organization"});
    out->isp = stringAt(entry, {"isp"});
    LocationRecord record;
    record.country = QString::fromStdString(out->country);
    record.region = QString::fromStdString(out->region);
    record.city = QString::fromStdString(out->city);
    record.carrier = QString::fromStdString(out->isp);
    record.owner = QString::fromStdString(out->owner);
    out->location = locationString(record).toStdString();
    // The AS number is added when the composed location does not already hold "AS". For example,
    // location "美国" with asn "12345" becomes "美国 AS12345", and an empty location becomes
    // "AS12345".
    if (!out->asn.empty() && out->location.find("AS") == std::string::npos)
        out->location += (out->location.empty() ? "AS" : " AS") + out->asn;
    out->found = !out->location.empty();
    return true;
}

DatabaseInfo MmdbReader::info() const {
    return info_;
}

void MmdbReader::countNetworks(DatabaseInfo* info) const {
    const MMDB_s& db = *db_;
    // In an IPv6 tree the IPv4 addresses lie under ipv4_start_node: they are counted apart and
    // left out of the IPv6 count. When that node number is not below node_count, no IPv4 count is
    // made.
    const uint32_t v4Root = db.ipv4_start_node.node_value;
    std::vector<MMDB_entry_s> ignored;
    if (db.metadata.ip_version == 6) {
        info->ipv6Networks = ::countNetworks(db, 0, v4Root, &ignored);
        if (v4Root < db.metadata.node_count)
            info->ipv4Networks = ::countNetworks(db, v4Root, ~0u, &ignored);
    } else {
        info->ipv4Networks = ::countNetworks(db, 0, ~0u, &ignored);
    }
}

bool MmdbReader::forEachNetwork(const NetworkVisit& visit, QString* damage) const {
    const MMDB_s& db = *db_;
    const uint32_t v4Root = db.ipv4_start_node.node_value;
    // A stack item is either a node still to read or a data record to visit. depth is the number
    // of address bits fixed so far, and prefix holds those bits at the top of the address.
    struct Item {
        bool record;
        uint32_t node;
        int depth;
        IpNumber prefix;
        uint64_t recordId;
    };
    enum class Walk { Done, Stopped, Damaged };
    const auto walk = [&](uint32_t root, bool v6, uint32_t skip) {
        const int bits = v6 ? 128 : 32;
        std::vector<Item> open{{false, root, 0, 0, 0}};
        while (!open.empty()) {
            const Item at = open.back();
            open.pop_back();
            if (at.record) {
                Place place;
                place.status = Status::Found;
                place.prefixLength = at.depth;
                place.recordId = at.recordId;
                if (!visit(IpAddress{v6, at.prefix}, at.depth, place))
                    return Walk::Stopped;
                continue;
            }
            MMDB_search_node_s search{};
            // A node met at full depth would mean a path longer than the address, so the walk
            // reports damage instead of going on. This also ends a tree that loops back on itself.
            if (at.depth >= bits || MMDB_read_node(&db, at.node, &search) != MMDB_SUCCESS)
                return Walk::Damaged;
            // The right child first on the stack, so that the lower half comes out first.
            for (const int bit : {1, 0}) {
                const uint64_t record = bit ? search.right_record : search.left_record;
                const uint8_t type = bit ? search.right_record_type : search.left_record_type;
                const MMDB_entry_s entry =
                    bit ? search.right_record_entry : search.left_record_entry;
                const IpNumber prefix = at.prefix | (IpNumber(bit) << (bits - 1 - at.depth));
                // Records of any other type, such as empty ones, are not pushed, so unassigned
                // blocks are not visited.
                if (type == MMDB_RECORD_TYPE_DATA)
                    open.push_back({true, 0, at.depth + 1, prefix, entry.offset});
                else if (type == MMDB_RECORD_TYPE_SEARCH_NODE && record != skip)
                    open.push_back({false, uint32_t(record), at.depth + 1, prefix, 0});
            }
        }
        return Walk::Done;
    };
    Walk result = Walk::Done;
    // IPv4 comes first: a v4-only tree is walked from its root, and an IPv6 tree from its IPv4
    // start node. The IPv6 walk then skips that node, so no IPv4 network is visited twice.
    if (db.metadata.ip_version != 6)
        result = walk(0, false, ~0u);
    else if (v4Root < db.metadata.node_count)
        result = walk(v4Root, false, ~0u);
    if (result == Walk::Done && db.metadata.ip_version == 6)
        result = walk(0, true, v4Root);
    // A walk stopped by visit is no damage and still returns true.
    if (result == Walk::Damaged) {
        *damage = QStringLiteral("节点树有误");
        return false;
    }
    return true;
}
