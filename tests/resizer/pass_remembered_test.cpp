// 选项… as a person meets it across openings: the composer's mark as the watermark (in the
// preview and on every photo at its scale), the pass's options remembered, and 缩放方式 greyed
// while sizing by an edge.
#include "on_screen.h"
#include "options_dialog_fixture.h"
#include "platform/animation_canvas.h"
#include "resizer/pass_preview.h"
#include "resizer/resize_options_dialog.h"
#include "scoped_env.h"
#include "test_pictures.h"
#include "watermark/watermark_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>

namespace {

// A check box is clicked on its box, whatever room its row gives it.
void tick(QCheckBox* box) {
    ASSERT_NE(box, nullptr);
    const bool was = box->isChecked();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_NE(box->isChecked(), was) << box->objectName().toStdString();
}

// Selects what a box holds and types over it: keys for letters and digits, the rest committed
// as an input method does (braces, Chinese).
void typeInto(QWidget* box, const QString& text) {
    clickOn(box);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    bool plain = true;
    for (QChar c : text)
        plain = plain && c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'#');
    if (plain) {
        QTest::keyClicks(box, text);
        return;
    }
    QInputMethodEvent typed;
    typed.setCommitString(text);
    QCoreApplication::sendEvent(box, &typed);
}

void pressOn(QWidget* control, Qt::Key key, int times = 1) {
    control->setFocus();
    for (int i = 0; i < times; ++i)
        QTest::keyClick(control, key);
}

// The darkest grey of an area: a control's text, black in use, grey when disabled.
int darkestGrey(const QImage& image, const QRect& area) {
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            darkest = qMin(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

constexpr int kComposerMark = 3; // 水印编辑器的当前水印 in the 水印 box

} // namespace

class PassRemembered : public OptionsDialogTest {
protected:
    void SetUp() override {
        OptionsDialogTest::SetUp();
        ASSERT_TRUE(config_.isValid());
        context_.remembered = &store_;
    }
    void showWindow(ResizeWindow& window) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void waitForPreview(ResizeOptionsDialog* dialog) {
        PassPreview* preview = dialog->preview();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return preview->shown() == preview->requested(); }, 20000));
    }

    QTemporaryDir config_;
    ScopedEnv xdg_{"XDG_CONFIG_HOME", config_.path().toUtf8()};
    QSettings store_{config_.filePath("zorvelta.conf"), QSettings::IniFormat};
};

