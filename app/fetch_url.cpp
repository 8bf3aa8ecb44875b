#include "app/fetch_url.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <cctype>

void FetchCancel::cancel() {
    cancelled_ = true;
    emit cancelled();
}

namespace {

bool mustEscape(unsigned char byte) {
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

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

QByteArray escapeForRequestLine(const QByteArray& url) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray escaped;
    escaped.reserve(url.size());
    for (qsizetype i = 0; i < url.size(); ++i) {
        const char c = url.at(i);
        const auto byte = static_cast<unsigned char>(c);
        // A lone "%" is escaped here: left to the URL class, it would re-escape every "%".
        const bool lonePercent =
            c == '%' && !(i + 2 < url.size() && isHex(url.at(i + 1)) && isHex(url.at(i + 2)));
        if (mustEscape(byte) || lonePercent) {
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
    explicit InputGate(QObject* allowed) : allowed_(allowed) {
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
        // A control's children are its QObject children: the gate needs no widget library.
        for (const QObject* at = watched; at; at = at->parent())
            if (at == allowed_)
                return false;
        return true;
    }

private:
    QPointer<QObject> allowed_;
};

// The system's proxies (its settings, or http_proxy, no_proxy and the like), asked once per
// scheme, host and port: asking costs about half a millisecond, as much as the rest of a
// request to a near server.
class SystemProxies : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        const QString key = query.protocolTag() + QLatin1Char(' ') + query.peerHostName() +
                            QLatin1Char(' ') + QString::number(query.peerPort());
        const QMutexLocker lock(&mutex_);
        auto known = proxies_.constFind(key);
        if (known == proxies_.cend())
            known = proxies_.insert(key, systemProxyForQuery(query));
        return *known;
    }

private:
    QMutex mutex_; // Qt may ask from its network thread
    QHash<QString, QList<QNetworkProxy>> proxies_;
};

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// As many redirects as browsers and curl allow at most.
constexpr int kMaxRedirects = 50;

} // namespace

std::unique_ptr<QNetworkAccessManager> newFetchManager() {
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setProxyFactory(new SystemProxies);
    return manager;
}

FetchResult fetch(const QByteArray& url, const FetchOptions& options) {
    FetchResult result;
    if (options.cancel && options.cancel->isCancelled()) {
        result.outcome = FetchOutcome::Cancelled;
        return result;
    }
    const QUrl address = QUrl::fromEncoded(escapeForRequestLine(url), QUrl::TolerantMode);
    const QString scheme = address.scheme();
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return result;

    std::unique_ptr<QNetworkAccessManager> ownManager;
    QNetworkAccessManager* manager = options.manager;
    if (!manager) {
        ownManager = newFetchManager();
        manager = ownManager.get();
    }
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    // Every lookup stands on its own: nothing a server sets is sent back with the next one.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    const InputGate gate(options.inputControl);
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(options.timeout);
    QNetworkReply* reply = manager->get(request);

    FetchOutcome abortedFor = FetchOutcome::Ok;
    auto abortFor = [&](FetchOutcome why) {
        if (abortedFor == FetchOutcome::Ok)
            abortedFor = why;
        reply->abort();
    };
    auto status = [&] {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    QByteArray body;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        // A redirect is judged when the reply ends (followed, or a failure then); any other
        // status outside 2xx fails at once, without its body.
        if (isRedirect(status()))
            return;
        if (!isSuccess(status())) {
            abortFor(FetchOutcome::HttpError);
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > options.maxBytes)
            abortFor(FetchOutcome::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        // Decoded bytes: a compressed body is held to the cap once inflated.
        body += reply->readAll();
        if (body.size() > options.maxBytes)
            abortFor(FetchOutcome::TooLarge);
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { abortFor(FetchOutcome::TimedOut); });
    if (options.cancel)
        QObject::connect(options.cancel, &FetchCancel::cancelled, &loop,
                         [&] { abortFor(FetchOutcome::Cancelled); });
    if (!reply->isFinished())
        loop.exec(QEventLoop::AllEvents);
    timer.stop();

    result.httpStatus = status();
    const QNetworkReply::NetworkError error = reply->error();
    if (abortedFor == FetchOutcome::Ok && error == QNetworkReply::NoError)
        body += reply->readAll();
    if (abortedFor != FetchOutcome::Ok)
        result.outcome = abortedFor;
    else if (body.size() > options.maxBytes)
        result.outcome = FetchOutcome::TooLarge;
    else if (error == QNetworkReply::NoError && isSuccess(result.httpStatus))
        result.outcome = FetchOutcome::Ok;
    else if (result.httpStatus >= 300 && error != QNetworkReply::TooManyRedirectsError &&
             error != QNetworkReply::InsecureRedirectError)
        result.outcome = FetchOutcome::HttpError;
    else
        result.outcome = FetchOutcome::Failed;
    if (result.outcome == FetchOutcome::Ok)
        result.body = std::move(body);

    reply->disconnect();
    delete reply;
    return result;
}

QByteArray FetchUrl(const QByteArray& url, const FetchOptions& options) {
    return fetch(url, options).body;
}
