#pragma once

#include "ip_data/location_reader.h"

#include <QString>

// What a database says of itself with its network counts, which take a walk of the whole file
// for some formats: for --db-info, --install-db and the window's list of databases.
DatabaseInfo fullDatabaseInfo(const LocationReader& reader);

// The same in one line: "纯真 qqwry.dat，数据日期 2024年01月17日，IPv4 网段 …".
QString databaseSummary(const DatabaseInfo& info);
