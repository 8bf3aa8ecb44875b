// The resizer's options and remembered values as a person meets them: on the shown window,
// with clicks and typing.
#include "on_screen.h"
#include "options_dialog_fixture.h"
#include "picture/picture_loader.h"
#include "resizer/resize_options_dialog.h"
#include "test_pictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTest>

namespace {

// Selects what a box holds and types text over it, as a person does.
void typeInto(QWidget* box, const QString& text) {
    clickOn(box);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

} // namespace

class ResizeOptionsWindowTest : public OptionsDialogTest {
protected:
    // Clicks 选项… on the shown window and gives the dialog it opened.
    ResizeOptionsDialog* openOptions(ResizeWindow& window) {
        auto* button = window.findChild<QPushButton*>("选项按钮");
        EXPECT_NE(button, nullptr);
        if (!button)
            return nullptr;
        // It sits where the person sees it: on top, clickable, beside 批处理.
        EXPECT_EQ(window.childAt(button->geometry().center()), button);
        EXPECT_EQ(button->text(), "选项…");
        clickOn(button);
        return shownOptions(window);
    }
};

// Each option is changed by keyboard or click the way a person would, then the window runs a real
// batch, so this checks the whole path from dialog choice to written files.
TEST_F(ResizeOptionsWindowTest, OptionsChosenOnScreenShapeTheBatchAndTheFolderOpens) {
    savePicture(bands(200, 100, {kRed, kBlue}), sourcePath("wide.jpg"));
    savePicture(bands(60, 120, {kRed, kBlue}), sourcePath("tall.png"));
    ResizeWindow window(context_);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    ResizeOptionsDialog* dialog = openOptions(window);
    ASSERT_NE(dialog, nullptr);
    // 缩放方式: one down from 拉伸 is 等比适应; 输出格式: two down from JPEG is WebP.
    auto* mode = dialog->findChild<QComboBox*>("mode");
    // Giving the combo box focus and pressing Down changes its current item directly, without
    // opening the drop-down list.
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_Down);
    auto* format = dialog->findChild<QComboBox*>("format");
    format->setFocus();
    QTest::keyClick(format, Qt::Key_Down);
    QTest::keyClick(format, Qt::Key_Down);
    auto* names = dialog->findChild<QComboBox*>("names");
    names->setFocus();
    // One down from the first naming choice; the expected outputs below keep each picture's
    // original base name.
    QTest::keyClick(names, Qt::Key_Down);
    clickOn(dialog->findChild<QCheckBox*>("allFormats"));
    // The extra size 20x20 is made alongside the window's own size, and each size's files go into
    // a subfolder named after that size.
    typeInto(dialog->findChild<QLineEdit*>("sizes"), "20x20");
    EXPECT_EQ(mode->currentText(), "等比适应");
    EXPECT_EQ(format->currentText(), "WebP");
    // A QPointer becomes null if the dialog is deleted on confirm, so the check after confirming
    // accepts either a deleted dialog or a hidden one.
    const QPointer<ResizeOptionsDialog> shown = dialog;
    confirm(dialog);
    EXPECT_TRUE(!shown || !shown->isVisible());
    EXPECT_EQ(window.options().mode, ResizeMode::Fit);
    EXPECT_EQ(window.options().extraSizes, QList<QSize>{QSize(20, 20)});

    // Width 40, height 40, strip 0. In fit mode the 200x100 picture becomes 40x20 (or 20x10 at
    // 20x20), and the 60x120 picture becomes 20x40 (or 10x20).
    typeInto(find<QLineEdit>(window, "编辑框1"), "40");
    typeInto(find<QLineEdit>(window, "编辑框2"), "40");
    typeInto(find<QLineEdit>(window, "编辑框5"), "0");
    setText(window, "编辑框3", source_.path());
    setText(window, "编辑框4", target_.path());
    // The closing message offers 打开文件夹. The test desktop is set before the click to take that
    // action, which is why openedFiles later holds the target folder.
    desktop_.chooseAction();
    clickOn(find<QPushButton>(window, "按钮1"));

