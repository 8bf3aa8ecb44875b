// The windows as a file manager starts them and as a person drops files on them, on a real X
// server with a window manager: the arguments open the right tool with the right inputs, shown;
// what cannot be used is said over it; drops arrive through the window system.
#include "app/window_request.h"
#include "desktop_fixture.h"
#include "ip_data/ip_database.h"
#include "ipdb_writer.h"
#include "main_window/main_window.h"
#include "main_window/tool_opening.h"
#include "on_screen.h"
#include "platform/ip_address_box.h"
#include "test_pictures.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 30000;

// The area of the composer's view where a small background shows, from its top-left corner.
const QRect kBackgroundCorner(152 + 4, 4, 28, 20);

// The text box as the screen shows it.
QImage shownBox(QDialog* window, QLineEdit* box) {
    // Grabs the whole window as shown and cuts out the box by its position within the window.
    return onScreen(window).copy(QRect(box->mapTo(window, QPoint(0, 0)), box->size()));
}

class StartWindows : public DesktopWindows {
protected:
    // Starts as main() does with these arguments: the main window, and over it what they ask.
    void start(const QStringList& arguments, const std::function<void(QDialog*)>& check) {
        // The main window is shown first, as main() does, so the tool opens over it.
        MainWindow main(context());
        main.show();
        // The request is opened inside withToolWindow's open, so the poll is already running when
        // the dialog appears.
        withToolWindow([&] { openWhenShown(&main, context(), readWindowRequest(arguments)); },
                       check);
    }
};

TEST_F(StartWindows, AFolderOpensTheResizerWithItAsTheSource) {
    // A single folder argument opens the resizer with that folder in its source box.
    start({photos_}, [&](QDialog* window) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("图片处理功能"));
        auto* source = window->findChild<QLineEdit*>(QStringLiteral("编辑框3"));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->text(), photos_);
        // On screen: the box shows something that an empty box does not.
        const QImage shown = shownBox(window, source);
        source->clear();
        EXPECT_TRUE(onScreenOnce(window, [&](const QImage& now) {
                        return now.copy(QRect(source->mapTo(window, QPoint(0, 0)),
                                              source->size())) != shown;
                    }).width() > 0);
    });
    // A usable folder gives no message.
    EXPECT_TRUE(desktop_.messages.isEmpty());
}

TEST_F(StartWindows, PicturesOpenTheComposerWithTheFirstShownAndAllForTheBatch) {
    // Two pictures open the composer: the first is drawn as background, and the label counts both
    // and lists them in argument order in its tooltip.
    start({red_, blue_}, [&](QDialog* window) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("真人秀加水印"));
        EXPECT_TRUE(showsColour(window, kBackgroundCorner, Qt::red));
        auto* chosen = window->findChild<QLabel*>(QStringLiteral("已选图片"));
        ASSERT_TRUE(chosen);
        EXPECT_TRUE(chosen->isVisible());
        EXPECT_EQ(chosen->text(), QStringLiteral("已选 2 张图片"));
        EXPECT_EQ(chosen->toolTip(), red_ + '\n' + blue_);
    });
}

TEST_F(StartWindows, WhatCannotBeUsedIsSaidOverTheToolThatOpens) {
    // One path is missing, one is not a picture and one is good: the tool opens with the good one,
    // and a single message names both bad paths.
    const QString missing = dir_.filePath("gone.jpg");
    QDialog* over = nullptr;
    start({missing, notes_, red_}, [&](QDialog* window) {
        over = window;
        // The message can come after the dialog shows, so the check waits for it inside the
        // dialog's loop.
        QTRY_COMPARE_WITH_TIMEOUT(desktop_.messages.size(), 1, kWaitMs);
        EXPECT_TRUE(showsColour(window, kBackgroundCorner, Qt::red));
    });
    ASSERT_EQ(desktop_.messages.size(), 1);
    // The message is parented to the tool window, not to the main window.
    EXPECT_EQ(desktop_.messages[0].parent, over);
    EXPECT_TRUE(desktop_.messages[0].text.contains(missing));
    EXPECT_TRUE(desktop_.messages[0].text.contains(notes_));
    EXPECT_EQ(desktop_.messages[0].style, kErrorMessage);
}

