/*
 * Tests AnimationCanvas, where CreateCanvasObject turns an AnimationObjectTemplate into an object
 * named by an int handle at a left/top position. An object's size is its picture's size times the
 * template scale in thousandths, and ScaleObject sets per-axis thousandths too. Objects stack by
 * layer, with the later one on top within a layer, and SetObjectTransparency blends them.
 * SnapshotCanvas and writeSnapshot give a BMP of a canvas rectangle regardless of what the parent
 * widget shows. Mouse input and focus loss raise ObjectPressed, ObjectReleased, ObjectDeactivated,
 * PointerMoved and pressEnded in the orders listed in the gesture cases.
 */
#include "platform/animation_canvas.h"
#include "platform/animation_object_template.h"
#include "test_pictures.h"

#include <QFocusEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// A template holding a solid picture with the given scale and layer.
struct Template {
    // The template handed to CreateCanvasObject; it lives as long as the Template holding it.
    AnimationObjectTemplate widget;
    // A scale of 1000 keeps the picture's size; 500 halves it.
    Template(QSize size, QColor colour, int scale = 1000, int layer = 1) {
        widget.setPicture(solidPicture(size, colour));
        widget.setScale(scale);
        widget.setLayer(layer);
    }
};

// The BM signature is only an expectation, so a bad snapshot fails the test, yet the null image
// from a failed decode still comes back.
QImage decodeBmp(const QByteArray& bytes) {
    EXPECT_TRUE(bytes.startsWith("BM"));
    return QImage::fromData(bytes, "BMP");
}

} // namespace

TEST(AnimationCanvas, ObjectSizeIsPictureSizeTimesScale) {
    struct Case {
        QSize picture;
        int templateScale;
        int scaleX, scaleY; // 0: no ScaleObject call
        QSize expected;
    };
    // Worked sizes: 40 x 20 at 500 gives 20 x 10, and 3 x 3 at 500 gives 1.5, rounded to 2. 800 x
    // 600 at 1 would be 0.8 x 0.6, kept at 1 x 1. 6000 x 4000 at 333 gives 1998 x 1332. Every case
    // that calls ScaleObject has a template scale of 1000.
    const std::vector<Case> cases = {
        {{40, 20}, 1000, 0, 0, {40, 20}},     {{40, 20}, 500, 0, 0, {20, 10}},
        {{40, 20}, 1000, 2000, 250, {80, 5}}, {{40, 20}, 1000, 500, 500, {20, 10}},
        {{800, 600}, 1, 0, 0, {1, 1}}, // never shrinks to nothing
        {{3, 3}, 500, 0, 0, {2, 2}},          {{6000, 4000}, 1000, 333, 333, {1998, 1332}},
    };
    // One canvas takes every case; the negative top of -3 must come back unchanged.
    AnimationCanvas canvas;
    for (const Case& c : cases) {
        Template source(c.picture, Qt::red, c.templateScale);
        const int handle = canvas.CreateCanvasObject(source.widget, 7, -3);
        if (c.scaleX)
            canvas.ScaleObject(handle, c.scaleX, c.scaleY);
        EXPECT_EQ(QSize(canvas.GetObjectWidth(handle), canvas.GetObjectHeight(handle)), c.expected)
            << c.picture.width() << "x" << c.picture.height() << " at " << c.templateScale;
        EXPECT_EQ(canvas.GetObjectLeft(handle), 7);
        EXPECT_EQ(canvas.GetObjectTop(handle), -3);
    }
}

