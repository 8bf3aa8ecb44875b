/*
 * Tests that drive the watermark composer window through the Composer fixture: they look controls
 * up by object name, load backgrounds and watermarks through the fake desktop's file dialogs, move
 * sliders and scroll bars, and read back the shared globals and the canvas. Scale is per mille of
 * full size, so 1000 shows the picture unscaled, and loading a background fits it into the 568 x
 * 568 view; that is why many tests set the slider back to 1000 after loading. gMovedX/Y hold the
 * watermark's full-size position, gWatermarkX/Y the base a drag starts from. A drag runs
 * BeginDrag, then TrackDrag calls, then EndDrag. Changing the scale or dragging re-creates the
 * watermark object under a new handle, so handles are read again after each step.
 */
#include "composer_fixture.h"

#include "made_pictures.h"
#include "on_screen.h"

#include "platform/animation_object_template.h"
#include "platform/hyperlink_box.h"
#include "watermark/scale_arithmetic.h"

#include <QFrame>
#include <QLabel>
#include <QTest>

#include <optional>
#include <vector>

TEST_F(Composer, WindowHasEveryControlOfItsLayout) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("真人秀加水印"));
    // The window's outer geometry is fixed, not laid out.
    EXPECT_EQ(window.geometry(), QRect(50, 50, 772, 637));
    struct Row {
        const char* name;
        const char* kind;
        QRect geometry;
        const char* caption; // nullptr: no caption to check
    };
    // Geometries are QWidget::geometry, relative to each control's parent, which is why the
    // controls inside a frame or the canvas start at (0, 0).
    const std::vector<Row> rows = {
        {"按钮1", "QPushButton", {16, 392, 104, 40}, "访问论坛"},
        {"透明标签1", "QLabel", {16, 360, 120, 32}, nullptr},
        {"透明标签2", "QLabel", {16, 328, 120, 32}, nullptr},
        {"超级链接框2", "HyperlinkBox", {624, 584, 136, 24}, "如有漏洞,点击这里"},
        {"多文件选择", "QPushButton", {8, 296, 128, 24}, "多文件选择"},
        {"标签2", "QLabel", {0, 0, 88, 16}, "图像比例"},
        {"滑块条2", "QSlider", {6, 24, 144, 16}, nullptr},
        {"载入背景图", "QPushButton", {8, 56, 128, 24}, "载入背景图"},
        {"标签1", "QLabel", {8, 102, 64, 12}, "水印透明度"},
        {"滑块条1", "QSlider", {0, 124, 144, 16}, nullptr},
        {"纵向滚动条1", "QScrollBar", {720, 0, 16, 568}, nullptr},
        {"横向滚动条1", "QScrollBar", {152, 568, 568, 16}, nullptr},
        {"显示动画框", "AnimationCanvas", {0, 0, 384, 264}, nullptr},
        {"保存图片", "QPushButton", {8, 232, 128, 24}, "保存图片"},
        {"动画物体1", "AnimationObjectTemplate", {552, 104, 104, 96}, nullptr},
        {"载入水印", "QPushButton", {8, 168, 128, 24}, "载入水印"},
        {"图片框2", "QFrame", {152, 0, 568, 568}, nullptr},
    };
    for (const Row& row : rows) {
        auto* widget = Control<QWidget>(row.name);
        ASSERT_NE(widget, nullptr);
        // className() is compared exactly, so a subclass of the listed kind would fail this row.
        EXPECT_STREQ(widget->metaObject()->className(), row.kind) << row.name;
        EXPECT_EQ(widget->geometry(), row.geometry) << row.name;
        if (!row.caption)
            continue;
        const QString caption = QString::fromUtf8(row.caption);
        // qobject_cast also accepts subclasses, so a captioned row such as the HyperlinkBox passes
        // only if its class derives from QPushButton or QLabel.
        const auto* button = qobject_cast<QPushButton*>(widget);
        const auto* label = qobject_cast<QLabel*>(widget);
        ASSERT_TRUE(button || label) << row.name;
        EXPECT_EQ(button ? button->text() : label->text(), caption) << row.name;
    }
    // The canvas sits inside the 568 x 568 frame, which acts as the viewport the scroll bars move
    // it through.
    EXPECT_EQ(canvas()->parentWidget(), Control<QFrame>("图片框2"));

    // The hidden template carries a 100 x 100 picture with alpha at full scale.
    auto* objectTemplate = Control<AnimationObjectTemplate>("动画物体1");
    EXPECT_TRUE(objectTemplate->isHidden());
    EXPECT_EQ(objectTemplate->picture().size(), QSize(100, 100));
    EXPECT_TRUE(objectTemplate->picture().hasAlphaChannel());
    EXPECT_EQ(objectTemplate->scale(), 1000);

    // The scale slider runs 1 to 1000 per mille and starts at full size; transparency runs 0 to
    // 100 and starts at 50.
    EXPECT_EQ(
        std::tuple(scaleSlider()->minimum(), scaleSlider()->maximum(), scaleSlider()->value()),
        std::tuple(1, 1000, 1000));
    EXPECT_EQ(std::tuple(transparencySlider()->minimum(), transparencySlider()->maximum(),
                         transparencySlider()->value()),
              std::tuple(0, 100, 50));
    // With no background loaded, both scroll bars are off.
    for (QScrollBar* bar : {verticalBar(), horizontalBar()}) {
        EXPECT_FALSE(bar->isEnabled());
        EXPECT_EQ(bar->minimum(), 0);
    }

    // The forum button opens its address through the desktop without a dialog or a message.
    EXPECT_EQ(Control<HyperlinkBox>("超级链接框2")->target(), QUrl(settings.chatContactUrl));
    click("按钮1");
    EXPECT_EQ(desktop.openedUrls, QList<QUrl>{QUrl(settings.forumUrl)});
    ASSERT_EQ(desktop.fileDialogs.size(), 0);
    EXPECT_TRUE(desktop.messages.isEmpty());

    // With no browser to take the address, the person is told so.
    desktop.openUrlSucceeds = false;
    click("按钮1");
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].text,
              QStringLiteral("无法打开网页“%1”：没有可用的浏览器。").arg(settings.forumUrl));
    // Style 16 is the same message style the load failures below expect.
    EXPECT_EQ(desktop.messages[0].style, 16);
}

