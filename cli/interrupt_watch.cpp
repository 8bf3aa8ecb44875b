#include "cli/interrupt_watch.h"

#include <QMetaObject>
#include <csignal>
#include <ctime>
#include <pthread.h>

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt) {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    // A terminal closed (SIGHUP) or a polite kill (SIGTERM) ends a run as Ctrl+C does: the
    // pictures under way are dropped and every file left is whole.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&interrupt, signal);
    pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
    waiter_ = std::thread([this, interrupt, onInterrupt] {
        // Woken now and then to see whether the program is ending.
        const timespec wake{0, 100 * 1000 * 1000};
        while (!ending_.load()) {
            if (sigtimedwait(&interrupt, nullptr, &wake) > 0)
                QMetaObject::invokeMethod(&context_, onInterrupt, Qt::QueuedConnection);
        }
    });
}

InterruptWatch::~InterruptWatch() {
    ending_.store(true);
    waiter_.join();
}
