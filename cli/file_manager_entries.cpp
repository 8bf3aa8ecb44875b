/*
 * Builds the menu entries: the folder entry for the resizer, the picture entry for the composer,
 * and then one quick-resize entry per preset, numbered from quick-1.
 */
#include "cli/file_manager_entries.h"

#include "cli/quick_presets.h"

QList<FileManagerEntry> fileManagerEntries() {
    QList<FileManagerEntry> entries{
        {QStringLiteral("resize"),
         QStringLiteral("用 Zorvelta 缩放…"),
         true,
         false,
         {QStringLiteral("--resizer")}},
        {QStringLiteral("watermark"),
         QStringLiteral("用 Zorvelta 加水印…"),
         false,
         true,
         {QStringLiteral("--composer")}},
    };
    const QStringList presets = quickPresets();
    for (qsizetype i = 0; i < presets.size(); ++i)
        entries.append({QStringLiteral("quick-%1").arg(i + 1),
                        QStringLiteral("快速缩放：%1").arg(presets[i]),
                        true,
                        true,
                        {QStringLiteral("quick-resize"), presets[i]}});
    return entries;
}

QString shellQuoted(const QString& word) {
    QString quoted = word;
    // Each quote closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s',
    // and an empty word becomes ''.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
