/*
 * Drives the main window as a user would, through real clicks and keys, against a local HTTP
 * server and a scripted desktop that records messages, opened addresses and file dialogs. The
 * fixture points the window's picture host at the server and its support links at fixed addresses
 * before the window is built. The tests check the layout table, the clock, the number box and
 * lookup, how pictures are saved from the embedded browser (the offered name, folder and type),
 * the support links, and that the tool windows open modally and are built afresh each time.
 */
#include "app/program_globals.h"
#include "app/runtime.h"
#include "app/scratch_folder.h"
#include "app/settings.h"
#include "http_test_server.h"
#include "main_window/main_window.h"
#include "platform/browser_box.h"
#include "platform/hyperlink_box.h"
#include "platform/skin.h"
#include "scoped_env.h"
#include "scripted_desktop.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    // The settings are filled in before the window is built, so the window is made with these
    // addresses; the picture host is the local server, so lookups reach it.
    MainWindowTest() {
        settings.forumUrl = "http://forum.test/";
        settings.latestVersionUrl = "http://forum.test/latest";
        settings.chatContactUrl = "http://contact.test/chat";
        settings.voiceRoomUrl = "http://voice.test/room";
        settings.qqShowHost = server.baseUrl();
        window = std::make_unique<MainWindow>(
            AppContext{globals, desktop, settings, scratch, nullptr, &skin});
        window->show();
    }

    // A missing control is reported as a test failure, but nullptr is still returned; callers that
    // go on must check for it.
    template <class T = QWidget> T* control(const char* name) {
        T* c = window->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void click(const char* name) { QTest::mouseClick(control(name), Qt::LeftButton); }

    HttpTestServer server;
    ProgramGlobals globals;
    ScriptedDesktop desktop;
    Settings settings = Settings::defaults();
    ScratchFolder scratch;
    Skin skin;
    // Declared last, so it is destroyed first, before the skin, desktop and server it was built
    // with.
    std::unique_ptr<MainWindow> window;
};

// A 4 x 4 red PNG, encoded in memory, for handlers to serve.
QByteArray tinyPng() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST_F(MainWindowTest, ControlsFollowTheLayoutTable) {
    EXPECT_EQ(window->windowTitle(), "ZorveltaV1.0.0");
    EXPECT_EQ(window->geometry(), QRect(50, 50, 464, 379));
    EXPECT_FALSE(window->windowIcon().pixmap(48, 48).isNull());

    const struct {
        const char* name;
        const char* kind;
        const char* parent;
        QRect geometry;
        // An empty string still checks that the text is empty.
        const char* text; // nullptr: not checked
    } table[] = {
        {"图片框1", "QFrame", "", {-8, 0, 472, 352}, nullptr},
        {"按钮9", "QPushButton", "", {384, 0, 88, 24}, "进入语音"},
        {"按钮6", "QPushButton", "图片框1", {136, 0, 88, 24}, "查看最新版本"},
        {"按钮7", "QPushButton", "图片框1", {224, 0, 80, 24}, "查看作者"},
        {"按钮8", "QPushButton", "图片框1", {304, 0, 88, 24}, "查看论坛"},
        {"按钮1", "QPushButton", "图片框1", {24, 32, 88, 24}, nullptr},
        {"按钮2", "QPushButton", "图片框1", {128, 32, 80, 24}, "IP地址查询"},
        {"按钮4", "QPushButton", "图片框1", {224, 32, 80, 24}, "真人秀加水印"},
        {"按钮5", "QPushButton", "图片框1", {320, 32, 112, 24}, "真人秀大小处理"},
        {"分组框1", "QGroupBox", "图片框1", {16, 64, 432, 256}, "应用"},
        {"透明标签2", "QLabel", "图片框1", {8, 0, 120, 32}, nullptr},
        {"透明标签1", "QLabel", "图片框1", {8, 320, 184, 24}, "时间"},
        {"超级链接框2", "HyperlinkBox", "图片框1", {336, 320, 136, 24}, "如有漏洞,点击这里"},
        {"标签1", "QLabel", "分组框1", {16, 32, 127, 24}, "请输入要偷取的QQ号码:"},
        {"编辑框1", "QLineEdit", "分组框1", {8, 64, 144, 24}, ""},
        {"按钮3", "QPushButton", "分组框1", {8, 104, 143, 32}, "偷取QQ秀"},
        {"透明标签3", "QLabel", "分组框1", {8, 160, 160, 40}, nullptr},
        {"超文本浏览框1", "BrowserBox", "分组框1", {192, 8, 184, 280}, nullptr},
        {"标签2", "QLabel", "分组框1", {376, 8, 40, 64}, "图片右击可保存,及其他功能！"},
    };
    for (const auto& row : table) {
        QWidget* c = control(row.name);
        // A missing control has already failed inside control(), so the row is skipped rather than
        // dereferenced.
        if (!c)
            continue;
        EXPECT_TRUE(c->inherits(row.kind)) << row.name;
        EXPECT_EQ(c->parentWidget()->objectName(), QString::fromUtf8(row.parent)) << row.name;
        EXPECT_EQ(c->geometry(), row.geometry) << row.name;
        EXPECT_TRUE(c->isVisible()) << row.name;
        EXPECT_TRUE(c->isEnabled()) << row.name;
        if (row.text) {
            QString text;
            // A control of none of these kinds leaves text empty, so its row can only pass with an
            // empty expected text.
            if (auto* b = qobject_cast<QPushButton*>(c))
                text = b->text();
            else if (auto* l = qobject_cast<QLabel*>(c))
                text = l->text();
            else if (auto* g = qobject_cast<QGroupBox*>(c))
                text = g->title();
            else if (auto* e = qobject_cast<QLineEdit*>(c))
                text = e->text();
            EXPECT_EQ(text, QString::fromUtf8(row.text)) << row.name;
        }
    }
    EXPECT_EQ(control<QFrame>("图片框1")->palette().color(QPalette::Window), QColor(0, 0, 0));
    EXPECT_EQ(control<QLabel>("透明标签1")->font().family(), QStringLiteral("宋体"));
    EXPECT_EQ(control<QLabel>("透明标签3")->font().family(), QStringLiteral("宋体"));
    // The browser control starts blank: no address, and no engine started yet.
    EXPECT_TRUE(control<BrowserBox>("超文本浏览框1")->url().isEmpty());
}

