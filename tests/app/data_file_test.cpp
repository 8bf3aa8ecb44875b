// Where the program finds its own files: beside itself, in an installed tree's share/zorvelta,
// then in the data folders, first match winning.
#include "app/settings.h"
#include "scoped_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void put(const QString& folder, const QString& name) {
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + '/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(DataFile, FirstFolderHoldingTheFileWinsInTheDocumentedOrder) {
    QTemporaryDir data;
    const QString home = data.filePath("home"), system1 = data.filePath("sys1"),
                  system2 = data.filePath("sys2");
    const ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(home));
    const ScopedEnv dataDirs("XDG_DATA_DIRS", QFile::encodeName(system1 + ':' + system2));
    const QString program = QCoreApplication::applicationDirPath();
    const QString installed = QDir::cleanPath(program + "/../share/zorvelta");
    // A name no real file has, so the folders beside the test program hold only what is put.
    const QString name =
        QStringLiteral("data-file-test-%1.bin").arg(QCoreApplication::applicationPid());
    const auto cleanUp = [&] {
        QFile::remove(program + '/' + name);
        QFile::remove(installed + '/' + name);
        QDir().rmpath(installed);
    };
    cleanUp();

    // Nowhere: named beside the program.
    EXPECT_EQ(Settings::dataFile(name), program + '/' + name);
    // Each step puts the file into a folder that comes earlier in the order.
    const QString steps[] = {system2 + "/zorvelta", system1 + "/zorvelta", home + "/zorvelta",
                             installed, program};
    for (const QString& folder : steps) {
        put(folder, name);
        EXPECT_EQ(QDir::cleanPath(Settings::dataFile(name)), folder + '/' + name);
    }
    cleanUp();
}
