// The skin and colour key of the main window: ApplySkin and the "created" handler.
#include "app/program_globals.h"
#include "app/runtime.h"
#include "app/scratch_folder.h"
#include "app/settings.h"
#include "main_window/apply_skin.h"
#include "main_window/main_window.h"
#include "main_window/skin_place.h"
#include "platform/skin.h"
#include "platform/win32/window_functions.h"
#include "platform/win32/window_handle.h"
#include "read_only_folder.h"
#include "scoped_env.h"
#include "scripted_desktop.h"
#include "see_through.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

// ---- ApplySkin ------------------------------------------------------------------------

TEST(ApplySkin, WritesTheSkinFileThenSkinsAndKeysTheWindow) {
    Skin skin;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString skinPath = dir.filePath(QString::fromLatin1(kSkinFileName));
    // A skin file from an earlier run with other content is replaced before it is read.
    WriteFile(skinPath, "QLabel { color: #123456; }");

    // The colour given here, QColor(0,0,128), written as a COLORREF (0x00BBGGRR) is 0x00800000,
    // the key passed to ApplySkin below: blue 128 = 0x80 sits in the third byte.
    KeyedWindow w(QColor(0, 0, 128));
    auto* label = new QLabel(QStringLiteral("Zorvelta"), &w.window);
    label->setGeometry(10, 10, 80, 20);
    colouredFrame(&w.window, {10, 40, 20, 20}, Qt::white);
    // An extended style bit set beforehand; the check below expects ApplySkin to add WS_EX_LAYERED
    // to it, giving 0x100 | WS_EX_LAYERED, rather than replace the style.
    SetWindowLongA(w.handle, GWL_EXSTYLE, 0x100);
    // Clearing the application-wide sheet first means an equal sheet afterwards can only have come
    // from ApplySkin.
    qApp->setStyleSheet(QString());

    // Arguments in order: skin, window, colour key, alpha 200, the LWA_COLORKEY flag and the
    // folder that holds the skin file.
    ApplySkin(skin, w.handle, 0x00800000, 200, LWA_COLORKEY, dir.path());

    // The file read back holds the built-in skin, so the earlier content written above was
    // replaced before ApplySkin read it.
    EXPECT_EQ(ReadFile(skinPath), skinResource());
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(skinResource()));
    EXPECT_TRUE(qobject_cast<QGraphicsDropShadowEffect*>(label->graphicsEffect()));
    EXPECT_EQ(GetWindowLongA(w.handle, GWL_EXSTYLE), 0x100 | WS_EX_LAYERED);
    // The stand-in refuses layered attributes on a window that is not layered yet, so these
    // being set shows that the style was written first.
    int32_t key = -1, alpha = -1, flags = -1;
    ASSERT_EQ(GetLayeredWindowAttributes(w.handle, &key, &alpha, &flags), 1);
    EXPECT_EQ(key, 0x00800000);
    EXPECT_EQ(alpha, 200);
    EXPECT_EQ(flags, LWA_COLORKEY);
    // (100,70) lies away from the label and the white square, so the key is expected to cut it,
    // while the white square at (10,40) stays whole.
    EXPECT_FALSE(shown(w.handle).contains(QPoint(100, 70)));
    EXPECT_TRUE(covers(w.handle, {10, 40, 20, 20}));
    // Alpha 200 goes only to the layered attributes; Qt's own window opacity is expected to stay
    // at the full 1.0.
    EXPECT_DOUBLE_EQ(w.window.windowOpacity(), 1.0);
    // qApp's sheet is process-wide, so it is emptied for the tests that follow.
    qApp->setStyleSheet(QString());
}

