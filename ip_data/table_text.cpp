#include "ip_data/table_text.h"

TableText::TableText(RowFormat format, bool countColumn)
    : format_(format), countColumn_(countColumn) {
    if (format_ == RowFormat::Csv)
        bytes_ = "\xEF\xBB\xBF";
    endLine(rowHeader(format_), "count");
}

void TableText::add(std::string_view address, const AnswerColumns& columns, int count) {
    const std::string field = format_ == RowFormat::Csv ? csvField(address) : std::string(address);
    // A table file is opened in a spreadsheet program, TSV as much as CSV.
    endLine(rowPrefix(format_) + field + rowSuffix(format_, spreadsheetSafe(columns)),
            std::to_string(count));
}

void TableText::endLine(const std::string& line, std::string_view count) {
    // Each line of answer_rows ends in "\n"; the count goes before it.
    std::string_view body(line);
    if (body.ends_with('\n'))
        body.remove_suffix(1);
    bytes_.append(body.data(), qsizetype(body.size()));
    if (countColumn_) {
        bytes_.append(format_ == RowFormat::Csv ? ',' : '\t');
        bytes_.append(count.data(), qsizetype(count.size()));
    }
    bytes_.append('\n');
}
