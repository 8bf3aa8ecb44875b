#include "app/fetch_url.h"

#include "app/http_response_reader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <cctype>

void FetchCancel::cancel() {
    cancelled_ = true;
    emit cancelled();
}

namespace {

// One manager for the program, so connections to the same host are reused across a run.
QNetworkAccessManager* Manager() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

bool MustEscape(unsigned char byte) {
    if (byte <= 0x20 || byte >= 0x7f)
        return true;
    switch (byte) {
    case '"':
    case '#':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
        return true;
    default:
        return false;
    }
}

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

QByteArray EscapeForRequestLine(const QByteArray& url) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray escaped;
    escaped.reserve(url.size());
    for (qsizetype i = 0; i < url.size(); ++i) {
        const char c = url.at(i);
        const auto byte = static_cast<unsigned char>(c);
        // A lone "%" is escaped here: left to the URL class, it would re-escape every "%".
        const bool lonePercent =
            c == '%' && !(i + 2 < url.size() && IsHex(url.at(i + 1)) && IsHex(url.at(i + 2)));
        if (MustEscape(byte) || lonePercent) {
            escaped += '%';
            escaped += hex[byte >> 4];
            escaped += hex[byte & 0x0f];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// Swallows the user's presses, clicks, keys and wheel turns while a fetch waits, except those
// meant for the allowed control. Releases pass so that a press that began before the wait
// does not leave a control stuck down. Events to the native windows pass too: Qt hands them
// on to the widget under the pointer, and that delivery is what gets judged here.
class InputGate : public QObject {
public:
    explicit InputGate(QWidget* allowed) : allowed_(allowed) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            break;
        default:
            return false;
        }
        if (!watched->isWidgetType())
            return false;
        const auto* widget = static_cast<QWidget*>(watched);
        const bool allowed = allowed_ && (widget == allowed_ || allowed_->isAncestorOf(widget));
        return !allowed;
    }

private:
    QPointer<QWidget> allowed_;
};

// Idle keep-alive connections, one per host and port, so that a run of lookups on one
// server costs one connection, not one per lookup. A connection that the server closes, or
// that receives anything while idle, is dropped.
class ConnectionPool : public QObject {
public:
    static ConnectionPool& Instance() {
        static QPointer<ConnectionPool> pool;
        if (!pool)
            pool = new ConnectionPool(QCoreApplication::instance());
        return *pool;
    }

    // A connected socket to host:port that nobody uses, or nullptr.
    QTcpSocket* take(const QString& key) {
        QTcpSocket* socket = idle_.take(key);
        if (!socket)
            return nullptr;
        socket->disconnect(this);
        if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0) {
            delete socket;
            return nullptr;
        }
        return socket;
    }

    void put(const QString& key, QTcpSocket* socket) {
        if (QTcpSocket* previous = idle_.take(key))
            delete previous;
        while (idle_.size() >= kMaxIdle) {
            delete idle_.begin().value();
            idle_.erase(idle_.begin());
        }
        socket->setParent(this);
        idle_.insert(key, socket);
        auto drop = [this, key, socket] {
            if (idle_.value(key) == socket) {
                idle_.remove(key);
                socket->disconnect(this);
                socket->deleteLater();
            }
        };
        connect(socket, &QTcpSocket::disconnected, this, drop);
        connect(socket, &QTcpSocket::readyRead, this, drop);
    }

private:
    using QObject::QObject;
    static constexpr int kMaxIdle = 8;
    QHash<QString, QTcpSocket*> idle_;
};

bool IsSuccess(int status) {
    return status >= 200 && status <= 299;
}

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// As many redirects as Qt's own network access follows.
constexpr int kMaxRedirects = 50;

std::chrono::milliseconds Remaining(const QDeadlineTimer& deadline) {
    return std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime()));
}

