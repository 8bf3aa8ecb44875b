#pragma once

#include "ip_data/ip_corrections.h"

#include <QString>
#include <memory>

class IpDatabase;
class IpdbReader;
class LocationSet;
struct Settings;

// Where the lookups of the IP window go, and what the window says about it.
struct IpSource {
    // The offline database, or null for the web page.
    const IpdbReader* database = nullptr;
    // Or several databases of any format, asked in order (the person's own files, the bundled
    // one last); answers then name the file that gave them.
    std::shared_ptr<const LocationSet> databases;
    bool offline() const { return database || databases; }
    // One line for the window, such as "数据来源：离线数据库 2026-09-16".
    QString label;
    // The longer story: the file, or why the database is not used, and the corrections.
    QString detail;
    // The user's corrections over the database, read when the source was chosen, with what
    // was skipped in them; null when there is no file, or the web page answers. Hand them to
    // DatabaseAnswers.
    std::shared_ptr<const IpCorrections> corrections;
};

// The corrections over a database source: its label and detail say so, and what was skipped.
void addCorrections(IpSource& source, IpCorrections corrections);

// A problem of the corrections file in words: "第 3 行：…" (or the file's own problem).
QString correctionProblemText(const IpCorrections::Problem& problem);

// A service host that was set wins; otherwise the database when it opened well, with the
// corrections file of the settings over it; otherwise the web page at its default host, with
// the reason said once in the label. database is null when none was opened.
IpSource chooseIpSource(const Settings& settings, const IpDatabase* database);

// The web page, after a lookup found the database damaged (reason) in the middle of a run.
IpSource webSourceAfterDamage(const Settings& settings, const QString& reason);
