#pragma once

#include <QStringList>

class QSettings;

// The databases a person chose in the IP windows (数据库…), in the order they are asked, kept
// in the program's remembered values. Never chosen: those installed with --install-db, as the
// command line asks them. No store (a window made without one): none.
QStringList userDatabases(const QSettings* remembered);
void keepUserDatabases(QSettings* remembered, const QStringList& paths);
