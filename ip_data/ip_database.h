#pragma once

#include "ip_data/ipdb_reader.h"

#include <QDate>
#include <QString>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

// The offline IP location database: an IPDB file opened the first time anyone asks about it (so
// a program start that never looks an address up pays nothing) and checked before any lookup.
// By default a private copy, read whole, so a file cut short, copied over or deleted while the
// program runs changes nothing for the lookups; a file that keeps changing while it is read is
// refused with a named reason. The bytes are held by a ByteSource, as every reader's are.
class IpDatabase {
public:
    enum class State { Missing, Damaged, Ready };

    // Pieces: a job of a few addresses reads the few pieces of the file its walks need, with
    // no copy (a piece the file no longer holds is a damaged lookup, never a crash).
    explicit IpDatabase(const QString& path, ByteSource::Access access = ByteSource::Access::Copy);
    ~IpDatabase();
    IpDatabase(const IpDatabase&) = delete;
    IpDatabase& operator=(const IpDatabase&) = delete;

    State state() const { return loaded().state_; }
    const QString& path() const { return path_; }
    // Why the file is missing or damaged, in words for the user.
    const QString& problem() const { return loaded().problem_; }
    // Only when ready.
    const IpdbReader* reader() const {
        const IpDatabase& self = loaded();
        return self.reader_ ? &*self.reader_ : nullptr;
    }
    // The day the data was built (UTC); null when the header does not say.
    QDate buildDate() const;
    // The size of the file as it was opened.
    qint64 size() const { return loaded().size_; }

private:
    // Reads the file once, whichever thread asks first.
    const IpDatabase& loaded() const;
    void load();

    mutable std::once_flag loading_;
    ByteSource::Access access_ = ByteSource::Access::Copy;
    std::shared_ptr<const ByteSource> source_;
    QString path_;
    State state_ = State::Missing;
    QString problem_;
    qint64 size_ = 0;
    std::optional<IpdbReader> reader_;
};
