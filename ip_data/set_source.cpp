#include "ip_data/set_source.h"

#include "app/settings.h"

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
