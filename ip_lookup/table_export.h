#pragma once

#include "ip_data/table_text.h"

#include <QByteArray>
#include <QString>
#include <optional>

class Desktop;
class QSettings;
class QWidget;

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
