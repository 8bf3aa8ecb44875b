#include "http_test_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

HttpTestServer::HttpTestServer() : server_(new QTcpServer(this)) {
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    answerAll(200, "ok");
}

HttpTestServer::~HttpTestServer() = default;

quint16 HttpTestServer::port() const {
    return server_->serverPort();
}

QString HttpTestServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void HttpTestServer::answerAll(int status, const QByteArray& body, const QByteArray& contentType) {
    handler_ = [status, body, contentType](const Request&, QTcpSocket* socket) {
        socket->write(Response(status, body, contentType));
    };
}

QByteArray HttpTestServer::Response(int status, const QByteArray& body,
                                    const QByteArray& contentType, const QByteArray& extraHeaders) {
    QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + (status < 400 ? " OK" : " Error") +
                   "\r\nContent-Type: " + contentType +
                   "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
                   extraHeaders + "\r\n";
    return r + body;
}

void HttpTestServer::OnReadyRead(QTcpSocket* socket) {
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