TEST_F(MainWindowTest, ClockShowsTimeUntilFirstTickThenTheDateAndTime) {
    auto* label = control<QLabel>("透明标签1");
    auto* timer = window->findChild<QTimer*>(QStringLiteral("时钟1"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(label->text(), "时间");

    QSignalSpy ticks(timer, &QTimer::timeout);
    // With a 1000 ms interval, 2500 ms leaves room for one tick; after it the caption must parse
    // as a date and time within 2 seconds of now.
    ASSERT_TRUE(ticks.wait(2500));
    const QDateTime shown = QDateTime::fromString(label->text(), "yyyy-MM-dd HH:mm:ss");
    ASSERT_TRUE(shown.isValid()) << label->text().toStdString();
    EXPECT_LE(std::abs(shown.secsTo(QDateTime::currentDateTime())), 2);
    // Replaced at the next tick, not appended to.
    ASSERT_TRUE(ticks.wait(2500));
    EXPECT_TRUE(QDateTime::fromString(label->text(), "yyyy-MM-dd HH:mm:ss").isValid());
}

TEST_F(MainWindowTest, EmptyNumberGivesOneErrorBoxAndLeavesTheBrowserAlone) {
    auto* browser = control<BrowserBox>("超文本浏览框1");
    click("按钮3");
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].text, "你不输入QQ,查个毛？");
    EXPECT_EQ(desktop.messages[0].style, 16);
    EXPECT_TRUE(browser->url().isEmpty());
    // The failed check starts no web engine, so the browser still has no view.
    EXPECT_EQ(browser->view(), nullptr);

    // After a lookup, an empty box again leaves the shown address as it was.
    QTest::keyClicks(control("编辑框1"), "10001");
    click("按钮3");
    // The address of the successful lookup, against which the second empty click is compared.
    const QUrl shown = browser->url();
    control<QLineEdit>("编辑框1")->clear();
    click("按钮3");
    EXPECT_EQ(desktop.messages.size(), 2);
    EXPECT_EQ(browser->url(), shown);
}

TEST_F(MainWindowTest, NumberBoxTakesDigitsOnly) {
    QTest::keyClicks(control("编辑框1"), "12a-3 4.5");
    // Everything but digits is dropped: "12a-3 4.5" keeps 1, 2, 3, 4 and 5.
    EXPECT_EQ(control<QLineEdit>("编辑框1")->text(), "12345");
}

