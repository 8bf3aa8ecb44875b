#pragma once

#include "app/ipdb_reader.h"

#include <QDate>
#include <QFile>
#include <QString>
#include <optional>

// The offline IP location database: an IPDB file mapped into memory for the object's life,
// its header checked on opening. Opening reads nothing but the header; the pages of the file
// are brought in by the lookups that touch them.
class IpDatabase {
public:
    enum class State { Missing, Damaged, Ready };

    explicit IpDatabase(const QString& path);
    ~IpDatabase();
    IpDatabase(const IpDatabase&) = delete;
    IpDatabase& operator=(const IpDatabase&) = delete;

    State state() const { return state_; }
    const QString& path() const { return path_; }
    // Why the file is missing or damaged, in words for the user.
    const QString& problem() const { return problem_; }
    // Only when ready.
    const IpdbReader* reader() const { return reader_ ? &*reader_ : nullptr; }
    // The day the data was built (UTC); null when the header does not say.
    QDate buildDate() const;

private:
    QString path_;
    QFile file_;
    State state_ = State::Missing;
    QString problem_;
    std::optional<IpdbReader> reader_;
};
