// The composer's text watermark, places, tiles, save formats and remembered settings, used
// as a person uses them: the window shown, clicks and keys through the window system, and
// the result read off the screen and out of the saved file.
#include "composer_fixture.h"

#include "on_screen.h"
#include "watermark/text_mark_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {

const QColor kMagenta(255, 0, 255);
const QColor kGround(20, 160, 40);

class ComposerMarks : public Composer {
protected:
    void SetUp() override { show(window); }

    static void show(QWidget& w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    void chooseWatermark(const QString& path) {
        chooseWatermarkPicture(path);
        opaque();
    }
    void opaque() {
        transparencySlider()->setFocus();
        QTest::keyClick(transparencySlider(), Qt::Key_Home);
    }
    // Replaces a box's text by typing, as a person does.
    static void retype(QWidget* box, const QString& text) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        // Keys for what a keyboard has, the typed text itself for the Chinese an input method
        // would give.
        for (const QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClick(box, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // 文字水印…, the text typed, 确定.
    void chooseText(const QString& text, const QString& colour = QStringLiteral("#ff00ff")) {
        clickButton("文字水印");
        auto* dialog = window.findChild<TextMarkDialog*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        retype(dialog->findChild<QLineEdit*>(QStringLiteral("水印文字")), text);
        retype(dialog->findChild<QLineEdit*>(QStringLiteral("颜色")), colour);
        auto* effect = dialog->findChild<QComboBox*>(QStringLiteral("效果"));
        effect->setFocus();
        QTest::keyClick(effect, Qt::Key_Home); // 无: the ink is the colour alone
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("确定")), Qt::LeftButton);
        QTest::qWait(20);
        opaque();
    }
    QImage saveAs(int formatEntry, const QString& name, int filterIndex = 0) {
        auto* format = Control<QComboBox>("保存格式");
        format->setFocus();
        QTest::keyClick(format, Qt::Key_Home);
        for (int i = 0; i < formatEntry; ++i)
            QTest::keyClick(format, Qt::Key_Down);
        desktop.answerFileDialog({dir.filePath(name)}, filterIndex);
        clickButton("保存图片");
        return {};
    }
    QImage screenShot() {
        QTest::qWait(50);
        return onScreen(&window);
    }
    QRect onScreenRect(const QRect& canvasRect) {
        return canvasRect.translated(canvas()->mapTo(&window, QPoint(0, 0)));
    }
    // The bounding box of the pixels not of the ground colour.
    static QRect inkBounds(const QImage& image, const QRect& area, QColor ground) {
        QRect bounds;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (!near(image.pixelColor(x, y), ground, 40))
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    }
    QRect shownInk() {
        const QRect visible = onScreenRect(QRect(QPoint(0, 0), canvasSize()));
        return inkBounds(screenShot(), visible, kGround).translated(-visible.topLeft());
    }
};

} // namespace

// A text typed into 文字水印…: its ink shows where the watermark lies and nowhere else, on
// screen and in the saved picture; {文件名} gives the background's name.
TEST_F(ComposerMarks, ATextWatermarkShowsAndIsSavedWhereItLies) {
    chooseBackground(picture(QStringLiteral("harbour.png"), {400, 300}, kGround));
    chooseText(QStringLiteral("Z {文件名}"));
    const QRect mark(watermarkPosition(),
                     QSize(canvas()->GetObjectWidth(globals.gWatermarkObject),
                           canvas()->GetObjectHeight(globals.gWatermarkObject)));
    ASSERT_EQ(mark.topLeft(), QPoint(0, 0));
    const QRect ink = shownInk();
    ASSERT_TRUE(ink.isValid());
    EXPECT_TRUE(mark.contains(ink)) << "ink only inside the mark";
    // 5 % of the shorter side: letters 15 pixels high, "Z harbour" about 4 to 6 times wider.
    EXPECT_GE(ink.height(), 10);
    EXPECT_LE(ink.height(), 20);
    EXPECT_GT(ink.width(), 4 * ink.height());

    // Dragged by hand like a picture watermark.
    QTest::mousePress(canvas(), Qt::LeftButton, {}, ink.center());
    QTest::mouseMove(canvas(), ink.center() + QPoint(2, 2));
    QTest::mouseMove(canvas(), ink.center() + QPoint(102, 152));
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, ink.center() + QPoint(102, 152));
    EXPECT_EQ(shownInk(), ink.translated(100, 150));

    saveAs(3, QStringLiteral("text")); // PNG
    const QImage saved = QImageReader(dir.filePath(QStringLiteral("text.png"))).read();
    ASSERT_EQ(saved.size(), QSize(400, 300));
    EXPECT_EQ(inkBounds(saved, saved.rect(), kGround), ink.translated(100, 150));
}

