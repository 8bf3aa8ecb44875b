/*
 * Tests the program's window skinning: the Win32 window-style and layered-attribute functions with
 * their colour-key mask, the skin engine's style sheet and label glow, ApplySkin, and the skin as
 * the main window and its tool windows carry it. Helpers in the anonymous namespace build
 * one-colour windows with coloured patches and compare the region a colour key leaves shown. Tests
 * that set the application-wide style sheet clear it again at their end, since every later test in
 * the process shares it. Masks follow painting, so checks made after a change poll the event loop
 * through WaitFor.
 */
#include "app/program_globals.h"
#include "app/settings.h"
#include "app/window_handle.h"
#include "main_window/apply_skin.h"
#include "main_window/main_window.h"
#include "platform/skin_engine.h"
#include "platform/win32_window.h"
#include "read_only_folder.h"
#include "scripted_desktop.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsBlurEffect>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Reads the built-in skin straight from the Qt resource, so what the engine and ApplySkin use can
// be compared against these bytes; a missing resource gives an empty array, which the first
// SkinEngine test rejects.
QByteArray SkinResource() {
    QFile file(QStringLiteral(":/resources/SkinH.She"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lets the event loop run until done() holds or a generous limit passes; the caller then
// checks the outcome itself.
bool WaitFor(const std::function<bool()>& done) {
    // Five seconds, polled every 10 ms; the final done() call after the loop lets a condition met
    // right at the deadline still count.
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(10);
    return done();
}

// Adds a child frame of one colour at geometry, in parent coordinates. Auto-fill is needed or the
// frame paints no background and the parent's colour shows through, which would change what a
// colour key cuts. The frame is returned so a test can recolour or move it.
QFrame* ColouredFrame(QWidget* parent, QRect geometry, QColor colour) {
    auto* frame = new QFrame(parent);
    frame->setGeometry(geometry);
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, colour);
    frame->setPalette(palette);
    return frame;
}

// A small window of one colour with a few patches on it.
struct KeyedWindow {
    // A top-level 120 by 80 window with no parent; each test keys against this background colour,
    // and the handle is taken once the palette is set.
    explicit KeyedWindow(QColor background) : window(nullptr) {
        window.resize(120, 80);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, background);
        window.setPalette(palette);
        handle = GetWindowHandle(&window);
    }
    // Writes the extended style as WS_EX_LAYERED alone, dropping any other bits the window had;
    // SetLayeredWindowAttributes is refused until this is done.
    void MakeLayered() { SetWindowLongA(handle, GWL_EXSTYLE, WS_EX_LAYERED); }

    QWidget window;
    // 0 until the constructor fills it; 0 is also the handle the Win32 functions treat as no
    // window.
    int32_t handle = 0;
};

// What of a colour-keyed window shows; empty for one without a key.
QRegion Shown(int32_t handle) {
    // Through value_or, a window with no key and a keyed window cut entirely both give an empty
    // region; tests that must tell these apart ask ColorKeyRegion for a value directly.
    return ColorKeyRegion(handle).value_or(QRegion());
}

// True when every pixel of rect is shown, that is, rect minus the shown region leaves nothing; an
// empty rect passes trivially.
bool Covers(int32_t handle, const QRect& rect) {
    return (QRegion(rect) - Shown(handle)).isEmpty();
}

// Compares point sets, not rectangle lists: two regions built from different rectangles over the
// same pixels xor to empty.
bool SameArea(const QRegion& a, const QRegion& b) {
    return a.xored(b).isEmpty();
}

} // namespace

// ---- Win32 stand-ins ---------------------------------------------------------------

