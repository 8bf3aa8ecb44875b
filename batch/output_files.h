#pragma once

#include <QByteArray>
#include <QString>

// A finished output file waiting under a temporary name in its target's folder, so that it
// appears under its final name whole, and only when the batch reports it.
struct PendingFile {
    QString temporary; // the whole file, beside target
    QString target;    // the name wanted
    // True: a file of that name is replaced (numbered outputs meant to replace an earlier run's).
    // False: an existing file is never replaced; the first free "name (2).ext", "name (3).ext"...
    bool replace = false;
};

// Writes bytes whole under a fresh temporary name in target's folder, with the permissions a new
// file gets there. On failure returns a PendingFile with no temporary and sets error to words for
// the user naming target. Safe on any thread.
PendingFile writePending(const QString& target, const QByteArray& bytes, bool replace,
                         QString* error);

struct CommittedFile {
    QString path;          // where the file now is; empty when it could not be committed
    bool replaced = false; // it took the place of an existing file
    QString error;         // words for the user when path is empty
};

// Gives the temporary file its final name. Replacing: renamed over target. Otherwise the name is
// claimed exclusively at this moment (renameat2 with RENAME_NOREPLACE, or a hard link where the
// file system lacks it), so two runs writing the same folder at once never take each other's
// files; a taken name moves on to the next " (N)".
CommittedFile commitPending(const PendingFile& file);

// Removes the temporary file of an output that will not be committed.
void discardPending(const PendingFile& file);

// "photo (2).jpg" for "photo.jpg" and 2; a name without an extension gets the number at its end.
QString numberedName(const QString& path, int number);
