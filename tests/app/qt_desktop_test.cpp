#include "app/qt_desktop.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Puts a stand-in xdg-open with this shell body first on PATH for the length of a test.
class FakeOpener {
public:
    explicit FakeOpener(const QByteArray& body) : oldPath_(qgetenv("PATH")) {
        QFile script(dir_.filePath("xdg-open"));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n" + body + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(dir_.path()) + ":" + oldPath_);
    }
    ~FakeOpener() { qputenv("PATH", oldPath_); }
    QString path(const char* name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QByteArray oldPath_;
};

} // namespace

// The desktop's opener is asked, and its answer comes back: a file no program takes is a
// failure the preview can report.
TEST(QtDesktopOpenFile, TellsWhetherAProgramTookTheFile) {
    QtDesktop desktop;
    {
        FakeOpener opener("echo \"$1\" > \"$(dirname \"$0\")/asked\"; exit 0");
        EXPECT_TRUE(desktop.openFile("/some/picture 1.jpg"));
        QFile asked(opener.path("asked"));
        ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
        EXPECT_EQ(asked.readAll(), "/some/picture 1.jpg\n");
    }
    {
        FakeOpener opener("exit 3"); // xdg-open: no program for this kind of file
        EXPECT_FALSE(desktop.openFile("/some/picture.jpg"));
    }
    {
        FakeOpener opener("exit 4");
        EXPECT_FALSE(desktop.openFile("/some/picture.jpg"));
    }
    {
        // An opener that stays with the program it started has handed the file over.
        FakeOpener opener("sleep 30");
        EXPECT_TRUE(desktop.openFile("/some/picture.jpg"));
    }
}
