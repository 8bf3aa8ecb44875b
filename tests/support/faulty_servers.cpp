/*
 * Builds HttpTestServer handlers that misbehave: each factory returns a lambda holding its
 * arguments by value, called with the parsed request and the connection's socket. Handlers that
 * close call disconnectFromHost after writing, so what was written still goes out first;
 * neverAnswers writes nothing and leaves the socket open.
 */
#include "faulty_servers.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace faulty {

using Request = HttpTestServer::Request;

HttpTestServer::Handler neverAnswers() {
    return [](const Request&, QTcpSocket*) {};
}

HttpTestServer::Handler trickles(const QByteArray& response, std::chrono::milliseconds interval) {
    return [response, interval](const Request&, QTcpSocket* socket) {
        // The timer belongs to the socket: it ends with the connection.
        auto* timer = new QTimer(socket);
        // Held through a shared pointer so the timeout lambda, which is not mutable, can advance
        // it between ticks.
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, response, sent] {
            if (*sent >= response.size()) {
                timer->stop();
                return;
            }
            // One byte a tick: a 100-byte response at 50 ms takes about five seconds.
            socket->write(response.mid((*sent)++, 1));
        });
        timer->start(interval);
    };
}

HttpTestServer::Handler closesInTheBody(const QByteArray& body) {
    return [body](const Request&, QTcpSocket* socket) {
        const QByteArray whole = HttpTestServer::response(200, body);
        // Cuts body.size() / 2 bytes from the end: for a 10-byte body the head and 5 body bytes go
        // out, for an 11-byte body the head and 6.
        socket->write(whole.left(whole.size() - body.size() / 2));
        socket->disconnectFromHost();
    };
}

HttpTestServer::Handler closesAtOnce() {
    return [](const Request&, QTcpSocket* socket) { socket->disconnectFromHost(); };
}

HttpTestServer::Handler redirectsToItself() {
    return [](const Request& request, QTcpSocket* socket) {
        // Location is the very target the request asked for, so following it loops.
        socket->write(HttpTestServer::response(302, "moved", "text/html",
                                               "Location: " + request.target + "\r\n"));
    };
}

HttpTestServer::Handler sendsABodyOf(qint64 bytes, bool announced) {
    return [bytes, announced](const Request&, QTcpSocket* socket) {
        const QByteArray body(bytes, 'x');
        if (announced) {
            socket->write(HttpTestServer::response(200, body));
        } else {
            // No length in the head, so the close after the body is what ends it.
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n");
            socket->write(body);
            socket->disconnectFromHost();
        }
    };
}

HttpTestServer::Handler answersNotHttp(const QByteArray& bytes) {
    return [bytes](const Request&, QTcpSocket* socket) {
        socket->write(bytes);
        socket->disconnectFromHost();
    };
}

} // namespace faulty