TEST(AnimationCanvas, HandlesAreNeverZeroNorReusedAndUnknownOnesAreIgnored) {
    Template source({10, 10}, Qt::red, 1000, 4);
    AnimationCanvas first, second;
    const int a = first.CreateCanvasObject(source.widget, 1, 2);
    // An object keeps the settings its template had when it was made.
    source.widget.setScale(500);
    source.widget.setLayer(9);
    const int b = second.CreateCanvasObject(source.widget, 3, 4);
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    // Handles must be unique across canvases, so b from second cannot name an object in first.
    EXPECT_NE(a, b) << "a handle from another canvas must not name an object here";
    EXPECT_EQ(first.GetObjectWidth(a), 10);
    EXPECT_EQ(first.getObjectLayer(a), 4);
    EXPECT_FALSE(second.hasObject(a));

    // Destroying 0, a negative handle, another canvas's handle or one never issued does nothing,
    // as do the calls with handle 0 below.
    for (int unknown : {0, -1, b, a + 100000})
        first.DestroyCanvasObject(unknown);
    first.SetObjectTransparency(0, 50);
    first.ScaleObject(0, 10, 10);
    EXPECT_TRUE(first.hasObject(a));
    EXPECT_EQ(first.GetObjectWidth(a), 10);

    first.DestroyCanvasObject(a);
    // Destroying an object twice is harmless.
    first.DestroyCanvasObject(a);
    EXPECT_FALSE(first.hasObject(a));
    // Every getter on a destroyed or unknown handle reads 0.
    for (int value : {first.GetObjectLeft(a), first.GetObjectTop(a), first.GetObjectWidth(a),
                      first.GetObjectHeight(a), first.GetObjectWidth(0)})
        EXPECT_EQ(value, 0);
}

// The snapshot composes the objects as they stand, the parts the viewport hides included.
TEST(AnimationCanvas, SnapshotIsABmpOfTheRectangleWithLayersAndTransparency) {
    QWidget viewport;
    viewport.resize(100, 100);
    auto* canvas = new AnimationCanvas(&viewport);
    // The canvas sits at -150, -120 inside a 100 x 100 viewport, so most of it is hidden.
    canvas->setGeometry(-150, -120, 300, 200); // mostly outside the viewport

    Template red({300, 200}, QColor(255, 0, 0), 1000, 1);
    Template blue({50, 50}, QColor(0, 0, 255), 1000, 2);
    Template green({300, 200}, QColor(0, 255, 0), 1000, 0);
    Template clear({20, 20}, QColor(0, 0, 0, 0), 1000, 3);
    // Red, layer 1, covers the whole canvas; blue, layer 2, sits at 200..250 x 150..200.
    const int background = canvas->CreateCanvasObject(red.widget, 0, 0);
    const int overlay = canvas->CreateCanvasObject(blue.widget, 200, 150);
    // At 50, (225, 175) is half blue over red: about (127.5, 0, 127.5), checked against (128, 0,
    // 128).
    canvas->SetObjectTransparency(overlay, 50);
    // Layer 0 lies below the red layer 1 even though it was made later, so (5, 5) stays red.
    canvas->CreateCanvasObject(green.widget, 0, 0);   // lower layer, made later: hidden
    // Layer 3 at 10..30: its transparent pixels must not cover the red at (15, 15).
    canvas->CreateCanvasObject(clear.widget, 10, 10); // fully transparent pixels
    // Same layer: the later object lies above.
    const int upper = canvas->CreateCanvasObject(red.widget, 250, 0);
    // 100 thousandths of 300 x 200 gives 30 x 20.
    canvas->ScaleObject(upper, 100, 100); // 30 x 20

    QImage shot = decodeBmp(canvas->SnapshotCanvas(0, 0, 300, 200));
    ASSERT_EQ(shot.size(), QSize(300, 200));
    EXPECT_TRUE(near(shot.pixelColor(5, 5), QColor(255, 0, 0), kRoundingTolerance));
    EXPECT_TRUE(near(shot.pixelColor(15, 15), QColor(255, 0, 0), kRoundingTolerance));
    EXPECT_TRUE(near(shot.pixelColor(225, 175), QColor(128, 0, 128), kRoundingTolerance))
        << shot.pixelColor(225, 175).name().toStdString();

    // No repaint in between: the next snapshot already shows the change.
    canvas->SetObjectTransparency(overlay, 100);
    canvas->SetObjectLayer(background, -1); // now below the green one
    // Pixel (25, 25) is canvas (225, 175). Transparency 100 makes the overlay invisible, and the
    // background at layer -1 falls below green layer 0, so green shows.
    shot = decodeBmp(canvas->SnapshotCanvas(200, 150, 100, 50));
    ASSERT_EQ(shot.size(), QSize(100, 50));
    EXPECT_TRUE(near(shot.pixelColor(25, 25), QColor(0, 255, 0), kRoundingTolerance));

    // Outside every object: the canvas background.
    shot = decodeBmp(canvas->SnapshotCanvas(290, 190, 20, 20));
    // Pixel (15, 15) is canvas (305, 205), past the 300 x 200 canvas and outside every object.
    EXPECT_TRUE(near(shot.pixelColor(15, 15), AnimationCanvas::kBackground, kRoundingTolerance));
    // A zero width gives no bytes at all.
    EXPECT_TRUE(canvas->SnapshotCanvas(0, 0, 0, 10).isEmpty());
}

