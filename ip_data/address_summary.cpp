/*
 * Tallies addresses by one column of their answers and writes the tallies out. The column is fixed
 * when the summary is made; add reads that one field, counts an empty value under the unknown
 * label and adds to a running total. rows() turns the hash map into a list ordered by count, and
 * text() renders that list as text, tsv, csv or json, with each row's share of the total.
 */
#include "ip_data/address_summary.h"

#include <algorithm>
#include <cstdio>

namespace {

const char* const kNames[] = {"country", "region", "city", "isp", "asn"};
const char kUnknown[] = "（未知）";

} // namespace

// The share is printed with two decimals, so a count of 1 in a total of 8 gives "12.50%". A zero
// total gives "0.00%" instead of dividing by zero.
std::string AddressSummary::shareText(uint64_t count, uint64_t total) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", total ? 100.0 * double(count) / double(total) : 0.0);
    return text;
}

bool AddressSummary::columnNamed(const QString& name, Column* column) {
    // kNames is in the order of the Column enumerators, so the matching index is the enumerator
    // itself. Only the five exact lowercase words match.
    for (int i = 0; i < 5; ++i)
        if (name == QLatin1String(kNames[i])) {
            *column = Column(i);
            return true;
        }
    return false;
}

const char* AddressSummary::columnName(Column column) {
    return kNames[int(column)];
}

void AddressSummary::add(const AnswerColumns& columns, uint64_t count) {
    const std::string* value = nullptr;
    switch (column_) {
    case Column::Country:
        value = &columns.country;
        break;
    case Column::Region:
        value = &columns.region;
        break;
    case Column::City:
        value = &columns.city;
        break;
    case Column::Isp:
        value = &columns.isp;
        break;
    case Column::Asn:
        value = &columns.asn;
        break;
    }
    // An empty value is counted under the unknown label rather than dropped, so the counts always
    // add up to total_.
    counts_[value->empty() ? std::string(kUnknown) : *value] += count;
    total_ += count;
}

std::vector<AddressSummary::Row> AddressSummary::rows() const {
    std::vector<Row> rows;
    for (const auto& [value, count] : counts_)
        rows.push_back({value, count});
    // Ties are ordered by value so that the output does not depend on the hash map's iteration
    // order.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.count != b.count ? a.count > b.count : a.value < b.value;
    });
    return rows;
}

std::string AddressSummary::text(RowFormat format) const {
    const std::string name = columnName(column_);
    std::string out;
    switch (format) {
    case RowFormat::Tsv:
        out = "count\tshare\t" + name + "\n";
        break;
    case RowFormat::Csv:
        out = "count,share," + name + "\n";
        break;
    case RowFormat::Text:
    case RowFormat::Json:
        break;
    }
    for (const Row& row : rows()) {
        const std::string count = std::to_string(row.count);
        const std::string share = shareText(row.count, total_);
        switch (format) {
        case RowFormat::Text: {
            std::string line = count;
            // The count is padded to at least 12 characters and the share to column 22, each with
            // at least two spaces after. A count of "5" fills to 12, then "3.00%" reaches 17 and
            // is padded to 22 before the value.
            line.resize(std::max<size_t>(line.size() + 2, 12), ' ');
            line += share;
            line.resize(std::max<size_t>(line.size() + 2, 22), ' ');
            out += line + row.value + "\n";
            break;
        }
        case RowFormat::Tsv: {
            std::string value = row.value;
            // A tab inside a value would add a field, so it becomes a space.
            std::replace(value.begin(), value.end(), '\t', ' ');
            out += count + '\t' + share + '\t' + value + '\n';
            break;
        }
        case RowFormat::Csv:
            // A value that starts like a formula is prefixed first, then quoted if it needs it.
            out += count + ',' + share + ',' + csvField(spreadsheetText(row.value)) + '\n';
            break;
        case RowFormat::Json:
            out += "{\"count\":" + count + ",\"share\":" + jsonString(share) + ",\"" + name +
                   "\":" + jsonString(row.value) + "}\n";
            break;
        }
    }
    // Only the text format ends with a total line.
    if (format == RowFormat::Text)
        out += "共 " + std::to_string(total_) + " 个地址\n";
    return out;
}