// A bar is enabled only when the canvas is larger than 568 on its axis, and its maximum is the
// excess: 569 gives 1, 600 gives 32.
TEST_F(Composer, ScrollBarsEnableOnlyForACanvasLargerThanTheViewport) {
    struct Case {
        QSize background;
        std::optional<int> verticalMaximum; // nullopt: disabled
        std::optional<int> horizontalMaximum;
    };
    const std::vector<Case> cases = {
        {{568, 568}, std::nullopt, std::nullopt},
        {{569, 569}, 1, 1},
        {{568, 569}, 1, std::nullopt},
        {{600, 568}, std::nullopt, 32},
    };
    for (const Case& c : cases) {
        LoadBackground(picture(QStringLiteral("bg.bmp"), c.background, Qt::darkGreen));
        scaleSlider()->setValue(1000); // it opened fitted into the view
        EXPECT_EQ(canvasSize(), c.background);
        // Folds enabled and maximum into one value, so a disabled bar compares as nullopt whatever
        // its maximum.
        const auto state = [](QScrollBar* bar) {
            return bar->isEnabled() ? std::optional<int>(bar->maximum()) : std::nullopt;
        };
        EXPECT_EQ(state(verticalBar()), c.verticalMaximum) << c.background.height();
        EXPECT_EQ(state(horizontalBar()), c.horizontalMaximum) << c.background.width();
    }
    // Scrolling moves the canvas's edge to minus the position.
    LoadBackground(picture(QStringLiteral("big.bmp"), {1000, 900}, Qt::darkGreen));
    scaleSlider()->setValue(1000);
    // A 1000 x 900 canvas exceeds the view by 432 x 332, so these values are the far corner.
    horizontalBar()->setValue(432);
    verticalBar()->setValue(332);
    EXPECT_EQ(canvas()->pos(), QPoint(-432, -332));
    EXPECT_EQ(std::pair(horizontalBar()->maximum(), verticalBar()->maximum()), std::pair(432, 332));
}