TEST(Win32Window, ExtendedStyleIsKeptPerWindow) {
    // Two windows, so a style written to one can be checked as unseen on the other.
    QWidget a, b;
    const int32_t ha = GetWindowHandle(&a), hb = GetWindowHandle(&b);

    // SetWindowLongA returns the previous value: 0 for a fresh window, then the 0x100 written just
    // before.
    EXPECT_EQ(SetWindowLongA(ha, GWL_EXSTYLE, 0x100), 0);
    EXPECT_EQ(SetWindowLongA(ha, GWL_EXSTYLE, 0x100 | WS_EX_LAYERED), 0x100);
    EXPECT_EQ(GetWindowLongA(ha, GWL_EXSTYLE), 0x100 | WS_EX_LAYERED);
    EXPECT_EQ(GetWindowLongA(hb, GWL_EXSTYLE), 0);

    // Only the extended style is kept; other words and unknown windows give 0.
    EXPECT_EQ(SetWindowLongA(ha, -16, 0x7), 0);
    EXPECT_EQ(GetWindowLongA(ha, -16), 0);
    EXPECT_EQ(SetWindowLongA(0, GWL_EXSTYLE, WS_EX_LAYERED), 0);
    EXPECT_EQ(GetWindowLongA(0, GWL_EXSTYLE), 0);
}

// Before the layered style the call returns 0 and leaves no key; after MakeLayered the same call
// returns 1 and the attributes read back as written.
TEST(Win32Window, LayeredAttributesNeedTheLayeredStyle) {
    KeyedWindow w(Qt::black);
    EXPECT_EQ(SetLayeredWindowAttributes(w.handle, 0, 200, LWA_COLORKEY), 0);
    EXPECT_FALSE(ColorKeyRegion(w.handle));
    EXPECT_EQ(GetLayeredWindowAttributes(w.handle, nullptr, nullptr, nullptr), 0);

    w.MakeLayered();
    EXPECT_EQ(SetLayeredWindowAttributes(w.handle, 0, 200, LWA_COLORKEY), 1);
    // Set to -1 first so a Get that wrote nothing could not pass for key 0.
    int32_t key = -1, alpha = -1, flags = -1;
    ASSERT_EQ(GetLayeredWindowAttributes(w.handle, &key, &alpha, &flags), 1);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(alpha, 200);
    EXPECT_EQ(flags, LWA_COLORKEY);
    // All of this window is key colour: nothing of it is left to show.
    ASSERT_TRUE(ColorKeyRegion(w.handle));
    EXPECT_TRUE(ColorKeyRegion(w.handle)->isEmpty());
}

TEST(Win32Window, ColorKeyCutsExactlyTheKeyColour) {
    // Key 0x001E140A is red 10, green 20, blue 30. A patch one step off and a patch with red
    // and blue swapped must stay.
    KeyedWindow w(QColor(10, 20, 30));
    ColouredFrame(&w.window, {10, 10, 20, 20}, QColor(10, 20, 31));
    ColouredFrame(&w.window, {50, 10, 20, 20}, QColor(30, 20, 10));
    w.MakeLayered();
    // The key is in COLORREF order with red in the low byte, so it matches the QColor(10, 20, 30)
    // background exactly and only the two 20 by 20 patches survive.
    ASSERT_EQ(SetLayeredWindowAttributes(w.handle, 0x001E140A, 255, LWA_COLORKEY), 1);

    EXPECT_TRUE(SameArea(Shown(w.handle), QRegion(10, 10, 20, 20) + QRegion(50, 10, 20, 20)));
}

