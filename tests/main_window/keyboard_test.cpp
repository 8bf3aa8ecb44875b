// The keyboard in every window, with real key events on the shown window: Tab walks the
// controls in reading order, and Return presses a button only when it has the focus.
#include "app/program_globals.h"
#include "app/scratch_folder.h"
#include "app/settings.h"
#include "ip_lookup/ip_lookup_window.h"
#include "main_window/main_window.h"
#include "platform/skin.h"
#include "resizer/resize_window.h"
#include "scripted_desktop.h"
#include "watermark/watermark_window.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

class Keyboard : public ::testing::Test {
protected:
    // Shows the window and waits until it has the keyboard.
    template <class Window> std::unique_ptr<Window> open() {
        auto window = std::make_unique<Window>(
            AppContext{globals, desktop, settings, scratch, nullptr, &skin});
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QApplication::processEvents();
        return window;
    }

    // The design name of the control that has the focus (a field of a composite control
    // answers with the control's name).
    static QString focused() {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
                return w->objectName();
        }
        return QStringLiteral("(none)");
    }

    // The names the focus passes through, starting where it is, over count presses of Tab.
    static std::string tabWalk(int count) {
        QStringList walk{focused()};
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walk << focused();
        }
        return walk.join(QLatin1String(" > ")).toStdString();
    }

    static void press(QWidget* control, Qt::Key key) {
        control->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(),
                  control->focusProxy() ? control->focusProxy() : control);
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
    }

    ProgramGlobals globals;
    ScriptedDesktop desktop;
    Settings settings = Settings::defaults();
    ScratchFolder scratch;
    Skin skin;
};

std::string nameList(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* name : names)
        list << QString::fromUtf8(name);
    return list.join(QLatin1String(" > ")).toStdString();
}

// The order, once round: starting with the control that has the focus when the window opens
// and ending with it again.
// How many presses of Tab a round takes.
int stops(const std::string& round) {
    return int(QString::fromStdString(round).count(QLatin1String(" > ")));
}

std::string tabRound(std::initializer_list<const char*> names) {
    return nameList(names) + " > " + *names.begin();
}

} // namespace

TEST_F(Keyboard, TabWalksEachWindowInReadingOrderInputsBeforeTheirButtons) {
    {
        auto window = open<MainWindow>();
        const std::string order = tabRound({"编辑框1", "按钮3", "按钮6", "按钮7", "按钮8", "按钮9",
                                            "按钮1", "按钮2", "按钮4", "按钮5", "超级链接框2"});
        EXPECT_EQ(tabWalk(stops(order)), order) << "MainWindow";
    }
    {
        // The window opens in its single layout: the focus starts in the single address, then
        // the button and the link; the results and the mode switch (one stop, the selected
        // radio button) follow round the loop.
        auto window = open<IpLookupWindow>();
        const std::string order =
            tabRound({"IP编辑框1", "按钮1", "超级链接框2", "编辑框1", "单选框1"});
        EXPECT_EQ(tabWalk(stops(order)), order) << "IpLookupWindow";
        // In range mode the moved radio button and query button keep their places in it.
        QTest::mouseClick(window->findChild<QRadioButton*>(QStringLiteral("单选框2")),
                          Qt::LeftButton);
        QApplication::processEvents();
        const std::string range =
            tabRound({"IP编辑框2", "IP编辑框3", "按钮1", "超级链接框2", "编辑框1", "单选框2"});
        EXPECT_EQ(tabWalk(stops(range)), range) << "range mode";
    }
    {
        auto window = open<WatermarkWindow>();
        const std::string order =
            tabRound({"滑块条2", "滑块条1", "载入背景图", "载入水印", "保存图片", "批量加水印",
                      "多文件选择", "按钮1", "超级链接框2"});
        EXPECT_EQ(tabWalk(stops(order)), order) << "WatermarkWindow";
    }
    {
        auto window = open<ResizeWindow>();
        const std::string order = tabRound({"编辑框1", "编辑框2", "编辑框5", "编辑框3", "按钮2",
                                            "编辑框4", "按钮3", "按钮4", "按钮1", "超级链接框2"});
        EXPECT_EQ(tabWalk(stops(order)), order) << "ResizeWindow";
    }
}

