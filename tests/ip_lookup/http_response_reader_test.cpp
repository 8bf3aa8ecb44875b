/*
 * Checks HttpResponseReader by feeding it raw server bytes and reading back its state, status,
 * body and keep-alive flag. Read() builds a reader with a body cap and feeds the bytes either in
 * one call or one byte per call. It then calls finish() when the case says the server closed. The
 * table test runs each case both ways, so framing must come out the same however the bytes are
 * split. The second test feeds a head or trailer that never ends and checks that the reader
 * refuses it near its head limit.
 */
#include "app/http_response_reader.h"

#include <gtest/gtest.h>

using State = HttpResponseReader::State;

namespace {

// What a reader shows once the bytes are in; status is 0 whenever no head was read, which is why
// every Malformed or TooLarge case expects 0.
struct Outcome {
    State state;
    int status;
    QByteArray body;
    bool keepAlive;
};

// Feeds the bytes whole or one at a time (a server may send them either way), then the
// close of the connection when asked.
Outcome Read(const QByteArray& bytes, bool oneByteAtATime, bool closed, qint64 cap = 1000) {
    // cap bounds the body; the table's cap cases rely on the default of 1000, so 1001 bytes,
    // announced or not, ends in TooLarge.
    HttpResponseReader reader(cap);
    if (oneByteAtATime) {
        // Each one-byte view forces the reader to keep half-read lines, chunk sizes and CRLFs
        // across calls.
        for (const char c : bytes)
            reader.feed(QByteArrayView(&c, 1));
    } else {
        reader.feed(bytes);
    }
    // Without finish() a body framed only by the close stays in Body, as the "body not yet closed"
    // case expects.
    if (closed)
        reader.finish();
    // status() is asked only after headRead(), so a case refused before or inside the head reports
    // 0 instead of whatever status() holds.
    return {reader.state(), reader.headRead() ? reader.status() : 0, reader.body(),
            reader.keepAlive()};
}

} // namespace

