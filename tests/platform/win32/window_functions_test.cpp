// The design's window functions over Qt windows named by handles: style words, layered
// attributes, and the colour key they set.
#include "platform/win32/window_functions.h"
#include "platform/win32/window_handle.h"
#include "see_through.h"

#include <QFrame>
#include <QTest>
#include <gtest/gtest.h>

TEST(Win32Window, ExtendedStyleIsKeptPerWindow) {
    QWidget a, b;
    const int32_t ha = GetWindowHandle(&a), hb = GetWindowHandle(&b);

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

TEST(Win32Window, LayeredAttributesNeedTheLayeredStyle) {
    KeyedWindow w(Qt::black);
    EXPECT_EQ(SetLayeredWindowAttributes(w.handle, 0, 200, LWA_COLORKEY), 0);
    EXPECT_FALSE(colorKeyRegion(w.handle));
    EXPECT_EQ(GetLayeredWindowAttributes(w.handle, nullptr, nullptr, nullptr), 0);

    w.makeLayered();
    EXPECT_EQ(SetLayeredWindowAttributes(w.handle, 0, 200, LWA_COLORKEY), 1);
    int32_t key = -1, alpha = -1, flags = -1;
    ASSERT_EQ(GetLayeredWindowAttributes(w.handle, &key, &alpha, &flags), 1);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(alpha, 200);
    EXPECT_EQ(flags, LWA_COLORKEY);
    // All of this window is key colour: nothing of it is left to show.
    ASSERT_TRUE(colorKeyRegion(w.handle));
    EXPECT_TRUE(colorKeyRegion(w.handle)->isEmpty());
}

TEST(Win32Window, ColorKeyCutsExactlyTheKeyColour) {
    // Key 0x001E140A is red 10, green 20, blue 30. A patch one step off and a patch with red
    // and blue swapped must stay.
    KeyedWindow w(QColor(10, 20, 30));
    colouredFrame(&w.window, {10, 10, 20, 20}, QColor(10, 20, 31));
    colouredFrame(&w.window, {50, 10, 20, 20}, QColor(30, 20, 10));
    w.makeLayered();
    ASSERT_EQ(SetLayeredWindowAttributes(w.handle, 0x001E140A, 255, LWA_COLORKEY), 1);

    EXPECT_TRUE(sameArea(shown(w.handle), QRegion(10, 10, 20, 20) + QRegion(50, 10, 20, 20)));
}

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
        KeyedWindow w(Qt::black);
        colouredFrame(&w.window, {0, 0, 10, 10}, Qt::white);
        w.makeLayered();
        ASSERT_EQ(SetLayeredWindowAttributes(w.handle, 0, 200, c.flags), 1);
        EXPECT_EQ(colorKeyRegion(w.handle).has_value(), c.keyed);
        EXPECT_TRUE(sameArea(shown(w.handle), c.keyed ? QRegion(0, 0, 10, 10) : QRegion()));
        EXPECT_NEAR(w.window.windowOpacity(), c.opacity, 0.01);

        // A later call without a flag turns that effect off again.
        ASSERT_EQ(SetLayeredWindowAttributes(w.handle, 0, 200, 0), 1);
        EXPECT_FALSE(colorKeyRegion(w.handle));
        EXPECT_DOUBLE_EQ(w.window.windowOpacity(), 1.0);
    }
}

TEST(Win32Window, ClearingTheLayeredStyleDropsKeyAndOpacity) {
    KeyedWindow w(Qt::black);
    w.makeLayered();
    ASSERT_EQ(SetLayeredWindowAttributes(w.handle, 0, 100, LWA_COLORKEY | LWA_ALPHA), 1);
    ASSERT_TRUE(colorKeyRegion(w.handle));

    EXPECT_EQ(SetWindowLongA(w.handle, GWL_EXSTYLE, 0x100), WS_EX_LAYERED);
    EXPECT_FALSE(colorKeyRegion(w.handle));
    EXPECT_DOUBLE_EQ(w.window.windowOpacity(), 1.0);
    EXPECT_EQ(GetLayeredWindowAttributes(w.handle, nullptr, nullptr, nullptr), 0);
}

TEST(Win32Window, MaskFollowsRepaints) {
    KeyedWindow w(Qt::black);
    QFrame* patch = colouredFrame(&w.window, {10, 10, 20, 20}, Qt::black);
    w.makeLayered();
    ASSERT_EQ(SetLayeredWindowAttributes(w.handle, 0, 255, LWA_COLORKEY), 1);
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    const QRect patchRect(10, 10, 20, 20);
    EXPECT_FALSE(shown(w.handle).intersects(patchRect));

    // A widget that changes colour.
    QPalette white = patch->palette();
    white.setColor(QPalette::Window, Qt::white);
    patch->setPalette(white);
    EXPECT_TRUE(waitFor([&] { return covers(w.handle, patchRect); }));
    QPalette black = white;
    black.setColor(QPalette::Window, Qt::black);
    patch->setPalette(black);
    EXPECT_TRUE(waitFor([&] { return !shown(w.handle).intersects(patchRect); }));

    // A widget added after the key was set, and one moved.
    QFrame* added = colouredFrame(&w.window, {60, 40, 30, 20}, Qt::green);
    added->show();
    EXPECT_TRUE(waitFor([&] { return covers(w.handle, {60, 40, 30, 20}); }));
    added->move(80, 50);
    EXPECT_TRUE(waitFor([&] {
        return covers(w.handle, {80, 50, 30, 20}) &&
               !shown(w.handle).intersects(QRect(60, 40, 20, 10));
    }));

    // The window grown: the new area is cut like the rest.
    w.window.resize(200, 120);
    EXPECT_TRUE(waitFor([&] { return shown(w.handle).boundingRect() == QRect(80, 50, 30, 20); }));
}
