#include "ip_lookup/query_ip_database.h"

#include "app/text.h"
#include "ip_lookup/answer_rows.h"
#include "ip_lookup/ip_query.h"

bool queryIpDatabase(const IpdbReader& database, const QByteArray& addressText,
                     const std::function<void(const QByteArray&)>& appendText, QString* damage,
                     const IpCorrections* corrections, const IpCorrections::Entry** correctedBy) {
    if (correctedBy)
        *correctedBy = nullptr;
    QByteArray location;
    QByteArray block;
    if (const std::optional<uint32_t> address = parseIpv4(addressText)) {
        DatabaseAnswers answers(database, corrections);
        const DatabaseAnswers::Answer answer = answers.lookup(IpAddress::fromV4(*address));
        if (answer.damaged) {
            if (damage)
                *damage = answer.damage;
            return false;
        }
        location = toGbk(QString::fromStdString(answer.columns->location));
        if (answer.correction) {
            if (correctedBy)
                *correctedBy = answer.correction;
            // The page's block with its heading saying where the answer came from.
            block = buildResultBlock(addressText, location);
            const QByteArray heading = toGbk(QStringLiteral("官方数据"));
            if (block.startsWith(heading))
                block.replace(0, heading.size(), toGbk(QStringLiteral("本地更正")));
        }
    }
    appendText(block.isEmpty() ? buildResultBlock(addressText, location) : block);
    return true;
}