// The controls beside the designed ones, out of the Tab round, are walked with Ctrl+Tab (and
// back with Ctrl+Shift+Tab); a key then works them as it would after a click.
TEST_F(Keyboard, CtrlTabWalksTheControlsBesideTheDesignedOnes) {
    // With Shift, the window system sends Backtab.
    const auto ctrlTabWalk = [](int count, Qt::KeyboardModifiers modifiers) {
        const Qt::Key key = modifiers & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab;
        QStringList walk{focused()};
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            walk << focused();
        }
        return walk.join(QLatin1String(" > ")).toStdString();
    };
    {
        auto window = open<WatermarkWindow>();
        EXPECT_EQ(ctrlTabWalk(4, Qt::ControlModifier),
                  nameList({"滑块条2", "文字水印", "锚点nw", "锚点n", "锚点ne"}));
        EXPECT_EQ(ctrlTabWalk(2, Qt::ControlModifier | Qt::ShiftModifier),
                  nameList({"锚点ne", "锚点n", "锚点nw"}));
        // Back from the first goes round to the last.
        EXPECT_EQ(ctrlTabWalk(2, Qt::ControlModifier | Qt::ShiftModifier),
                  nameList({"锚点nw", "文字水印", "恢复默认"}));
    }
    {
        // 导出… is passed over until there is a result to save.
        auto window = open<IpLookupWindow>();
        EXPECT_EQ(ctrlTabWalk(3, Qt::ControlModifier),
                  nameList({"IP编辑框1", "数据库", "批量查询", "数据库"}));
    }
    {
        auto window = open<ResizeWindow>();
        EXPECT_EQ(ctrlTabWalk(1, Qt::ControlModifier), nameList({"编辑框1", "选项按钮"}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QApplication::processEvents();
        QDialog* options = window->findChild<QDialog*>();
        ASSERT_NE(options, nullptr) << "Space on 选项… opens the options";
        EXPECT_TRUE(QTest::qWaitForWindowExposed(options));
        options->reject();
    }
}

TEST_F(Keyboard, ReturnInTheComposerPressesNoButtonThatLacksTheFocus) {
    settings.forumUrl = QStringLiteral("http://forum.test/");
    QTemporaryDir dir;
    const QString background = dir.filePath(QStringLiteral("big.png"));
    QImage(900, 700, QImage::Format_RGB32).save(background);
    auto window = open<WatermarkWindow>();
    desktop.answerFileDialog({background});
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("载入背景图")),
                      Qt::LeftButton);
    // It opens fitted into the view; at full size there is something to scroll.
    window->findChild<QSlider*>(QStringLiteral("滑块条2"))->setValue(1000);

    for (const char* name : {"滑块条2", "滑块条1", "纵向滚动条1", "横向滚动条1", "显示动画框"}) {
        QWidget* control = window->findChild<QWidget*>(QString::fromUtf8(name));
        ASSERT_NE(control, nullptr) << name;
        ASSERT_TRUE(control->isEnabled()) << name;
        press(control, Qt::Key_Return);
        press(control, Qt::Key_Enter);
        // No button acted: nothing opened, asked or said.
        EXPECT_TRUE(desktop.openedUrls.isEmpty()) << name;
        EXPECT_EQ(desktop.fileDialogs.size(), 1) << name; // the background's
        EXPECT_TRUE(desktop.messages.isEmpty()) << name;
        EXPECT_TRUE(window->isVisible()) << name;
    }
    // With the focus, the forum button does act on Return.
    press(window->findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::Key_Return);
    EXPECT_EQ(desktop.openedUrls, QList<QUrl>{QUrl(settings.forumUrl)});
}

TEST_F(Keyboard, ReturnInTheIpWindowRunsTheQueryOnlyFromAnAddressBox) {
    auto window = open<IpLookupWindow>();
    // The address boxes are blank, so a query ends at once with its message.
    press(window->findChild<QRadioButton*>(QStringLiteral("单选框2")), Qt::Key_Return);
    EXPECT_TRUE(desktop.messages.isEmpty());
    press(window->findChild<QWidget*>(QStringLiteral("IP编辑框1")), Qt::Key_Return);
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].text, QStringLiteral("请输入查询IP！！"));
}

TEST_F(Keyboard, ReturnInTheResizerNumberBoxesStartsNothing) {
    auto window = open<ResizeWindow>();
    for (const char* name : {"编辑框1", "编辑框2", "编辑框5", "编辑框3", "编辑框4"})
        press(window->findChild<QWidget*>(QString::fromUtf8(name)), Qt::Key_Return);
    EXPECT_TRUE(desktop.fileDialogs.isEmpty());
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_TRUE(desktop.folderTitles.isEmpty());
    // A focused 选择 does act on Return.
    press(window->findChild<QPushButton*>(QStringLiteral("按钮2")), Qt::Key_Return);
    EXPECT_EQ(desktop.folderTitles, QStringList{QStringLiteral("请选择源文件夹")});
}

TEST_F(Keyboard, TheFocusedButtonShowsItsFocusRim) {
    QTemporaryDir noSkinFile; // the engine's own skin
    ASSERT_TRUE(skin.load(noSkinFile.path()) && skin.apply());
    auto window = open<ResizeWindow>();
    auto* preview = window->findChild<QPushButton*>(QStringLiteral("按钮4"));
    // Amber pixels of the rim, on the button as it is on screen.
    auto rim = [preview] {
        QApplication::processEvents();
        const QImage shot = preview->grab().toImage();
        int amber = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                amber += c.red() > 220 && c.green() > 160 && c.green() < 220 && c.blue() < 100;
            }
        }
        return amber;
    };
    EXPECT_EQ(rim(), 0);
    // Tab from the strip box reaches the buttons after the folder boxes and their buttons.
    window->findChild<QWidget*>(QStringLiteral("编辑框4"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // 按钮3
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // 按钮4
    ASSERT_EQ(QApplication::focusWidget(), preview);
    EXPECT_GT(rim(), 2 * preview->width());
}