// Every row sets key 0 and alpha 200 with a different flag set: LWA_ALPHA alone decides the window
// opacity, 200 / 255 or about 0.78, and LWA_COLORKEY alone decides whether a key region exists.
TEST(Win32Window, FlagsChooseColourKeyAndOpacity) {
    struct Case {
        int32_t flags;
        bool keyed;
        double opacity;
    };
    const Case cases[] = {
        {LWA_COLORKEY, true, 1.0},
        {LWA_ALPHA, false, 200 / 255.0},
        {LWA_COLORKEY | LWA_ALPHA, true, 200 / 255.0},
        {0, false, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // A fresh window per row, so a key or opacity from an earlier row cannot carry over; the
        // white 10 by 10 patch is what key 0 leaves shown.
        KeyedWindow w(Qt::black);
        ColouredFrame(&w.window, {0, 0, 10, 10}, Qt::white);
        w.MakeLayered();
        ASSERT_EQ(SetLayeredWindowAttributes(w.handle, 0, 200, c.flags), 1);
        EXPECT_EQ(ColorKeyRegion(w.handle).has_value(), c.keyed);
        EXPECT_TRUE(SameArea(Shown(w.handle), c.keyed ? QRegion(0, 0, 10, 10) : QRegion()));
        EXPECT_NEAR(w.window.windowOpacity(), c.opacity, 0.01);

        // A later call without a flag turns that effect off again.
        ASSERT_EQ(SetLayeredWindowAttributes(w.handle, 0, 200, 0), 1);
        EXPECT_FALSE(ColorKeyRegion(w.handle));
        EXPECT_DOUBLE_EQ(w.window.windowOpacity(), 1.0);
    }
}

TEST(Win32Window, ClearingTheLayeredStyleDropsKeyAndOpacity) {
    KeyedWindow w(Qt::black);
    w.MakeLayered();
    ASSERT_EQ(SetLayeredWindowAttributes(w.handle, 0, 100, LWA_COLORKEY | LWA_ALPHA), 1);
    ASSERT_TRUE(ColorKeyRegion(w.handle));

    // The returned WS_EX_LAYERED is the style MakeLayered wrote; writing 0x100 drops the layered
    // bit, and with it the key, the opacity from alpha 100 and the stored attributes.
    EXPECT_EQ(SetWindowLongA(w.handle, GWL_EXSTYLE, 0x100), WS_EX_LAYERED);
    EXPECT_FALSE(ColorKeyRegion(w.handle));
    EXPECT_DOUBLE_EQ(w.window.windowOpacity(), 1.0);
    EXPECT_EQ(GetLayeredWindowAttributes(w.handle, nullptr, nullptr, nullptr), 0);
}

TEST(Win32Window, MaskFollowsRepaints) {
    KeyedWindow w(Qt::black);
    QFrame* patch = ColouredFrame(&w.window, {10, 10, 20, 20}, Qt::black);
    w.MakeLayered();
    ASSERT_EQ(SetLayeredWindowAttributes(w.handle, 0, 255, LWA_COLORKEY), 1);
    // Shown so that repaints happen; the mask is expected to follow what is painted, hence WaitFor
    // after each change below.
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    const QRect patchRect(10, 10, 20, 20);
    // The black patch matches key 0 and is cut along with the background.
    EXPECT_FALSE(Shown(w.handle).intersects(patchRect));

    // A widget that changes colour.
    QPalette white = patch->palette();
    white.setColor(QPalette::Window, Qt::white);
    patch->setPalette(white);
    EXPECT_TRUE(WaitFor([&] { return Covers(w.handle, patchRect); }));
    QPalette black = white;
    black.setColor(QPalette::Window, Qt::black);
    patch->setPalette(black);
    EXPECT_TRUE(WaitFor([&] { return !Shown(w.handle).intersects(patchRect); }));

    // A widget added after the key was set, and one moved.
    QFrame* added = ColouredFrame(&w.window, {60, 40, 30, 20}, Qt::green);
    added->show();
    EXPECT_TRUE(WaitFor([&] { return Covers(w.handle, {60, 40, 30, 20}); }));
    // The old place spans 60..90 by 40..60 and the new one 80..110 by 50..70; QRect(60, 40, 20,
    // 10) is the corner of the old place the new one does not overlap, which must be cut again.
    added->move(80, 50);
    EXPECT_TRUE(WaitFor([&] {
        return Covers(w.handle, {80, 50, 30, 20}) &&
               !Shown(w.handle).intersects(QRect(60, 40, 20, 10));
    }));

    // The window grown: the new area is cut like the rest.
    w.window.resize(200, 120);
    // A bounding rect of exactly the green frame shows that the grown strips and the black patch
    // are all cut.
    EXPECT_TRUE(WaitFor([&] { return Shown(w.handle).boundingRect() == QRect(80, 50, 30, 20); }));
}

// ---- Skin engine --------------------------------------------------------------------

TEST(SkinEngine, AttachTakesTheFolderSkinElseTheBuiltInOne) {
    // The engine's BuiltInSkin must equal the resource bytes, which every fallback case below
    // expects.
    const QByteArray builtIn = SkinResource();
    ASSERT_FALSE(builtIn.isEmpty());
    ASSERT_EQ(BuiltInSkin(), builtIn);
    const QByteArray own = "QLabel { color: #123456; }";

    struct Case {
        const char* name;
        std::function<void(const QString& folder)> prepare;
        QByteArray expected;
    };
    // Each case prepares a fresh temporary folder; only a non-empty text file of the user's
    // replaces the built-in skin, while an empty file, non-text bytes or a folder under the file's
    // name fall back to it.
    const QString file = QString::fromLatin1(kSkinFileName);
    const Case cases[] = {
        {"no skin file", [](const QString&) {}, builtIn},
        {"a skin file of the user's",
         [&](const QString& folder) { WriteFile(folder + '/' + file, own); }, own},
        {"an empty skin file", [&](const QString& folder) { WriteFile(folder + '/' + file, ""); },
         builtIn},
        {"a skin file that is not text",
         [&](const QString& folder) {
             WriteFile(folder + '/' + file, QByteArray("MZ\x90\x00\x03\xff\xfe\xc3", 8));
         },
         builtIn},
        {"a folder in the skin file's place",
         [&](const QString& folder) { QDir(folder).mkdir(file); }, builtIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        c.prepare(dir.path());
        // Cleared before each attach so the style sheet compared afterwards can only come from
        // this call.
        qApp->setStyleSheet(QString());
        EXPECT_EQ(SkinH_Attach(dir.path()), 1);
        EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(c.expected));
    }

    // The skin reaches the program's widgets.
    QTemporaryDir dir;
    WriteFile(dir.filePath(file), own);
    ASSERT_EQ(SkinH_Attach(dir.path()), 1);
    // ensurePolished applies the application style sheet now, without showing the label, so its
    // palette already carries #123456.
    QLabel label(QStringLiteral("text"));
    label.ensurePolished();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
    // Reset so the user's skin does not reach later tests.
    qApp->setStyleSheet(QString());
}

TEST(SkinEngine, AeroGlowsTheLabelsOfItsWindowsOnly) {
    QWidget window, other;
    auto* plain = new QLabel(QStringLiteral("plain"), &window);
    auto* nested = new QLabel(QStringLiteral("nested"), new QGroupBox(&window));
    auto* ownEffect = new QLabel(QStringLiteral("own"), &window);
    auto* blur = new QGraphicsBlurEffect;
    ownEffect->setGraphicsEffect(blur);
    auto* elsewhere = new QLabel(QStringLiteral("elsewhere"), &other);

    // Handle 0 is refused with 0; for a real window every QLabel inside it, nested ones too, gets
    // a drop-shadow glow, except one that already has an effect of its own.
    EXPECT_EQ(SkinH_SetAero(0), 0);
    ASSERT_EQ(SkinH_SetAero(GetWindowHandle(&window)), 1);
    auto glow = [](QLabel* label) {
        return qobject_cast<QGraphicsDropShadowEffect*>(label->graphicsEffect());
    };
    ASSERT_TRUE(glow(plain));
    ASSERT_TRUE(glow(nested));
    EXPECT_EQ(ownEffect->graphicsEffect(), blur);
    EXPECT_EQ(elsewhere->graphicsEffect(), nullptr);

    // Full strength, green-yellow, out-of-range blur and shift brought to their ends.
    SkinH_AdjustAero(10, 3, 99, 2, -40, 0, 0, 0, 0);
    // The expected values mark the ranges: blur tops out at 32, the vertical shift bottoms out at
    // -16, and strength 10 reaches alpha 255.
    EXPECT_EQ(glow(plain)->blurRadius(), 32);
    EXPECT_EQ(glow(nested)->offset(), QPointF(3, -16));
    EXPECT_EQ(glow(plain)->color().alpha(), 255);
    EXPECT_EQ(glow(plain)->color().hsvHue(), 90);

    // Strength 0 takes the glow away; the usual parameters bring it back, cyan at half.
    SkinH_AdjustAero(0, 0, 8, 4, 0, 0, 0, 0, 0);
    // Strength 0 removes only the glows the engine added: the blur the label was given by the test
    // itself stays.
    EXPECT_EQ(plain->graphicsEffect(), nullptr);
    EXPECT_EQ(ownEffect->graphicsEffect(), blur);
    SkinH_AdjustAero(5, 0, 8, 4, 0, 0, 0, 0, 0);
    ASSERT_TRUE(glow(plain));
    EXPECT_EQ(glow(plain)->color().hsvHue(), 180);
    // Strength 5 gives alpha 127, half of 255 rounded down.
    EXPECT_EQ(glow(plain)->color().alpha(), 127);
    EXPECT_EQ(glow(plain)->blurRadius(), 8);
    EXPECT_EQ(elsewhere->graphicsEffect(), nullptr);
}

// ---- ApplySkin ------------------------------------------------------------------------

TEST(ApplySkin, WritesTheSkinFileThenSkinsAndKeysTheWindow) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // kSkinFileName is the same name SkinH_Attach looks for in the folder it is given.
    const QString skinPath = dir.filePath(QString::fromLatin1(kSkinFileName));
    // A skin file from an earlier run with other content is replaced before it is read.
    WriteFile(skinPath, "QLabel { color: #123456; }");

    KeyedWindow w(QColor(0, 0, 128));
    auto* label = new QLabel(QStringLiteral("Zorvelta"), &w.window);
    label->setGeometry(10, 10, 80, 20);
    ColouredFrame(&w.window, {10, 40, 20, 20}, Qt::white);
    // An unrelated style bit set beforehand; the later check for 0x100 | WS_EX_LAYERED shows
    // ApplySkin adds the layered bit instead of overwriting the style.
    SetWindowLongA(w.handle, GWL_EXSTYLE, 0x100);
    qApp->setStyleSheet(QString());

    // Key 0x00800000 is blue 128 in COLORREF order, the window's QColor(0, 0, 128) background.
    ApplySkin(w.handle, 0x00800000, 200, LWA_COLORKEY, dir.path());

    EXPECT_EQ(ReadFile(skinPath), SkinResource());
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(SkinResource()));
    EXPECT_TRUE(qobject_cast<QGraphicsDropShadowEffect*>(label->graphicsEffect()));
    EXPECT_EQ(GetWindowLongA(w.handle, GWL_EXSTYLE), 0x100 | WS_EX_LAYERED);
    // The stand-in refuses layered attributes on a window that is not layered yet, so these
    // being set shows that the style was written first.
    int32_t key = -1, alpha = -1, flags = -1;
    ASSERT_EQ(GetLayeredWindowAttributes(w.handle, &key, &alpha, &flags), 1);
    EXPECT_EQ(key, 0x00800000);
    EXPECT_EQ(alpha, 200);
    EXPECT_EQ(flags, LWA_COLORKEY);
    // (100, 70) lies outside the label (10..90 by 10..30) and the white frame (10..30 by 40..60),
    // so it is background and cut.
    EXPECT_FALSE(Shown(w.handle).contains(QPoint(100, 70)));
    EXPECT_TRUE(Covers(w.handle, {10, 40, 20, 20}));
    // Opacity stays 1 although alpha is 200, because only LWA_COLORKEY was given.
    EXPECT_DOUBLE_EQ(w.window.windowOpacity(), 1.0);
    qApp->setStyleSheet(QString());
}

