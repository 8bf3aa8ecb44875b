// The composer as a person uses it: the window shown, buttons clicked, keys pressed and the
// mouse dragged through the window system, and the result read off the screen.
#include "composer_fixture.h"

#include "on_screen.h"

#include <QImageReader>
#include <QTest>

namespace {

class ShownComposer : public Composer {
protected:
    void SetUp() override {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void ClickButton(const char* name) {
        QTest::mouseClick(Control<QPushButton>(name), Qt::LeftButton);
    }
    void ChooseBackground(const QString& path) {
        desktop.AnswerFileDialog({path});
        ClickButton("载入背景图");
    }
    void ChooseWatermark(const QString& path) {
        desktop.AnswerFileDialog({path});
        ClickButton("载入水印");
    }
    // 保存图片, then the file as written.
    QImage SaveComposition() {
        const QString chosen = dir.filePath(QStringLiteral("composition"));
        desktop.AnswerFileDialog({chosen}, 0);
        ClickButton("保存图片");
        return QImageReader(chosen + ".bmp").read();
    }
    void PressKeys(QWidget* control, Qt::Key key, int times = 1) {
        control->setFocus();
        for (int i = 0; i < times; ++i)
            QTest::keyClick(control, key);
    }
    void Press(QPoint at) { QTest::mousePress(canvas(), Qt::LeftButton, {}, at); }
    void Move(QPoint to) { QTest::mouseMove(canvas(), to); }
    void Release(QPoint at) { QTest::mouseRelease(canvas(), Qt::LeftButton, {}, at); }

    // The screen after the event loop ran, and where a rectangle of canvas pixels lies on it.
    QImage Screen() {
        QTest::qWait(50);
        return OnScreen(&window);
    }
    QRect OnScreenRect(const QRect& canvasRect) {
        return canvasRect.translated(canvas()->mapTo(&window, QPoint(0, 0)));
    }
    QRect VisibleCanvas() { return OnScreenRect(QRect(QPoint(0, 0), CanvasSize())); }
};

const QColor kMagenta(255, 0, 255);

} // namespace

// No watermark picture was chosen: none shows, scaling places none, and the saved picture is
// the background alone.
TEST_F(ShownComposer, NoWatermarkShowsOrIsSavedUntilTheUserLoadsOne) {
    const QColor red(200, 30, 30);
    ChooseBackground(Picture(QStringLiteral("bg.png"), {200, 150}, red));
    EXPECT_EQ(PixelsNotOfColour(Screen(), VisibleCanvas(), red), 0);

    PressKeys(scaleSlider(), Qt::Key_PageDown);
    ASSERT_EQ(CanvasSize(), QSize(180, 135));
    Move({20, 20});
    EXPECT_EQ(PixelsNotOfColour(Screen(), VisibleCanvas(), red), 0);

    const QImage saved = SaveComposition();
    ASSERT_EQ(saved.size(), QSize(200, 150));
    EXPECT_EQ(PixelsNotOfColour(saved, saved.rect(), red), 0) << "the background alone";
    EXPECT_EQ(PixelsNotOfColour(Screen(), VisibleCanvas(), red), 0);
    EXPECT_EQ(globals.gWatermarkObject, 0);
}

// A watermark dragged in an earlier opening of the window leaves no picture behind in a later
// one, on screen or in the saved file; the globals keep their values all the same.
TEST_F(ShownComposer, ALaterOpeningShowsNoWatermarkFromAnEarlierOne) {
    {
        WatermarkWindow earlier(AppContext{globals, desktop, settings, scratch});
        earlier.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&earlier));
        desktop.AnswerFileDialog({Picture(QStringLiteral("bg0.png"), {300, 200}, Qt::blue)});
        QTest::mouseClick(earlier.findChild<QPushButton*>(QStringLiteral("载入背景图")),
                          Qt::LeftButton);
        desktop.AnswerFileDialog({Picture(QStringLiteral("mark.png"), {40, 40}, kMagenta)});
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
    ChooseBackground(Picture(QStringLiteral("bg.png"), {200, 150}, green));
    Move({30, 30});
    PressKeys(scaleSlider(), Qt::Key_PageDown);
    PressKeys(scaleSlider(), Qt::Key_PageUp);
    EXPECT_EQ(PixelsNotOfColour(Screen(), VisibleCanvas(), green), 0);

