/*
 * Parses one HTTP/1.x response from bytes fed in pieces of any size. feed() appends to buffer_ and
 * calls advance() until it returns false: readHead waits for the blank line, parseHead picks the
 * framing (none, Content-Length, chunked, or until close), and readBody or readChunked move bytes
 * into body_ within maxBody_. Once Done, further bytes are only counted in leftover_; after
 * Malformed or TooLarge the buffers are cleared and input is ignored. finish() marks the end of
 * input, completing a body framed by the connection's close.
 */
#include "app/http_response_reader.h"

#include <QList>

namespace {

// A chunk-size line, extensions included, longer than this is refused rather than buffered without
// bound.
constexpr qsizetype kMaxChunkLine = 1024;

// The position just past the blank line that ends a head, searching from `from`; -1 when
// there is none yet. Lines may end in CR LF or in a bare LF.
qsizetype FindHeadEnd(const QByteArray& bytes, qsizetype from) {
    // For "A\r\n\r\n" the LF at 2 is followed by a CR at 3 and an LF at 4, so the head ends at 5.
    for (qsizetype i = bytes.indexOf('\n', from); i >= 0; i = bytes.indexOf('\n', i + 1)) {
        qsizetype j = i + 1;
        if (j < bytes.size() && bytes.at(j) == '\r')
            ++j;
        if (j < bytes.size() && bytes.at(j) == '\n')
            return j + 1;
    }
    return -1;
}

QByteArray WithoutCr(const QByteArray& line) {
    return line.endsWith('\r') ? line.chopped(1) : line;
}

bool AllDigits(const QByteArray& text) {
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsTokenChar(char c) {
    // Visible ASCII without the listed separators, so a space or tab before the colon makes the
    // header line malformed.
    return c > ' ' && c < 0x7f && c != ':' && c != '(' && c != ')' && c != ',' && c != '"';
}

// The comma-separated, trimmed, lower-case elements of a header's values.
QList<QByteArray> Elements(const QByteArray& values) {
    QList<QByteArray> elements;
    for (const QByteArray& element : values.split(',')) {
        const QByteArray trimmed = element.trimmed().toLower();
        if (!trimmed.isEmpty())
            elements.append(trimmed);
    }
    return elements;
}

} // namespace

HttpResponseReader::State HttpResponseReader::feed(QByteArrayView bytes) {
    switch (state_) {
    case State::Done:
        // Bytes after a complete response are not parsed, only added to leftover_, which already
        // holds what followed the response in the buffer.
        leftover_ += bytes.size();
        return state_;
    case State::Malformed:
    case State::TooLarge:
        return state_;
    case State::Head:
    case State::Body:
        break;
    }
    buffer_.append(bytes.data(), bytes.size());
    // Each step returns true when the next one may run on what is buffered; the empty loop repeats
    // until a step has to wait or the reader ends.
    while (advance()) {
    }
    return state_;
}

HttpResponseReader::State HttpResponseReader::finish() {
    // Only a body framed by the connection's close is complete at end of input; ending anywhere
    // else in head or body is malformed, while Done and failed states come back unchanged.
    if (state_ == State::Body && framing_ == Framing::UntilClose)
        finishResponse();
    else if (state_ == State::Head || state_ == State::Body)
        fail(State::Malformed);
    return state_;
}

bool HttpResponseReader::advance() {
    switch (state_) {
    case State::Head:
        return readHead();
    case State::Body:
        return readBody();
    default:
        return false;
    }
}

// Returning false lets steps write "return fail(...)" and stop the loop in one line.
bool HttpResponseReader::fail(State why) {
    state_ = why;
    buffer_.clear();
    body_.clear();
    return false;
}

void HttpResponseReader::finishResponse() {
    state_ = State::Done;
    // Bytes buffered past the response's end are counted, not kept.
    leftover_ = buffer_.size();
    buffer_.clear();
}

bool HttpResponseReader::readHead() {
    // Anything else than HTTP/1.x shows in its first bytes: fail there, not at a time-out.
    static const QByteArray kStart("HTTP/1.");
    // Only as much as has arrived is compared: "HTT" passes for now, and "HTTX" fails as soon as
    // its fourth byte comes.
    const qsizetype probe = qMin(buffer_.size(), kStart.size());
    if (QByteArrayView(buffer_.constData(), probe) != QByteArrayView(kStart.constData(), probe))
        return fail(State::Malformed);
    // Rescanning from two bytes before the last search's end finds a blank line split across feeds
    // ("\r\n" then "\r\n") without searching the whole buffer again.
    const qsizetype end = FindHeadEnd(buffer_, qMax<qsizetype>(0, headScanned_ - 2));
    if (end < 0) {
        headScanned_ = buffer_.size();
        // A head that grows past kMaxHeadBytes without its blank line is refused.
        if (buffer_.size() > kMaxHeadBytes)
            return fail(State::Malformed);
        return false;
    }
    if (end > kMaxHeadBytes)
        return fail(State::Malformed);
    const QByteArray head = buffer_.left(end);
    buffer_.remove(0, end);
    headScanned_ = 0;
    // parseHead returns true after an interim 1xx answer, so the loop reads the next head from
    // what remains.
    return parseHead(head);
}

bool HttpResponseReader::parseHead(const QByteArray& head) {
    QList<QByteArray> lines = head.split('\n');
    // The head ends in a blank line, which split() gives as two empty pieces at most.
    while (!lines.isEmpty() && WithoutCr(lines.last()).isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return fail(State::Malformed);

    // "HTTP/1.x 200 OK": the version, one space, three digits, then a space or the end.
    const QByteArray statusLine = WithoutCr(lines.takeFirst());
    // In "HTTP/1.1 200 OK", index 7 is the minor version, 8 a space, 9 to 11 the status, and 12 a
    // space or the end; "HTTP/1.1 200" alone, twelve bytes, passes.
    if (statusLine.size() < 12 || (statusLine.at(7) != '0' && statusLine.at(7) != '1') ||
        statusLine.at(8) != ' ' || !AllDigits(statusLine.mid(9, 3)) ||
        (statusLine.size() > 12 && statusLine.at(12) != ' '))
        return fail(State::Malformed);
    const int status = statusLine.mid(9, 3).toInt();
    // Three digits below 100, such as "099", are not a status.
    if (status < 100)
        return fail(State::Malformed);

    QByteArray contentLength, transferEncoding, connection, location;
    bool haveLength = false;
    bool haveLocation = false;
    for (const QByteArray& raw : lines) {
        const QByteArray line = WithoutCr(raw);
        const qsizetype colon = line.indexOf(':');
        // No folded lines, and a name of token characters right up to its colon.
        if (colon <= 0)
            return fail(State::Malformed);
        for (qsizetype i = 0; i < colon; ++i)
            if (!IsTokenChar(line.at(i)))
                return fail(State::Malformed);
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            // Repeated Content-Length values are joined with commas so they can be compared below;
            // Transfer-Encoding and Connection are gathered the same way, and only the first
            // Location is kept.
            contentLength += (haveLength ? "," : "") + value;
            haveLength = true;
        } else if (name == "transfer-encoding") {
            transferEncoding += ',' + value;
        } else if (name == "connection") {
            connection += ',' + value;
        } else if (name == "location" && !haveLocation) {
            location = value;
            haveLocation = true;
        }
    }

    if (status < 200) {
        // An interim answer; the real one follows. Nothing here asked to switch protocols.
        if (status == 101)
            return fail(State::Malformed);
        return true;
    }

    status_ = status;
    http11_ = statusLine.at(7) == '1';
    location_ = location;
    const QList<QByteArray> connectionOptions = Elements(connection);
    // HTTP/1.1 keeps the connection unless "close" is listed; HTTP/1.0 keeps it only when
    // "keep-alive" is.
    keepAlive_ =
        http11_ ? !connectionOptions.contains("close") : connectionOptions.contains("keep-alive");

    const QList<QByteArray> codings = Elements(transferEncoding);
    // 204 and 304 take no body whatever their headers say, and a transfer coding is judged before
    // any Content-Length.
    if (status == 204 || status == 304) {
        framing_ = Framing::None;
    } else if (!codings.isEmpty()) {
        // Only "chunked" is understood; a body in any other transfer coding cannot be read.
        if (codings != QList<QByteArray>{"chunked"})
            return fail(State::Malformed);
        framing_ = Framing::Chunked;
        chunkStep_ = ChunkStep::Size;
    } else if (haveLength) {
        // Repeated lengths must agree; anything but plain digits is refused.
        const QList<QByteArray> values = contentLength.split(',');
        const QByteArray first = values.first().trimmed();
        for (const QByteArray& value : values)
            if (!AllDigits(value.trimmed()) || value.trimmed() != first)
                return fail(State::Malformed);
        // Leading zeros go, keeping one digit: "0007" reads as "7" and "000" as "0", so zeros
        // never trip the 18-digit limit, and 18 digits always fit in a qint64.
        qsizetype zeros = 0;
        while (zeros + 1 < first.size() && first.at(zeros) == '0')
            ++zeros;
        const QByteArray digits = first.mid(zeros);
        if (digits.size() > 18 || digits.toLongLong() > maxBody_)
            return fail(State::TooLarge);
        framing_ = Framing::Length;
        remaining_ = digits.toLongLong();
    } else {
        framing_ = Framing::UntilClose;
        // A body that runs to the connection's close leaves no connection to reuse.
        keepAlive_ = false;
    }
    state_ = State::Body;
    // No body, or a zero length, completes the response with its head; returning false ends the
    // loop, and bytes still buffered count as leftover_.
    if (framing_ == Framing::None || (framing_ == Framing::Length && remaining_ == 0)) {
        finishResponse();
        return false;
    }
    return true;
}

bool HttpResponseReader::takeBody(qint64 count) {
    // The cap counts the whole body, across every chunk taken so far.
    if (body_.size() + count > maxBody_)
        return fail(State::TooLarge);
    body_.append(buffer_.constData(), count);
    buffer_.remove(0, count);
    return true;
}

bool HttpResponseReader::readBody() {
    switch (framing_) {
    case Framing::Length: {
        // Takes what has arrived, at most the bytes still owed; anything past them stays buffered
        // and becomes leftover_ once the body is complete.
        const qint64 count = qMin<qint64>(remaining_, buffer_.size());
        if (!takeBody(count))
            return false;
        remaining_ -= count;
        if (remaining_ == 0)
            finishResponse();
        return false;
    }
    case Framing::UntilClose:
        // Everything goes to the body until finish(); a body past the cap ends in TooLarge through
        // takeBody.
        takeBody(buffer_.size());
        return false;
    case Framing::Chunked:
        return readChunked();
    case Framing::None:
        finishResponse();
        return false;
    }
    return false;
}

bool HttpResponseReader::readChunked() {
    switch (chunkStep_) {
    case ChunkStep::Size: {
        const qsizetype end = buffer_.indexOf('\n');
        if (end < 0) {
            if (buffer_.size() > kMaxChunkLine)
                return fail(State::Malformed);
            return false;
        }
        if (end > kMaxChunkLine)
            return fail(State::Malformed);
        QByteArray line = WithoutCr(buffer_.left(end));
        buffer_.remove(0, end + 1);
        // Chunk extensions after ";" are dropped: "1a;x=y" gives a chunk of 26 bytes.
        const qsizetype extension = line.indexOf(';');
        if (extension >= 0)
            line.truncate(extension);
        line = line.trimmed();
        if (line.isEmpty())
            return fail(State::Malformed);
        // The check before each shift keeps size * 16 + digit within maxBody_, so the sum never
        // overflows; with a cap of 100, "70" fails at the "0", as 7 > (100 - 0) / 16 = 6.
        qint64 size = 0;
        for (const char c : line) {
            const int digit = HexValue(c);
            if (digit < 0)
                return fail(State::Malformed);
            // Past the cap there is no need to know how far past.
            if (size > (maxBody_ - digit) / 16)
                return fail(State::TooLarge);
            size = size * 16 + digit;
        }
        // A chunk that fits by itself may still overflow the cap together with the body already
        // taken.
        if (body_.size() + size > maxBody_)
            return fail(State::TooLarge);
        remaining_ = size;
        // Size zero marks the last chunk: trailers follow, and the response ends at their blank
        // line.
        chunkStep_ = size == 0 ? ChunkStep::Trailers : ChunkStep::Data;
        return true;
    }
    case ChunkStep::Data: {
        const qint64 count = qMin<qint64>(remaining_, buffer_.size());
        if (!takeBody(count))
            return false;
        remaining_ -= count;
        // Part of the chunk is still to come.
        if (remaining_ > 0)
            return false;
        chunkStep_ = ChunkStep::DataEnd;
        return true;
    }
    case ChunkStep::DataEnd:
        // The chunk's data ends in CR LF (a bare LF is tolerated).
        if (buffer_.startsWith("\r\n")) {
            buffer_.remove(0, 2);
        } else if (buffer_.startsWith('\n')) {
            buffer_.remove(0, 1);
        } else if (buffer_.isEmpty() || buffer_ == "\r") {
            // Nothing yet, or a lone CR that may be the start of CR LF: wait for more bytes.
            return false;
        } else {
            return fail(State::Malformed);
        }
        chunkStep_ = ChunkStep::Size;
        return true;
    case ChunkStep::Trailers: {
        // Trailer lines up to a blank one; their content is of no use here.
        const qsizetype end = buffer_.indexOf('\n');
        if (end < 0) {
            if (trailerBytes_ + buffer_.size() > kMaxHeadBytes)
                return fail(State::Malformed);
            return false;
        }
        // Trailer lines count against the same limit as a head, their line ends included.
        trailerBytes_ += end + 1;
        if (trailerBytes_ > kMaxHeadBytes)
            return fail(State::Malformed);
        const bool blank = WithoutCr(buffer_.left(end)).isEmpty();
        buffer_.remove(0, end + 1);
        if (blank) {
            finishResponse();
            return false;
        }
        return true;
    }
    }
    return false;
}
