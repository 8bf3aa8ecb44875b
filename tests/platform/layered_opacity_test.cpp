/*
 * Checks that LayeredOpacity sets an alpha byte as alpha/255 on both the widget and its platform
 * window. It also checks that clear() sets both back to fully opaque.
 */
#include "platform/layered_opacity.h"

#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

TEST(LayeredOpacity, AlphaByteIsTheWindowsOpacity) {
    QWidget window;
    window.resize(60, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    LayeredOpacity opacity(window);
    // Covers both ends, 0 and 255, and middle values such as 128, which gives 128/255 ≈ 0.502.
    for (const int alpha : {0, 1, 128, 200, 255}) {
        SCOPED_TRACE(alpha);
        opacity.setAlpha(uint8_t(alpha));
        // The widget keeps its opacity in 255ths, rounded down; the platform window exactly.
        EXPECT_NEAR(window.windowOpacity(), alpha / 255.0, 1.01 / 255);
        EXPECT_NEAR(window.windowHandle()->opacity(), alpha / 255.0, 1e-6);
    }
    opacity.clear();
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(window.windowHandle()->opacity(), 1.0);
}
