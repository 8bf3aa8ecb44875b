#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>

class QNetworkAccessManager;

// Lets code outside a waiting fetch abort it (a stop control, a closing window).
class FetchCancel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isCancelled() const { return cancelled_; }
    // Aborts the fetch in flight; later fetches with this token fail at once until reset().
    void cancel();
    void reset() { cancelled_ = false; }

signals:
    void cancelled();

private:
    bool cancelled_ = false;
};

struct FetchOptions {
    // For the whole exchange, from sending the request to the last byte of the body.
    std::chrono::milliseconds timeout{15000};
    // A body longer than this is a failed fetch.
    qint64 maxBytes = 8 * 1024 * 1024;
    const FetchCancel* cancel = nullptr;
    // While the fetch waits, user input reaches only this control and its children (a stop
    // button); everything else of the program keeps painting but takes no input.
    QPointer<QObject> inputControl;
    // The manager the request goes through, made by newFetchManager: the fetches of a run
    // share one, and with it their connections. Without one, the fetch makes its own.
    QNetworkAccessManager* manager = nullptr;
};

enum class FetchOutcome { Ok, HttpError, TimedOut, TooLarge, Cancelled, Failed };

struct FetchResult {
    QByteArray body; // empty unless outcome is Ok
    FetchOutcome outcome = FetchOutcome::Failed;
    int httpStatus = 0; // 0 when no answer came
};

// A network access manager for Fetch. It keeps connections open between requests and takes
// its proxies from the system settings and the usual variables (http_proxy, https_proxy,
// no_proxy...), asked once per scheme, host and port for its lifetime.
std::unique_ptr<QNetworkAccessManager> newFetchManager();

// One blocking HTTP GET of url, given as the bytes of the address. Bytes that cannot stand
// in a request line (controls, space, non-ASCII, " # < > \ ^ ` { | } and a "%" that starts
// no escape) are percent-encoded; every other byte is sent as it stands, except that the URL
// class writes existing escapes in its normal form (upper-case hex, escapes of letters,
// digits and - . _ ~ decoded), which means the same address, and "." and ".." segments of the
// path (not of the query) are resolved as browsers do. The body comes decoded when the
// server compressed it (gzip, deflate, br, zstd). A status outside 200..299 is a failure.
// Redirects are followed, at most 50 and never from HTTPS down to HTTP. Call it on the GUI
// thread only.
FetchResult fetch(const QByteArray& url, const FetchOptions& options = {});

// The body of a successful Fetch; empty bytes for every failure.
QByteArray FetchUrl(const QByteArray& url, const FetchOptions& options = {});