TEST_F(StartWindows, AnAddressIsLookedUpInTheIpWindow) {
    IpdbWriter writer;
    writer.add(IpdbWriter::V4(8, 8, 8, 0), 24, {"美国", "", "", "", "", "谷歌"});
    QFile file(dir_.filePath("test.ipdb"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(writer.build().bytes);
    file.close();
    const IpDatabase database(file.fileName());
    // The same database goes into both contexts: the main window's and the one the request opens
    // with.
    MainWindow main(AppContext{globals_, desktop_, settings_, scratch_, &database});
    main.show();
    withToolWindow(
        [&] {
            openWhenShown(&main, AppContext{globals_, desktop_, settings_, scratch_, &database},
                          readWindowRequest({"--ip", "8.8.8.8"}));
        },
        [&](QDialog* window) {
            EXPECT_EQ(window->windowTitle(), QStringLiteral("IP地址在线查询系统"));
            auto* box = window->findChild<IpAddressBox*>(QStringLiteral("IP编辑框1"));
            ASSERT_TRUE(box);
            EXPECT_EQ(box->addressText(), QStringLiteral("8.8.8.8"));
            auto* result = window->findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"));
            // The lookup result can arrive after the window shows, so the test waits for it.
            QTRY_VERIFY_WITH_TIMEOUT(result->toPlainText().contains(QStringLiteral("美国")),
                                     kWaitMs);
        });
}

// The program itself, as the desktop entry's Exec starts it with a folder.
TEST_F(StartWindows, TheProgramStartedWithAFolderShowsTheResizer) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fresh config folder keeps the child off the machine's settings, and xcb puts it on the X
    // server that xdotool searches.
    environment.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ZORVELTA_PROGRAM), {photos_});
    ASSERT_TRUE(program.waitForStarted(kWaitMs));
    // Its windows by title, compared whole: xdotool's name patterns miss Chinese titles.
    const auto resizerShown = [&program] {
        QProcess search;
        // Lists the visible windows of the child's process id, one id on each line.
        search.start("xdotool",
                     {"search", "--onlyvisible", "--pid", QString::number(program.processId())});
        search.waitForFinished(kWaitMs);
        for (const QByteArray& id : search.readAllStandardOutput().split('\n')) {
            QProcess name;
            name.start("xdotool", {"getwindowname", QString::fromLatin1(id)});
            name.waitForFinished(kWaitMs);
            // The trailing empty line yields an empty id, which is skipped; the name is compared
            // whole once the newline is trimmed.
            if (!id.isEmpty() && name.readAllStandardOutput().trimmed() == "图片处理功能")
                return true;
        }
        return false;
    };
    bool found = false;
    const QDeadlineTimer deadline(kWaitMs);
    // Polls every 200 ms until the window is found or the deadline passes.
    while (!(found = resizerShown()) && !deadline.hasExpired())
        QTest::qWait(200);
    // Terminated before the expectation, so a failure still stops the program.
    program.terminate();
    program.waitForFinished(kWaitMs);
    EXPECT_TRUE(found) << "no resizer window of the program";
}

class Drops : public DesktopWindows {};