// Scaling to 500 re-creates the watermark under a new handle; the later checks make sure the
// second background drops that scaled object too.
TEST_F(Composer, SecondBackgroundReplacesTheFirstAtFullSize) {
    LoadBackground(picture(QStringLiteral("first.png"), {800, 700}, Qt::blue));
    loadWatermark(picture(QStringLiteral("mark.png"), {40, 40}, Qt::magenta));
    const int first = globals.gBackgroundObject;
    const int watermark = globals.gWatermarkObject;
    scaleSlider()->setValue(500); // the user scales the view
    const int scaledWatermark = globals.gWatermarkObject;
    EXPECT_NE(scaledWatermark, watermark);
    // The base is set apart from the moved position to show which one a new background resets.
    globals.gWatermarkX = 30;
    globals.gWatermarkY = 40;
    globals.gMovedX = 31;
    globals.gMovedY = 41;

    LoadBackground(picture(QStringLiteral("second.png"), {300, 200}, Qt::green));
    EXPECT_FALSE(canvas()->hasObject(first));
    EXPECT_NE(globals.gBackgroundObject, first);
    // The drag base goes back to (0, 0) while the full-size position 31, 41 is kept, so the
    // watermark appears where the saved picture will place it.
    EXPECT_EQ(std::pair(globals.gWatermarkX, globals.gWatermarkY), std::pair(0, 0));
    EXPECT_EQ(std::pair(globals.gMovedX, globals.gMovedY), std::pair(31, 41));
    EXPECT_EQ(scaleSlider()->value(), 1000);
    EXPECT_EQ(canvasSize(), QSize(300, 200)) << "a new background starts at full size";
    EXPECT_NE(globals.gWatermarkObject, scaledWatermark);
    EXPECT_FALSE(canvas()->hasObject(scaledWatermark));
    EXPECT_EQ(watermarkPosition(), QPoint(31, 41)) << "where the saved picture will have it";
    EXPECT_EQ(canvas()->GetObjectWidth(globals.gWatermarkObject), 40) << "at full size";
    // The watermark is drawn on layer 2, above the background on layer 1.
    EXPECT_EQ(canvas()->getObjectLayer(globals.gWatermarkObject), 2);
    EXPECT_EQ(canvas()->getObjectLayer(globals.gBackgroundObject), 1);
}

// The scroll bars and the canvas follow every scale and picture: scrolled to the far corner at
// full size, a smaller scale shrinks the ranges with the canvas kept inside them, and a new
// picture starts at its top-left corner with both bars off and empty.
TEST_F(Composer, ScrollBarsFollowEveryScaleAndPicture) {
    // At full size the bars reach 1000 - 568 = 432 and 2000 - 568 = 1432.
    LoadBackground(picture(QStringLiteral("tall.bmp"), {1000, 2000}, Qt::gray));
    scaleSlider()->setValue(1000);
    verticalBar()->setValue(verticalBar()->maximum());
    horizontalBar()->setValue(horizontalBar()->maximum());
    ASSERT_EQ(canvas()->pos(), QPoint(-432, -1432));

    // At 500 the canvas is 500 x 1000: the width fits, so the horizontal bar is off at 0, and the
    // vertical range shrinks to 1000 - 568 = 432, clamping the value from 1432 and moving the
    // canvas up to -432.
    scaleSlider()->setValue(500); // 500 x 1000
    EXPECT_FALSE(horizontalBar()->isEnabled());
    EXPECT_EQ(std::pair(horizontalBar()->maximum(), verticalBar()->maximum()), std::pair(0, 432));
    EXPECT_EQ(verticalBar()->value(), 432);
    EXPECT_EQ(canvas()->pos(), QPoint(0, -432));

    // A new 500 x 500 picture fits the view, so the canvas returns to the origin and both bars
    // reset.
    LoadBackground(picture(QStringLiteral("small.bmp"), {500, 500}, Qt::gray));
    EXPECT_EQ(canvas()->pos(), QPoint(0, 0));
    for (QScrollBar* bar : {verticalBar(), horizontalBar()}) {
        EXPECT_FALSE(bar->isEnabled());
        EXPECT_EQ(std::pair(bar->maximum(), bar->value()), std::pair(0, 0));
    }
}

// Every new background is fitted into the 568 x 568 view (never enlarged), the slider showing
// that scale; the slider's lowest stop keeps 50 pixels of the long side.
TEST_F(Composer, ANewBackgroundIsFittedIntoTheView) {
    struct Case {
        QSize picture;
        int scale;
        QSize canvas;
        int lowest;
    };
    // Fit scale is 568000 / long side, truncated (6000 gives 94), and the canvas rounds to nearest
    // (569 * 998 / 1000 = 567.9 gives 568). The lowest stop rounds 50000 / long side up (6000
    // gives 8.3, so 9; 568 gives 88.03, so 89), capped at 1000 when the long side is under 50, as
    // with 40 x 30.
    const Case cases[] = {
        {{6000, 4000}, 94, {564, 376}, 9},  {{569, 569}, 998, {568, 568}, 88},
        {{400, 1000}, 568, {227, 568}, 50}, {{568, 300}, 1000, {568, 300}, 89},
        {{40, 30}, 1000, {40, 30}, 1000},
    };
    for (const Case& c : cases) {
        LoadBackground(picture(QStringLiteral("bg.png"), c.picture, Qt::darkGreen));
        EXPECT_EQ(scaleSlider()->value(), c.scale) << c.picture.width();
        EXPECT_EQ(canvasSize(), c.canvas) << c.picture.width();
        EXPECT_EQ(scaleSlider()->minimum(), c.lowest) << c.picture.width();
        EXPECT_FALSE(verticalBar()->isEnabled());
        EXPECT_FALSE(horizontalBar()->isEnabled());
        // At the lowest stop the long side keeps at least 50 pixels, or all of itself when it is
        // shorter.
        scaleSlider()->setValue(scaleSlider()->minimum());
        EXPECT_GE(std::max(canvasSize().width(), canvasSize().height()),
                  std::min(50, std::max(c.picture.width(), c.picture.height())))
            << c.picture.width();
    }
}

