#pragma once

#include <QString>

// Checks a folder the user named before a batch touches it. Each gives the message for the
// user, naming the folder as what (for example "源文件目录"), or the empty text when it is fine.

// The folder is given, exists and can be listed.
QString checkReadableFolder(const QString& folder, const QString& what);
// The folder is given, exists and a file can be made in it (tried, not guessed from the
// permission bits, so a read-only mount or a full disk is found too).
QString checkWritableFolder(const QString& folder, const QString& what);