TEST_F(MainWindowTest, LookupShowsTheQqShowPictureInTheBrowser) {
    const QByteArray png = tinyPng();
    // Only the exact expected target gets the picture; any other path gets a 404, so a malformed
    // address shows up in server.requests.
    server.setHandler([&png](const HttpTestServer::Request& r, QTcpSocket* s) {
        s->write(r.target == "/000123456/10/0" ? HttpTestServer::response(200, png, "image/png")
                                               : HttpTestServer::response(404, "missing"));
    });
    QTest::keyClicks(control("编辑框1"), "000123456");
    click("按钮3");
    auto* browser = control<BrowserBox>("超文本浏览框1");
    // Exactly the host, "/", the number as typed (leading zeros kept) and "/10/0".
    EXPECT_EQ(browser->url().toString(), server.baseUrl() + "/000123456/10/0");
    ASSERT_NE(browser->view(), nullptr);
    QSignalSpy loaded(browser->view(), &QWebEngineView::loadFinished);
    // The generous wait covers the start of the web engine on the first load.
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_TRUE(loaded.first().first().toBool());
    ASSERT_FALSE(server.requests.isEmpty());
    EXPECT_EQ(server.requests.first().target, "/000123456/10/0");

    // Every click navigates again, also to the same address.
    const auto before = server.requests.size();
    click("按钮3");
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_GT(server.requests.size(), before);
}

TEST_F(MainWindowTest, SavingFromTheBrowserAsksWhereAndWritesThePicture) {
    const QByteArray png = tinyPng();
    server.setHandler([&png](const HttpTestServer::Request&, QTcpSocket* s) {
        s->write(HttpTestServer::response(200, png, "image/png"));
    });
    QTest::keyClicks(control("编辑框1"), "42");
    click("按钮3");
    auto* browser = control<BrowserBox>("超文本浏览框1");
    QSignalSpy loaded(browser->view(), &QWebEngineView::loadFinished);
    ASSERT_TRUE(loaded.wait(30000));

    QTemporaryDir dir;
    const QString target = dir.filePath("秀.png");
    desktop.answerFileDialog({target});
    QSignalSpy finished(browser, &BrowserBox::downloadFinished);
    // What the context menu's "save image" does.
    browser->view()->page()->download(QUrl(server.baseUrl() + "/42/10/0"), "0.png");
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(finished.first().at(1).toBool());
    ASSERT_EQ(desktop.fileDialogs.size(), 1);
    EXPECT_EQ(desktop.fileDialogs[0].mode, FileDialogRequest::Mode::Save);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), png);

    // A cancelled save dialog writes nothing, and says so.
    desktop.cancelFileDialog();
    finished.clear();
    browser->view()->page()->download(QUrl(server.baseUrl() + "/42/10/0"), "0.png");
    ASSERT_TRUE(finished.wait(30000));
    // The cancelled save still opened the dialog, which makes two, but reported an empty path and
    // failure; the folder still holds only the first file.
    EXPECT_EQ(desktop.fileDialogs.size(), 2);
    EXPECT_EQ(finished.first().at(0).toString(), QString());
    EXPECT_FALSE(finished.first().at(1).toBool());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// Without a save name of the window's, the picture is offered under the engine's own name for
// it, with the extension of its real type.
TEST_F(MainWindowTest, BrowserWithoutASaveNameOffersTheEnginesName) {
    const QByteArray png = tinyPng();
    server.setHandler([&png](const HttpTestServer::Request&, QTcpSocket* s) {
        s->write(HttpTestServer::response(200, png, "image/png"));
    });
    // A BrowserBox made on its own, outside the main window, so it has no save name of the
    // window's.
    BrowserBox box(desktop, scratch);
    box.setUrl(QUrl(server.baseUrl() + "/page"));
    ASSERT_NE(box.view(), nullptr);
    QSignalSpy loaded(box.view(), &QWebEngineView::loadFinished);
    ASSERT_TRUE(loaded.wait(30000));
    // Cancelled, because only the offered name is checked: the engine's "秀图" keeps its base, and
    // the ".jpg" suggested is replaced by ".png" from the bytes served.
    desktop.cancelFileDialog();
    QSignalSpy finished(&box, &BrowserBox::downloadFinished);
    box.view()->page()->download(QUrl(server.baseUrl() + "/x"), "秀图.jpg");
    ASSERT_TRUE(finished.wait(30000));
    ASSERT_EQ(desktop.fileDialogs.size(), 1);
    EXPECT_EQ(desktop.fileDialogs[0].initialName, "秀图.png");
}