TEST(ApplySkin, UnwritableFolderIsPassedOverAndTheRestIsDone) {
    const QString file = QString::fromLatin1(kSkinFileName);
    struct Case {
        const char* name;
        std::function<QString(const QString& temporary)> folder;
    };
    // Two folders where the skin file cannot be written: one that is missing, and one where a
    // non-empty folder already holds the skin file's name.
    const Case cases[] = {
        {"a folder that does not exist", [](const QString& t) { return t + "/gone"; }},
        {"a folder in the skin file's place",
         [&](const QString& t) {
             QDir(t).mkpath(file + "/inside");
             return t;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = c.folder(dir.path());
        KeyedWindow w(Qt::black);
        // Another style sheet is set first so that finding the built-in skin afterwards shows
        // ApplySkin applied it.
        qApp->setStyleSheet(QStringLiteral("QLabel { color: #654321; }"));

        ApplySkin(w.handle, 0, 200, LWA_COLORKEY, folder);

        // No skin file came into being, yet the skin, the layered style and the key are all in
        // place.
        EXPECT_FALSE(QFileInfo(folder + '/' + file).isFile());
        EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(SkinResource()));
        EXPECT_EQ(GetWindowLongA(w.handle, GWL_EXSTYLE), WS_EX_LAYERED);
        EXPECT_EQ(GetLayeredWindowAttributes(w.handle, nullptr, nullptr, nullptr), 1);
        EXPECT_TRUE(ColorKeyRegion(w.handle));
    }
    qApp->setStyleSheet(QString());
}

TEST(ApplySkin, ReadOnlyFolderKeepsAndUsesItsEarlierSkinFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString skinPath = dir.filePath(QString::fromLatin1(kSkinFileName));
    const QByteArray earlier = "QLabel { color: #234567; }";
    ASSERT_TRUE(WriteFile(skinPath, earlier));
    ReadOnlyFolder readOnly;
    // Protect gives an empty string on success, else a reason; where the folder cannot be made
    // read-only the test is skipped.
    const QString refused = readOnly.Protect(dir.path());
    if (!refused.isEmpty())
        GTEST_SKIP() << "cannot make a folder read-only here: " << refused.toStdString();
    // Confirms the protection holds before the test relies on it.
    ASSERT_FALSE(WriteFile(dir.filePath("probe"), "x")) << "the folder still takes new files";
    KeyedWindow w(Qt::black);
    qApp->setStyleSheet(QString());

    ApplySkin(w.handle, 0, 200, LWA_COLORKEY, dir.path());

    EXPECT_EQ(ReadFile(skinPath), earlier);
    // Only the skin file is in the folder afterwards: the refused write left no temporary or
    // partial file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList(kSkinFileName))
        << "no file left beside it";
    // The earlier file's content, not the built-in skin, is what gets applied.
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(earlier));
    EXPECT_EQ(GetWindowLongA(w.handle, GWL_EXSTYLE), WS_EX_LAYERED);
    EXPECT_TRUE(ColorKeyRegion(w.handle));
    qApp->setStyleSheet(QString());
}

