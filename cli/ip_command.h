#pragma once

#include "app/fetch_url.h"
#include "cli/console.h"

#include "ip_data/answer_rows.h"
#include "ip_data/ip_address.h"

#include <QStringList>
#include <vector>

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
    // --summary: counts of the blocks' addresses, or (texts) of the addresses in the files.
    int runSummary(DatabaseAnswers& answers, const std::vector<IpBlock>& blocks,
                   const QStringList& files, bool texts, int column, RowFormat format,
                   BlockOutput& out);

    Console& console_;
    FetchCancel cancel_;
    bool stopRequested_ = false;
};
