#include "ip_lookup/table_export.h"

#include "app/desktop.h"
#include "app/runtime.h"

#include <QFileInfo>
#include <QSettings>

namespace {

enum FilterEntry { kCsvEntry, kTsvEntry };

constexpr const char* kExportFolderKey = "ipLookup/exportFolder";

} // namespace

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

TableTarget tableTargetFor(const QString& chosenName, int filterIndex) {
    TableTarget target{chosenName, filterIndex == kTsvEntry ? RowFormat::Tsv : RowFormat::Csv};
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
    if (!chosen.accepted || chosen.files.isEmpty())
        return std::nullopt;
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