TEST_F(Drops, OnTheResizerAFolderOrAPictureGivesTheSource) {
    MainWindow main(context());
    main.show();
    // OpenResize runs the dialog, and every drop happens from the check inside that dialog's loop.
    withToolWindow([&] { main.OpenResize(); },
                   [&](QDialog* window) {
                       // Onto the source box itself, which would otherwise take the text.
                       auto* source = window->findChild<QLineEdit*>(QStringLiteral("编辑框3"));
                       EXPECT_TRUE(dropPaths(source, {photos_}));
                       QTRY_COMPARE_WITH_TIMEOUT(source->text(), photos_, kWaitMs);
                       // A text file with a picture's name is refused, and the source keeps the
                       // folder.
                       EXPECT_TRUE(refusesDrop(window, {notes_}));
                       EXPECT_EQ(source->text(), photos_);
                       auto* width = window->findChild<QLineEdit*>(QStringLiteral("编辑框1"));
                       source->clear();
                       // With the source cleared, one picture dropped on the width box sets the
                       // source to the picture's folder, and the width box keeps its text, so the
                       // path did not go in as typing.
                       EXPECT_TRUE(dropPaths(width, {red_}));
                       QTRY_COMPARE_WITH_TIMEOUT(source->text(), photos_, kWaitMs);
                       EXPECT_EQ(width->text(), QStringLiteral("670"));
                   });
}

TEST_F(Drops, OnTheComposerPicturesGiveTheBackgroundAndTheBatch) {
    MainWindow main(context());
    main.show();
    withToolWindow([&] { main.OpenWatermark(); },
                   [&](QDialog* window) {
                       auto* view = window->findChild<QWidget*>(QStringLiteral("图片框2"));
                       ASSERT_TRUE(view);
                       // The text file is refused by the view before any picture is given.
                       EXPECT_TRUE(refusesDrop(view, {notes_}));
                       EXPECT_TRUE(dropPaths(view, {red_, blue_}));
                       auto* chosen = window->findChild<QLabel*>(QStringLiteral("已选图片"));
                       QTRY_COMPARE_WITH_TIMEOUT(chosen->text(), QStringLiteral("已选 2 张图片"),
                                                 kWaitMs);
                       // The first dropped picture becomes the background.
                       EXPECT_TRUE(showsColour(window, kBackgroundCorner, Qt::red));
                       // A folder: its pictures, by name (blue.png first); the text beside them is
                       // left out.
                       ASSERT_TRUE(QFile::copy(notes_, photos_ + "/notes.jpg"));
                       // The folder now also holds a non-picture, which the drop must skip.
                       EXPECT_TRUE(dropPaths(view, {photos_}));
                       QTRY_COMPARE_WITH_TIMEOUT(chosen->toolTip(), blue_ + '\n' + red_, kWaitMs);
                       // The background follows the first picture by name, so it turns blue.
                       EXPECT_TRUE(showsColour(window, kBackgroundCorner, Qt::blue));
                   });
    // Neither the refused drop nor the skipped text file produced a message.
    EXPECT_TRUE(desktop_.messages.isEmpty());
}

TEST_F(Drops, OnTheMainWindowTheToolThatFitsOpens) {
    MainWindow main(context());
    main.show();
    QTRY_VERIFY_WITH_TIMEOUT(main.isActiveWindow(), kWaitMs);
    auto* qqBox = main.findChild<QLineEdit*>(QStringLiteral("编辑框1"));
    // refusesDrop finds the main window non-modal, so had the drop been taken, it would have
    // awaited and closed a tool window.
    EXPECT_TRUE(refusesDrop(qqBox, {notes_}));
    // The drop itself is the open action: a folder dropped on the line edit opens the resizer with
    // that folder.
    withToolWindow([&] { EXPECT_TRUE(dropPaths(qqBox, {photos_})); },
                   [&](QDialog* window) {
                       EXPECT_EQ(window->windowTitle(), QStringLiteral("图片处理功能"));
                       EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("编辑框3"))->text(),
                                 photos_);
                   });
    // A picture dropped on the main window itself opens the composer with it as background.
    withToolWindow([&] { EXPECT_TRUE(dropPaths(&main, {blue_})); },
                   [&](QDialog* window) {
                       EXPECT_EQ(window->windowTitle(), QStringLiteral("真人秀加水印"));
                       EXPECT_TRUE(showsColour(window, kBackgroundCorner, Qt::blue));
                   });
    // None of the drops went into the box as text.
    EXPECT_TRUE(qqBox->text().isEmpty());
}

} // namespace
