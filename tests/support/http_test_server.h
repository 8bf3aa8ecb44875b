#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 (a free port) for tests, plain or over TLS. It runs on
// the test's own event loop and records every request line. The handler answers by writing to
// the socket (or misbehaves on purpose: never answers, closes early, trickles).
class HttpTestServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target; // exactly as it reached the server
        QByteArray headers;
    };
    using Handler = std::function<void(const Request&, QTcpSocket*)>;

    enum class Scheme { Http, Https };

    explicit HttpTestServer(Scheme scheme = Scheme::Http);
    ~HttpTestServer() override;

    // The self-signed certificate, for 127.0.0.1, that an Https server shows.
    static QSslCertificate certificate();

    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT"
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // Shorthand: every request gets this status and body.
    void answerAll(int status, const QByteArray& body, const QByteArray& contentType = "text/html");

    static QByteArray response(int status, const QByteArray& body,
                               const QByteArray& contentType = "text/html",
                               const QByteArray& extraHeaders = {});

    QList<Request> requests;

private:
    void onReadyRead(QTcpSocket* socket);

    QTcpServer* server_;
    Scheme scheme_;
    Handler handler_;
};
