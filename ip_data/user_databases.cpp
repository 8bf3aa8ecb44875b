/*
 * Reads and writes the chosen database paths under one remembered key; until that key is first
 * written, the installed databases are returned.
 */
#include "ip_data/user_databases.h"

#include "ip_data/location_databases.h"

#include <QSettings>

namespace {

constexpr const char* kDatabasesKey = "ipLookup/databases";

} // namespace

QStringList userDatabases(const QSettings* remembered) {
    if (!remembered)
        return {};
    // A saved empty list is returned as empty, unlike a key that is absent.
    if (!remembered->contains(QLatin1String(kDatabasesKey)))
        return installedDatabases();
    return remembered->value(QLatin1String(kDatabasesKey)).toStringList();
}

void keepUserDatabases(QSettings* remembered, const QStringList& paths) {
    if (remembered)
        remembered->setValue(QLatin1String(kDatabasesKey), paths);
}
