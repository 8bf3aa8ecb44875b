#pragma once

#include "ip_data/ipdb_reader.h"

#include <QDate>
#include <QString>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

// The offline IP location database: a private copy of an IPDB file, read whole the first time
// anyone asks about it (so a program start that never looks an address up pays nothing) and
// checked before any lookup. The lookups never touch the file again, so a
// file cut short, copied over or deleted while the program runs changes nothing for them
// (a mapped file would end the process with SIGBUS at the first lookup past a cut). A file
// that keeps changing while it is read is refused with a named reason.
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
    // The bytes held for the copy.
    qint64 size() const { return loaded().size_; }

private:
    // Reads the file once, whichever thread asks first.
    const IpDatabase& loaded() const;
    void load();

    mutable std::once_flag loading_;
    ByteSource::Access access_ = ByteSource::Access::Copy;
    std::shared_ptr<const ByteSource> pieces_;
    QString path_;
    State state_ = State::Missing;
    QString problem_;
    // The copy, in memory of its own (anonymous pages, so that nothing but this object can
    // change or take them away).
    struct Copy {
        unsigned char* data = nullptr;
        size_t length = 0;
        Copy() = default;
        explicit Copy(size_t size);
        ~Copy();
        Copy(const Copy&) = delete;
        Copy& operator=(const Copy&) = delete;
    };
    std::unique_ptr<Copy> copy_;
    qint64 size_ = 0;
    std::optional<IpdbReader> reader_;
};
