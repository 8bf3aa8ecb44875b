// The HTTP response reader on any bytes a server may send, in pieces of any size: nothing may
// crash, the body never passes the cap, and reading the bytes in pieces must come to exactly
// what reading them at once does.
#include "app/http_response_reader.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr qint64 kCap = 4096;

struct Seen {
    HttpResponseReader::State state;
    int status;
    QByteArray body;
    bool keepAlive;
    qsizetype leftover;
    bool operator==(const Seen&) const = default;
};

Seen Observe(const HttpResponseReader& reader) {
    if (reader.body().size() > kCap)
        std::abort();
    return {reader.state(), reader.headRead() ? reader.status() : 0, reader.body(),
            reader.keepAlive(), reader.leftover()};
}

} // namespace

// The first byte chooses the piece size and whether the connection closes at the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const qsizetype piece = (data[0] & 0x3f) + 1;
    const bool closes = (data[0] & 0x40) != 0;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    HttpResponseReader whole(kCap);
    whole.feed(bytes);
    HttpResponseReader pieces(kCap);
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        pieces.feed(bytes.sliced(at, qMin(piece, bytes.size() - at)));
        Observe(pieces);
    }
    if (closes) {
        whole.finish();
        pieces.finish();
    }
    if (!(Observe(whole) == Observe(pieces)))
        std::abort();
    return 0;
}
