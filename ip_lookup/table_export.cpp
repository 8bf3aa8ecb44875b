/*
 * Asks where to save an exported table, picks CSV or TSV from the typed extension or the chosen
 * filter, and keeps the chosen folder in QSettings for the next dialog. saveTable writes the bytes
 * and reports a failure in a message box.
 */
#include "ip_lookup/table_export.h"

#include "app/desktop.h"
#include "app/runtime.h"

#include <QFileInfo>
#include <QSettings>

namespace {

// Positions match the order of request.filters in askTableTarget, so reordering one needs the same
// change in the other.
enum FilterEntry { kCsvEntry, kTsvEntry };

constexpr const char* kExportFolderKey = "ipLookup/exportFolder";

} // namespace

TableTarget tableTargetFor(const QString& chosenName, int filterIndex) {
    // Any filter index other than 1, including -1, starts out as CSV.
    TableTarget target{chosenName, filterIndex == kTsvEntry ? RowFormat::Tsv : RowFormat::Csv};
    // Compared lower-cased. Example: "Data.CSV" stays CSV under its own name, "a.txt" is TSV, and
    // "a.xlsx" with filter 0 becomes "a.xlsx.csv".
    const QString suffix = QFileInfo(chosenName).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        target.format = RowFormat::Csv;
    else if (suffix == QLatin1String("tsv") || suffix == QLatin1String("txt"))
        target.format = RowFormat::Tsv;
    else
        target.path +=
            target.format == RowFormat::Csv ? QLatin1String(".csv") : QLatin1String(".tsv");
    return target;
}

QString rememberedFolder(QSettings* remembered, const char* key) {
    if (!remembered)
        return {};
    const QString folder = remembered->value(QString::fromLatin1(key)).toString();
    // A stored folder that no longer exists gives an empty string, so the dialog does not start in
    // a missing folder.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void keepFolder(QSettings* remembered, const char* key, const QString& chosenFile) {
    if (remembered)
        remembered->setValue(QString::fromLatin1(key), QFileInfo(chosenFile).absolutePath());
}

std::optional<TableTarget> askTableTarget(Desktop& desktop, QWidget* owner,
                                          const QString& suggestedName, QSettings* remembered) {
    FileDialogRequest request;
    request.initialDir = rememberedFolder(remembered, kExportFolderKey);
    request.mode = FileDialogRequest::Mode::Save;
    request.owner = owner;
    request.title = QStringLiteral("导出查询结果");
    request.filters = {QStringLiteral("CSV 表格，UTF-8 (*.csv)"),
                       QStringLiteral("TSV 制表符分隔 (*.tsv *.txt)")};
    request.initialName = suggestedName;
    const FileDialogResult chosen = desktop.showFileDialog(request);
    // An accepted dialog with no file counts as a cancel, and no folder is kept.
    if (!chosen.accepted || chosen.files.isEmpty())
        return std::nullopt;
    // The folder is kept before anything is written, so it is remembered even when the save later
    // fails.
    keepFolder(remembered, kExportFolderKey, chosen.files.first());
    return tableTargetFor(chosen.files.first(), chosen.filterIndex);
}

bool saveTable(Desktop& desktop, QWidget* owner, const TableTarget& target,
               const QByteArray& bytes) {
    if (WriteFile(target.path, bytes))
        return true;
    desktop.MessageBox(owner, QStringLiteral("无法写入文件：") + target.path, kErrorMessage);
    return false;
}
