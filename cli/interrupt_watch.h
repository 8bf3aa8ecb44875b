#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

// Turns Ctrl+C (SIGINT), SIGTERM and SIGHUP into a call of onInterrupt on the thread that made the watch, made by
// its event loop, so a batch can stop between pictures instead of dying in the middle of one. Make
// it before any other thread is started: the signal is blocked for the threads made afterwards and
// taken by a thread of its own.
class InterruptWatch {
public:
    explicit InterruptWatch(std::function<void()> onInterrupt);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    QObject context_; // lives on the thread that made the watch
    std::atomic_bool ending_{false};
    std::thread waiter_;
};
