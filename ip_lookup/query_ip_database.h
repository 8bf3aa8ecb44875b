#pragma once

#include "ip_lookup/ip_corrections.h"
#include "ip_lookup/ipdb_reader.h"

#include <QByteArray>
#include <QString>
#include <functional>

// Looks addressText up in the offline location database, with the user's corrections over it
// when given, and hands appendText one result block (GBK bytes), laid out as a block from the
// web page; a block answered by a correction says so in its heading, and *correctedBy is that
// correction (else null). An address text that is not an IPv4 address (a blank octet) or that
// the database holds no record for gives the block with an empty location. False, with
// nothing appended and the reason in *damage, when the walk finds the database damaged.
bool queryIpDatabase(const IpdbReader& database, const QByteArray& addressText,
                     const std::function<void(const QByteArray&)>& appendText,
                     QString* damage = nullptr, const IpCorrections* corrections = nullptr,
                     const IpCorrections::Entry** correctedBy = nullptr);