TEST(ApplySkin, UnwritableFolderIsPassedOverAndTheRestIsDone) {
    Skin skin;
    const QString file = QString::fromLatin1(kSkinFileName);
    struct Case {
        const char* name;
        // Builds the target folder inside each case's own temporary folder, so every case gets a
        // fresh place that cannot take the file.
        std::function<QString(const QString& temporary)> folder;
    };
    const Case cases[] = {
        {"a folder that does not exist", [](const QString& t) { return t + "/gone"; }},
        {"a folder in the skin file's place",
         [&](const QString& t) {
             // mkpath makes a directory named like the skin file, with one more directory inside
             // it, where the file would go, so the folder exists but the file cannot be written.
             QDir(t).mkpath(file + "/inside");
             return t;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = c.folder(dir.path());
        KeyedWindow w(Qt::black);
        // A sheet unlike the skin, so the check below sees it replaced by the built-in skin rather
        // than left in place.
        qApp->setStyleSheet(QStringLiteral("QLabel { color: #654321; }"));

        ApplySkin(skin, w.handle, 0, 200, LWA_COLORKEY, folder);

        // In the second case the path exists but is a directory, so isFile is false there as well.
        EXPECT_FALSE(QFileInfo(folder + '/' + file).isFile());
        EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(skinResource()));
        // The failed write is passed over: the style is exactly WS_EX_LAYERED and the layered
        // attributes and key region are still set.
        EXPECT_EQ(GetWindowLongA(w.handle, GWL_EXSTYLE), WS_EX_LAYERED);
        EXPECT_EQ(GetLayeredWindowAttributes(w.handle, nullptr, nullptr, nullptr), 1);
        EXPECT_TRUE(colorKeyRegion(w.handle));
    }
    qApp->setStyleSheet(QString());
}

TEST(ApplySkin, ReadOnlyFolderKeepsAndUsesItsEarlierSkinFile) {
    Skin skin;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString skinPath = dir.filePath(QString::fromLatin1(kSkinFileName));
    const QByteArray earlier = "QLabel { color: #234567; }";
    ASSERT_TRUE(WriteFile(skinPath, earlier));
    ReadOnlyFolder readOnly;
    // protect returns an empty string on success, otherwise the reason it could not protect the
    // folder.
    const QString refused = readOnly.protect(dir.path());
    if (!refused.isEmpty())
        GTEST_SKIP() << "cannot make a folder read-only here: " << refused.toStdString();
    // Guards the test's premise: if a new file can still be created, the read-only case below
    // would prove nothing.
    ASSERT_FALSE(WriteFile(dir.filePath("probe"), "x")) << "the folder still takes new files";
    KeyedWindow w(Qt::black);
    qApp->setStyleSheet(QString());

    ApplySkin(skin, w.handle, 0, 200, LWA_COLORKEY, dir.path());

    EXPECT_EQ(ReadFile(skinPath), earlier);
    // Only the skin file remains, so no temporary or partly written file was left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList(kSkinFileName))
        << "no file left beside it";
    // The earlier file's content, not the built-in skin, becomes the application's sheet.
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(earlier));
    EXPECT_EQ(GetWindowLongA(w.handle, GWL_EXSTYLE), WS_EX_LAYERED);
    EXPECT_TRUE(colorKeyRegion(w.handle));
    qApp->setStyleSheet(QString());
}

// ---- Where the skin lives ---------------------------------------------------------------

// An installed program never writes into its installation: it reads its installed skin when
// that is its own, else keeps its copy in the user's data folder; a user's own skin comes first
// and is never written over. Run from its build folder it writes beside itself, as designed.
TEST(SkinPlace, AnInstalledProgramNeverWritesItsInstallation) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A small install tree: usr/bin for the program, usr/share/zorvelta for installed data and
    // home/.local/share/zorvelta for the user's data.
    const QString bin = dir.filePath("usr/bin"), share = dir.filePath("usr/share/zorvelta"),
                  user = dir.filePath("home/.local/share/zorvelta");
    const QString file = QString::fromLatin1(kSkinFileName);
    const QByteArray ours = Skin::builtIn(), other = "QLabel { color: #345678; }";
    const struct {
        const char* what;
        QByteArray installed; // empty: no installed skin
        QByteArray users;     // empty: none in the user's folder
        bool besideProgram;
        // folder and write are what placeSkin must return: where the skin file lives and whether
        // ApplySkin may write it.
        QString folder;
        bool write;
    } cases[] = {
        {"build folder", {}, {}, false, bin, true},
        {"build folder with an earlier skin", {}, {}, true, bin, true},
        {"installed, its own skin", ours, {}, false, share, false},
        {"installed skin of another version", other, {}, false, user, true},
        {"the user's skin", ours, other, false, user, false},
    };
    // For example, "installed skin of another version" puts text that differs from Skin::builtIn
    // in share, so the place becomes the user's folder with write true; in "the user's skin" a
    // file already sits in the user's folder, so that folder is used and write is false.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& folder : {bin, share, user}) {
            // Each case starts from empty folders, so files from an earlier case cannot change the
            // outcome.
            QDir(folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        if (!c.installed.isEmpty()) {
            ASSERT_TRUE(WriteFile(share + "/" + file, c.installed));
        }
        if (!c.users.isEmpty()) {
            ASSERT_TRUE(WriteFile(user + "/" + file, c.users));
        }
        if (c.besideProgram) {
            ASSERT_TRUE(WriteFile(bin + "/" + file, other));
        }
        // The installed folder is given as bin/../share/zorvelta, the program folder's sibling;
        // the returned folder may keep that form, which is why it is compared after
        // QDir::cleanPath.
        const SkinPlace place = placeSkin(bin, {bin + "/../share/zorvelta"}, user);
        EXPECT_EQ(QDir::cleanPath(place.folder), c.folder);
        EXPECT_EQ(place.write, c.write);

        KeyedWindow w(Qt::black);
        Skin skin;
        // place.write is passed on, so with false the file already there is read and never
        // rewritten.
        ApplySkin(skin, w.handle, 0, 200, LWA_COLORKEY, place.folder, place.write);
        if (!c.installed.isEmpty()) {
            EXPECT_EQ(ReadFile(share + "/" + file), c.installed) << "installed skin rewritten";
        }
        if (!c.users.isEmpty()) {
            EXPECT_EQ(ReadFile(user + "/" + file), c.users);
            // The user's own sheet wins over the built-in one.
            EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(c.users));
        } else {
            EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(ours));
        }
        qApp->setStyleSheet(QString());
    }
}

