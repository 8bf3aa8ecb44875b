// 选项…'s pass sections, 预设 box and preview as a person meets them on the shown window.
#include "cli/resize_request.h"
#include "on_screen.h"
#include "options_dialog_fixture.h"
#include "resizer/pass_preview.h"
#include "resizer/resize_options_dialog.h"
#include "resizer/resize_presets.h"
#include "scoped_env.h"
#include "test_pictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

namespace {

// Selects what a box holds and types text over it: keys for ASCII, and as an input method
// commits it for the rest (Chinese).
void typeInto(QWidget* box, const QString& text) {
    clickOn(box);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(box, text);
        return;
    }
    QInputMethodEvent typed;
    typed.setCommitString(text);
    QCoreApplication::sendEvent(box, &typed);
}

} // namespace

class PassWindowTest : public OptionsDialogTest {
protected:
    void SetUp() override {
        OptionsDialogTest::SetUp();
        ASSERT_TRUE(config_.isValid());
    }
    // The preview's line once it tells of the latest change.
    QString previewSays(ResizeOptionsDialog* dialog) {
        PassPreview* preview = dialog->preview();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return preview->shown() == preview->requested(); }, 20000));
        return dialog->findChild<QLabel*>("previewInfo")->text();
    }

    QTemporaryDir config_;
    ScopedEnv xdg_{"XDG_CONFIG_HOME", config_.path().toUtf8()};
};

TEST_F(PassWindowTest, ThePreviewFollowsEachChangeWithTheOutputsSizeAndPixels) {
    savePicture(solidPicture({400, 200}, QColor(0, 0, 255)), sourcePath("a.jpg"));
    ResizeWindow window(context_);
    prepare(window, "300", "300", "40");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ResizeOptionsDialog* dialog = openOptions(window);
    ASSERT_NE(dialog, nullptr);
    // The designed stretch: 300 x 300.
    EXPECT_TRUE(previewSays(dialog).startsWith("输出 300 x 300 像素，约 "))
        << previewSays(dialog).toStdString();

    // A black border of 20, typed: the output grows by 40 and the preview shows black edges.
    typeInto(dialog->findChild<QSpinBox*>("border"), "20");
    typeInto(dialog->findChild<QLineEdit*>("border-color"), "black");
    EXPECT_TRUE(previewSays(dialog).startsWith("输出 340 x 340 像素"))
        << previewSays(dialog).toStdString();
    QLabel* after = dialog->findChild<QLabel*>("previewAfter");
    const QRect shown(after->mapTo(dialog, QPoint(0, 0)), after->size());
    // 340 shown as 180 high in the 240 x 180 label: the border is 10 pixels of it, centred.
    const QPoint centre = shown.center();
    const QImage screen = onScreenOnce(dialog, [&](const QImage& image) {
        return near(image.pixelColor(centre.x(), shown.top() + 3), Qt::black, 40);
    });
    EXPECT_TRUE(near(screen.pixelColor(centre), QColor(0, 0, 255), 40));
    EXPECT_TRUE(near(screen.pixelColor(centre.x(), shown.top() + 3), Qt::black, 40));
    EXPECT_TRUE(near(screen.pixelColor(centre.x() - 85, centre.y()), Qt::black, 40));

    // A frame: 8 % more under it.
    auto* frame = dialog->findChild<QComboBox*>("frame");
    frame->setFocus();
    QTest::keyClick(frame, Qt::Key_Down);
    EXPECT_TRUE(previewSays(dialog).startsWith("输出 340 x 367 像素"))
        << previewSays(dialog).toStdString();
}

// A preset saved in the window is what the command line's --preset reads; a built-in chosen in
// the 预设 box sets the options and the window's sizes.
TEST_F(PassWindowTest, PresetsSavedInTheWindowServeTheCommandLine) {
    savePicture(solidPicture({400, 200}, Qt::blue), sourcePath("a.jpg"));
    ResizeWindow window(context_);
    prepare(window, "640", "480", "40");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ResizeOptionsDialog* dialog = openOptions(window);
    ASSERT_NE(dialog, nullptr);

    auto* mode = dialog->findChild<QComboBox*>("mode");
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_Down); // 等比适应
    clickOn(dialog->findChild<QCheckBox*>("pad"));
    typeInto(dialog->findChild<QLineEdit*>("rename"), "商品_{序号:3}");
    clickOn(dialog->findChild<QCheckBox*>("keep-date"));
    typeInto(dialog->findChild<QLineEdit*>("预设名"), "我的商品图");
    clickOn(dialog->findChild<QPushButton*>("保存预设"));
    ASSERT_TRUE(QFileInfo::exists(config_.filePath("zorvelta/presets/我的商品图.ini")));
    EXPECT_EQ(dialog->findChild<QComboBox*>("预设")->currentText(), "我的商品图");

    ResizeRequest request;
    ASSERT_EQ(parseResizeRequest({"--preset", "我的商品图"}, &request, false), "");
    EXPECT_EQ(request.sizes, QList<QSize>{QSize(640, 480)});
    EXPECT_EQ(request.options, dialog->options());

    // 电商主图 from the box: fit into 800 x 800 on white, JPEG 90; the window's sizes follow.
    auto* presets = dialog->findChild<QComboBox*>("预设");
    presets->setFocus();
    QTest::keyClick(presets, Qt::Key_Home);
    QTest::keyClick(presets, Qt::Key_Down);
    Q_EMIT presets->activated(presets->currentIndex());
    EXPECT_EQ(presets->currentText(), "电商主图");
    EXPECT_EQ(dialog->findChild<QSpinBox*>("quality")->value(), 90);
    EXPECT_TRUE(dialog->findChild<QCheckBox*>("pad")->isChecked());
    EXPECT_TRUE(previewSays(dialog).startsWith("输出 800 x 800 像素"))
        << previewSays(dialog).toStdString();
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "确定")
            clickOn(b);
    EXPECT_EQ(find<QLineEdit>(window, "编辑框1")->text(), "800");
    EXPECT_EQ(find<QLineEdit>(window, "编辑框2")->text(), "800");
    EXPECT_TRUE(window.options().pass.pad);

    // Deleted from the box: gone for the command line too.
    dialog = openOptions(window);
    ASSERT_NE(dialog, nullptr);
    presets = dialog->findChild<QComboBox*>("预设");
    presets->setCurrentIndex(presets->findText("我的商品图"));
    clickOn(dialog->findChild<QPushButton*>("删除预设"));
    EXPECT_FALSE(findPreset("我的商品图").has_value());
    dialog->reject();
}
