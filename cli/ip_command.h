#pragma once

#include "app/fetch_url.h"
#include "cli/console.h"

#include <QStringList>

// zorvelta ip ADDRESS|CIDR|START-END... [--source offline|web] [--format F]: the IP lookup
// window's lookups without its window, or --annotate of a text.
class BlockOutput;
class DatabaseAnswers;

class IpCommand {
public:
    static QString help();

    explicit IpCommand(Console& console) : console_(console) {}
    // The exit code: 0 every address answered, 1 a lookup failed or the run was stopped,
    // 2 bad usage.
    int run(const QStringList& words);
    // Stops after the address under way; a fetch in flight is abandoned.
    void stop();

private:
    int runAnnotate(DatabaseAnswers& answers, const QStringList& files, BlockOutput& out);

    Console& console_;
    FetchCancel cancel_;
    bool stopRequested_ = false;
};
