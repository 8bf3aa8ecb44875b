// The composer as a person uses it: the window shown, buttons clicked, keys pressed and the
// mouse dragged through the window system, and the result read off the screen.
#include "composer_fixture.h"

#include "on_screen.h"

#include <QImageReader>
#include <QPainter>
#include <QTest>

namespace {

class ShownComposer : public Composer {
protected:
    void SetUp() override { showWindow(); }

    void chooseWatermark(const QString& path) { chooseWatermarkPicture(path); }
    // 保存图片, then the file as written.
    QImage saveComposition() {
        const QString chosen = dir.filePath(QStringLiteral("composition"));
        desktop.answerFileDialog({chosen}, 0);
        // Saved again under the same name, the earlier file is replaced.
        if (QFileInfo::exists(chosen + ".bmp"))
            desktop.allowOverwrite();
        clickButton("保存图片");
        return QImageReader(chosen + ".bmp").read();
    }
    void pressKeys(QWidget* control, Qt::Key key, int times = 1) {
        control->setFocus();
        for (int i = 0; i < times; ++i)
            QTest::keyClick(control, key);
    }
    void press(QPoint at) { QTest::mousePress(canvas(), Qt::LeftButton, {}, at); }
    void move(QPoint to) { QTest::mouseMove(canvas(), to); }
    void release(QPoint at) { QTest::mouseRelease(canvas(), Qt::LeftButton, {}, at); }

    // The screen after the event loop ran, and where a rectangle of canvas pixels lies on it.
    QImage screenShot() {
        QTest::qWait(50);
        return onScreen(&window);
    }
    QRect onScreenRect(const QRect& canvasRect) {
        return canvasRect.translated(canvas()->mapTo(&window, QPoint(0, 0)));
    }
    QRect visibleCanvas() { return onScreenRect(QRect(QPoint(0, 0), canvasSize())); }
};

const QColor kMagenta(255, 0, 255);

} // namespace

// No watermark picture was chosen: none shows, scaling places none, and the saved picture is
// the background alone.
TEST_F(ShownComposer, NoWatermarkShowsOrIsSavedUntilTheUserLoadsOne) {
    const QColor red(200, 30, 30);
    chooseBackground(picture(QStringLiteral("bg.png"), {200, 150}, red));
    EXPECT_EQ(pixelsNotOfColour(screenShot(), visibleCanvas(), red), 0);

    pressKeys(scaleSlider(), Qt::Key_PageDown);
    ASSERT_EQ(canvasSize(), QSize(180, 135));
    move({20, 20});
    EXPECT_EQ(pixelsNotOfColour(screenShot(), visibleCanvas(), red), 0);

    const QImage saved = saveComposition();
    ASSERT_EQ(saved.size(), QSize(200, 150));
    EXPECT_EQ(pixelsNotOfColour(saved, saved.rect(), red), 0) << "the background alone";
    EXPECT_EQ(pixelsNotOfColour(screenShot(), visibleCanvas(), red), 0);
    EXPECT_EQ(globals.gWatermarkObject, 0);
}

// A watermark dragged in an earlier opening of the window leaves no picture behind in a later
// one, on screen or in the saved file; the globals keep their values all the same.
TEST_F(ShownComposer, ALaterOpeningShowsNoWatermarkFromAnEarlierOne) {
    {
        WatermarkWindow earlier(AppContext{globals, desktop, settings, scratch});
        earlier.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&earlier));
        desktop.answerFileDialog({picture(QStringLiteral("bg0.png"), {300, 200}, Qt::blue)});
        QTest::mouseClick(earlier.findChild<QPushButton*>(QStringLiteral("载入背景图")),
                          Qt::LeftButton);
        desktop.answerFileDialog({picture(QStringLiteral("mark.png"), {40, 40}, kMagenta)});
        QTest::mouseClick(earlier.findChild<QPushButton*>(QStringLiteral("载入水印")),
                          Qt::LeftButton);
        auto* earlierCanvas = earlier.findChild<AnimationCanvas*>(QStringLiteral("显示动画框"));
        QTest::mousePress(earlierCanvas, Qt::LeftButton, {}, {10, 10});
        QTest::mouseMove(earlierCanvas, {12, 12});
        QTest::mouseMove(earlierCanvas, {72, 52});
        QTest::mouseRelease(earlierCanvas, Qt::LeftButton, {}, {72, 52});
        earlier.close();
    }
    ASSERT_EQ(QPoint(globals.gMovedX, globals.gMovedY), QPoint(60, 40));

    const QColor green(20, 160, 40);
    chooseBackground(picture(QStringLiteral("bg.png"), {200, 150}, green));
    move({30, 30});
    pressKeys(scaleSlider(), Qt::Key_PageDown);
    pressKeys(scaleSlider(), Qt::Key_PageUp);
    EXPECT_EQ(pixelsNotOfColour(screenShot(), visibleCanvas(), green), 0);

    const QImage saved = saveComposition();
    ASSERT_EQ(saved.size(), QSize(200, 150));
    EXPECT_EQ(pixelsNotOfColour(saved, saved.rect(), green), 0) << "the background alone";
    EXPECT_EQ(pixelsNotOfColour(screenShot(), visibleCanvas(), green), 0);
    EXPECT_EQ(QPoint(globals.gMovedX, globals.gMovedY), QPoint(60, 40));
}

