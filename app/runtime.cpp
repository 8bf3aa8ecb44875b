#include "app/runtime.h"

#include "app/scratch_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

void ProcessEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Flushed here and checked: a short write of the last buffered part (a full disk) is
    // otherwise lost in commit(), which would then put a cut-off file under the final name.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool writeScratchFile(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty())
        return false;
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}

QString GetRunDirectory() {
    QString dir = QCoreApplication::applicationDirPath();
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    const QFileInfo folder(dir);
    if (folder.fileName() == QLatin1String("zorvelta") &&
        QFileInfo(folder.path()).fileName() == QLatin1String("libexec"))
        return QDir::cleanPath(dir + QStringLiteral("/../../bin"));
    return dir;
}

// Makes dir (mode 0700) if needed and checks that it is a real folder of ours that nobody
// else can write into, so fixed names inside it cannot be hijacked.
static bool ensurePrivateFolder(const QString& dir) {
    const QByteArray native = QFile::encodeName(dir);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0;
}

QString getScratchFolder(ScratchFolder& owner) {
    QString dir = qEnvironmentVariable("ZORVELTA_SCRATCH_DIR");
    if (dir.isEmpty()) {
        QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (base.isEmpty())
            base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        QDir().mkpath(base);
        dir = base + QStringLiteral("/zorvelta-scratch");
    }
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    if (ensurePrivateFolder(dir))
        return dir;
    // The usual place is unusable or not ours: fall back to a fresh private folder.
    return owner.fallback();
}

QString getScratchFile(ScratchFolder& owner, const QString& name) {
    const QString folder = getScratchFolder(owner);
    if (folder.isEmpty())
        return {};
    const QString path = folder + QLatin1Char('/') + name;
    owner.removeAtEnd(path);
    return path;
}

QString writeFailureReason(const QString& path, qint64 size) {
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        return QStringLiteral("目录不存在");
    if (!folder.isWritable())
        return QStringLiteral("目录无法写入");
    const QStorageInfo storage(folder.absoluteFilePath());
    if (storage.isValid() && storage.bytesAvailable() < size + 4096)
        return QStringLiteral("磁盘空间不足");
    return QStringLiteral("写入出错");
}