    const QImage saved = SaveComposition();
    ASSERT_EQ(saved.size(), QSize(200, 150));
    EXPECT_EQ(PixelsNotOfColour(saved, saved.rect(), green), 0) << "the background alone";
    EXPECT_EQ(PixelsNotOfColour(Screen(), VisibleCanvas(), green), 0);
    EXPECT_EQ(QPoint(globals.gMovedX, globals.gMovedY), QPoint(60, 40));
}

// A watermark loaded after a drag in an earlier opening is saved where it shows, not where the
// earlier one was dropped.
TEST_F(ShownComposer, ANewWatermarkIsSavedWhereItShows) {
    globals.gMovedX = 60;
    globals.gMovedY = 40;
    const QColor green(20, 160, 40);
    ChooseBackground(Picture(QStringLiteral("bg.png"), {200, 150}, green));
    ChooseWatermark(Picture(QStringLiteral("mark.png"), {40, 40}, kMagenta));
    PressKeys(transparencySlider(), Qt::Key_Home);
    const QRect shown(0, 0, 40, 40);
    EXPECT_EQ(PixelsNotOfColour(Screen(), OnScreenRect(shown), kMagenta), 0);

    const QImage saved = SaveComposition();
    ASSERT_EQ(saved.size(), QSize(200, 150));
    EXPECT_EQ(PixelsNotOfColour(saved, shown, kMagenta), 0) << "where it showed";
    EXPECT_EQ(PixelsNotOfColour(saved, QRect(40, 0, 160, 150), green), 0);
    EXPECT_EQ(PixelsNotOfColour(Screen(), OnScreenRect(shown), kMagenta), 0) << "still there";
}

// Scaled down, dragged, then a second background: the watermark shows at full size at once,
// where the saved picture will have it.
TEST_F(ShownComposer, ASecondBackgroundShowsTheWatermarkAtFullSizeAtOnce) {
    ChooseBackground(Picture(QStringLiteral("first.png"), {800, 700}, Qt::blue));
    ChooseWatermark(Picture(QStringLiteral("mark.png"), {40, 40}, kMagenta));
    PressKeys(transparencySlider(), Qt::Key_Home);
    PressKeys(scaleSlider(), Qt::Key_PageDown, 5);
    ASSERT_EQ(scaleSlider()->value(), 500);
    Press({10, 10});
    Move({12, 12});
    Move({112, 62});
    Release({112, 62});
    ASSERT_EQ(WatermarkPosition(), QPoint(100, 50));
    ASSERT_EQ(QPoint(globals.gMovedX, globals.gMovedY), QPoint(200, 100));

    const QColor green(20, 160, 40);
    ChooseBackground(Picture(QStringLiteral("second.png"), {400, 300}, green));
    ASSERT_EQ(scaleSlider()->value(), 1000);
    const QImage screen = Screen();
    EXPECT_EQ(PixelsNotOfColour(screen, OnScreenRect({200, 100, 40, 40}), kMagenta), 0);
    for (const QRect& around : {QRect(0, 0, 400, 100), QRect(0, 0, 200, 300),
                                QRect(240, 0, 160, 300), QRect(0, 140, 400, 160)})
        EXPECT_EQ(PixelsNotOfColour(screen, OnScreenRect(around), green), 0)
            << around.x() << "," << around.y();
}

// A quick flick takes the drag's origin away from the watermark, so the pointer is not over
// it when the button goes up: the release ends the drag all the same, wherever it happens,
// and the next opening of the window starts with no drag under way.
TEST_F(ShownComposer, AReleaseAnywhereEndsTheDrag) {
    const QColor cyan(0, 128, 128);
    ChooseBackground(Picture(QStringLiteral("bg.png"), {300, 200}, cyan));
    ChooseWatermark(Picture(QStringLiteral("mark.png"), {40, 40}, kMagenta));
    PressKeys(transparencySlider(), Qt::Key_Home);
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
        Press(WatermarkPosition() + QPoint(35, 35));
        Move(c.origin);
        Move(c.release);
        Release(c.release);
        ASSERT_EQ(WatermarkPosition(), c.dropped);
        EXPECT_EQ(globals.gDragging, 0);

        // The pointer moves on with the button up: the watermark stays where it was dropped.
        Move({20, 180});
        EXPECT_EQ(WatermarkPosition(), c.dropped);
        EXPECT_EQ(PixelsNotOfColour(Screen(), OnScreenRect({c.dropped, QSize(40, 40)}), kMagenta),
                  0);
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
    EXPECT_EQ(PixelsNotOfColour(OnScreen(&next), empty, AnimationCanvas::kBackground), 0)
        << "an empty canvas";
}
