#pragma once

#include <QByteArray>
#include <QString>

// Makes a folder refuse new files for the length of a test, for root too. Permissions do not
// stop root, so for root the folder is bind-mounted read-only over itself (and unmounted at
// the end); other users get its write permission taken away (and given back).
class ReadOnlyFolder {
public:
    ReadOnlyFolder() = default;
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    ~ReadOnlyFolder();

    // Empty on success, else why the folder could not be made read-only.
    QString protect(const QString& path);

private:
    QByteArray mounted_;
    QString chmodded_;
};