// The fetch through Qt's network access, for what the direct way below does not do: HTTPS
// and proxies.
FetchResult FetchWithManager(const QUrl& address, const FetchOptions& options,
                             const QDeadlineTimer& deadline) {
    FetchResult result;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = Manager()->get(request);

    FetchOutcome abortedFor = FetchOutcome::Ok;
    auto abortFor = [&](FetchOutcome why) {
        if (abortedFor == FetchOutcome::Ok)
            abortedFor = why;
        reply->abort();
    };
    QByteArray body;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > options.maxBytes)
            abortFor(FetchOutcome::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        if (body.size() > options.maxBytes)
            abortFor(FetchOutcome::TooLarge);
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { abortFor(FetchOutcome::TimedOut); });
    if (options.cancel)
        QObject::connect(options.cancel, &FetchCancel::cancelled, &loop,
                         [&] { abortFor(FetchOutcome::Cancelled); });
    timer.start(Remaining(deadline));
    if (!reply->isFinished())
        loop.exec(QEventLoop::AllEvents);
    timer.stop();

    if (abortedFor == FetchOutcome::Ok && reply->error() == QNetworkReply::NoError)
        body += reply->readAll();
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool failedStatus = !IsSuccess(result.httpStatus);
    if (abortedFor != FetchOutcome::Ok)
        result.outcome = abortedFor;
    else if (body.size() > options.maxBytes)
        result.outcome = FetchOutcome::TooLarge;
    else if (result.httpStatus >= 300 && failedStatus)
        result.outcome = FetchOutcome::HttpError;
    else if (reply->error() != QNetworkReply::NoError || failedStatus)
        result.outcome = FetchOutcome::Failed;
    else
        result.outcome = FetchOutcome::Ok;
    if (result.outcome == FetchOutcome::Ok)
        result.body = std::move(body);

    reply->disconnect();
    delete reply;
    return result;
}

// "GET /path?query HTTP/1.1" and the few headers a plain GET needs.
QByteArray RequestFor(const QUrl& address) {
    QByteArray target =
        address.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = address.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (address.port() != -1 && address.port() != 80)
        host += ':' + QByteArray::number(address.port());
    return "GET " + target + " HTTP/1.1\r\nHost: " + host +
           "\r\nUser-Agent: Mozilla/5.0\r\nAccept: */*\r\nConnection: keep-alive\r\n\r\n";
}

// Sends one GET over an idle connection to the host, or a new one, and reads the answer: up
// to the end of its body for a success, up to the end of its head otherwise. Ok means that
// reader holds a response. A reused connection that the server closed before answering is
// replaced by a new one once.
FetchOutcome Exchange(const QUrl& address, const FetchOptions& options,
                      const QDeadlineTimer& deadline, HttpResponseReader& reader) {
    const QString host = address.host(QUrl::FullyEncoded);
    const quint16 port = quint16(address.port(80));
    const QString key = host + QLatin1Char(' ') + QString::number(port);
    const QByteArray request = RequestFor(address);
    ConnectionPool& pool = ConnectionPool::Instance();

    for (int attempt = 0;; ++attempt) {
        QTcpSocket* socket = attempt == 0 ? pool.take(key) : nullptr;
        const bool reused = socket != nullptr;
        if (!socket) {
            socket = new QTcpSocket;
            socket->setProxy(QNetworkProxy::NoProxy);
        }
        socket->setParent(nullptr);

        FetchOutcome abortedFor = FetchOutcome::Ok;
        bool received = false;
        bool closed = false;
        auto answered = [&] {
            return reader.state() != HttpResponseReader::State::Head &&
                   (reader.state() != HttpResponseReader::State::Body ||
                    !IsSuccess(reader.status()));
        };
        auto readAvailable = [&] {
            const QByteArray bytes = socket->readAll();
            received = received || !bytes.isEmpty();
            reader.feed(bytes);
        };
        {
            // Everything is connected before the socket starts: a connection can fail at once.
            QEventLoop loop;
            bool over = false;
            auto end = [&] {
                over = true;
                loop.quit();
            };
            QObject::connect(socket, &QTcpSocket::readyRead, &loop, [&] {
                readAvailable();
                if (answered())
                    end();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, &loop, [&] {
                closed = true;
                end();
            });
            QObject::connect(socket, &QAbstractSocket::errorOccurred, &loop, [&] {
                closed = true;
                end();
            });
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
                abortedFor = FetchOutcome::TimedOut;
                end();
            });
            if (options.cancel)
                QObject::connect(options.cancel, &FetchCancel::cancelled, &loop, [&] {
                    abortedFor = FetchOutcome::Cancelled;
                    end();
                });
            timer.start(Remaining(deadline));
            if (!reused)
                socket->connectToHost(host, port);
            if (!over)
                socket->write(request);
            if (!over)
                loop.exec(QEventLoop::AllEvents);
        }

        if (abortedFor == FetchOutcome::Ok && closed) {
            // What came with the close is still to be read; then the close may end the body.
            readAvailable();
            if (!received && reused && attempt == 0) {
                // The server had closed the idle connection: the request never reached it.
                socket->abort();
                delete socket;
                continue;
            }
            if (!answered())
                reader.finish();
        }
        const bool keep = abortedFor == FetchOutcome::Ok && !closed && reader.keepAlive() &&
                          socket->state() == QAbstractSocket::ConnectedState;
        if (keep) {
            pool.put(key, socket);
        } else {
            socket->abort();
            delete socket;
        }
        if (abortedFor != FetchOutcome::Ok)
            return abortedFor;
        if (reader.state() == HttpResponseReader::State::TooLarge)
            return FetchOutcome::TooLarge;
        return answered() && reader.state() != HttpResponseReader::State::Malformed
                   ? FetchOutcome::Ok
                   : FetchOutcome::Failed;
    }
}