// Each of the nine places on a landscape and a portrait background, with the margin typed.
TEST_F(ComposerMarks, EachPlaceOnLandscapeAndPortrait) {
    struct Place {
        const char* button;
        QPoint landscape; // 300 x 200, a 40 x 30 mark, margin 7
        QPoint portrait;  // 200 x 300
    };
    const Place places[] = {
        {"锚点nw", {7, 7}, {7, 7}},         {"锚点n", {130, 7}, {80, 7}},
        {"锚点ne", {253, 7}, {153, 7}},     {"锚点w", {7, 85}, {7, 135}},
        {"锚点c", {130, 85}, {80, 135}},    {"锚点e", {253, 85}, {153, 135}},
        {"锚点sw", {7, 163}, {7, 263}},     {"锚点s", {130, 163}, {80, 263}},
        {"锚点se", {253, 163}, {153, 263}},
    };
    retype(Control<QSpinBox>("边距"), QStringLiteral("7"));
    const QString landscape = picture(QStringLiteral("landscape.png"), {300, 200}, kGround);
    const QString portrait = picture(QStringLiteral("portrait.png"), {200, 300}, kGround);
    chooseBackground(landscape);
    chooseWatermark(picture(QStringLiteral("mark.png"), {40, 30}, kMagenta));
    for (const Place& p : places) {
        SCOPED_TRACE(p.button);
        clickButton(p.button);
        EXPECT_EQ(shownInk(), QRect(p.landscape, QSize(40, 30)));
        // The place holds on the next background, whatever its shape.
        chooseBackground(portrait);
        EXPECT_EQ(shownInk(), QRect(p.portrait, QSize(40, 30)));
        chooseBackground(landscape);
    }
    // At half scale the place is shown at half its position, and saved at the full one.
    clickButton("锚点se");
    scaleSlider()->setFocus();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(scaleSlider(), Qt::Key_PageDown);
    ASSERT_EQ(scaleSlider()->value(), 500);
    EXPECT_EQ(shownInk(), QRect(126, 81, 20, 15));
    saveAs(3, QStringLiteral("se"));
    const QImage saved = QImageReader(dir.filePath(QStringLiteral("se.png"))).read();
    EXPECT_EQ(inkBounds(saved, saved.rect(), kGround), QRect(253, 163, 40, 30));

    // Dragged by hand, it no longer follows the place to the next background.
    QTest::mousePress(canvas(), Qt::LeftButton, {}, {130, 85});
    QTest::mouseMove(canvas(), {131, 85});
    QTest::mouseMove(canvas(), {81, 45});
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, {81, 45});
    chooseBackground(portrait);
    EXPECT_EQ(shownInk(), QRect(152, 82, 40, 30)) << "kept where it was dropped";
}

// 平铺: the watermark repeated over every ninth of the picture, on screen and in the file; it
// cannot be dragged away, and switched off it is the single mark again where it was.
TEST_F(ComposerMarks, TilesCoverThePictureAndGoWhenSwitchedOff) {
    chooseBackground(picture(QStringLiteral("bg.png"), {450, 300}, kGround));
    chooseWatermark(picture(QStringLiteral("mark.png"), {30, 20}, kMagenta));
    clickButton("平铺");
    ASSERT_TRUE(Control<QCheckBox>("平铺")->isChecked());
    const auto everyNinth = [](const QImage& image, const QRect& area) {
        int covered = 0;
        for (int i = 0; i < 9; ++i) {
            const QRect ninth(area.x() + area.width() * (i % 3) / 3,
                              area.y() + area.height() * (i / 3) / 3, area.width() / 3,
                              area.height() / 3);
            covered += pixelsNotOfColour(image, ninth, kMagenta) < ninth.width() * ninth.height();
        }
        return covered;
    };
    EXPECT_EQ(everyNinth(screenShot(), onScreenRect({0, 0, 450, 300})), 9);
    QTest::mousePress(canvas(), Qt::LeftButton, {}, {225, 150});
    QTest::mouseMove(canvas(), {226, 151});
    QTest::mouseMove(canvas(), {326, 251});
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, {326, 251});
    EXPECT_EQ(everyNinth(screenShot(), onScreenRect({0, 0, 450, 300})), 9);

    saveAs(3, QStringLiteral("tiled"));
    const QImage saved = QImageReader(dir.filePath(QStringLiteral("tiled.png"))).read();
    ASSERT_EQ(saved.size(), QSize(450, 300));
    EXPECT_EQ(everyNinth(saved, saved.rect()), 9);

    clickButton("平铺");
    EXPECT_EQ(shownInk(), QRect(0, 0, 30, 20));
}