namespace {

// A 300 x 400 picture of one colour, encoded in the given format; case 44 uses this to serve JPEG
// bytes under a PNG content type.
QByteArray encodedPicture(const char* format, QColor colour) {
    QImage image(300, 400, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A GIF whose 300 x 400 screen holds one pixel (Qt writes no GIF).
QByteArray gifPicture() {
    return QByteArray::fromHex("474946383961"
                               "2c019001"
                               "800000ffffff000000"
                               "21f90401000000002c000000000100010000020244010"
                               "03b");
}

} // namespace

// "Save image" from the browser's context menu, clicked as a person does: the picture is
// offered as "<number>.<its real type>", at first in the Pictures folder, then in the folder
// last saved to, and written there as served.
TEST_F(MainWindowTest, SavedPictureIsOfferedUnderTheNumberWithItsRealType) {
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Pictures")));
    // HOME points at a temporary folder holding Pictures, and XDG_CONFIG_HOME is emptied, so the
    // Pictures folder is found under that home and not through another configuration.
    const ScopedEnv homeFolder("HOME", QFile::encodeName(home.path()));
    const ScopedEnv noConfig("XDG_CONFIG_HOME", QByteArray());
    QTemporaryDir chosen;
    const QString pictures = home.filePath(QStringLiteral("Pictures"));

    struct Case {
        const char* number;
        QByteArray contentType;
        QByteArray body;
        const char* offeredName;
        QString offeredFolder;
        bool save;
    };
    // Case 42 is offered the Pictures folder because nothing has been saved yet. Case 43 is
    // cancelled, so the folder saved to stays the chosen one, and case 44 is offered it again.
    const Case cases[] = {
        {"42", "image/png", encodedPicture("PNG", Qt::red), "42.png", pictures, true},
        {"43", "image/gif", gifPicture(), "43.gif", chosen.path(), false},
        // The type the server names is wrong: the bytes tell.
        {"44", "image/png", encodedPicture("JPG", Qt::blue), "44.jpg", chosen.path(), true},
    };
    Case current = cases[0];
    // The handler holds current by reference, so setting current at the top of each case changes
    // what is served.
    server.setHandler([&current](const HttpTestServer::Request&, QTcpSocket* s) {
        s->write(HttpTestServer::response(200, current.body, current.contentType));
    });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* browser = control<BrowserBox>("超文本浏览框1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        current = c;
        auto* edit = control<QLineEdit>("编辑框1");
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.number));
        click("按钮3");
        QSignalSpy loaded(browser->view(), &QWebEngineView::loadFinished);
        ASSERT_TRUE(loaded.wait(30000));

        // The saved name ends in ".picture" so that the file written is plainly the test's choice
        // and not the name offered.
        const QString target = chosen.filePath(QString::fromLatin1(c.number) + ".picture");
        if (c.save)
            desktop.answerFileDialog({target});
        else
            desktop.cancelFileDialog();
        // Counted before the click, so that the wait below sees the dialog this menu opens and not
        // an earlier one.
        const qsizetype dialogsBefore = desktop.fileDialogs.size();
        // A right click on the picture, then "save image" in the menu that opens.
        QWidget* page = browser->view()->focusProxy();
        ASSERT_NE(page, nullptr);
        QMenu* menu = nullptr;
        // While no menu is showing, the right click is repeated every poll, because the page may
        // not answer clicks until it is ready; the loop stops once a popup menu is active.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (!menu) {
                    QTest::mouseClick(page, Qt::RightButton, {}, page->rect().center());
                    QTest::qWait(200);
                }
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu != nullptr;
            },
            30000));
        QAction* saveImage = browser->view()->pageAction(QWebEnginePage::DownloadImageToDisk);
        ASSERT_TRUE(menu->actions().contains(saveImage));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(saveImage).center());
        // The dialog is asked for only after the engine starts the download, so the wait is for
        // the count to grow.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return desktop.fileDialogs.size() > dialogsBefore; }, 30000));

        const FileDialogRequest& offered = desktop.fileDialogs.last();
        EXPECT_EQ(offered.mode, FileDialogRequest::Mode::Save);
        EXPECT_EQ(offered.initialName.toStdString(), c.offeredName);
        EXPECT_EQ(QDir(offered.initialDir).canonicalPath().toStdString(),
                  QDir(c.offeredFolder).canonicalPath().toStdString());
        if (c.save) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(target); }, 30000));
            EXPECT_EQ(ReadFile(target), c.body);
        }
    }
    // Only the cases answered with a name wrote a file: 42 and 44, and not the cancelled 43.
    EXPECT_EQ(QDir(chosen.path()).entryList(QDir::Files),
              QStringList({"42.picture", "44.picture"}));
}