    const struct {
        const char* file;
        QSize size;
    } expected[] = {
        {"40x40/wide.webp", {40, 20}},
        {"20x20/wide.webp", {20, 10}},
        {"40x40/tall.webp", {20, 40}},
        {"20x20/tall.webp", {10, 20}},
    };
    for (const auto& e : expected) {
        const PictureLoadResult out = loadPictureFile(Target(e.file));
        ASSERT_TRUE(out.ok()) << e.file << out.error.toStdString();
        EXPECT_EQ(out.format, "webp");
        EXPECT_EQ(out.image.size(), e.size) << e.file;
    }
    // Exactly one message is expected, so nothing else was reported during the run.
    ASSERT_EQ(desktop_.messages.size(), 1);
    // Two pictures, each at two sizes: pictures and files counted apart.
    EXPECT_EQ(desktop_.messages[0].text,
              "处理完成：2 张图片（4 个文件）已保存到 " + target_.path());
    EXPECT_EQ(desktop_.actions, QStringList{"打开文件夹"});
    EXPECT_EQ(desktop_.openedFiles, QStringList{target_.path()});
}

// The settings live in an INI file inside a temporary folder, so this test never touches the
// user's real settings.
TEST_F(ResizeOptionsWindowTest, RememberedBetweenOpeningsUntilRestoredToTheDesign) {
    QTemporaryDir config;
    QSettings store(config.filePath("zorvelta.conf"), QSettings::IniFormat);
    context_.remembered = &store;
    {
        ResizeWindow window(context_);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        typeInto(find<QLineEdit>(window, "编辑框1"), "800");
        setText(window, "编辑框4", target_.path());
        ResizeOptionsDialog* dialog = openOptions(window);
        ASSERT_NE(dialog, nullptr);
        clickOn(dialog->findChild<QCheckBox*>("recursive"));
        auto* metadata = dialog->findChild<QComboBox*>("metadata");
        metadata->setFocus();
        // End moves to the last choice in the list, whatever its index.
        QTest::keyClick(metadata, Qt::Key_End); // 去除位置信息
        confirm(dialog);
        window.close();
    }
    // The settings are flushed to the file before the second window is built, so that window reads
    // what the first one saved.
    store.sync();
    {
        ResizeWindow window(context_);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(find<QLineEdit>(window, "编辑框1")->text(), "800");
        // 990 was never typed in the first window, so this is the value the window starts with.
        EXPECT_EQ(find<QLineEdit>(window, "编辑框2")->text(), "990");
        EXPECT_EQ(find<QLineEdit>(window, "编辑框4")->text(), target_.path());
        ResizeOptionsDialog* dialog = openOptions(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->findChild<QCheckBox*>("recursive")->isChecked());
        EXPECT_EQ(dialog->findChild<QComboBox*>("metadata")->currentText(), "去除位置信息");
        // The button is found by its visible text here. Clicking every match means nothing is
        // clicked if the text changes, and the checks below then fail.
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == "恢复默认")
                clickOn(b);
        EXPECT_FALSE(dialog->findChild<QCheckBox*>("recursive")->isChecked());
        EXPECT_EQ(dialog->findChild<QComboBox*>("metadata")->currentText(), "全部去除");
        EXPECT_EQ(dialog->findChild<QComboBox*>("mode")->currentText(), "拉伸");
        confirm(dialog);
        EXPECT_EQ(window.options(), ResizeOptions());
        window.close();
    }
    // A third window, never shown, starts from defaults. This proves the restored values were
    // saved too, not only applied.
    ResizeWindow again(context_);
    EXPECT_EQ(again.options(), ResizeOptions());
}

TEST_F(ResizeOptionsWindowTest, SizesThatCannotBeReadAreSaidInTheDialog) {
    ResizeWindow window(context_);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ResizeOptionsDialog* dialog = openOptions(window);
    ASSERT_NE(dialog, nullptr);
    typeInto(dialog->findChild<QLineEdit*>("sizes"), "300x200, big");
    confirm(dialog);
    // A size that cannot be read keeps the dialog open: confirming is refused and the window's
    // options stay untouched.
    EXPECT_TRUE(dialog->isVisible());
    auto* problem = dialog->findChild<QLabel*>("problem");
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().contains("“big”不是尺寸")) << problem->text().toStdString();
    EXPECT_EQ(window.options(), ResizeOptions());
}