// 保存格式: each format written and read back as that format, named with its extension, with
// the background's format first under 同背景图 (BMP first for a BMP background).
TEST_F(ComposerMarks, SavedInTheChosenOrTheBackgroundsFormat) {
    struct Case {
        const char* background;
        int entry;
        int filterIndex;
        const char* chosen;
        const char* written;
        QByteArray format;
        const char* firstFilter;
    };
    const Case cases[] = {
        {"bg.jpg", 1, 0, "a", "a.jpg", "jpeg", "JPEG文件 (*.jpg *.jpeg)"},
        {"bg.bmp", 1, 0, "b", "b.bmp", "bmp", "BMP文件 (*.bmp)"},
        {"bg.png", 1, 0, "c.png", "c.png", "png", "PNG文件 (*.png)"},
        {"bg.png", 4, 0, "d", "d.webp", "webp", "WebP文件 (*.webp)"},
        {"bg.png", 2, 2, "e", "e.png", "png", "JPEG文件 (*.jpg *.jpeg)"}, // another entry taken
        {"bg.gif", 1, 0, "f", "f.png", "png", "PNG文件 (*.png)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        chooseBackground(picture(QString::fromLatin1(c.background), {120, 90}, kGround));
        chooseWatermark(picture(QStringLiteral("mark.png"), {20, 10}, kMagenta));
        clickButton("锚点se");
        saveAs(c.entry, QString::fromLatin1(c.chosen), c.filterIndex);
        EXPECT_EQ(desktop.fileDialogs.last().filters.value(0), QString::fromUtf8(c.firstFilter));
        EXPECT_EQ(desktop.fileDialogs.last().filters.size(), 4);
        QImageReader reader(dir.filePath(QString::fromLatin1(c.written)));
        EXPECT_EQ(reader.format(), c.format);
        const QImage saved = reader.read();
        ASSERT_EQ(saved.size(), QSize(120, 90));
        const int tolerance = c.format == "jpeg" || c.format == "webp" ? 60 : kRoundingTolerance;
        EXPECT_TRUE(near(saved.pixelColor(100, 75), kMagenta, tolerance));
        EXPECT_TRUE(near(saved.pixelColor(20, 20), kGround, tolerance));
        EXPECT_EQ(desktop.messages.last().style, 0) << desktop.messages.last().text.toStdString();
    }
}

// JPEG quality: a lower number gives a smaller file of the same picture.
TEST_F(ComposerMarks, TheQualityReachesTheFile) {
    QImage noisy(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x + y * 7) % 256));
    chooseBackground(savePicture(noisy, dir.filePath(QStringLiteral("noisy.png"))));
    qint64 sizes[2];
    const int qualities[2] = {30, 95};
    for (int i = 0; i < 2; ++i) {
        retype(Control<QSpinBox>("质量"), QString::number(qualities[i]));
        saveAs(2, QStringLiteral("q%1").arg(qualities[i]));
        sizes[i] = QFileInfo(dir.filePath(QStringLiteral("q%1.jpg").arg(qualities[i]))).size();
    }
    EXPECT_GT(sizes[0], 0);
    EXPECT_LT(sizes[0] * 2, sizes[1]);
}