// The drag as a table of notification sequences. The watermark starts at (50, 60).
TEST_F(Composer, DragFollowsItsStateMachine) {
    enum Kind { Press, Move, Release, Deactivate };
    enum Target { Watermark, Background, FirstWatermark };
    struct Event {
        Kind kind;
        Target target = Watermark;
        int x = 0, y = 0;
    };
    // Short builders for the event table; presses, releases and deactivations default to the
    // current watermark.
    const auto P = [](Target t = Watermark) { return Event{Press, t}; };
    const auto M = [](int x, int y) { return Event{Move, Watermark, x, y}; };
    const auto R = [](Target t = Watermark) { return Event{Release, t}; };
    const auto D = [](Target t = Watermark) { return Event{Deactivate, t}; };
    struct Case {
        const char* name;
        std::vector<Event> events;
        QPoint position;
        int dragging;
        QPoint moved;
        QPoint base;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"the first move only takes the origin",
         {P(), M(100, 100)}, {50, 60}, 1, {50, 60}, {50, 60}},
        {"the second move moves by the travel since the origin",
         {P(), M(100, 100), M(110, 125)}, {60, 85}, 1, {60, 85}, {50, 60}},
        {"an origin x of -100 counts as not taken",
         {P(), M(-100, 40), M(120, 70), M(130, 80)}, {60, 70}, 1, {60, 70}, {50, 60}},
        {"an origin y of -100 is taken again at every move",
         {P(), M(30, -100), M(60, -100), M(90, -100)}, {50, 60}, 1, {50, 60}, {50, 60}},
        {"pressing the background starts no drag",
         {P(Background), M(100, 100), M(150, 150)}, {50, 60}, 0, {50, 60}, {50, 60}},
        {"a move while idle changes nothing",
         {M(100, 100), M(200, 200)}, {50, 60}, 0, {50, 60}, {50, 60}},
        {"a release notification about the background does not end the drag",
         {P(), M(100, 100), R(Background), M(110, 110)}, {60, 70}, 1, {60, 70}, {50, 60}},
        {"a release about a replaced watermark is ignored",
         {P(), M(100, 100), M(110, 110), R(FirstWatermark), M(120, 120)}, {70, 80}, 1, {70, 80}, {50, 60}},
        {"a deactivation about another object is ignored",
         {P(), M(100, 100), D(Background), M(103, 104)}, {53, 64}, 1, {53, 64}, {50, 60}},
        {"releasing the watermark ends the drag",
         {P(), M(100, 100), M(110, 110), R(), M(200, 200)}, {60, 70}, 0, {60, 70}, {50, 60}},
        {"deactivating the watermark ends the drag",
         {P(), M(100, 100), M(105, 105), D(), M(200, 200)}, {55, 65}, 0, {55, 65}, {50, 60}},
        {"pressing again re-arms with a new base",
         {P(), M(100, 100), M(110, 110), P(), M(200, 200), M(205, 200)}, {65, 70}, 1, {65, 70}, {60, 70}},
    };
    // clang-format on
    LoadBackground(picture(QStringLiteral("bg.bmp"), {800, 600}, Qt::darkCyan));
    scaleSlider()->setValue(1000); // it opened fitted into the view
    loadWatermark(picture(QStringLiteral("mark.png"), {40, 40}, Qt::magenta));
    for (const Case& c : cases) {
        // Each case starts idle with the watermark at (50, 60); ApplyScale at scale 1000 rebuilds
        // it there, and the handle read afterwards is the one the FirstWatermark events use.
        globals.gDragging = 0;
        globals.gMovedX = 50;
        globals.gMovedY = 60;
        window.ApplyScale();
        const int first = globals.gWatermarkObject;
        // After a drag has moved, the watermark has been re-created, so `first` is by then a stale
        // handle.
        const auto handle = [&](Target t) {
            return t == Watermark    ? globals.gWatermarkObject
                   : t == Background ? globals.gBackgroundObject
                                     : first;
        };
        for (const Event& e : c.events) {
            switch (e.kind) {
            case Press:
                window.BeginDrag(handle(e.target));
                break;
            case Move:
                window.TrackDrag(e.x, e.y, 0);
                break;
            // Both notifications end the drag only when their handle is the current watermark.
            case Release: // the window handles both notifications alike
            case Deactivate:
                window.EndDrag(handle(e.target), 0);
                break;
            }
        }
        EXPECT_EQ(watermarkPosition(), c.position) << c.name;
        EXPECT_EQ(globals.gDragging, c.dragging) << c.name;
        EXPECT_EQ(QPoint(globals.gMovedX, globals.gMovedY), c.moved) << c.name;
        EXPECT_EQ(QPoint(globals.gWatermarkX, globals.gWatermarkY), c.base) << c.name;
    }
}

