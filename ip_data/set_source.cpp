/*
 * Builds the source of a set of user databases: a label of each member's file name with its build,
 * the full paths as detail, and the settings' corrections over them. windowIpSource opens the
 * chosen files, plus the bundled database when it is ready, and notes each file that fails in the
 * detail. It falls back to chooseIpSource when no file is given, when a service host is set, or
 * when none opens.
 */
#include "ip_data/set_source.h"

#include "app/settings.h"
#include "ip_data/ip_database.h"

#include <QFileInfo>

IpSource databaseSetSource(const Settings& settings, const LocationSet& databases) {
    IpSource source;
    QStringList names, details;
    for (const LocationSet::Member& member : databases.members()) {
        QString name = QFileInfo(member.path).fileName();
        if (!member.info.built.isEmpty())
            name += QLatin1Char(' ') + member.info.built;
        names << name;
        details << member.path;
    }
    source.label = QStringLiteral("数据来源：") + names.join(QStringLiteral("、"));
    source.detail = details.join(QLatin1Char('\n'));
    addCorrections(source, IpCorrections::load(settings.ipOverridesPath));
    return source;
}

IpSource windowIpSource(const Settings& settings, const IpDatabase* bundled,
                        const QStringList& userPaths) {
    if (userPaths.isEmpty() || settings.ipLocationHostSet)
        return chooseIpSource(settings, bundled);
    auto databases = std::make_shared<LocationSet>();
    QStringList problems;
    QStringList paths = userPaths;
    // The bundled file joins last, and only when its state is Ready.
    if (bundled && bundled->state() == IpDatabase::State::Ready)
        paths << bundled->path();
    for (const QString& path : paths) {
        QString why;
        if (!databases->add(path, ByteSource::Access::Copy, &why))
            problems << QStringLiteral("未能使用“%1”：%2").arg(path, why);
    }
    if (databases->members().empty())
        return chooseIpSource(settings, bundled);
    IpSource source = databaseSetSource(settings, *databases);
    // Failures are added after the path lines that databaseSetSource wrote.
    if (!problems.isEmpty())
        source.detail += QLatin1Char('\n') + problems.join(QLatin1Char('\n'));
    source.databases = std::move(databases);
    return source;
}