// The options are saved to the store before the window exists, so the window starts in fit mode
// with WebP output without the dialog ever being opened.
TEST_F(ResizeOptionsWindowTest, PreviewShowsWhatTheOptionsMake) {
    QTemporaryDir config;
    QSettings store(config.filePath("zorvelta.conf"), QSettings::IniFormat);
    ResizeOptions fitAsWebp;
    fitAsWebp.mode = ResizeMode::Fit;
    fitAsWebp.format = OutputFormat::Webp;
    saveResizeOptions(store, fitAsWebp);
    context_.remembered = &store;
    const QString picture = savePicture(bands(300, 100, {kRed, kBlue}), sourcePath("wide.jpg"));

    ResizeWindow window(context_);
    // Fitting 300x100 into 60x60 scales by 60/300, giving 60x20.
    prepare(window, "60", "60", "0");
    desktop_.answerFileDialog({picture});
    // The preview writes a temp_1 file in the chosen format and opens it, so the opened path and
    // its decoded size show what the options made.
    click(window, "按钮4");
    ASSERT_EQ(desktop_.openedFiles.size(), 1) << desktop_.messages.value(0).text.toStdString();
    EXPECT_TRUE(desktop_.openedFiles[0].endsWith("/temp_1.webp"));
    const PictureLoadResult shown = loadPictureFile(desktop_.openedFiles[0]);
    ASSERT_TRUE(shown.ok()) << shown.error.toStdString();
    EXPECT_EQ(shown.format, "webp");
    EXPECT_EQ(shown.image.size(), QSize(60, 20));
}

namespace {

// The darkest grey of the area: a box's text, black when it is in use, grey when not.
int darkestGrey(const QImage& image, const QRect& area) {
    // The scan starts at white (255) and keeps the lowest grey it finds. QRect's bottom() and
    // right() are inclusive, hence the <= bounds.
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            darkest = qMin(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

} // namespace

// The strip belongs to the designed stretch: with fit or fill chosen, 删除底部高度 is shown
// unused and the pictures come out at the size asked for, whatever the box says.
TEST_F(ResizeOptionsWindowTest, FitAndFillShowTheStripUnusedAndMakeTheSizeAskedFor) {
    savePicture(bands(400, 300, {kRed, kBlue}), sourcePath("photo.jpg"));
    ResizeWindow window(context_);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    prepare(window, "200", "200", "40");
    auto* strip = find<QLineEdit>(window, "编辑框5");
    // The text inside the box, away from its frame.
    const QRect text = strip->geometry().adjusted(3, 4, -strip->width() / 2, -4);
    // The short wait lets the window finish painting before the first screenshot is taken.
    QTest::qWait(50);
    const QImage inUse = onScreen(&window).copy(strip->geometry());
    const int inUseText = darkestGrey(onScreen(&window), text);

    // Each pass presses Home first, which returns to 拉伸 so the Down count starts from the top
    // whatever the previous pass chose.
    for (int down : {1, 2}) { // 等比适应, then 填满裁剪
        ResizeOptionsDialog* dialog = openOptions(window);
        ASSERT_NE(dialog, nullptr);
        auto* mode = dialog->findChild<QComboBox*>("mode");
        mode->setFocus();
        QTest::keyClick(mode, Qt::Key_Home);
        for (int i = 0; i < down; ++i)
            QTest::keyClick(mode, Qt::Key_Down);
        confirm(dialog);
        SCOPED_TRACE(mode->currentText().toStdString());

        EXPECT_FALSE(strip->isEnabled());
        EXPECT_FALSE(find<QLabel>(window, "标签5")->isEnabled());
        QImage shown;
        // The loop polls for up to 5000 ms until the repainted box differs from the first
        // snapshot, since the grey-out may be drawn a little after the confirm.
        QTRY_VERIFY_WITH_TIMEOUT((shown = onScreen(&window)).copy(strip->geometry()) != inUse,
                                 5000);
        // The text must be at least 40 grey levels lighter than when the box was in use.
        EXPECT_GT(darkestGrey(shown, text), inUseText + 40) << "the box's text is not greyed";

        clickOn(find<QPushButton>(window, "按钮1"));
        const QImage out = decode(Target("1_1.jpg"));
        // Fitting 400x300 into 200x200 gives 200x150; fill-and-crop gives the full 200x200. Either
        // way the strip of 40 is ignored.
        EXPECT_EQ(out.size(), down == 1 ? QSize(200, 150) : QSize(200, 200));
        // Nothing of the photo's bottom was cut: its blue half fills the lower rows.
        EXPECT_TRUE(near(out.pixel(100, out.height() - 3), kBlue, kJpegScalingTolerance));
    }

    // Back to 拉伸: the box is in use again.
    ResizeOptionsDialog* dialog = openOptions(window);
    ASSERT_NE(dialog, nullptr);
    // Restoring defaults returns the mode to 拉伸, which makes the strip box usable again.
    clickOn(dialog->findChild<QPushButton*>("restoreDefaults"));
    confirm(dialog);
    EXPECT_TRUE(strip->isEnabled());
    // The box must come back pixel for pixel to how it looked before any mode change.
    QTRY_VERIFY_WITH_TIMEOUT(onScreen(&window).copy(strip->geometry()) == inUse, 5000);
}