// The same drag with real mouse input on the shown window.
TEST_F(Composer, MouseDragMovesTheWatermarkWithThePointer) {
    // The window must be exposed before QTest mouse events reach the canvas.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The background stays at its fitted scale, and the expected positions are the shown ones,
    // equal here to the pointer's travel in on-screen pixels.
    LoadBackground(picture(QStringLiteral("bg.bmp"), {800, 600}, Qt::darkCyan));
    loadWatermark(picture(QStringLiteral("mark.png"), {40, 40}, Qt::magenta));
    ASSERT_EQ(watermarkPosition(), QPoint(0, 0));
    AnimationCanvas* c = canvas();
    // (20, 20) falls inside the 40 x 40 watermark at the origin, so the press starts a drag.
    QTest::mousePress(c, Qt::LeftButton, {}, {20, 20});
    EXPECT_EQ(globals.gDragging, 1);
    QTest::mouseMove(c, {25, 25}); // takes the origin
    QTest::mouseMove(c, {45, 35});
    // Travel from the origin (25, 25) to (45, 35) is (20, 10).
    EXPECT_EQ(watermarkPosition(), QPoint(20, 10));
    QTest::mouseRelease(c, Qt::LeftButton, {}, {45, 35});
    EXPECT_EQ(globals.gDragging, 0);
    // After release, a pointer move no longer moves the watermark.
    QTest::mouseMove(c, {300, 300});
    EXPECT_EQ(watermarkPosition(), QPoint(20, 10));
}

TEST_F(Composer, TransparencySurvivesReCreation) {
    LoadBackground(picture(QStringLiteral("bg.bmp"), {800, 600}, Qt::darkCyan));
    loadWatermark(picture(QStringLiteral("mark.png"), {40, 40}, Qt::magenta));
    // A new watermark takes the slider's starting 50; the background stays fully opaque at 0.
    EXPECT_EQ(canvas()->getObjectTransparency(globals.gWatermarkObject), 50);
    transparencySlider()->setValue(30);
    EXPECT_EQ(canvas()->getObjectTransparency(globals.gWatermarkObject), 30);
    EXPECT_EQ(canvas()->getObjectTransparency(globals.gBackgroundObject), 0);

    const int before = globals.gWatermarkObject;
    window.BeginDrag(before);
    // Two moves: the first only takes the origin, the second moves and re-creates the object,
    // which must keep the chosen transparency.
    window.TrackDrag(10, 10, 0);
    window.TrackDrag(20, 20, 0);
    ASSERT_NE(globals.gWatermarkObject, before);
    EXPECT_EQ(canvas()->getObjectTransparency(globals.gWatermarkObject), 30);
    scaleSlider()->setValue(700);
    EXPECT_EQ(canvas()->getObjectTransparency(globals.gWatermarkObject), 30);
}

TEST_F(Composer, ScaleResizesTheCanvasAndPlacesTheWatermarkAtTheShownPosition) {
    struct Case {
        int scale;
        QPoint moved;
        QSize canvas;
        QPoint watermark;
    };
    // Positions scale by truncation toward zero: 300 * 500 / 1000 = 150, -10 * 333 / 1000 = -3.33
    // giving -3, 999 * 100 / 1000 = 99.9 giving 99. The canvas rounds to nearest: 600 * 333 / 1000
    // = 199.8 gives 200.
    const std::vector<Case> cases = {
        {500, {300, 200}, {400, 300}, {150, 100}},
        {100, {999, 2999}, {80, 60}, {99, 299}}, // the lowest stop is 63 for this picture
        {333, {-10, 7}, {266, 200}, {-3, 2}},    // toward zero
        {1000, {37, 41}, {800, 600}, {37, 41}},
    };
    LoadBackground(picture(QStringLiteral("bg.bmp"), {800, 600}, Qt::darkCyan));
    loadWatermark(picture(QStringLiteral("mark.png"), {40, 40}, Qt::magenta));
    for (const Case& c : cases) {
        globals.gMovedX = c.moved.x();
        globals.gMovedY = c.moved.y();
        // Moving to a different value first makes the next setValue a real change, so QSlider
        // emits valueChanged and the scale is applied even when the slider is already at c.scale.
        scaleSlider()->setValue(c.scale == 1000 ? 999 : 1000);
        scaleSlider()->setValue(c.scale);
        EXPECT_EQ(canvasSize(), c.canvas) << c.scale;
        EXPECT_EQ(watermarkPosition(), c.watermark) << c.scale;
        // Applying a scale copies the full-size position into the drag base.
        EXPECT_EQ(QPoint(globals.gWatermarkX, globals.gWatermarkY), c.moved) << c.scale;
        // The watermark's width truncates and never drops below one pixel: 40 * 333 / 1000 gives
        // 13.
        EXPECT_EQ(canvas()->GetObjectWidth(globals.gWatermarkObject),
                  std::max(1, 40 * c.scale / 1000));
        if (c.scale < 1000) {
            EXPECT_FALSE(verticalBar()->isEnabled());
            EXPECT_FALSE(horizontalBar()->isEnabled());
        }
    }
}

