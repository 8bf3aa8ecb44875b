#pragma once

#include <QByteArray>
#include <QString>

class ScratchFolder;

// Runtime services that every handler uses.

// Lets the event loop dispatch pending events once (their handlers run inside the call).
void ProcessEvents();

// The file's bytes; empty when it cannot be read.
QByteArray ReadFile(const QString& path);

// Creates or replaces the file with exactly these bytes, whole or not at all (written to a
// temporary name in the same folder, then renamed). False when it could not be written.
bool WriteFile(const QString& path, const QByteArray& bytes);

// The same for a file of the scratch folder, which lives no longer than the run: whole or not
// at all, but not waited for until it is on the disk.
bool writeScratchFile(const QString& path, const QByteArray& bytes);

// The program's folder, without a trailing separator: the folder of zorvelta itself, also in
// the parts it starts in its place (an installed tree keeps those in libexec/zorvelta/).
QString GetRunDirectory();

// A private per-user scratch folder (mode 0700, under the user's runtime or cache folder),
// created on first use; without a trailing separator. ZORVELTA_SCRATCH_DIR overrides it. When
// that folder cannot be used or is not ours alone, the run's own stand-in folder (owner's
// fallback) instead; empty when neither can be had. Safe to call from any thread.
QString getScratchFolder(ScratchFolder& owner);

// The scratch folder's file of that name, removed when owner ends (the end of the program);
// empty when there is no usable scratch folder.
QString getScratchFile(ScratchFolder& owner, const QString& name);

// Words for the user on why a file of size bytes could not be written at path: its folder is
// missing or read-only, the disk is full, or some other write error.
QString writeFailureReason(const QString& path, qint64 size);