// In the composer, an opaque red 40 x 30 mark dragged near the lower right of a 400 x 300
// background, 30 pixels from its right edge and 20 from its bottom; then the composer closed.
// The resizer's 选项… offers that mark: the preview shows it there, and a run by the long edge
// 800 puts it on a landscape and a portrait photo at their own scale (twice the background's
// shorter side: 80 x 60, 60 and 40 pixels from the same edges).
TEST_F(PassRemembered, TheComposersMarkGoesWhereItWasPlacedOnEveryPhotoAtItsScale) {
    const QColor ground(20, 20, 220);
    const QColor red(220, 20, 20);
    savePicture(solidPicture({1200, 900}, ground), sourcePath("a.jpg"));
    savePicture(solidPicture({900, 1200}, ground), sourcePath("b.jpg"));
    {
        WatermarkWindow composer(
            AppContext{globals_, desktop_, settings_, scratch_, nullptr, nullptr, &store_});
        composer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&composer));
        desktop_.answerFileDialog(
            {savePicture(solidPicture({400, 300}, Qt::green), config_.filePath("bg.png"))});
        clickOn(composer.findChild<QPushButton*>("载入背景图"));
        desktop_.answerFileDialog(
            {savePicture(solidPicture({40, 30}, red), config_.filePath("mark.png"))});
        clickOn(composer.findChild<QPushButton*>("载入水印"));
        pressOn(composer.findChild<QSlider*>("滑块条1"), Qt::Key_Home); // opaque
        auto* canvas = composer.findChild<AnimationCanvas*>("显示动画框");
        QTest::mousePress(canvas, Qt::LeftButton, {}, {10, 10});
        QTest::mouseMove(canvas, {12, 12});
        QTest::mouseMove(canvas, {342, 262});
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, {342, 262});
        ASSERT_EQ(QPoint(canvas->GetObjectLeft(globals_.gWatermarkObject),
                         canvas->GetObjectTop(globals_.gWatermarkObject)),
                  QPoint(330, 250));
        composer.close();
    }

    ResizeWindow window(context_);
    prepare(window, "670", "990", "40");
    showWindow(window);
    ResizeOptionsDialog* dialog = openOptions(window);
    ASSERT_NE(dialog, nullptr);
    typeInto(dialog->findChild<QSpinBox*>("long-edge"), "800");
    auto* kind = dialog->findChild<QComboBox*>("markKind");
    pressOn(kind, Qt::Key_End);
    ASSERT_EQ(kind->currentIndex(), kComposerMark) << "offered, not greyed";
    // Its own place and look: the rule's controls are not in use.
    EXPECT_FALSE(dialog->findChild<QComboBox*>("corner")->isEnabled());
    EXPECT_FALSE(dialog->findChild<QSpinBox*>("opacity")->isEnabled());

    // The preview: the first photo (a.jpg, 800 x 600) shown 240 x 180, the mark at 0.3 of
    // (660, 500, 80, 60).
    waitForPreview(dialog);
    EXPECT_TRUE(dialog->findChild<QLabel*>("previewInfo")->text().startsWith("输出 800 x 600"))
        << dialog->findChild<QLabel*>("previewInfo")->text().toStdString();
    QLabel* after = dialog->findChild<QLabel*>("previewAfter");
    const QPoint origin = after->mapTo(dialog, QPoint(0, 0));
    const QPoint markCentre = origin + QPoint(210, 159);
    const QImage screen = onScreenOnce(dialog, [&](const QImage& image) {
        return near(image.pixelColor(markCentre), red, kJpegScalingTolerance);
    });
    EXPECT_TRUE(near(screen.pixelColor(markCentre), red, kJpegScalingTolerance));
    for (QPoint outside : {QPoint(190, 159), QPoint(210, 140), QPoint(231, 159), QPoint(60, 40)})
        EXPECT_TRUE(near(screen.pixelColor(origin + outside), ground, kJpegScalingTolerance))
            << outside.x() << "," << outside.y();
    confirm(dialog);
    EXPECT_TRUE(window.options().pass.composerMark);

    click(window, "按钮1");
    ASSERT_EQ(targetFiles(), numbered(2)) << desktop_.messages.value(0).text.toStdString();
    const struct {
        const char* file;
        QSize size;
        QRect mark;
    } photos[] = {
        {"1_1.jpg", {800, 600}, {660, 500, 80, 60}},
        {"2_1.jpg", {600, 800}, {460, 700, 80, 60}},
    };
    for (const auto& photo : photos) {
        SCOPED_TRACE(photo.file);
        const QImage out = decode(Target(photo.file));
        ASSERT_EQ(out.size(), photo.size);
        const QRect m = photo.mark;
        EXPECT_TRUE(near(out.pixelColor(m.center()), red, kJpegScalingTolerance));
        for (QPoint corner : {m.topLeft() + QPoint(3, 3), m.bottomRight() - QPoint(3, 3)})
            EXPECT_TRUE(near(out.pixelColor(corner), red, kJpegScalingTolerance));
        for (QPoint outside : {m.topLeft() - QPoint(4, 4), m.bottomRight() + QPoint(4, 4),
                               QPoint(m.left() - 40, m.center().y()), QPoint(40, 40)})
            EXPECT_TRUE(near(out.pixelColor(outside), ground, kJpegScalingTolerance))
                << outside.x() << "," << outside.y();
    }
}

// With nothing composed, the composer's mark is offered greyed, saying why; the keys pass it
// by. 缩放方式 is greyed on screen while a long or short edge sizes the picture.
TEST_F(PassRemembered, WithoutAComposedMarkItIsGreyedAndEdgeSizingGreysTheMode) {
    ResizeWindow window(context_);
    showWindow(window);
    ResizeOptionsDialog* dialog = openOptions(window);
    ASSERT_NE(dialog, nullptr);
    auto* kind = dialog->findChild<QComboBox*>("markKind");
    auto* model = qobject_cast<QStandardItemModel*>(kind->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(kComposerMark)->isEnabled());
    EXPECT_TRUE(kind->itemData(kComposerMark, Qt::ToolTipRole).toString().contains("还没有水印"));
    pressOn(kind, Qt::Key_End);
    EXPECT_EQ(kind->currentText(), "文字");

    auto* mode = dialog->findChild<QComboBox*>("mode");
    const QRect text =
        QRect(mode->mapTo(dialog, QPoint(0, 0)), mode->size()).adjusted(4, 4, -24, -4);
    const int inUse = darkestGrey(onScreen(dialog), text);
    for (const char* edge : {"long-edge", "short-edge"}) {
        SCOPED_TRACE(edge);
        auto* box = dialog->findChild<QSpinBox*>(edge);
        typeInto(box, "1080");
        EXPECT_FALSE(mode->isEnabled());
        const QImage greyed = onScreenOnce(
            dialog, [&](const QImage& image) { return darkestGrey(image, text) > inUse + 40; });
        EXPECT_GT(darkestGrey(greyed, text), inUse + 40) << "the mode's text shows greyed";
        typeInto(box, "0");
        EXPECT_TRUE(mode->isEnabled());
    }
    dialog->reject();
}