// ---- The main window ----------------------------------------------------------------

class MainWindowSkin : public ::testing::Test {
protected:
    // Every test here changes the process-wide style sheet, so it is emptied after each one.
    void TearDown() override { qApp->setStyleSheet(QString()); }

    const NoInstalledData beside;
    ProgramGlobals globals;
    ScriptedDesktop desktop;
    Settings settings = Settings::defaults();
    ScratchFolder scratch;
    // Each test builds its main window from these fields as an AppContext: globals, desktop,
    // settings, scratch, a null entry, then the skin.
    Skin skin;
};

TEST_F(MainWindowSkin, CreatedWindowIsSkinnedAndItsBlackBackgroundCut) {
    // In tests the program's folder is the test binary's.
    const QString skinPath = GetRunDirectory() + '/' + QString::fromLatin1(kSkinFileName);
    // Removing any earlier file makes the read below prove that constructing the window wrote it.
    QFile::remove(skinPath);

    MainWindow window({globals, desktop, settings, scratch, nullptr, &skin});
    // The checks up to show() run right after construction, so the window is skinned and keyed
    // before it is ever shown.
    const int32_t handle = GetWindowHandle(&window);

    EXPECT_EQ(ReadFile(skinPath), skinResource());
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(skinResource()));
    EXPECT_EQ(GetWindowLongA(handle, GWL_EXSTYLE), WS_EX_LAYERED);
    int32_t key = -1, alpha = -1, flags = -1;
    ASSERT_EQ(GetLayeredWindowAttributes(handle, &key, &alpha, &flags), 1);
    // Key 0 is black as a COLORREF, so the black background is what gets cut.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(alpha, 200);
    EXPECT_EQ(flags, LWA_COLORKEY);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* edit = window.findChild<QLineEdit*>(QStringLiteral("编辑框1"));
    ASSERT_TRUE(edit);
    edit->setText(QStringLiteral("10000"));
    // Maps a child's top-left into window coordinates and clips its rectangle to the window, so
    // parts outside the window are never asked of the shape.
    auto rectOf = [&](QWidget* w) {
        return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()) & window.rect();
    };
    auto* pictureBox = window.findChild<QFrame*>(QStringLiteral("图片框1"));
    ASSERT_TRUE(pictureBox);

    // The shape may not be ready right after exposure, so it is polled until the edit box lies
    // fully inside it.
    EXPECT_TRUE(waitFor([&] { return covers(handle, rectOf(edit)); }));
    const QRegion mask = shown(handle);
    // The platform window carries the same shape.
    ASSERT_TRUE(window.windowHandle());
    EXPECT_TRUE(sameArea(window.windowHandle()->mask(), mask));
    // Black background between the clock and the link, and below the group box.
    EXPECT_FALSE(mask.contains(QPoint(250, 335)));
    EXPECT_FALSE(mask.contains(QPoint(150, 300)));
    // No caption is drawn in pure black: every button and the edit box are whole, and every
    // label and the group box keep visible text.
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->objectName().toStdString());
        // Inside the rounded corners, which are cut like the background around them.
        EXPECT_TRUE(covers(handle, rectOf(button).adjusted(2, 2, -2, -2)));
    }
    for (QLabel* label : window.findChildren<QLabel*>()) {
        SCOPED_TRACE(label->objectName().toStdString());
        // Only the part of each label over the picture box is checked, and it need only meet the
        // shape somewhere, since black between characters stays cut.
        EXPECT_TRUE(mask.intersects(rectOf(label) & pictureBox->geometry()));
    }
}

