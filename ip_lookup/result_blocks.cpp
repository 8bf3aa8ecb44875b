/*
 * Reads the result box's text line by line, pairing each address line with the location line after
 * it, and merges consecutive blocks for the same address.
 */
#include "ip_lookup/result_blocks.h"

#include <QStringView>

QList<ResultEntry> resultEntries(const QString& resultBoxText) {
    const QString addressLabel = QStringLiteral("查  询IP：");
    const QString locationLabel = QStringLiteral("地理位置：");
    QList<ResultEntry> entries;
    // The address of the block being read, until its location line comes.
    QString address;
    // A location line counts only right after an address line; a second location line with no new
    // address line before it is ignored.
    bool inBlock = false;
    for (const QStringView line : QStringView(resultBoxText).split(QLatin1Char('\n'))) {
        if (line.startsWith(addressLabel)) {
            address = line.mid(addressLabel.size()).toString();
            inBlock = true;
        } else if (inBlock && line.startsWith(locationLabel)) {
            inBlock = false;
            const QString location = line.mid(locationLabel.size()).toString();
            // Only the last entry is compared, so an address that comes back after another address
            // starts a new entry. Example: blocks A/x, A/y, B/z give A "x；y" and B "z"; an empty
            // first location gets no leading separator.
            if (!entries.isEmpty() && entries.last().address == address) {
                ResultEntry& last = entries.last();
                last.location +=
                    (last.location.isEmpty() ? QString() : QStringLiteral("；")) + location;
            } else {
                entries.append({address, location});
            }
        }
    }
    return entries;
}
