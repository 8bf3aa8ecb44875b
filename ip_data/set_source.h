#pragma once

#include "ip_data/location_databases.h"
#include "ip_data/ip_source.h"

struct Settings;

// The source line and detail of several databases ("数据来源：qqwry.dat、ipv6wry.db"), with the
// corrections file of the settings over them.
IpSource databaseSetSource(const Settings& settings, const LocationSet& databases);
