#include "ip_lookup/query_ip_database.h"

#include "ip_lookup/ip_query.h"

namespace {

QString field(const IpdbReader& database, const IpdbReader::Lookup& found, const char* name) {
    const qsizetype index = database.fieldNames().indexOf(QLatin1String(name));
    if (index < 0)
        return {};
    const std::string_view value = found.values[size_t(index)];
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

} // namespace

bool queryIpDatabase(const IpdbReader& database, const QByteArray& addressText,
                     const std::function<void(const QByteArray&)>& appendText, QString* damage) {
    QByteArray location;
    if (const std::optional<uint32_t> address = parseIpv4(addressText)) {
        const IpdbReader::Lookup found = database.lookupV4(*address);
        if (found.status == IpdbReader::Status::Damaged) {
            if (damage)
                *damage = found.damage;
            return false;
        }
        if (found.status == IpdbReader::Status::Found) {
            LocationRecord record;
            record.country = field(database, found, "country_name");
            record.region = field(database, found, "region_name");
            record.city = field(database, found, "city_name");
            record.district = field(database, found, "district_name");
            record.owner = field(database, found, "owner_domain");
            record.carrier = field(database, found, "isp_domain");
            location = locationText(record);
        }
    }
    appendText(buildResultBlock(addressText, location));
    return true;
}