TEST_F(MainWindowTest, SupportButtonsAndLinkOpenTheirPages) {
    const struct {
        const char* control;
        QString url;
    } table[] = {
        {"按钮8", settings.forumUrl},       {"按钮6", settings.latestVersionUrl},
        {"按钮7", settings.chatContactUrl}, {"超级链接框2", settings.chatContactUrl},
        {"按钮9", settings.voiceRoomUrl},
    };
    for (const auto& row : table) {
        // Cleared for each row, so each control must open exactly one address itself.
        desktop.openedUrls.clear();
        click(row.control);
        ASSERT_EQ(desktop.openedUrls.size(), 1) << row.control;
        EXPECT_EQ(desktop.openedUrls[0], QUrl(row.url)) << row.control;
    }
    EXPECT_TRUE(desktop.messages.isEmpty());

    // Where no browser takes the address, each of them says so once, with the address.
    desktop.openUrlSucceeds = false;
    for (const auto& row : table) {
        desktop.messages.clear();
        click(row.control);
        ASSERT_EQ(desktop.messages.size(), 1) << row.control;
        EXPECT_EQ(desktop.messages[0].text, "无法打开网页“" + row.url + "”：没有可用的浏览器。");
        EXPECT_EQ(desktop.messages[0].style, kErrorMessage);
    }
}

TEST_F(MainWindowTest, ToolWindowsOpenModallyAndAfreshEachTime) {
    const struct {
        const char* button;
        const char* title;
        QSize size;
    } table[] = {
        {"按钮2", "IP地址在线查询系统", {380, 300}}, // opened in its single layout
        {"按钮4", "真人秀加水印", {772, 637}},
        {"按钮5", "图片处理功能", {526, 207}},
    };
    for (const auto& row : table) {
        // Each tool is opened twice so that a mark set on the first opening can be seen to be gone
        // on the second.
        for (int opening = 0; opening < 2; ++opening) {
            bool sawModal = false;
            bool handlerReturned = false;
            // A zero-delay timer runs inside the dialog's own event loop while the click handler
            // is still blocked in it; handlerReturned still being false proves that the opening is
            // modal.
            QTimer::singleShot(0, [&] {
                auto* tool = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(tool, nullptr) << row.button;
                sawModal = true;
                EXPECT_EQ(tool->windowTitle(), QString::fromUtf8(row.title));
                EXPECT_EQ(tool->size(), row.size);
                EXPECT_EQ(tool->parentWidget(), nullptr);
                EXPECT_FALSE(handlerReturned);
                // Built afresh: what the first opening changed is gone at the second.
                EXPECT_FALSE(tool->property("touched").isValid());
                tool->setProperty("touched", true);
                // The main window takes no input meanwhile: a click that comes in through the
                // window system, as a person's does, is blocked.
                desktop.openedUrls.clear();
                QWidget* forum = control("按钮8");
                // Sent to the window handle so that the click passes through the window system,
                // where modality blocks it; a click sent straight to the widget would not show
                // this.
                QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                                  forum->mapTo(window.get(), forum->rect().center()));
                EXPECT_TRUE(desktop.openedUrls.isEmpty());
                // Closing the tool ends its event loop, so the click handler returns and the next
                // checks run.
                tool->close();
            });
            click(row.button);
            handlerReturned = true;
            EXPECT_TRUE(sawModal) << row.button;
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        }
    }
    // And answers again once the tool window is closed.
    desktop.openedUrls.clear();
    QWidget* forum = control("按钮8");
    // Once every tool is closed, the same click through the window system reaches the forum button
    // and opens one address.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      forum->mapTo(window.get(), forum->rect().center()));
    EXPECT_EQ(desktop.openedUrls.size(), 1);
}
