// What each headless command loads, as the dynamic loader reports it: a command-line run must
// never pay for the windows' libraries, and --version and ip not even for Qt Gui.
#include "ipdb_writer.h"
#include "made_pictures.h"
#include "program_run.h"
#include "test_pictures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Every shared object initialised in the run (linked or opened later), by its file name.
QStringList loadedLibraries(const QTemporaryDir& dir, const QStringList& arguments) {
    const QString log = dir.filePath("loader");
    QDir(log).removeRecursively();
    QDir().mkpath(log);
    QProcessEnvironment environment = shellEnvironment();
    environment.insert("LD_DEBUG", "files");
    environment.insert("LD_DEBUG_OUTPUT", log + "/run");
    environment.insert("ZORVELTA_SCRATCH_DIR", dir.filePath("scratch"));
    environment.insert("ZORVELTA_IP_DB", dir.filePath("test.ipdb"));
    environment.insert("ZORVELTA_IP_OVERRIDES", dir.filePath("none.tsv"));
    environment.remove("ZORVELTA_IP_HOST");
    const ProgramRun ended = runProgramToEnd(arguments, environment);
    EXPECT_EQ(ended.exitCode, 0) << arguments.join(' ').toStdString() << ": "
                                 << ended.err.toStdString();
    QStringList libraries;
    static const QRegularExpression init(QStringLiteral("calling init: (\\S+)"));
    // One file a process; the parts that start in the program's place keep its process.
    for (const QFileInfo& file : QDir(log).entryInfoList(QDir::Files)) {
        QFile read(file.filePath());
        EXPECT_TRUE(read.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(read.readAll());
        for (auto it = init.globalMatch(text); it.hasNext();)
            libraries << QFileInfo(it.next().captured(1)).fileName();
    }
    return libraries;
}

bool anyStartsWith(const QStringList& libraries, const QString& prefix) {
    return std::any_of(libraries.cbegin(), libraries.cend(),
                       [&](const QString& name) { return name.startsWith(prefix); });
}

} // namespace

TEST(LoadedLibraries, HeadlessCommandsLoadNoWindowLibrary) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    IpdbWriter writer;
    writer.add(0, 1, {"中国", "北京", "北京", "", "", "电信"});
    QFile database(dir.filePath("test.ipdb"));
    ASSERT_TRUE(database.open(QIODevice::WriteOnly));
    database.write(writer.build().bytes);
    database.close();
    ASSERT_TRUE(QDir().mkpath(dir.filePath("in")));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_FALSE(savePicture(picture, dir.filePath("in/a.jpg")).isEmpty());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("heic")));
    QFile heic(dir.filePath("heic/b.heic"));
    ASSERT_TRUE(heic.open(QIODevice::WriteOnly));
    heic.write(heicBytes(picture));
    heic.close();

    struct Case {
        QStringList arguments;
        // Qt Gui is linked by the picture commands; its display layer (a platform plugin) is
        // started only for a run that draws text.
        bool platform;
        // HEIC and AVIF's libraries are opened only for such a picture.
        bool heifFamily = false;
    };
    const Case cases[] = {
        {{"--version"}, false},
        {{"ip", "1.2.3.4"}, false},
        {{"resize", dir.filePath("in"), dir.filePath("out"), "--width", "32", "--height", "24"},
         false},
        {{"resize", dir.filePath("in"), dir.filePath("framed"), "--long-edge", "40", "--frame",
          "exif"},
         true},
        {{"watermark", "--text", "Zorvelta", "--out", dir.filePath("marked"),
          dir.filePath("in/a.jpg")},
         true},
        {{"resize", dir.filePath("heic"), dir.filePath("from-heic"), "--width", "32", "--height",
          "24", "--all-formats"},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const QStringList loaded = loadedLibraries(dir, c.arguments);
        // The loader did report: Qt Core is in every run.
        ASSERT_TRUE(anyStartsWith(loaded, "libQt6Core.so")) << loaded.join(' ').toStdString();
        EXPECT_FALSE(anyStartsWith(loaded, "libQt6Widgets.so"));
        EXPECT_FALSE(anyStartsWith(loaded, "libQt6WebEngine"));
        EXPECT_FALSE(anyStartsWith(loaded, "libQt6OpenGLWidgets"));
        EXPECT_EQ(anyStartsWith(loaded, "libqoffscreen.so"), c.platform);
        EXPECT_EQ(anyStartsWith(loaded, "libheif.so"), c.heifFamily);
        EXPECT_EQ(anyStartsWith(loaded, "libavif.so"), c.heifFamily);
        if (c.arguments.first() == "--version" || c.arguments.first() == "ip") {
            EXPECT_FALSE(anyStartsWith(loaded, "libQt6Gui.so"));
        }
    }
}
