#pragma once

#include "ip_lookup/answer_rows.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <string_view>

class Desktop;
class QSettings;
class QWidget;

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

// Where a table goes and in which format.
struct TableTarget {
    QString path;
    RowFormat format = RowFormat::Csv;
};

// The format for a chosen name: its extension (.csv; .tsv or .txt) wins; otherwise the filter
// entry chosen (0 CSV, 1 TSV), whose extension is added to the name. The suggested name has
// none, so the filter decides unless the person types one.
TableTarget tableTargetFor(const QString& chosenName, int filterIndex);

// Asks for a file to save a table to; nothing when the person cancels. With a store of
// remembered values, the dialog opens in the folder of the last table saved.
std::optional<TableTarget> askTableTarget(Desktop& desktop, QWidget* owner,
                                          const QString& suggestedName,
                                          QSettings* remembered = nullptr);

// The folder last kept under key in remembered, while it still exists; empty otherwise (the
// dialog then opens where it would). keepFolder keeps the folder of a chosen file.
QString rememberedFolder(QSettings* remembered, const char* key);
void keepFolder(QSettings* remembered, const char* key, const QString& chosenFile);

// Writes the file whole or not at all; says so in an error box over owner when it cannot.
bool saveTable(Desktop& desktop, QWidget* owner, const TableTarget& target,
               const QByteArray& bytes);