TEST_F(Composer, TheWatermarkKeepsItsOwnPictureAfterABackgroundIsLoaded) {
    // The watermark is loaded before any background, so this checks that the later background does
    // not replace its picture.
    loadWatermark(picture(QStringLiteral("mark.png"), {40, 40}, Qt::magenta));
    LoadBackground(picture(QStringLiteral("bg.png"), {300, 200}, Qt::green));
    // Transparency 0 leaves the watermark's colour unblended, so the magenta check can be tight.
    transparencySlider()->setValue(0);
    window.BeginDrag(globals.gWatermarkObject);
    window.TrackDrag(10, 10, 0);
    // Travel (50, 40) from the origin (10, 10) puts the 40-pixel mark over x 50..89, y 40..79;
    // (60, 50) is inside it and (95, 85) outside.
    window.TrackDrag(60, 50, 0);
    EXPECT_EQ(watermarkPosition(), QPoint(50, 40));
    EXPECT_EQ(canvas()->GetObjectWidth(globals.gWatermarkObject), 40);
    const QImage shot = canvas()->snapshotImage({0, 0, 300, 200});
    EXPECT_TRUE(near(shot.pixelColor(60, 50), Qt::magenta, kRoundingTolerance));
    EXPECT_TRUE(near(shot.pixelColor(95, 85), Qt::green, kRoundingTolerance));
}

TEST_F(Composer, BackgroundsOfManyMegapixelsLoad) {
    QImage large(8000, 6000, QImage::Format_RGB32); // 192 MB decoded: past Qt's default limit
    large.fill(QColor(90, 120, 150));
    const QString path = savePicture(large, dir.filePath(QStringLiteral("large.jpg")));
    // Releases the large decoded buffer before the window loads the file.
    large = QImage();
    LoadBackground(path);
    EXPECT_TRUE(desktop.messages.isEmpty())
        << (desktop.messages.isEmpty() ? "" : desktop.messages[0].text.toStdString());
    // 568000 / 8000 = 71 per mille gives 568 x 426.
    EXPECT_EQ(canvasSize(), QSize(568, 426)) << "fitted into the view";
    scaleSlider()->setValue(1000);
    EXPECT_EQ(canvasSize(), QSize(8000, 6000));
    // At full size the bars reach 8000 - 568 and 6000 - 568.
    EXPECT_EQ(std::pair(horizontalBar()->maximum(), verticalBar()->maximum()),
              std::pair(7432, 5432));
}

