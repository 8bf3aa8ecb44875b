/*
 * Picks where the lookups get their answers and builds the label and detail text that go with that
 * choice. chooseIpSource gives the offline database only when no host was set in the settings and
 * the database reports Ready. A Missing or Damaged database falls back to the web page, with a
 * note in front of the label. webSourceAfterDamage gives the same web fallback when a lookup finds
 * damage later.
 */
#include "ip_lookup/ip_source.h"

#include "app/settings.h"
#include "ip_lookup/ip_database.h"

namespace {

// The note goes before the web label, and an empty detail falls back to the host name.
IpSource web(const Settings& settings, const QString& note, const QString& detail) {
    IpSource source;
    source.label = note + QStringLiteral("数据来源：网页 ") + settings.ipLocationHost;
    source.detail = detail.isEmpty() ? settings.ipLocationHost : detail;
    return source;
}

} // namespace

IpSource chooseIpSource(const Settings& settings, const IpDatabase* database) {
    // A host set in the settings wins even over a ready database.
    if (settings.ipLocationHostSet || !database)
        return web(settings, {}, {});
    switch (database->state()) {
    case IpDatabase::State::Ready: {
        IpSource source;
        source.database = database->reader();
        source.label = QStringLiteral("数据来源：离线数据库");
        const QDate built = database->buildDate();
        if (built.isValid())
            source.label += QLatin1Char(' ') + built.toString(QStringLiteral("yyyy-MM-dd"));
        source.detail = database->path();
        return source;
    }
    case IpDatabase::State::Missing:
        return web(settings, QStringLiteral("未找到离线数据库，"),
                   database->problem() + QLatin1Char('\n') + database->path());
    case IpDatabase::State::Damaged:
        break;
    }
    // Damaged breaks out of the switch to reach this return, and so does any state the switch does
    // not return for.
    return web(settings, QStringLiteral("离线数据库已损坏，"),
               database->problem() + QLatin1Char('\n') + database->path());
}

IpSource webSourceAfterDamage(const Settings& settings, const QString& reason) {
    return web(settings, QStringLiteral("离线数据库已损坏，"),
               QStringLiteral("离线数据库已损坏：") + reason);
}