// The text, its style, transparency, place, tiling and save format come back in the next
// opening from the one settings store; 恢复默认 gives back the design's start and forgets them.
TEST_F(ComposerMarks, SettingsAreRememberedAndRestoredToTheDesignsStart) {
    QSettings store(dir.filePath(QStringLiteral("zorvelta.conf")), QSettings::IniFormat);
    const QString background = picture(QStringLiteral("bg.png"), {300, 200}, kGround);
    {
        WatermarkWindow first(
            AppContext{globals, desktop, settings, scratch, nullptr, nullptr, &store});
        show(first);
        desktop.answerFileDialog({background});
        QTest::mouseClick(first.findChild<QPushButton*>(QStringLiteral("载入背景图")),
                          Qt::LeftButton);
        TextMarkStyle style;
        style.text = QStringLiteral("© {序号}");
        style.colour = QColor(0, 0, 255);
        style.angle = 20;
        style.sizePercent = 15;
        first.applyTextMark(style);
        first.findChild<QSlider*>(QStringLiteral("滑块条1"))->setValue(25);
        first.findChild<QToolButton*>(QStringLiteral("锚点sw"))->click();
        first.findChild<QComboBox*>(QStringLiteral("保存格式"))->setCurrentIndex(3);
        first.close();
    }
    WatermarkWindow next(AppContext{globals, desktop, settings, scratch, nullptr, nullptr, &store});
    show(next);
    EXPECT_EQ(next.findChild<QSlider*>(QStringLiteral("滑块条1"))->value(), 25);
    EXPECT_EQ(next.findChild<QComboBox*>(QStringLiteral("保存格式"))->currentIndex(), 3);
    desktop.answerFileDialog({background});
    QTest::mouseClick(next.findChild<QPushButton*>(QStringLiteral("载入背景图")), Qt::LeftButton);
    auto* nextCanvas = next.findChild<AnimationCanvas*>(QStringLiteral("显示动画框"));
    const QRect mark(nextCanvas->GetObjectLeft(globals.gWatermarkObject),
                     nextCanvas->GetObjectTop(globals.gWatermarkObject),
                     nextCanvas->GetObjectWidth(globals.gWatermarkObject),
                     nextCanvas->GetObjectHeight(globals.gWatermarkObject));
    EXPECT_EQ(mark.bottomLeft(), QPoint(10, 189)) << "at the lower left, 10 pixels in";
    QTest::qWait(50);
    const QRect visible(nextCanvas->mapTo(&next, QPoint(0, 0)), nextCanvas->size());
    const QImage screen = onScreen(&next);
    int blue = 0;
    for (int y = 0; y < visible.height(); ++y)
        for (int x = 0; x < visible.width(); ++x) {
            const QColor c = screen.pixelColor(visible.topLeft() + QPoint(x, y));
            blue += c.blue() > c.green() + 40;
        }
    EXPECT_GT(blue, 20) << "the remembered blue text shows";

    QTest::mouseClick(next.findChild<QPushButton*>(QStringLiteral("恢复默认")), Qt::LeftButton);
    EXPECT_EQ(next.findChild<QSlider*>(QStringLiteral("滑块条1"))->value(), 50);
    EXPECT_EQ(next.findChild<QComboBox*>(QStringLiteral("保存格式"))->currentIndex(), 0);
    EXPECT_FALSE(nextCanvas->hasObject(globals.gWatermarkObject));
    QTest::qWait(50);
    EXPECT_EQ(pixelsNotOfColour(onScreen(&next), visible, kGround), 0) << "the background alone";
    EXPECT_FALSE(store.childGroups().contains(QStringLiteral("watermark")));
}

