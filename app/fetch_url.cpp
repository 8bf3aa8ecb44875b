#include "app/fetch_url.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QNetworkAccessManager>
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
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { abortFor(FetchOutcome::TimedOut); });
    if (options.cancel)
        QObject::connect(options.cancel, &FetchCancel::cancelled, &loop,
                         [&] { abortFor(FetchOutcome::Cancelled); });
    deadline.start(options.timeout);

    {
        InputGate gate(options.inputControl);
        if (!reply->isFinished())
            loop.exec(QEventLoop::AllEvents);
    }
    deadline.stop();

    if (abortedFor == FetchOutcome::Ok && reply->error() == QNetworkReply::NoError)
        body += reply->readAll();
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool failedStatus = result.httpStatus < 200 || result.httpStatus > 299;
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

QByteArray FetchUrl(const QByteArray& url, const FetchOptions& options) {
    return Fetch(url, options).body;
}
