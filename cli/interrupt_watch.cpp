#include "cli/interrupt_watch.h"

#include <QMetaObject>
#include <csignal>
#include <pthread.h>

namespace {

// Sent by the watch to its own thread when the program ends: nothing else in the program uses
// real-time signals, and the thread then ends at once instead of at its next wake-up.
int wakeSignal() {
    return SIGRTMIN + 1;
}

} // namespace

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt) {
    sigset_t watched;
    sigemptyset(&watched);
    // A terminal closed (SIGHUP) or a polite kill (SIGTERM) ends a run as Ctrl+C does: the
    // pictures under way are dropped and every file left is whole.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, wakeSignal()})
        sigaddset(&watched, signal);
    pthread_sigmask(SIG_BLOCK, &watched, nullptr);
    waiter_ = std::thread([this, watched, onInterrupt] {
        for (;;) {
            const int signal = sigwaitinfo(&watched, nullptr);
            if (signal == wakeSignal() && ending_.load())
                return;
            if (signal > 0 && signal != wakeSignal())
                QMetaObject::invokeMethod(&context_, onInterrupt, Qt::QueuedConnection);
        }
    });
}

InterruptWatch::~InterruptWatch() {
    ending_.store(true);
    pthread_kill(waiter_.native_handle(), wakeSignal());
    waiter_.join();
}
