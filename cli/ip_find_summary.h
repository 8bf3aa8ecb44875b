#pragma once

#include "ip_data/address_summary.h"
#include "ip_data/location_databases.h"
#include "ip_data/answer_rows.h"
#include "ip_data/ip_address.h"

#include <QStringList>
#include <functional>
#include <string_view>
#include <vector>

// zorvelta ip --find WORD...: every network whose answer holds all the words, as rows of
// format (the address column the network's first address), written to write. False with
// *damage when a database could not be walked; *count is how many rows were written.
bool writeFoundNetworks(const LocationSet& databases, const QStringList& words, RowFormat format,
                        const std::function<bool(std::string_view)>& write, uint64_t* count,
                        QString* damage);

// zorvelta ip --summary: the addresses of the blocks counted into summary, one lookup per
// network a block crosses. keepGoing is asked now and then; false ends the count early.
bool summariseBlocks(DatabaseAnswers& answers, const std::vector<IpBlock>& blocks,
                     AddressSummary& summary, const std::function<bool()>& keepGoing,
                     QString* damage);
// Every address found in text (as --annotate finds them) counted into summary; false with
// *damage when a lookup met a damaged database.
bool summariseText(DatabaseAnswers& answers, std::string_view text, AddressSummary& summary,
                   QString* damage);