// A snapshot large enough to be composed in several strips, with padded rows: every pixel of
// the file is the picture's, in order; a device that stops taking bytes fails the snapshot.
TEST(AnimationCanvas, LargeSnapshotsAreExactAndAFailedWriteIsReported) {
    // 5001 pixels of 3 bytes is 15003 bytes, and BMP rows pad to a multiple of 4, giving 15004.
    // The file is a 54-byte header plus 1000 such rows.
    const QSize size(5001, 1000); // 15003 bytes a row, padded to 15004
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        // Colours vary with x, y and 256-pixel blocks, so a misplaced row, strip or padding byte
        // shows in the exact comparison.
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x & 0xff, y & 0xff, (x / 256 + y / 256 * 20) & 0xff);
    }
    AnimationObjectTemplate source;
    source.setPicture(picture);
    AnimationCanvas canvas;
    canvas.CreateCanvasObject(source, 0, 0);

    const QByteArray bytes = canvas.SnapshotCanvas(0, 0, size.width(), size.height());
    EXPECT_EQ(bytes.size(), 54 + 15004 * 1000);
    const QImage shot = decodeBmp(bytes).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), size);
    EXPECT_TRUE(shot == picture) << "the file's pixels differ from the picture's";

    // Takes the header and part of the rows, then refuses.
    class FillingDevice : public QIODevice {
    public:
        // Room for the header and 600 rows; any write that exceeds what is left returns -1, which
        // must make writeSnapshot return false.
        qint64 room = 54 + 15004 * 600;
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char*, qint64 length) override {
            if (length > room)
                return -1;
            room -= length;
            return length;
        }
    } device;
    device.open(QIODevice::WriteOnly);
    EXPECT_FALSE(canvas.writeSnapshot(device, QRect(QPoint(0, 0), size)));
    // With room to spare, the same open device then takes a whole snapshot.
    device.room = 1 << 30;
    EXPECT_TRUE(canvas.writeSnapshot(device, QRect(QPoint(0, 0), size)));
}

