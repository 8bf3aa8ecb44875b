// The location page scraper on any bytes a server may send: it must not crash, and what it
// finds must be what the line rule gives, worked out here a second way on std::string.
#include "app/text.h"
#include "ip_data/ip_query.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string kMarker = std::string(22, ' ') + "\xb5\xd8\xc0\xed\xce\xbb\xd6\xc3";

// Each line (CR LF separated) that holds the marker gives the bytes after its first "："
// (or from its first byte) up to before its first "<"; nothing when that is empty or
// backwards.
std::vector<std::string> expectedLocations(const std::string& text) {
    std::vector<std::string> found;
    if (text.empty())
        return found;
    size_t from = 0;
    for (;;) {
        const size_t end = text.find("\r\n", from);
        const std::string line = text.substr(from, end == std::string::npos ? end : end - from);
        if (line.find(kMarker) != std::string::npos) {
            const size_t colon = line.find("\xa3\xba");
            const long start = colon == std::string::npos ? 0 : long(colon) + 2;
            const size_t lt = line.find('<');
            const long stop = lt == std::string::npos ? -1 : long(lt);
            found.push_back(stop > start ? line.substr(size_t(start), size_t(stop - start))
                                         : std::string());
        }
        if (end == std::string::npos)
            return found;
        from = end + 2;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray text = pageText(body);
    if (text.contains('\0') || !body.startsWith(text))
        std::abort();

    const QList<QByteArray> locations = scrapeLocations(text);
    const std::vector<std::string> expected = expectedLocations(text.toStdString());
    if (size_t(locations.size()) != expected.size())
        std::abort();
    for (qsizetype i = 0; i < locations.size(); ++i) {
        if (locations[i].toStdString() != expected[size_t(i)])
            std::abort();
        // What the user sees: the block, decoded from GBK at the edge.
        const QByteArray block = buildResultBlock("1.2.3.4", locations[i]);
        if (!block.endsWith("\r\n"))
            std::abort();
        (void)fromGbk(block);
    }
    return 0;
}
