#include "app/qt_desktop.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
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

// Qt's file dialog keeps its columns' sizes from one use to the next in the user's QtProject
// settings; these are set aside for a test, so it sees a first use, and put back after it.
class FreshFileDialogSettings {
public:
    FreshFileDialogSettings() {
        settings_.beginGroup(kGroup);
        for (const QString& key : settings_.allKeys())
            kept_.insert(key, settings_.value(key));
        settings_.remove(QString());
    }
    ~FreshFileDialogSettings() {
        settings_.remove(QString());
        for (auto it = kept_.cbegin(); it != kept_.cend(); ++it)
            settings_.setValue(it.key(), it.value());
    }

private:
    static inline const QString kGroup = QStringLiteral("FileDialog");
    QSettings settings_{QSettings::UserScope, QStringLiteral("QtProject")};
    QVariantMap kept_;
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

// A web page goes to the same opener; no browser for it is a failure the windows report.
TEST(QtDesktopOpenUrl, TellsWhetherABrowserTookTheAddress) {
    QtDesktop desktop;
    {
        FakeOpener opener("echo \"$1\" > \"$(dirname \"$0\")/asked\"; exit 0");
        EXPECT_TRUE(desktop.OpenUrl(QUrl("http://forum.test/a b?x=1")));
        QFile asked(opener.path("asked"));
        ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
        EXPECT_EQ(asked.readAll(), "http://forum.test/a%20b?x=1\n");
    }
    {
        FakeOpener opener("exit 3"); // xdg-open: no browser
        EXPECT_FALSE(desktop.OpenUrl(QUrl("http://forum.test/")));
    }
}

// Qt's own file dialogs show every file's size, type and date whole, in the open and save
// dialogs and in the folder browser.
TEST(QtDesktopFileDialog, ShowsSizesTypesAndDatesWhole) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        qint64 size;
    } files[] = {{"a.png", 24 * 1024 + 300}, {"b.jpg", 1536 * 1024}, {"c.bmp", 999}};
    for (const auto& file : files) {
        QFile f(dir.filePath(QString::fromLatin1(file.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(file.size));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));

    // Reads the shown dialog's detail view: every cell of the size, type and date columns
    // must show its whole text in the space the view gives it.
    QStringList elided;
    int rowsSeen = 0;
    QSize dialogSize;
    const auto readOpenDialog = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialogSize = dialog->size();
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        const QModelIndex root = view->rootIndex();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(root) >= 2; }, 5000));
        QTest::qWait(100); // the columns take their width from the rows shown
        const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        rowsSeen = view->model()->rowCount(root);
        for (int row = 0; row < rowsSeen; ++row) {
            for (int column = 1; column < view->header()->count(); ++column) {
                const QModelIndex cell = view->model()->index(row, column, root);
                const QString text = cell.data().toString();
                const int room = view->visualRect(cell).width() - margin;
                if (view->fontMetrics().horizontalAdvance(text) > room)
                    elided << text;
            }
        }
        dialog->reject();
    };

    const FreshFileDialogSettings fresh;
    QtDesktop desktop;
    for (const auto mode : {FileDialogRequest::Mode::Open, FileDialogRequest::Mode::Save}) {
        elided.clear();
        QTimer::singleShot(300, readOpenDialog);
        FileDialogRequest request;
        request.mode = mode;
        request.initialDir = dir.path();
        request.filters = {QStringLiteral("图像文件 (*.bmp *.jpg *.png)")};
        desktop.showFileDialog(request);
        EXPECT_EQ(rowsSeen, 4);
        EXPECT_TRUE(elided.isEmpty()) << elided.join(QLatin1String(" | ")).toStdString();
        EXPECT_GE(dialogSize.width(), 760);
        EXPECT_GE(dialogSize.height(), 480);
    }

    // The folder browser starts where the process is; it lists folders only.
    const QString here = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub2")));
    elided.clear();
    QTimer::singleShot(300, readOpenDialog);
    desktop.BrowseForFolder(nullptr, QStringLiteral("选择文件夹"));
    QDir::setCurrent(here);
    EXPECT_EQ(rowsSeen, 2);
    EXPECT_TRUE(elided.isEmpty()) << elided.join(QLatin1String(" | ")).toStdString();
}
