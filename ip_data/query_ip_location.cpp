/*
 * Fetches the host's query page for the address and appends one result block per scraped location
 * line; an empty page counts as failure.
 */
#include "ip_data/query_ip_location.h"

#include "ip_data/ip_query.h"

int32_t QueryIpLocation(const QByteArray& host, const QByteArray& addressText,
                        const std::function<void(const QByteArray&)>& appendText,
                        const FetchOptions& options) {
    const QByteArray text = pageText(FetchUrl(buildQueryAddress(host, addressText), options));
    if (text.isEmpty())
        return 0;
    for (const QByteArray& location : scrapeLocations(text))
        appendText(buildResultBlock(addressText, location));
    return 1;
}