// A picture that cannot be used is reported, naming the file, and changes nothing; a
// cancelled dialog changes nothing and says nothing.
TEST_F(Composer, UnusablePicturesAndCancelledDialogsChangeNothing) {
    // A BMP header that declares 12000 x 10000 pixels.
    QByteArray oversized("BM");
    // Appends a 32-bit value in little-endian byte order, as BMP headers store them.
    const auto le32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            oversized.append(char((v >> (8 * i)) & 0xff));
    };
    // File header: total size (54 header bytes plus 16 pixel bytes), reserved field, pixel offset
    // 54; then the 40-byte info header with width and height.
    le32(54 + 16);
    le32(0);
    le32(54);
    le32(40);
    le32(12000);
    le32(10000);
    // One plane and 24 bits per pixel, followed by six zero fields; the 16 pixel bytes are far
    // fewer than the declared size needs.
    oversized.append("\x01\x00\x18\x00", 4);
    for (int i = 0; i < 6; ++i)
        le32(0);
    oversized.append(QByteArray(16, '\x7f'));
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString missing = dir.filePath(QStringLiteral("missing.png"));
    const QString garbage = write(QStringLiteral("garbage.jpg"), "not a picture at all");
    const QString empty = write(QStringLiteral("empty.png"), {});
    const QString huge = write(QStringLiteral("huge.bmp"), oversized);

    LoadBackground(picture(QStringLiteral("bg.png"), {700, 650}, Qt::green));
    loadWatermark(picture(QStringLiteral("mark.png"), {40, 40}, Qt::magenta));
    // Scale 500 makes the 40-pixel watermark 20 wide, a value every case checks to show nothing
    // was re-applied.
    scaleSlider()->setValue(500);
    // A copy of the globals taken before any failed load, compared after each case.
    const ProgramGlobals before = globals;
    const QSize canvasBefore = canvasSize();

    struct Case {
        const char* button;
        QString path; // empty: the dialog is cancelled
        const char* inMessage;
    };
    const std::vector<Case> cases = {
        {"载入背景图", missing, "missing.png"},
        {"载入背景图", garbage, "garbage.jpg"},
        {"载入背景图", empty, "empty.png"},
        {"载入背景图", huge, "100"},
        {"载入水印", missing, "missing.png"},
        {"载入水印", garbage, "garbage.jpg"},
        {"载入水印", huge, "huge.bmp"},
        {"载入背景图", {}, nullptr},
        {"载入水印", {}, nullptr},
        {"保存图片", {}, nullptr},
    };
    for (const Case& c : cases) {
        desktop.messages.clear();
        // An empty path makes the fake dialog report a cancel.
        desktop.answerOrCancelFileDialog(c.path.isEmpty() ? QStringList() : QStringList{c.path});
        click(c.button);
        if (c.inMessage) {
            ASSERT_EQ(desktop.messages.size(), 1) << c.button << " " << c.path.toStdString();
            EXPECT_EQ(desktop.messages[0].style, 16);
            EXPECT_TRUE(desktop.messages[0].text.contains(QString::fromUtf8(c.inMessage)))
                << desktop.messages[0].text.toStdString();
        } else {
            EXPECT_TRUE(desktop.messages.isEmpty()) << c.button;
        }
        EXPECT_EQ(globals.gBackgroundObject, before.gBackgroundObject);
        EXPECT_EQ(globals.gWatermarkObject, before.gWatermarkObject);
        EXPECT_EQ(QPoint(globals.gWatermarkX, globals.gWatermarkY),
                  QPoint(before.gWatermarkX, before.gWatermarkY));
        EXPECT_EQ(scaleSlider()->value(), 500);
        EXPECT_EQ(canvasSize(), canvasBefore);
        EXPECT_EQ(canvas()->GetObjectWidth(globals.gWatermarkObject), 20);
    }
    // The cancelled save must leave only the inputs made above in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList({"bg.png", "empty.png", "garbage.jpg", "huge.bmp", "mark.png"}))
        << "nothing was written";
}

// A position dropped on screen at any scale is kept on the full-size picture and shown back
// exactly there.
TEST(ScaleArithmetic, FullSizePositionsShowBackWhereTheyWereDropped) {
    // Covers the extreme scales and negative, zero and large positions; fullSizePosition must be
    // chosen so the truncating shownPosition returns exactly the dropped value.
    for (int scale : {1, 7, 333, 500, 667, 999, 1000}) {
        for (int32_t shown : {-1234, -7, -1, 0, 1, 99, 100, 12345}) {
            const int32_t full = fullSizePosition(shown, scale);
            EXPECT_EQ(shownPosition(full, scale), shown) << shown << " at " << scale;
        }
    }
    // At 500 per mille a shown 100 is 200 at full size, and 200 * 500 / 1000 shows back as 100.
    EXPECT_EQ(fullSizePosition(100, 500), 200);
    EXPECT_EQ(fullSizePosition(37, 1000), 37);
}

