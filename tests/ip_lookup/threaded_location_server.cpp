/*
 * Runs an HTTP location server on a thread of its own for long tests. The constructor builds the
 * QTcpServer on that thread and blocks until it listens, so the port is known on return. Each
 * connection's readyRead handler splits the buffered bytes into requests at the blank line ending
 * the headers and passes each target to answer, which records the order under the mutex and
 * appends a page to the reply. The destructor deletes the server on its thread before stopping
 * that thread.
 */
#include "threaded_location_server.h"

#include "http_test_server.h"
#include "lookup_harness.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// The dotted address as one number, so that ascending addresses give ascending numbers.
quint64 addressValue(const QByteArray& address) {
    quint64 value = 0;
    for (const QByteArray& octet : address.split('.'))
        value = value * 65536 + octet.toULongLong();
    return value;
}

} // namespace

ThreadedLocationServer::ThreadedLocationServer() {
    context_.moveToThread(&thread_);
    thread_.start();
    // Blocking, so that server_ and port_ are set before the constructor returns and baseUrl can
    // be called at once; the server is created inside the lambda so that it belongs to thread_.
    QMetaObject::invokeMethod(
        &context_,
        [this] {
            server_ = new QTcpServer;
            server_->listen(QHostAddress::LocalHost, 0);
            port_ = server_->serverPort();
            QObject::connect(server_, &QTcpServer::newConnection, server_, [this] {
                while (QTcpSocket* socket = server_->nextPendingConnection()) {
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                        // Bytes of an unfinished request wait in the socket's "pending" property
                        // until the next read; each complete request in the buffer is answered,
                        // and all the replies go out in one write.
                        QByteArray buffer = socket->property("pending").toByteArray();
                        buffer += socket->readAll();
                        QByteArray reply;
                        for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
                            const QByteArray line = buffer.left(buffer.indexOf("\r\n"));
                            buffer.remove(0, end + 4);
                            answer(line.split(' ').value(1), reply);
                        }
                        socket->setProperty("pending", buffer);
                        if (!reply.isEmpty())
                            socket->write(reply);
                    });
                    QObject::connect(socket, &QTcpSocket::disconnected, socket,
                                     &QObject::deleteLater);
                }
            });
        },
        Qt::BlockingQueuedConnection);
}

ThreadedLocationServer::~ThreadedLocationServer() {
    QMetaObject::invokeMethod(
        &context_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

QString ThreadedLocationServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

QByteArray ThreadedLocationServer::lastAddress() const {
    QMutexLocker lock(&mutex_);
    return last_;
}

void ThreadedLocationServer::answer(const QByteArray& target, QByteArray& reply) {
    const QByteArray address = ipOf(target);
    const quint64 value = addressValue(address);
    {
        QMutexLocker lock(&mutex_);
        // The first request is never counted out of order: requests_ is still 0 then, and
        // lastValue_ has no earlier address to compare with.
        if (requests_.load() > 0 && value <= lastValue_)
            ++outOfOrder_;
        last_ = address;
        lastValue_ = value;
    }
    ++requests_;
    reply += HttpTestServer::response(200, pageFor(address));
}