// Plain HTTP without a proxy, on this thread's own connections: no hand-over to a network
// thread and back for every request, which is most of what a lookup costs on a near server.
FetchResult FetchDirect(QUrl address, const FetchOptions& options, const QDeadlineTimer& deadline) {
    FetchResult result;
    for (int redirects = 0;; ++redirects) {
        HttpResponseReader reader(options.maxBytes);
        result.outcome = Exchange(address, options, deadline, reader);
        if (result.outcome != FetchOutcome::Ok)
            return result;
        result.httpStatus = reader.status();
        if (IsSuccess(reader.status())) {
            result.body = reader.body();
            return result;
        }
        if (!IsRedirect(reader.status()) || reader.location().isEmpty()) {
            result.outcome = FetchOutcome::HttpError;
            return result;
        }
        const QUrl next = address.resolved(
            QUrl::fromEncoded(EscapeForRequestLine(reader.location()), QUrl::TolerantMode));
        result.outcome = FetchOutcome::Failed;
        if (redirects == kMaxRedirects || !next.isValid() || next.host().isEmpty())
            return result;
        // Never from HTTPS down to HTTP; up is fine, and Qt's network access does HTTPS.
        if (next.scheme() == QLatin1String("https"))
            return FetchWithManager(next, options, deadline);
        if (next.scheme() != QLatin1String("http"))
            return result;
        address = next;
    }
}

bool ThroughProxy(const QUrl& address) {
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(address));
    return !proxies.isEmpty() && proxies.first().type() != QNetworkProxy::NoProxy &&
           proxies.first().type() != QNetworkProxy::DefaultProxy;
}

} // namespace

FetchResult Fetch(const QByteArray& url, const FetchOptions& options) {
    FetchResult result;
    if (options.cancel && options.cancel->isCancelled()) {
        result.outcome = FetchOutcome::Cancelled;
        return result;
    }
    const QUrl address = QUrl::fromEncoded(EscapeForRequestLine(url), QUrl::TolerantMode);
    const QString scheme = address.scheme();
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return result;

    const QDeadlineTimer deadline(options.timeout);
    InputGate gate(options.inputControl);
    if (scheme == QLatin1String("http") && !ThroughProxy(address))
        return FetchDirect(address, options, deadline);
    return FetchWithManager(address, options, deadline);
}

QByteArray FetchUrl(const QByteArray& url, const FetchOptions& options) {
    return Fetch(url, options).body;
}
