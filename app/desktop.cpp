/*
 * Converts the program's filter entries to Qt name filters, and opens web pages through the
 * Desktop, with an error box when that fails.
 */
#include "app/desktop.h"

QStringList qtNameFilters(const QList<FileFilter>& entries) {
    QStringList filters;
    for (const FileFilter& entry : entries) {
        QString patterns = entry.patterns;
        // "*.jpg;*.jpeg" becomes "*.jpg *.jpeg"; simplified() then collapses doubled spaces and
        // trims the ends.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(entry.description, patterns.simplified());
    }
    return filters;
}

bool openWebPage(Desktop& desktop, QWidget* parent, const QUrl& url) {
    if (desktop.OpenUrl(url))
        return true;
    desktop.MessageBox(parent,
                       QStringLiteral("无法打开网页“%1”：没有可用的浏览器。")
                           .arg(url.toString(QUrl::PreferLocalFile)),
                       kErrorMessage);
    return false;
}
