#pragma once

#include "ip_data/ip_source.h"
#include "ip_data/location_databases.h"

struct Settings;

// The source line and detail of several databases ("数据来源：qqwry.dat、ipv6wry.db"), with the
// corrections file of the settings over them.
IpSource databaseSetSource(const Settings& settings, const LocationSet& databases);

class IpDatabase;

// The source of the IP windows: the person's own databases (userPaths, in order) with the
// bundled one after them, when there are any and no service host was set; otherwise as
// chooseIpSource. A file of the list that cannot be read is left out and said in the detail.
IpSource windowIpSource(const Settings& settings, const IpDatabase* bundled,
                        const QStringList& userPaths);