// keepAlive is expected false whenever the connection cannot carry another response: a
// close-framed body, Connection: close, HTTP/1.0 without Keep-Alive, bytes left after the
// response, or any failure. In the chunked case 3 and hex A give 3 + 10 = 13 body bytes, and
// Content-Length 99 is ignored. In "chunks over the cap" hex 1f4 = 500 and 1f5 = 501 sum to 1001,
// so TooLarge comes from the second size line before its data.
TEST(HttpResponseReader, ReadsEveryFramingWholeOrByteByByte) {
    const struct {
        const char* name;
        QByteArray bytes;
        bool closed; // the server closed the connection after these bytes
        State state;
        int status;
        QByteArray body;
        bool keepAlive;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, State::Done, 200,
         "hello", true},
        {"length, bare LF lines, odd header case", "HTTP/1.1 200 OK\ncontent-LENGTH:  3 \n\nabc",
         false, State::Done, 200, "abc", true},
        {"repeated equal lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2, 2\r\n\r\nab", false,
         State::Done, 200, "ab", true},
        {"server asks to close",
         "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx", false, State::Done,
         200, "x", false},
        {"HTTP/1.0 without keep-alive", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", false,
         State::Done, 200, "x", false},
        {"HTTP/1.0 with keep-alive",
         "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 1\r\n\r\nx", false,
         State::Done, 200, "x", true},
        {"chunked, extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 99\r\n\r\n"
         "3;name=v\r\nabc\r\nA\r\n0123456789\r\n0\r\nX-Trailer: 1\r\n\r\n",
         false, State::Done, 200, "abc0123456789", true},
        {"until the close", "HTTP/1.1 200 OK\r\n\r\nall of it", true, State::Done, 200, "all of it",
         false},
        {"body not yet closed", "HTTP/1.1 200 OK\r\n\r\npart", false, State::Body, 200, "part",
         false},
        {"interim answers skipped",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early\r\nLink: x\r\n\r\n"
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         false, State::Done, 200, "ok", true},
        {"no body for 204", "HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n", false,
         State::Done, 204, "", true},
        {"error status", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", false,
         State::Done, 404, "no!", true},
        {"something after the response", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nxJUNK", false,
         State::Done, 200, "x", false},
        // Cut short: the close comes before the announced end.
        {"closed inside the head", "HTTP/1.1 200 OK\r\nContent-Le", true, State::Malformed, 0, "",
         false},
        {"closed inside a length body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf", true,
         State::Malformed, 0, "", false},
        {"closed inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab",
         true, State::Malformed, 0, "", false},
        // Not HTTP, or HTTP broken.
        {"another protocol", "SSH-2.0-OpenSSH_9.2\r\n", false, State::Malformed, 0, "", false},
        {"binary", QByteArray("\x16\x03\x01\x00", 4), false, State::Malformed, 0, "", false},
        {"HTTP/2 preface answer", "HTTP/2 200\r\n\r\n", false, State::Malformed, 0, "", false},
        {"four-digit status", "HTTP/1.1 2000 OK\r\n\r\n", false, State::Malformed, 0, "", false},
        {"two-digit status", "HTTP/1.1 20 OK\r\n\r\n", false, State::Malformed, 0, "", false},
        {"switching protocols", "HTTP/1.1 101 Switching\r\n\r\n", false, State::Malformed, 0, "",
         false},
        {"folded header", "HTTP/1.1 200 OK\r\nX: a\r\n b\r\nContent-Length: 0\r\n\r\n", false,
         State::Malformed, 0, "", false},
        {"space before a colon", "HTTP/1.1 200 OK\r\nContent-Length : 1\r\n\r\nx", false,
         State::Malformed, 0, "", false},
        {"lengths that differ",
         "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", false,
         State::Malformed, 0, "", false},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false,
         State::Malformed, 0, "", false},
        {"unknown transfer coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
         false, State::Malformed, 0, "", false},
        {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0x5\r\nabcde",
         false, State::Malformed, 0, "", false},
        {"chunk data too long",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n", false,
         State::Malformed, 0, "", false},
        // Past the cap of 1000 bytes, announced or not.
        {"announced length over the cap", "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n", false,
         State::TooLarge, 0, "", false},
        {"length of 30 digits",
         "HTTP/1.1 200 OK\r\nContent-Length: 123456789012345678901234567890\r\n\r\n", false,
         State::TooLarge, 0, "", false},
        {"length of zeros", "HTTP/1.1 200 OK\r\nContent-Length: 0000000000000000000000000\r\n\r\n",
         false, State::Done, 200, "", true},
        {"unannounced body over the cap", "HTTP/1.1 200 OK\r\n\r\n" + QByteArray(1001, 'x'), false,
         State::TooLarge, 0, "", false},
        {"chunks over the cap",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1f4\r\n" + QByteArray(500, 'x') +
             "\r\n1f5\r\n",
         false, State::TooLarge, 0, "", false},
        {"chunk size past 64 bits",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
         "fffffffffffffffffffffffff\r\n",
         false, State::TooLarge, 0, "", false},
    };
    for (const auto& c : cases) {
        for (const bool byByte : {false, true}) {
            const Outcome o = Read(c.bytes, byByte, c.closed);
            // The suffix tells which way of feeding failed.
            const std::string name = std::string(c.name) + (byByte ? " (byte by byte)" : "");
            EXPECT_EQ(o.state, c.state) << name;
            EXPECT_EQ(o.status, c.status) << name;
            EXPECT_EQ(o.body, c.body) << name;
            EXPECT_EQ(o.keepAlive, c.keepAlive) << name;
        }
    }
}

// A server that sends an endless head, or endless trailers, must not make the reader hold
// more than the head limit.
TEST(HttpResponseReader, EndlessHeadOrTrailersAreRefusedAtTheLimit) {
    // The first head stops inside a header value and the second inside a trailer after the zero
    // chunk; the filler holds no line end, so neither line can ever finish.
    const QByteArray heads[] = {
        "HTTP/1.1 200 OK\r\nX-Long: ",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX-Trailer: ",
    };
    for (const QByteArray& head : heads) {
        HttpResponseReader reader(1000);
        reader.feed(head);
        const QByteArray filler(4096, 'a');
        int fed = 0;
        // At most 100 feeds of 4096 bytes (409600 in all), so a reader that never refuses ends the
        // loop instead of hanging.
        while (reader.state() != State::Malformed && fed < 100) {
            reader.feed(filler);
            ++fed;
        }
        EXPECT_EQ(reader.state(), State::Malformed) << head.constData();
        // Refusal may come only on the feed that crosses the limit, so one filler beyond
        // kMaxHeadBytes is allowed.
        EXPECT_LE(fed * filler.size(), HttpResponseReader::kMaxHeadBytes + filler.size());
    }
}
