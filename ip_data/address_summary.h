#pragma once

#include "ip_data/answer_rows.h"

#include <QString>
#include <string>
#include <unordered_map>
#include <vector>

// Counts of addresses by one column of their answers (country, region, city, isp, asn), most
// first: the counts add up to the addresses given, an address without that column counted as
// "（未知）".
class AddressSummary {
public:
    enum class Column { Country, Region, City, Isp, Asn };
    // The column named by --by's word; false for another word.
    static bool columnNamed(const QString& name, Column* column);
    static const char* columnName(Column column);

    explicit AddressSummary(Column column) : column_(column) {}
    void add(const AnswerColumns& columns, uint64_t count);

    struct Row {
        std::string value;
        uint64_t count = 0;
    };
    // Most first; equal counts by value.
    std::vector<Row> rows() const;
    uint64_t total() const { return total_; }
    // The whole summary in a format: tsv and csv a header line (count, share, the column) and a
    // line a value; json an object a line; text aligned columns.
    std::string text(RowFormat format) const;
    // A row's share of the total as the summary writes it ("12.50%").
    static std::string shareText(uint64_t count, uint64_t total);

private:
    Column column_;
    std::unordered_map<std::string, uint64_t> counts_;
    uint64_t total_ = 0;
};
