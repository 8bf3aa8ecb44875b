/*
 * Looks an IPv4 text up through DatabaseAnswers, converts the location to GBK and appends one
 * result block, with the corrected heading when a correction gave the answer.
 */
#include "ip_lookup/query_ip_database.h"

#include "app/text.h"
#include "ip_lookup/ip_query.h"

bool queryIpDatabase(DatabaseAnswers& answers, const QByteArray& addressText,
                     const std::function<void(const QByteArray&)>& appendText, QString* damage,
                     const IpCorrections::Entry** correctedBy) {
    // Cleared first so that a false return leaves no stale correction behind.
    if (correctedBy)
        *correctedBy = nullptr;
    QByteArray location;
    const IpCorrections::Entry* correction = nullptr;
    // Text that does not parse skips the lookup and still yields a block with an empty location.
    if (const std::optional<uint32_t> address = parseIpv4(addressText)) {
        const DatabaseAnswers::Answer answer = answers.lookup(IpAddress::fromV4(*address));
        if (answer.damaged) {
            if (damage)
                *damage = answer.damage;
            return false;
        }
        location = toGbk(QString::fromStdString(answer.columns->location));
        correction = answer.correction;
    }
    if (correctedBy)
        *correctedBy = correction;
    appendText(correction ? buildCorrectedResultBlock(addressText, location)
                          : buildResultBlock(addressText, location));
    return true;
}
