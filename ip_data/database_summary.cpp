/*
 * Adds the network counts to what a database reports of itself, then writes the whole as one line
 * of phrases joined by a full-width comma. The date phrase stands in for the date when none is
 * given.
 */
#include "ip_data/database_summary.h"

#include <QLocale>
#include <QStringList>

DatabaseInfo fullDatabaseInfo(const LocationReader& reader) {
    DatabaseInfo info = reader.info();
    reader.countNetworks(&info);
    return info;
}

QString databaseSummary(const DatabaseInfo& info) {
    // Numbers are formatted in the C locale, so the line does not change with the user's locale.
    const QLocale c = QLocale::c();
    QStringList parts{info.format,
                      info.built.isEmpty() ? QStringLiteral("未注明日期")
                                           : QStringLiteral("数据日期 ") + info.built,
                      QStringLiteral("IPv4 网段 %1").arg(c.toString(qulonglong(info.ipv4Networks))),
                      QStringLiteral("IPv6 网段 %1").arg(c.toString(qulonglong(info.ipv6Networks))),
                      QStringLiteral("%1 字节").arg(c.toString(qulonglong(info.size)))};
    // The autonomous system phrase is added only when the database gives them.
    if (info.hasAsn)
        parts << QStringLiteral("含自治系统号");
    return parts.join(QStringLiteral("，"));
}
