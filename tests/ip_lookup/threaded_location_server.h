#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>

class QTcpServer;

// A location server for long runs, on a thread of its own: it answers every request over
// keep-alive connections with the page of the address asked for, and keeps no list of the
// requests (only their count, the last address and whether each came right after the one
// before), so that neither its work nor its memory weighs on what a test measures.
class ThreadedLocationServer {
public:
    ThreadedLocationServer();
    ~ThreadedLocationServer();

    QString baseUrl() const;
    int requestCount() const { return requests_.load(); }
    // Requests whose address was not above the one before.
    int outOfOrder() const { return outOfOrder_.load(); }
    QByteArray lastAddress() const;

private:
    void answer(const QByteArray& target, QByteArray& reply);

    QThread thread_;
    QObject context_;              // moved to thread_: runs the server's work there
    QTcpServer* server_ = nullptr; // lives on thread_
    quint16 port_ = 0;
    std::atomic<int> requests_{0};
    std::atomic<int> outOfOrder_{0};
    mutable QMutex mutex_;
    QByteArray last_;
    quint64 lastValue_ = 0;
};