// ---- The main window ----------------------------------------------------------------

class MainWindowSkin : public ::testing::Test {
protected:
    // Clears the style sheet the main window's skin sets, so each test starts unskinned.
    void TearDown() override { qApp->setStyleSheet(QString()); }

    ProgramGlobals globals;
    ScriptedDesktop desktop;
    // Default settings, passed with globals and desktop to every MainWindow built in these tests.
    Settings settings = Settings::Defaults();
};

TEST_F(MainWindowSkin, CreatedWindowIsSkinnedAndItsBlackBackgroundCut) {
    // In tests the program's folder is the test binary's.
    const QString skinPath = GetRunDirectory() + '/' + QString::fromLatin1(kSkinFileName);
    // Removed first so that finding the file afterwards shows that building the window wrote it.
    QFile::remove(skinPath);

    MainWindow window({globals, desktop, settings});
    const int32_t handle = GetWindowHandle(&window);

    EXPECT_EQ(ReadFile(skinPath), SkinResource());
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(SkinResource()));
    // Exactly WS_EX_LAYERED: the fresh window had no other extended bits.
    EXPECT_EQ(GetWindowLongA(handle, GWL_EXSTYLE), WS_EX_LAYERED);
    int32_t key = -1, alpha = -1, flags = -1;
    ASSERT_EQ(GetLayeredWindowAttributes(handle, &key, &alpha, &flags), 1);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(alpha, 200);
    EXPECT_EQ(flags, LWA_COLORKEY);
    // Opacity stays 1 despite alpha 200, as only the colour-key flag is set.
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* edit = window.findChild<QLineEdit*>(QStringLiteral("编辑框1"));
    ASSERT_TRUE(edit);
    // Text in the edit box; its whole rect being covered is the sign the mask was rebuilt after
    // painting.
    edit->setText(QStringLiteral("10000"));
    // A child's rect in window coordinates, clipped to the window so a child reaching past its
    // edge does not ask for pixels the window cannot show.
    auto rectOf = [&](QWidget* w) {
        return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()) & window.rect();
    };
    auto* pictureBox = window.findChild<QFrame*>(QStringLiteral("图片框1"));
    ASSERT_TRUE(pictureBox);

    EXPECT_TRUE(WaitFor([&] { return Covers(handle, rectOf(edit)); }));
    const QRegion mask = Shown(handle);
    // The platform window carries the same shape.
    ASSERT_TRUE(window.windowHandle());
    EXPECT_TRUE(SameArea(window.windowHandle()->mask(), mask));
    // Black background between the clock and the link, and below the group box.
    EXPECT_FALSE(mask.contains(QPoint(250, 335)));
    EXPECT_FALSE(mask.contains(QPoint(150, 300)));
    // No caption is drawn in pure black: every button and the edit box are whole, and every
    // label and the group box keep visible text.
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->objectName().toStdString());
        // Inside the rounded corners, which are cut like the background around them.
        EXPECT_TRUE(Covers(handle, rectOf(button).adjusted(2, 2, -2, -2)));
    }
    for (QLabel* label : window.findChildren<QLabel*>()) {
        SCOPED_TRACE(label->objectName().toStdString());
        // Each label must show some pixels within the picture box's area; text drawn in the key
        // colour would be cut whole and fail here.
        EXPECT_TRUE(mask.intersects(rectOf(label) & pictureBox->geometry()));
    }
}

