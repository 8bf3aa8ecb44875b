#include "app/desktop.h"

QStringList qtNameFilters(const QList<FileFilter>& entries) {
    QStringList filters;
    for (const FileFilter& entry : entries) {
        QString patterns = entry.patterns;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(entry.description, patterns.simplified());
    }
    return filters;
}
