/*
 * Declares a LocationReader over one IPDB file. It can be made only through open, which checks the
 * file before construction. It keeps the shared ByteSource, the IpdbReader over it and the column
 * indexes of the place fields.
 */
#pragma once

#include "ip_data/byte_source.h"
#include "ip_data/ipdb_reader.h"
#include "ip_data/location_reader.h"

#include <memory>

// The IPDB format (the bundled database's) among the other formats of a LocationSet.
class IpdbLocationReader : public LocationReader {
public:
    static std::unique_ptr<IpdbLocationReader> open(std::shared_ptr<const ByteSource> bytes,
                                                    QString* damage);

    Place place(const IpAddress& address) const override;
    bool columns(const Place& place, AnswerColumns* out, QString* damage) const override;
    DatabaseInfo info() const override;
    void countNetworks(DatabaseInfo* info) const override;
    bool forEachNetwork(const NetworkVisit& visit, QString* damage) const override;
    bool recordIdRange(uint64_t* first, uint64_t* end) const override;
    bool mayHoldAll(const Place& place, const std::vector<std::string>& words) const override;

private:
    // The constructor is private, so a reader exists only after IpdbReader::open has accepted the
    // bytes.
    IpdbLocationReader(std::shared_ptr<const ByteSource> bytes, IpdbReader reader);
    std::shared_ptr<const ByteSource> bytes_;
    IpdbReader reader_;
    IpdbReader::PlaceFields fields_{};
};