// 批量加水印 with a text: each picture gets its own number at the place it was snapped to (the
// margin scaled with the picture), written in the format chosen under 批量输出.
TEST_F(ComposerMarks, TheBatchCarriesTheTextToEveryPictureInTheChosenFormat) {
    chooseBackground(picture(QStringLiteral("bg.png"), {400, 300}, kGround));
    chooseText(QStringLiteral("No.{序号}"));
    clickButton("锚点se");
    auto* format = Control<QComboBox>("批量输出");
    format->setFocus();
    QTest::keyClick(format, Qt::Key_Down);
    QTest::keyClick(format, Qt::Key_Down);
    ASSERT_EQ(format->currentText(), QStringLiteral("PNG"));

    QTemporaryDir target;
    const QString first = picture(QStringLiteral("p1.jpg"), {200, 150}, kGround);
    const QString second = picture(QStringLiteral("p2.jpg"), {200, 150}, kGround);
    desktop.answerFileDialog({first, second});
    desktop.answerFolder(target.path());
    clickButton("批量加水印");
    ASSERT_TRUE(desktop.messages.last().text.startsWith(QStringLiteral("处理完成：2 张图片")))
        << desktop.messages.last().text.toStdString();

    QImage out[2];
    for (int i = 0; i < 2; ++i) {
        const QString written = target.filePath(QStringLiteral("p%1.png").arg(i + 1));
        EXPECT_EQ(QImageReader::imageFormat(written), "png");
        out[i] = QImageReader(written).read();
        ASSERT_EQ(out[i].size(), QSize(200, 150));
        // Half the background's shorter side: 5 pixels in from the bottom right.
        const QRect ink = inkBounds(out[i], out[i].rect(), kGround);
        EXPECT_NEAR(ink.right(), 200 - 5 - 1, 3);
        EXPECT_NEAR(ink.bottom(), 150 - 5 - 1, 3);
        EXPECT_LT(ink.height(), 15);
    }
    EXPECT_NE(out[0], out[1]) << "No.1 and No.2";
}

// 文字水印… refuses a placeholder it does not know, naming it, and stays open. 选择颜色… asks
// the colour dialog, starting at the box's colour: the choice goes into the box, its swatch
// shows it, and the text is drawn in it; a cancelled dialog changes nothing.
TEST_F(ComposerMarks, TheTextDialogPicksItsColourAndRefusesUnknownPlaceholders) {
    chooseBackground(picture(QStringLiteral("harbour.png"), {400, 300}, kGround));
    clickButton("文字水印");
    auto* dialog = window.findChild<TextMarkDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("水印文字"));
    auto* colour = dialog->findChild<QLineEdit*>(QStringLiteral("颜色"));
    auto* pick = dialog->findChild<QPushButton*>(QStringLiteral("选择颜色"));
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("确定"));
    ASSERT_TRUE(text && colour && pick && ok);

    retype(text, QStringLiteral("■■■■ {文件名} {未知}"));
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].style, 16);
    EXPECT_TRUE(desktop.messages[0].text.startsWith(QStringLiteral("不认识的占位符：{未知}\n")))
        << desktop.messages[0].text.toStdString();
    EXPECT_TRUE(dialog->isVisible()) << "still open to mend the text";
    EXPECT_EQ(globals.gWatermarkObject, 0);

    retype(text, QStringLiteral("■■■■")); // solid squares: ink of the colour itself
    retype(colour, QStringLiteral("#ff00ff"));
    QTest::mouseClick(pick, Qt::LeftButton); // cancelled
    EXPECT_EQ(colour->text(), QStringLiteral("#ff00ff"));
    const QColor blue(0, 128, 255);
    desktop.answerColour(blue);
    QTest::mouseClick(pick, Qt::LeftButton);
    EXPECT_EQ(desktop.colourRequests, QList<QColor>({kMagenta, kMagenta}));
    EXPECT_EQ(colour->text(), QStringLiteral("#0080ff"));
    QTest::qWait(50);
    const QRect button(pick->mapTo(dialog, QPoint(0, 0)), pick->size());
    const int swatch =
        button.width() * button.height() - pixelsNotOfColour(onScreen(dialog), button, blue, 8);
    EXPECT_GT(swatch, 200) << "the swatch shows the colour";

    auto* effect = dialog->findChild<QComboBox*>(QStringLiteral("效果"));
    effect->setFocus();
    QTest::keyClick(effect, Qt::Key_Home); // 无: the ink is the colour alone
    QTest::mouseClick(ok, Qt::LeftButton);
    QTest::qWait(20);
    opaque();
    const QRect ink = shownInk();
    ASSERT_TRUE(ink.isValid());
    const QImage screen = screenShot();
    const QRect onCanvas = onScreenRect(ink);
    EXPECT_GT(onCanvas.width() * onCanvas.height() - pixelsNotOfColour(screen, onCanvas, blue, 8),
              50)
        << "letters in the colour picked";
    EXPECT_EQ(desktop.messages.size(), 1);
}