// The pass's options and the preset last chosen, set on the shown window, come back in the next
// opening; a store that never held them opens as designed.
TEST_F(PassRemembered, ThePassOptionsAndTheLastPresetComeBack) {
    {
        ResizeWindow fresh(context_);
        EXPECT_EQ(fresh.options(), ResizeOptions());
    }
    {
        ResizeWindow window(context_);
        showWindow(window);
        ResizeOptionsDialog* dialog = openOptions(window);
        ASSERT_NE(dialog, nullptr);
        auto* presets = dialog->findChild<QComboBox*>("预设");
        presets->setCurrentIndex(presets->findText("朋友圈"));
        Q_EMIT presets->activated(presets->currentIndex());
        typeInto(dialog->findChild<QSpinBox*>("short-edge"), "720");
        tick(dialog->findChild<QCheckBox*>("pad"));
        typeInto(dialog->findChild<QLineEdit*>("pad-color"), "#102030");
        typeInto(dialog->findChild<QSpinBox*>("border"), "12");
        pressOn(dialog->findChild<QComboBox*>("markKind"), Qt::Key_Down, 2); // 文字
        typeInto(dialog->findChild<QLineEdit*>("text"), "(c) {n}");
        pressOn(dialog->findChild<QComboBox*>("corner"), Qt::Key_End); // 左上
        typeInto(dialog->findChild<QSpinBox*>("opacity"), "70");
        tick(dialog->findChild<QCheckBox*>("outline"));
        pressOn(dialog->findChild<QComboBox*>("frame"), Qt::Key_Down); // 相机参数
        typeInto(dialog->findChild<QLineEdit*>("rename"), "shop_{序号:3}");
        typeInto(dialog->findChild<QSpinBox*>("start"), "5");
        tick(dialog->findChild<QCheckBox*>("keep-date"));
        const ResizeOptions chosen = dialog->options();
        confirm(dialog);
        ASSERT_EQ(window.options(), chosen);
        window.close();
    }
    store_.sync();
    QSettings reread(config_.filePath("zorvelta.conf"), QSettings::IniFormat);
    context_.remembered = &reread;
    ResizeWindow window(context_);
    showWindow(window);
    ResizeOptionsDialog* dialog = openOptions(window);
    ASSERT_NE(dialog, nullptr);
    const PassOptions& pass = window.options().pass;
    EXPECT_EQ(pass.longEdge, 1080);
    EXPECT_EQ(pass.shortEdge, 720);
    EXPECT_TRUE(pass.pad);
    EXPECT_EQ(pass.padColour, QColor("#102030"));
    EXPECT_EQ(pass.border, 12);
    EXPECT_EQ(pass.mark.text, "(c) {n}");
    EXPECT_EQ(pass.mark.anchor, Anchor::NorthWest);
    EXPECT_EQ(pass.mark.opacity, 70);
    EXPECT_TRUE(pass.mark.outline);
    EXPECT_EQ(pass.frame, FrameKind::Exif);
    EXPECT_EQ(pass.rename, "shop_{序号:3}");
    EXPECT_EQ(pass.start, 5);
    EXPECT_TRUE(pass.keepDate);
    // And on the window: the controls show them, the mode greyed by the edges.
    EXPECT_EQ(dialog->options(), window.options());
    EXPECT_EQ(dialog->findChild<QComboBox*>("预设")->currentText(), "朋友圈");
    EXPECT_EQ(dialog->findChild<QComboBox*>("markKind")->currentText(), "文字");
    EXPECT_EQ(dialog->findChild<QSpinBox*>("border")->value(), 12);
    EXPECT_FALSE(dialog->findChild<QComboBox*>("mode")->isEnabled());
    dialog->reject();
}