// A watermark loaded after a drag in an earlier opening is saved where it shows, not where the
// earlier one was dropped.
TEST_F(ShownComposer, ANewWatermarkIsSavedWhereItShows) {
    globals.gMovedX = 60;
    globals.gMovedY = 40;
    const QColor green(20, 160, 40);
    chooseBackground(picture(QStringLiteral("bg.png"), {200, 150}, green));
    chooseWatermark(picture(QStringLiteral("mark.png"), {40, 40}, kMagenta));
    pressKeys(transparencySlider(), Qt::Key_Home);
    const QRect shown(0, 0, 40, 40);
    EXPECT_EQ(pixelsNotOfColour(screenShot(), onScreenRect(shown), kMagenta), 0);

    const QImage saved = saveComposition();
    ASSERT_EQ(saved.size(), QSize(200, 150));
    EXPECT_EQ(pixelsNotOfColour(saved, shown, kMagenta), 0) << "where it showed";
    EXPECT_EQ(pixelsNotOfColour(saved, QRect(40, 0, 160, 150), green), 0);
    EXPECT_EQ(pixelsNotOfColour(screenShot(), onScreenRect(shown), kMagenta), 0) << "still there";
}

// Scaled down, dragged, then a second background: the watermark shows at full size at once,
// where the saved picture will have it.
TEST_F(ShownComposer, ASecondBackgroundShowsTheWatermarkAtFullSizeAtOnce) {
    chooseBackground(picture(QStringLiteral("first.png"), {800, 700}, Qt::blue));
    chooseWatermark(picture(QStringLiteral("mark.png"), {40, 40}, kMagenta));
    pressKeys(transparencySlider(), Qt::Key_Home);
    pressKeys(scaleSlider(), Qt::Key_End); // full size: it opened fitted into the view
    pressKeys(scaleSlider(), Qt::Key_PageDown, 5);
    ASSERT_EQ(scaleSlider()->value(), 500);
    press({10, 10});
    move({12, 12});
    move({112, 62});
    release({112, 62});
    ASSERT_EQ(watermarkPosition(), QPoint(100, 50));
    ASSERT_EQ(QPoint(globals.gMovedX, globals.gMovedY), QPoint(200, 100));

    const QColor green(20, 160, 40);
    chooseBackground(picture(QStringLiteral("second.png"), {400, 300}, green));
    ASSERT_EQ(scaleSlider()->value(), 1000);
    const QImage screen = screenShot();
    EXPECT_EQ(pixelsNotOfColour(screen, onScreenRect({200, 100, 40, 40}), kMagenta), 0);
    for (const QRect& around : {QRect(0, 0, 400, 100), QRect(0, 0, 200, 300),
                                QRect(240, 0, 160, 300), QRect(0, 140, 400, 160)})
        EXPECT_EQ(pixelsNotOfColour(screen, onScreenRect(around), green), 0)
            << around.x() << "," << around.y();
}

