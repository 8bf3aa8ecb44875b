#pragma once

#include "ip_data/ip_address.h"
#include "ip_data/ip_corrections.h"
#include "ip_data/ipdb_reader.h"
#include "ip_data/record_table.h"

#include <QString>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What a lookup says of an address, as the table formats write it (UTF-8).
struct AnswerColumns {
    std::string network;
    std::string country;
    std::string region;
    std::string city;
    std::string district;
    std::string isp;
    std::string owner;
    std::string location; // as the result box shows it
    std::string source;   // kDatabaseSource, kCorrectionSource or kSpecialSource
    std::string asn;      // the autonomous system's number, where a database gives it
    // False where the database has nothing to say: no record, an empty one, or the record
    // that holds its own version ("纯真网络 2026年09月16日IP数据"), which is no location.
    bool found = true;
};

// The source column of an answer from the database, and of one from the user's corrections.
inline constexpr std::string_view kDatabaseSource = "离线数据库";
inline constexpr std::string_view kCorrectionSource = "本地更正";

// text: the result box's block; tsv and csv: a header line, then one line an address with the
// columns address, network, country, region, city, district, isp, owner, location, source;
// json: one object a line with the same keys. CSV is for spreadsheet programs, so its cells
// from outside are written as spreadsheetSafe makes them; TSV and JSON, for scripts, as they are.
enum class RowFormat { Text, Tsv, Csv, Json };

// The line before the rows ("" for text and json).
// withAsn: an asn column after source (a database that gives autonomous systems is in use).
std::string rowHeader(RowFormat format, bool withAsn = false);
// A row is prefix, the address text, suffix: the suffix is the same for every address of a
// network, so a range writes it once per network and copies it.
std::string rowPrefix(RowFormat format);
// The prefix of a row with these columns: a text block says where its answer came from.
std::string rowPrefix(RowFormat format, const AnswerColumns& columns);
std::string rowSuffix(RowFormat format, const AnswerColumns& columns, bool withAsn = false);

// A CSV field, quoted when it holds a comma, a quote or a line break (quotes doubled).
std::string csvField(std::string_view text);
// A cell that a spreadsheet program would take for a formula (its first byte "=", "+", "-", "@",
// a tab or a CR) with a "'" before it, which those programs read as "text as written".
std::string spreadsheetText(std::string_view text);
// The columns with each one that comes from outside (the database, the web page, a correction)
// made safe so; the network and the source are the program's own and stay as they are.
AnswerColumns spreadsheetSafe(const AnswerColumns& columns);
// A JSON string with its quotes; control bytes, quotes and backslashes escaped.
std::string jsonString(std::string_view text);

// Answers from the offline database with the user's corrections over it, each record's
// columns made once and kept. Without corrections (null or empty) it is the database alone.
class LocationSet;
class DatabaseAnswers {
public:
    explicit DatabaseAnswers(const IpdbReader& database,
                             const IpCorrections* corrections = nullptr);
    // Answers from several databases (of any format) in order; the source column names the
    // file that answered.
    explicit DatabaseAnswers(const LocationSet& databases,
                             const IpCorrections* corrections = nullptr);

    struct Answer {
        bool damaged = false;
        QString damage;
        // Every address sharing this many leading bits gets the same answer. A correction
        // inside a database network (or one inside another) cuts it into smaller blocks, so
        // this may be longer than the network's prefix.
        int sameAnswerLength = 0;
        // The prefix length of the network that answered, the database's or the
        // correction's, for the network column (networkText(address, networkPrefixLength)).
        int networkPrefixLength = 0;
        // Empty columns when the database has no record; no network filled in.
        const AnswerColumns* columns = nullptr;
        // The correction that answered, when one did.
        const IpCorrections::Entry* correction = nullptr;
    };
    // Where the database has nothing to say, an address of a special network (本机地址,
    // 局域网 ...) answers with the network's name.
    Answer lookup(const IpAddress& address);

private:
    Answer orSpecial(const IpAddress& address, Answer answer);
    // The lookup in databases_, hostBits as the corrections left them.
    Answer lookupInSet(const IpAddress& address, int hostBits);
    const LocationSet* databases_ = nullptr;
    // The columns of each (member, record) met so far.
    RecordTable setColumns_;
    // The columns of each special network that has answered.
    std::unordered_map<const IpCorrections::Entry*, AnswerColumns> special_;
    const IpdbReader* database_ = nullptr;
    const IpCorrections* corrections_ = nullptr;
    IpdbReader::PlaceFields fields_{};
    // The columns of each correction that has answered.
    std::unordered_map<const IpCorrections::Entry*, AnswerColumns> corrected_;

    // The columns of every record met so far (a deque, so that answers keep pointing at
    // them), found by record id in an open-addressed table (a free slot has record id 0,
    // which no record has), at most half full.
    struct Slot {
        uint32_t recordId = 0;
        // columns->found, kept here so that a lookup reads nothing beyond the slot.
        bool found = false;
        const AnswerColumns* columns = nullptr;
    };
    static constexpr int kFirstSlotBits = 10;
    std::deque<AnswerColumns> columns_;
    std::vector<Slot> slots_ = std::vector<Slot>(size_t(1) << kFirstSlotBits);
    int shift_ = 32 - kFirstSlotBits; // 32 - log2 of the slots
    void remember(uint32_t recordId, const AnswerColumns* columns);
    AnswerColumns none_;
};
