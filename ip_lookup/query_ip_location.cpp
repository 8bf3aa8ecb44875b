/*
 * Fetches the online query page for one address and appends one result block per scraped location;
 * returns 0 when the page text is empty, otherwise 1, even when nothing was scraped.
 */
#include "ip_lookup/query_ip_location.h"

#include "ip_lookup/ip_query.h"

int32_t QueryIpLocation(const QByteArray& host, const QByteArray& addressText,
                        const std::function<void(const QByteArray&)>& appendText,
                        const FetchOptions& options) {
    const QByteArray text = PageText(FetchUrl(BuildQueryAddress(host, addressText), options));
    if (text.isEmpty())
        return 0;
    for (const QByteArray& location : ScrapeLocations(text))
        appendText(BuildResultBlock(addressText, location));
    return 1;
}