// Real mouse input on a shown canvas: which notifications each gesture raises.
TEST(AnimationCanvas, MouseGesturesRaiseTheirNotifications) {
    using Step = std::function<void(AnimationCanvas&)>;
    // Each builder captures its point and returns a Step; QTest sends the events in canvas
    // coordinates.
    const auto press = [](QPoint at) {
        return [at](AnimationCanvas& c) { QTest::mousePress(&c, Qt::LeftButton, {}, at); };
    };
    const auto move = [](QPoint at) {
        return [at](AnimationCanvas& c) { QTest::mouseMove(&c, at); };
    };
    const auto release = [](QPoint at) {
        return [at](AnimationCanvas& c) { QTest::mouseRelease(&c, Qt::LeftButton, {}, at); };
    };
    // The focus-out event is sent straight to the canvas, without a real focus change.
    const Step loseFocus = [](AnimationCanvas& c) {
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(&c, &out);
    };
    const Step hide = [](AnimationCanvas& c) { c.hide(); };
    // (60, 60) lies on the top object, which is layer 2 above back.
    const Step destroyTop = [](AnimationCanvas& c) { c.DestroyCanvasObject(c.objectAt({60, 60})); };
    // Top covers 50..90 and back covers 0..100, so (10, 10) is back only and (150, 150) is
    // neither.
    const QPoint onTop(60, 60), onBack(10, 10), nowhere(150, 150);
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    // Every press ends with "ended". Releasing on nothing deactivates, except when the pressed
    // object was destroyed first. In the focus case, deactivation names top, under the last
    // pointer position (70, 70), though back was pressed.
    const std::vector<Case> cases = {
        {"press and release on the top object",
         {press(onTop), release(onTop)},
         {"pressed top", "released top", "ended"}},
        {"press on nothing", {press(nowhere), release(nowhere)}, {"ended"}},
        {"pointer moves are reported in canvas pixels", {move({3, 4})}, {"moved 3,4"}},
        {"release on another object",
         {press(onTop), release(onBack)},
         {"pressed top", "released back", "ended"}},
        {"release on nothing deactivates the pressed object",
         {press(onTop), release(nowhere)},
         {"pressed top", "deactivated top", "ended"}},
        {"the pressed object destroyed, then released on nothing",
         {press(onTop), destroyTop, release(nowhere)},
         {"pressed top", "ended"}},
        {"focus lost mid-press",
         {press(onBack), move({70, 70}), loseFocus},
         {"pressed back", "moved 70,70", "deactivated top", "ended"}},
        {"hidden mid-press", {press(onTop), hide}, {"pressed top", "deactivated top", "ended"}},
        {"a lost focus without a press raises nothing", {loseFocus}, {}},
    };
    // Each case gets its own shown canvas, waited on until exposed, so real mouse events reach it.
    for (const Case& c : cases) {
        AnimationCanvas canvas;
        canvas.resize(200, 200);
        canvas.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
        Template back({100, 100}, Qt::gray, 1000, 1);
        Template top({40, 40}, Qt::blue, 1000, 2);
        // Maps each handle to a label so the recorded lines read by object name.
        std::map<int, std::string> names;
        names[canvas.CreateCanvasObject(back.widget, 0, 0)] = "back";
        names[canvas.CreateCanvasObject(top.widget, 50, 50)] = "top";
        std::vector<std::string> seen;
        QObject::connect(&canvas, &AnimationCanvas::ObjectPressed,
                         [&](int h) { seen.push_back("pressed " + names[h]); });
        QObject::connect(&canvas, &AnimationCanvas::ObjectReleased,
                         [&](int h, int) { seen.push_back("released " + names[h]); });
        QObject::connect(&canvas, &AnimationCanvas::ObjectDeactivated,
                         [&](int h, int) { seen.push_back("deactivated " + names[h]); });
        QObject::connect(&canvas, &AnimationCanvas::PointerMoved, [&](int x, int y, int) {
            seen.push_back("moved " + std::to_string(x) + "," + std::to_string(y));
        });
        QObject::connect(&canvas, &AnimationCanvas::pressEnded, [&] { seen.push_back("ended"); });
        for (const Step& step : c.steps)
            step(canvas);
        // Moves of the press and release themselves are not what this looks at.
        std::erase_if(seen, [&](const std::string& s) {
            // Keeps only the moves a case lists, such as "moved 3,4", and drops any others.
            return s.starts_with("moved") &&
                   std::find(c.expected.begin(), c.expected.end(), s) == c.expected.end();
        });
        // The order of notifications is compared, not just which ones came.
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}
