#include "http_test_server.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Made once for these tests with openssl: P-256, valid for a hundred years.
const char kCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBmjCCAUGgAwIBAgIUedD/JiXuDuiYL3tLPCob4G+/MsMwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxMzAxNTczOVoYDzIxMjYxMTE5
MDE1NzM5WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAT7ZDTjKmc5J2YA5AbC6qkyfuSLmnv1X+j/oU+UIwF9JHYZURtVXlfO
hcTv4GyXLsF5WtGwYTaWHN7HOCx1rCRBo28wbTAdBgNVHQ4EFgQU1L4IQ7QtV2ea
poFZrpBsFf4teSAwHwYDVR0jBBgwFoAU1L4IQ7QtV2eapoFZrpBsFf4teSAwDwYD
VR0TAQH/BAUwAwEB/zAaBgNVHREEEzARhwR/AAABgglsb2NhbGhvc3QwCgYIKoZI
zj0EAwIDRwAwRAIgCL1bihFZLmgWnSb93vCJ36ghwt6d58gwWgyOdNmicxACIERQ
os34aeezlVm/Ip7BCEyk4Uk8mgt3c8ZMgZ0F4aU0
-----END CERTIFICATE-----)";

const char kKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg/7JlApB55C2m2TKn
jHeBn8qja43qX4CQTLzeNVOSeAyhRANCAAT7ZDTjKmc5J2YA5AbC6qkyfuSLmnv1
X+j/oU+UIwF9JHYZURtVXlfOhcTv4GyXLsF5WtGwYTaWHN7HOCx1rCRB
-----END PRIVATE KEY-----)";

} // namespace

HttpTestServer::HttpTestServer(Scheme scheme) : scheme_(scheme) {
    if (scheme == Scheme::Https) {
        auto* tls = new QSslServer(this);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate());
        configuration.setPrivateKey(QSslKey(QByteArray(kKey), QSsl::Ec));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls->setSslConfiguration(configuration);
        server_ = tls;
    } else {
        server_ = new QTcpServer(this);
    }
    server_->listen(QHostAddress::LocalHost, 0);
    // A TLS connection becomes pending once its handshake is done.
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            if (socket->bytesAvailable() > 0)
                onReadyRead(socket);
        }
    });
    answerAll(200, "ok");
}

QSslCertificate HttpTestServer::certificate() {
    return QSslCertificate(QByteArray(kCertificate));
}

HttpTestServer::~HttpTestServer() = default;

quint16 HttpTestServer::port() const {
    return server_->serverPort();
}

QString HttpTestServer::baseUrl() const {
    const QString scheme =
        scheme_ == Scheme::Https ? QStringLiteral("https") : QStringLiteral("http");
    return scheme + QStringLiteral("://127.0.0.1:%1").arg(port());
}

void HttpTestServer::answerAll(int status, const QByteArray& body, const QByteArray& contentType) {
    handler_ = [status, body, contentType](const Request&, QTcpSocket* socket) {
        socket->write(response(status, body, contentType));
    };
}

QByteArray HttpTestServer::response(int status, const QByteArray& body,
                                    const QByteArray& contentType, const QByteArray& extraHeaders) {
    QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + (status < 400 ? " OK" : " Error") +
                   "\r\nContent-Type: " + contentType +
                   "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
                   extraHeaders + "\r\n";
    return r + body;
}

void HttpTestServer::onReadyRead(QTcpSocket* socket) {
    QByteArray buffer = socket->property("pending").toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            break;
        const QByteArray head = buffer.left(end);
        buffer.remove(0, end + 4);
        const qsizetype lineEnd = head.indexOf("\r\n");
        const QByteArray line = lineEnd < 0 ? head : head.left(lineEnd);
        const QList<QByteArray> parts = line.split(' ');
        Request request;
        request.method = parts.value(0);
        request.target = parts.value(1);
        request.headers = lineEnd < 0 ? QByteArray() : head.mid(lineEnd + 2);
        requests.append(request);
        if (handler_)
            handler_(request, socket);
    }
    socket->setProperty("pending", buffer);
}
