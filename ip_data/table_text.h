#pragma once

#include "ip_data/answer_rows.h"

#include <QByteArray>
#include <string>
#include <string_view>

// The bytes of a table file, CSV or TSV, with the columns of answer_rows and, when asked for,
// a last column "count". A CSV file starts with a UTF-8 byte order mark: spreadsheet programs
// take a CSV file without one for the local code page and garble the Chinese. Cells from outside
// are written as spreadsheetSafe makes them, in both formats: either is opened in a spreadsheet.
class TableText {
public:
    TableText(RowFormat format, bool countColumn);
    void add(std::string_view address, const AnswerColumns& columns, int count = 0);
    const QByteArray& bytes() const { return bytes_; }

private:
    void endLine(const std::string& line, std::string_view count);

    RowFormat format_;
    bool countColumn_;
    QByteArray bytes_;
};