TEST_F(MainWindowSkin, MaskFollowsTheClock) {
    MainWindow window({globals, desktop, settings, scratch, nullptr, &skin});
    const int32_t handle = GetWindowHandle(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* clock = window.findChild<QLabel*>(QStringLiteral("透明标签1"));
    auto* timer = window.findChild<QTimer*>(QStringLiteral("时钟1"));
    ASSERT_TRUE(clock && timer);
    timer->stop(); // the test ticks it itself
    clock->setText(QStringLiteral("时间"));
    const QRect clockRect(clock->mapTo(&window, QPoint(0, 0)), clock->size());
    // The right part of the label, where "时间" leaves nothing but black.
    const QRect tail(clockRect.left() + 80, clockRect.top() + 4, 90, clockRect.height() - 8);
    // With the short text the tail holds nothing but black, so none of it may be shown.
    EXPECT_TRUE(waitFor([&] { return !shown(handle).intersects(tail); }));

    // UpdateClock writes the current time, which is longer and reaches into the tail, so some of
    // it must join the shape.
    window.UpdateClock();
    EXPECT_TRUE(waitFor([&] { return shown(handle).intersects(tail); }));
    // Only text pixels joined the mask: black between the characters stays cut.
    EXPECT_FALSE(covers(handle, tail));
}

TEST_F(MainWindowSkin, KeyFollowsThePictureBoxColour) {
    MainWindow window({globals, desktop, settings, scratch, nullptr, &skin});
    auto* pictureBox = window.findChild<QFrame*>(QStringLiteral("图片框1"));
    ASSERT_TRUE(pictureBox);
    QPalette palette = pictureBox->palette();
    // (0x10,0x20,0x30) as a COLORREF 0x00BBGGRR is 0x00302010: red 0x10 in the low byte, green
    // 0x20 next, blue 0x30 above them.
    palette.setColor(QPalette::Window, QColor(0x10, 0x20, 0x30));
    pictureBox->setPalette(palette);

    // SkinMainWindow is called again by hand so the key is taken from the changed palette.
    window.SkinMainWindow();

    int32_t key = -1;
    ASSERT_EQ(GetLayeredWindowAttributes(GetWindowHandle(&window), &key, nullptr, nullptr), 1);
    EXPECT_EQ(key, 0x00302010);
    // Under the new key the background point checked earlier stays cut, and the centre of button 3
    // stays shown.
    EXPECT_FALSE(shown(GetWindowHandle(&window)).contains(QPoint(250, 335)));
    auto* button = window.findChild<QPushButton*>(QStringLiteral("按钮3"));
    ASSERT_TRUE(button);
    EXPECT_TRUE(
        shown(GetWindowHandle(&window)).contains(button->mapTo(&window, button->rect().center())));
}

TEST_F(MainWindowSkin, ToolWindowsAreNeverLayeredOrKeyed) {
    MainWindow window({globals, desktop, settings, scratch, nullptr, &skin});
    // Each pair holds the expected class name of a tool window and the member that opens it.
    const std::pair<const char*, void (MainWindow::*)()> openers[] = {
        {"IpLookupWindow", &MainWindow::OpenIpLookup},
        {"WatermarkWindow", &MainWindow::OpenWatermark},
        {"ResizeWindow", &MainWindow::OpenResize},
    };
    for (const auto& [name, open] : openers) {
        SCOPED_TRACE(name);
        bool inspected = false;
        // Looks at the tool window while it is open, then closes it.
        QTimer::singleShot(0, [&] {
            QWidget* tool = QApplication::activeModalWidget();
            if (!tool) {
                ADD_FAILURE() << "no modal window open";
                // Without a modal window something else may be open and blocking the open call, so
                // every other visible top-level window is closed to let the test go on.
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (top != &window && top->isVisible())
                        top->close();
                }
                return;
            }
            EXPECT_STREQ(tool->metaObject()->className(), name);
            const int32_t handle = GetWindowHandle(tool);
            EXPECT_EQ(GetWindowLongA(handle, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
            EXPECT_EQ(GetLayeredWindowAttributes(handle, nullptr, nullptr, nullptr), 0);
            EXPECT_FALSE(colorKeyRegion(handle));
            EXPECT_TRUE(tool->mask().isEmpty());
            EXPECT_TRUE(tool->windowHandle()->mask().isEmpty());
            EXPECT_DOUBLE_EQ(tool->windowOpacity(), 1.0);
            for (QLabel* label : tool->findChildren<QLabel*>())
                EXPECT_FALSE(qobject_cast<QGraphicsDropShadowEffect*>(label->graphicsEffect()));
            inspected = true;
            // Closing the tool ends its loop, so the open call returns.
            tool->close();
        });
        (window.*open)();
        EXPECT_TRUE(inspected);
    }
    // Opening and closing the tools leaves the main window's extended style exactly WS_EX_LAYERED.
    EXPECT_EQ(GetWindowLongA(GetWindowHandle(&window), GWL_EXSTYLE), WS_EX_LAYERED);
}
