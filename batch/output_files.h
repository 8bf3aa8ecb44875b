#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class PendingHandle;

// A finished output held open, not yet under its final name, so that it appears
// there whole, and only when the batch reports it. Where the file system allows, the file has no
// name at all until then (a killed run leaves nothing); elsewhere it has a short hidden name,
// locked while the file is held, that a later run in the folder recognises as stale and removes.
struct PendingFile {
    QString target; // the name wanted
    // True: a file of that name is replaced (numbered outputs meant to replace an earlier run's).
    // False: an existing file is never replaced; the first free "name (2).ext", "name (3).ext"...
    bool replace = false;
    std::shared_ptr<PendingHandle> handle; // the open file; released when the last copy goes
    // When target is already numberedName(numberBase, firstNumber) (a name a run gave a second
    // picture), a taken target moves on to numberBase's next numbers.
    QString numberBase;
    int firstNumber = 1;

    bool ok() const { return handle != nullptr; }
};

// Writes bytes whole into a new file in target's folder, with the permissions a new file gets
// there, and starts the disk writing it out without waiting for it. On failure returns a
// PendingFile without a handle and sets error to words for the user naming target. Safe on any
// thread.
PendingFile writePending(const QString& target, const QByteArray& bytes, bool replace,
                         QString* error);

// Waits until the held file is on the disk (once; later calls return at once). On failure
// returns false and sets error to words for the user naming the target. A batch flushes off
// its workers, so they go on to the next picture while the disk catches up; commitPending
// flushes whatever was not, so no file ever takes its name before it is on the disk.
bool flushPending(const PendingFile& file, QString* error);

// Gives the held file this modification time, which its final name keeps. False on failure.
bool setPendingModified(const PendingFile& file, const QDateTime& modified);

struct CommittedFile {
    QString path;          // where the file now is; empty when it could not be committed
    bool replaced = false; // it took the place of an existing file
    QString error;         // words for the user when path is empty
};

// Gives the file its final name. Replacing: put over target in one step. Otherwise the name is
// claimed exclusively at this moment (a link of the unnamed file, renameat2 with
// RENAME_NOREPLACE, a hard link, or, where the file system has none of these, the name created
// with O_EXCL and the file renamed over that placeholder), so two runs writing the same folder at
// once never take each other's files; a taken name moves on to the next " (N)".
CommittedFile commitPending(const PendingFile& file);

struct CommittedGroup {
    QStringList written; // final names, in the order given; empty when error is set
    int replaced = 0;
    QString error; // the first failure; the names the group had claimed were given back
};

// Commits one item's outputs together: all of them, or none (names already claimed for the
// group are removed again when a later one fails). Outputs that replace go last, as a
// replacement cannot be undone.
CommittedGroup commitTogether(const QList<PendingFile>& files);

// Drops an output that will not be committed (also what happens when its last copy goes).
void discardPending(const PendingFile& file);

// Flushes the folders that hold these files, so that their new names survive a power cut.
void syncFolders(const QStringList& files);

// Removes what a killed run left in folder: unlocked temporary files of this program.
void removeStaleTemporaries(const QString& folder);

// "photo (2).jpg" for "photo.jpg" and 2; a name without an extension gets the number at its end.
QString numberedName(const QString& path, int number);
