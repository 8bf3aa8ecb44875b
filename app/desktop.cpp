#include "app/desktop.h"

QStringList FiltersFromPipeText(const QString& pipeText) {
    QStringList filters;
    const QStringList parts = pipeText.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.simplified());
    }
    return filters;
}
