#pragma once

#include "cli/console.h"
#include "ip_data/database_summary.h"
#include "ip_data/location_databases.h"

#include <QStringList>

// The databases that zorvelta ip asks: those named by --db, in order; without any, those
// installed with --install-db (newest first), then the bundled one. Empty when neither --db
// nor an installed database is there: the command then works as it always did, with the
// bundled database alone.
QStringList chosenDatabases(const QStringList& named, const QString& bundled);

// zorvelta ip --install-db FILE: the exit code; what was done, or why not, on the console.
int installDatabaseCommand(const QString& path, Console& console);

// zorvelta ip --db-info: for each database, its format, build date, networks and size.
int printDatabaseInfo(const QStringList& paths, Console& console);
