#pragma once

#include "cli/interrupt_watch.h"

#include <QStringList>
#include <functional>

// What every command's run shares. Made first thing in the process, before the application
// object and any thread: it tunes the allocator, keeps Qt's own notes off standard error and
// takes Ctrl+C (and SIGTERM, SIGHUP) so that a job can stop between its pieces of work.
class CommandRun {
public:
    CommandRun();

    // The command's words after the command word; needs the application object.
    static QStringList words();

    // Runs job on words; an interrupt asks it to stop after the work under way.
    template <class Job> int run(Job& job, const QStringList& words) {
        interrupt_ = [&job] { job.stop(); };
        const int code = job.run(words);
        interrupt_ = {};
        return code;
    }

private:
    // Tunes the allocator and quiets Qt before the watch starts its thread.
    struct Prepared {
        Prepared();
    };

    Prepared prepared_;
    std::function<void()> interrupt_;
    InterruptWatch watch_;
};