// A quick flick takes the drag's origin away from the watermark, so the pointer is not over
// it when the button goes up: the release ends the drag all the same, wherever it happens,
// and the next opening of the window starts with no drag under way.
TEST_F(ShownComposer, AReleaseAnywhereEndsTheDrag) {
    const QColor cyan(0, 128, 128);
    chooseBackground(picture(QStringLiteral("bg.png"), {300, 200}, cyan));
    chooseWatermark(picture(QStringLiteral("mark.png"), {40, 40}, kMagenta));
    pressKeys(transparencySlider(), Qt::Key_Home);
    struct Case {
        const char* name;
        QPoint origin; // the first move after the press, outside the watermark
        QPoint release;
        QPoint dropped;
    };
    const Case cases[] = {
        {"released over the background", {100, 100}, {150, 120}, {50, 20}},
        {"released over no object", {150, 150}, {330, 260}, {230, 130}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press(watermarkPosition() + QPoint(35, 35));
        move(c.origin);
        move(c.release);
        release(c.release);
        ASSERT_EQ(watermarkPosition(), c.dropped);
        EXPECT_EQ(globals.gDragging, 0);

        // The pointer moves on with the button up: the watermark stays where it was dropped.
        move({20, 180});
        EXPECT_EQ(watermarkPosition(), c.dropped);
        EXPECT_EQ(
            pixelsNotOfColour(screenShot(), onScreenRect({c.dropped, QSize(40, 40)}), kMagenta), 0);
    }
    window.close();

    WatermarkWindow next(AppContext{globals, desktop, settings, scratch});
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    auto* nextCanvas = next.findChild<AnimationCanvas*>(QStringLiteral("显示动画框"));
    QTest::mouseMove(nextCanvas, {100, 100});
    QTest::mouseMove(nextCanvas, {120, 110});
    QTest::qWait(50);
    const QRect empty(nextCanvas->mapTo(&next, QPoint(0, 0)), nextCanvas->size());
    EXPECT_EQ(pixelsNotOfColour(onScreen(&next), empty, AnimationCanvas::kBackground), 0)
        << "an empty canvas";
}

// A watermark dragged far out on a large background, then a smaller one: the watermark is
// moved in to lie wholly on the new picture, on screen and in the saved file; a watermark
// larger than the picture starts at its top-left corner.
TEST_F(ShownComposer, ASmallerSecondBackgroundKeepsTheWatermarkOnThePicture) {
    struct Case {
        const char* name;
        QSize mark;
        QSize second;
        QRect shown; // the watermark's part of the second background
    };
    const Case cases[] = {
        {"moved in on both axes", {40, 40}, {300, 200}, {260, 160, 40, 40}},
        {"moved in on one axis", {40, 40}, {400, 300}, {300, 260, 40, 40}},
        {"larger than the picture", {90, 60}, {70, 50}, {0, 0, 70, 50}},
    };
    const QColor green(20, 160, 40);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        chooseBackground(picture(QStringLiteral("big%1.png").arg(n), {560, 560}, Qt::blue));
        chooseWatermark(picture(QStringLiteral("mark%1.png").arg(n), c.mark, kMagenta));
        pressKeys(transparencySlider(), Qt::Key_Home);
        const QPoint start = watermarkPosition();
        press(start + QPoint(10, 10));
        move(start + QPoint(12, 12));
        move(start + QPoint(312, 492));
        release(start + QPoint(312, 492));
        ASSERT_EQ(watermarkPosition(), start + QPoint(300, 480));

        chooseBackground(picture(QStringLiteral("small%1.png").arg(n), c.second, green));
        const QImage screen = screenShot();
        const QRect visible = onScreenRect(QRect(QPoint(0, 0), c.second));
        EXPECT_EQ(pixelsNotOfColour(screen, onScreenRect(c.shown), kMagenta), 0);
        EXPECT_EQ(pixelsNotOfColour(screen, visible, green), c.shown.width() * c.shown.height())
            << "the background everywhere else";

        const QImage saved = saveComposition();
        ASSERT_EQ(saved.size(), c.second);
        EXPECT_EQ(pixelsNotOfColour(saved, c.shown, kMagenta), 0);
        EXPECT_EQ(pixelsNotOfColour(saved, saved.rect(), green),
                  c.shown.width() * c.shown.height());
        ASSERT_EQ(desktop.messages.size(), qsizetype(n));
        EXPECT_EQ(desktop.messages.last().style, 0);
    }
}

// A photo of many megapixels opens whole, fitted into the view, with the slider at the scale
// that fits it; at the slider's lowest stop it still shows, 50 pixels on its long side. After
// zooming in and scrolling to its far corner, the next picture shows from its own corner.
TEST_F(ShownComposer, APhotoShowsWhole) {
    const QColor green(20, 160, 40);
    const QColor blue(30, 40, 200);
    QImage photo = solidPicture({6000, 4000}, green);
    QPainter(&photo).fillRect(5400, 3600, 600, 400, blue); // its bottom-right corner
    chooseBackground(savePicture(photo, dir.filePath(QStringLiteral("photo.png"))));
    photo = QImage();
    EXPECT_EQ(scaleSlider()->value(), 94); // 568 / 6000, rounded down
    ASSERT_EQ(canvasSize(), QSize(564, 376));
    QImage screen = screenShot();
    EXPECT_EQ(pixelsNotOfColour(screen, onScreenRect({512, 341, 52, 35}), blue), 0)
        << "the far corner shows";
    EXPECT_EQ(pixelsNotOfColour(screen, onScreenRect({0, 0, 500, 330}), green), 0);
    EXPECT_FALSE(verticalBar()->isEnabled());
    EXPECT_FALSE(horizontalBar()->isEnabled());

    pressKeys(scaleSlider(), Qt::Key_Home);
    EXPECT_EQ(scaleSlider()->value(), 9);
    ASSERT_EQ(canvasSize(), QSize(54, 36));
    EXPECT_LE(pixelsNotOfColour(screenShot(), visibleCanvas(), green), 6 * 4)
        << "the picture, its corner aside";

    pressKeys(scaleSlider(), Qt::Key_End);
    pressKeys(verticalBar(), Qt::Key_End);
    pressKeys(horizontalBar(), Qt::Key_End);
    ASSERT_EQ(canvas()->pos(), QPoint(568 - 6000, 568 - 4000));
    const QColor red(200, 30, 30);
    chooseBackground(picture(QStringLiteral("small.png"), {300, 200}, red));
    EXPECT_EQ(canvas()->pos(), QPoint(0, 0));
    screen = screenShot();
    EXPECT_EQ(pixelsNotOfColour(screen, onScreenRect({0, 0, 300, 200}), red), 0);
    const QRect view(canvas()->parentWidget()->mapTo(&window, QPoint(0, 0)), QSize(568, 568));
    EXPECT_EQ(pixelsNotOfColour(screen, view, red), 568 * 568 - 300 * 200)
        << "nothing of it outside the canvas";
}