// 载入背景图 and 载入水印 list, after the designed entry (which stays selected), every format the
// program reads and every file; a picture of each of those formats loads.
TEST_F(Composer, OpenDialogsOfferEveryFormatTheProgramReads) {
    const QStringList offered = {
        QStringLiteral("图像文件 (*.bmp *.jpg *.gif *.png)"),
        QStringLiteral("所有图片 (*.bmp *.jpg *.jpeg *.gif *.png *.webp *.tif *.tiff *.heic *.heif "
                       "*.avif)"),
        QStringLiteral("所有文件 (*)")};
    // 120 x 90 fits the view, so the background loads at scale 1000 and checks compare full-size
    // numbers.
    const QImage ground = solidPicture({120, 90}, QColor(20, 160, 40));
    const struct {
        const char* name;
        QByteArray bytes;
    } pictures[] = {
        {"p.webp", encodedPicture(ground, "webp", 100)},
        {"p.tif", encodedPicture(ground, "tiff")},
        {"p.heic", heicBytes(ground)},
        {"p.avif", avifBytes(ground)},
    };
    // Each format is loaded as both background and watermark; each click must open exactly one
    // dialog offering the same filters with the first entry selected.
    for (const auto& p : pictures) {
        const QString path = dir.filePath(QString::fromLatin1(p.name));
        saveBytes(p.bytes, path);
        for (const char* button : {"载入背景图", "载入水印"}) {
            desktop.fileDialogs.clear();
            desktop.answerFileDialog({path});
            click(button);
            ASSERT_EQ(desktop.fileDialogs.size(), 1);
            EXPECT_EQ(desktop.fileDialogs[0].filters, offered);
            EXPECT_EQ(desktop.fileDialogs[0].filterIndex, 0);
        }
        EXPECT_TRUE(desktop.messages.isEmpty()) << desktop.messages.value(0).text.toStdString();
        EXPECT_EQ(canvasSize(), QSize(120, 90)) << p.name;
        // The watermark is loaded after the background in each round, so its width of 120 shows
        // that the same file loaded as a watermark too.
        EXPECT_EQ(canvas()->GetObjectWidth(globals.gWatermarkObject), 120) << p.name;
    }
}

// 多文件选择 is an open dialog for several pictures, its designed entries first; the pictures
// chosen are the ones 批量加水印 stamps, without asking for them again, and the window says how
// many there are. A cancelled choice keeps the earlier one.
TEST_F(Composer, MultipleFileSelectionChoosesTheBatchsPictures) {
    showWindow();
    LoadBackground(picture(QStringLiteral("bg.png"), {200, 150}, Qt::darkCyan));
    loadWatermark(picture(QStringLiteral("mark.png"), {40, 40}, Qt::magenta));
    auto* chosenLabel = Control<QLabel>("已选图片");
    // The label's area in window coordinates, used to read its pixels off the screen.
    const QRect labelArea(chosenLabel->mapTo(&window, QPoint(0, 0)), chosenLabel->size());
    const QColor ground = window.palette().color(QPalette::Window);
    // The wait lets the window paint before its pixels are read.
    QTest::qWait(50);
    EXPECT_EQ(pixelsNotOfColour(onScreen(&window), labelArea, ground), 0) << "nothing chosen yet";

    const QStringList chosen = {picture(QStringLiteral("a.png"), {80, 60}, Qt::gray),
                                picture(QStringLiteral("b.png"), {60, 80}, Qt::gray)};
    desktop.answerFileDialog(chosen);
    clickButton("多文件选择");
    // The two loads above went through the file dialog as well, so this is the third request.
    ASSERT_EQ(desktop.fileDialogs.size(), 3);
    const FileDialogRequest& shown = desktop.fileDialogs.last();
    EXPECT_EQ(shown.mode, FileDialogRequest::Mode::Open);
    EXPECT_TRUE(shown.multiSelect);
    EXPECT_EQ(shown.owner, &window);
    EXPECT_EQ(shown.filterIndex, 0);
    // Six entries: the four designed ones, a combined picture entry at index 4, and all files at
    // index 5.
    EXPECT_EQ(shown.filters.mid(0, 4),
              QStringList({QStringLiteral("图像文件 (*.bmp)"), QStringLiteral("jpg (*.jpg)"),
                           QStringLiteral("gif (*.gif)"), QStringLiteral("png (*.png)")}));
    EXPECT_EQ(shown.filters.value(5), QStringLiteral("所有文件 (*)"));
    EXPECT_TRUE(shown.filters.value(4).contains(QStringLiteral("*.heic")));
    EXPECT_EQ(chosenLabel->text(), QStringLiteral("已选 2 张图片"));
    QTest::qWait(50);
    EXPECT_GT(pixelsNotOfColour(onScreen(&window), labelArea, ground), 0) << "the count shows";

    // The cancelled choice still counts as a dialog request, and the earlier two pictures stay
    // chosen.
    desktop.cancelFileDialog();
    clickButton("多文件选择");
    QTemporaryDir out;
    desktop.answerFolder(out.path());
    clickButton("批量加水印");
    // Four requests means the batch reused the chosen pictures; the output folder answer is not
    // among them.
    EXPECT_EQ(desktop.fileDialogs.size(), 4) << "the pictures were not asked for again";
    // The batch writes each picture under its own name into the chosen folder.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList({"a.png", "b.png"}));
    ASSERT_FALSE(desktop.messages.isEmpty());
    EXPECT_TRUE(desktop.messages.last().text.startsWith(QStringLiteral("处理完成：2 张图片")))
        << desktop.messages.last().text.toStdString();
}
