#include "faulty_servers.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace faulty {

using Request = HttpTestServer::Request;

HttpTestServer::Handler NeverAnswers() {
    return [](const Request&, QTcpSocket*) {};
}

HttpTestServer::Handler Trickles(const QByteArray& response, std::chrono::milliseconds interval) {
    return [response, interval](const Request&, QTcpSocket* socket) {
        // The timer belongs to the socket: it ends with the connection.
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, response, sent] {
            if (*sent >= response.size()) {
                timer->stop();
                return;
            }
            socket->write(response.mid((*sent)++, 1));
        });
        timer->start(interval);
    };
}

HttpTestServer::Handler ClosesInTheBody(const QByteArray& body) {
    return [body](const Request&, QTcpSocket* socket) {
        const QByteArray whole = HttpTestServer::Response(200, body);
        socket->write(whole.left(whole.size() - body.size() / 2));
        socket->disconnectFromHost();
    };
}

HttpTestServer::Handler ClosesAtOnce() {
    return [](const Request&, QTcpSocket* socket) { socket->disconnectFromHost(); };
}

HttpTestServer::Handler RedirectsToItself() {
    return [](const Request& request, QTcpSocket* socket) {
        socket->write(HttpTestServer::Response(302, "moved", "text/html",
                                               "Location: " + request.target + "\r\n"));
    };
}

HttpTestServer::Handler SendsABodyOf(qint64 bytes, bool announced) {
    return [bytes, announced](const Request&, QTcpSocket* socket) {
        const QByteArray body(bytes, 'x');
        if (announced) {
            socket->write(HttpTestServer::Response(200, body));
        } else {
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n");
            socket->write(body);
            socket->disconnectFromHost();
        }
    };
}

HttpTestServer::Handler AnswersNotHttp(const QByteArray& bytes) {
    return [bytes](const Request&, QTcpSocket* socket) {
        socket->write(bytes);
        socket->disconnectFromHost();
    };
}

} // namespace faulty
