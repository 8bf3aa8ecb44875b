/*
 * Turns the address text into an IpAddress and asks answers for its columns. It then appends one
 * GBK result block, headed as corrected when a correction answered. A damaged database stops it
 * before anything is appended.
 */
#include "ip_data/query_ip_database.h"

#include "app/text.h"
#include "ip_data/ip_query.h"

bool queryIpDatabase(DatabaseAnswers& answers, const QByteArray& addressText,
                     const std::function<void(const QByteArray&)>& appendText, QString* damage,
                     const IpCorrections::Entry** correctedBy) {
    // Cleared first, so a caller sees null on the damaged return as well.
    if (correctedBy)
        *correctedBy = nullptr;
    QByteArray location;
    const IpCorrections::Entry* correction = nullptr;
    // IPv4 as the address box gives it (an octet of "010" is 10); IPv6 as typed.
    std::optional<IpAddress> address;
    if (addressText.contains(':'))
        address = parseIpAddress(addressText.toStdString());
    else if (const std::optional<uint32_t> v4 = parseIpv4(addressText))
        address = IpAddress::fromV4(*v4);
    // Text that parses as neither form skips the lookup, yet still yields a block with an empty
    // location.
    if (address) {
        const DatabaseAnswers::Answer answer = answers.lookup(*address);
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
