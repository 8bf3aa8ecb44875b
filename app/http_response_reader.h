#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Reads one HTTP/1.x response to a GET from the bytes of a connection as they arrive, in
// pieces of any size. Interim 1xx answers are skipped. It keeps no more than the head (at
// most 64 KiB), the framing bytes it is working on and a body of at most maxBodyBytes, so a
// hostile or broken server cannot make it hold more. Anything that is not HTTP/1.x, or that
// breaks its framing, ends as Malformed at once.
class HttpResponseReader {
public:
    enum class State { Head, Body, Done, Malformed, TooLarge };

    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;

    explicit HttpResponseReader(qint64 maxBodyBytes) : maxBody_(maxBodyBytes) {}

    // Takes the next bytes of the connection. Bytes that come after the end of the response
    // are not taken; leftover() counts them.
    State feed(QByteArrayView bytes);
    // The connection was closed: this ends a body that runs until the close; any other
    // response not yet complete was cut short.
    State finish();

    State state() const { return state_; }
    // The final head has been read: status() and the headers below are known.
    bool headRead() const { return state_ == State::Body || state_ == State::Done; }
    int status() const { return status_; }
    const QByteArray& location() const { return location_; }
    const QByteArray& body() const { return body_; }
    // The connection can carry another request: the response was framed by its length or
    // its chunks, the server did not ask to close, and nothing followed the response.
    bool keepAlive() const { return state_ == State::Done && keepAlive_ && leftover_ == 0; }
    qsizetype leftover() const { return leftover_; }

private:
    enum class Framing { None, Length, Chunked, UntilClose };
    enum class ChunkStep { Size, Data, DataEnd, Trailers };

    bool advance();
    bool readHead();
    bool readBody();
    bool readChunked();
    bool parseHead(const QByteArray& head);
    bool takeBody(qint64 count);
    bool fail(State why);
    void finishResponse();

    qint64 maxBody_;
    State state_ = State::Head;
    QByteArray buffer_;         // bytes not yet consumed: head, chunk framing, trailers
    qsizetype headScanned_ = 0; // how far buffer_ was searched for the end of the head
    int status_ = 0;
    bool http11_ = false;
    bool keepAlive_ = false;
    QByteArray location_;
    Framing framing_ = Framing::None;
    qint64 remaining_ = 0; // of the body (Length) or of the current chunk (Chunked)
    ChunkStep chunkStep_ = ChunkStep::Size;
    qsizetype trailerBytes_ = 0;
    QByteArray body_;
    qsizetype leftover_ = 0;
};
