/*
 * Makes a folder read-only through protect and undoes it in the destructor. protect records either
 * the chmodded path or the mounted path, and the destructor undoes whichever one is set.
 */
#include "read_only_folder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

QString ReadOnlyFolder::protect(const QString& path) {
    const QByteArray where = QFile::encodeName(path);
    if (::geteuid() != 0) {
        // 0500 leaves the owner only read and search permission.
        if (::chmod(where.constData(), 0500) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        chmodded_ = path;
        return {};
    }
    // A bind mount takes the read-only flag only on a remount.
    if (::mount(where.constData(), where.constData(), nullptr, MS_BIND, nullptr) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // Recorded before the remount, so the bind mount is still undone if the remount fails.
    mounted_ = where;
    if (::mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
        0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (!mounted_.isEmpty())
        ::umount2(mounted_.constData(), MNT_DETACH);
    if (!chmodded_.isEmpty())
        ::chmod(QFile::encodeName(chmodded_).constData(), 0700);
}
