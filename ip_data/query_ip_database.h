#pragma once

#include "ip_data/answer_rows.h"
#include "ip_data/ip_corrections.h"

#include <QByteArray>
#include <QString>
#include <functional>

// Looks addressText up through answers (the offline database, with the user's corrections over
// it when they were given) and hands appendText one result block (GBK bytes), laid out as a
// block from the web page; a block answered by a correction says so in its heading, and
// *correctedBy is that correction (else null). The text is an IPv4 address as the address box
// gives it or an IPv6 address as typed; any other text (a blank octet) gives the block with an
// empty location, as does an address the database and the special networks say nothing of. False,
// with nothing appended and the reason in *damage, when the walk finds the database damaged.
bool queryIpDatabase(DatabaseAnswers& answers, const QByteArray& addressText,
                     const std::function<void(const QByteArray&)>& appendText,
                     QString* damage = nullptr, const IpCorrections::Entry** correctedBy = nullptr);