TEST_F(MainWindowSkin, MaskFollowsTheClock) {
    MainWindow window({globals, desktop, settings});
    const int32_t handle = GetWindowHandle(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* clock = window.findChild<QLabel*>(QStringLiteral("透明标签1"));
    auto* timer = window.findChild<QTimer*>(QStringLiteral("时钟1"));
    ASSERT_TRUE(clock && timer);
    timer->stop(); // the test ticks it itself
    // A two-character text leaves the label's right part empty black, so it is cut.
    clock->setText(QStringLiteral("时间"));
    const QRect clockRect(clock->mapTo(&window, QPoint(0, 0)), clock->size());
    // The right part of the label, where "时间" leaves nothing but black.
    const QRect tail(clockRect.left() + 80, clockRect.top() + 4, 90, clockRect.height() - 8);
    EXPECT_TRUE(WaitFor([&] { return !Shown(handle).intersects(tail); }));

    // UpdateClock writes the full time text, whose glyphs reach into tail.
    window.UpdateClock();
    EXPECT_TRUE(WaitFor([&] { return Shown(handle).intersects(tail); }));
    // Only text pixels joined the mask: black between the characters stays cut.
    EXPECT_FALSE(Covers(handle, tail));
}

TEST_F(MainWindowSkin, KeyFollowsThePictureBoxColour) {
    MainWindow window({globals, desktop, settings});
    auto* pictureBox = window.findChild<QFrame*>(QStringLiteral("图片框1"));
    ASSERT_TRUE(pictureBox);
    QPalette palette = pictureBox->palette();
    palette.setColor(QPalette::Window, QColor(0x10, 0x20, 0x30));
    pictureBox->setPalette(palette);

    // Run again after the recolour, so the key is taken from the picture box's present colour.
    window.SkinMainWindow();

    int32_t key = -1;
    ASSERT_EQ(GetLayeredWindowAttributes(GetWindowHandle(&window), &key, nullptr, nullptr), 1);
    // QColor(0x10, 0x20, 0x30) in COLORREF order puts red in the low byte: 0x00302010.
    EXPECT_EQ(key, 0x00302010);
    EXPECT_FALSE(Shown(GetWindowHandle(&window)).contains(QPoint(250, 335)));
    auto* button = window.findChild<QPushButton*>(QStringLiteral("按钮3"));
    ASSERT_TRUE(button);
    EXPECT_TRUE(
        Shown(GetWindowHandle(&window)).contains(button->mapTo(&window, button->rect().center())));
}

TEST_F(MainWindowSkin, ToolWindowsAreNeverLayeredOrKeyed) {
    MainWindow window({globals, desktop, settings});
    // Each tool window is opened through its MainWindow member and checked by class name.
    const std::pair<const char*, void (MainWindow::*)()> openers[] = {
        {"IpLookupWindow", &MainWindow::OpenIpLookup},
        {"WatermarkWindow", &MainWindow::OpenWatermark},
        {"ResizeWindow", &MainWindow::OpenResize},
    };
    for (const auto& [name, open] : openers) {
        SCOPED_TRACE(name);
        bool inspected = false;
        // Looks at the tool window while it is open, then closes it.
        QTimer::singleShot(0, [&] {
            // The single shot fires inside the opener's modal event loop, so the active modal
            // widget is the tool window just opened.
            QWidget* tool = QApplication::activeModalWidget();
            // Without a modal window, the other visible top-level windows are closed so the opener
            // can return and the test does not hang.
            if (!tool) {
                ADD_FAILURE() << "no modal window open";
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (top != &window && top->isVisible())
                        top->close();
                }
                return;
            }
            EXPECT_STREQ(tool->metaObject()->className(), name);
            const int32_t handle = GetWindowHandle(tool);
            EXPECT_EQ(GetWindowLongA(handle, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
            EXPECT_EQ(GetLayeredWindowAttributes(handle, nullptr, nullptr, nullptr), 0);
            EXPECT_FALSE(ColorKeyRegion(handle));
            EXPECT_TRUE(tool->mask().isEmpty());
            EXPECT_TRUE(tool->windowHandle()->mask().isEmpty());
            EXPECT_DOUBLE_EQ(tool->windowOpacity(), 1.0);
            for (QLabel* label : tool->findChildren<QLabel*>())
                EXPECT_FALSE(qobject_cast<QGraphicsDropShadowEffect*>(label->graphicsEffect()));
            // Set just before closing; the check after the opener returns shows the inspection ran
            // while the tool was open.
            inspected = true;
            tool->close();
        });
        (window.*open)();
        EXPECT_TRUE(inspected);
    }
    // Opening and closing the tool windows leaves the main window's layered style as it was.
    EXPECT_EQ(GetWindowLongA(GetWindowHandle(&window), GWL_EXSTYLE), WS_EX_LAYERED);
}
