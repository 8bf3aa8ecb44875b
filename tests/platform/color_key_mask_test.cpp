// The colour-key mask on plain widgets: what it cuts, how it follows the window, and the
// widgets it must never cut.
#include "platform/color_key_mask.h"
#include "see_through.h"

#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// A shown window of one colour.
struct PlainWindow {
    explicit PlainWindow(QColor background) {
        window.resize(120, 80);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, background);
        window.setPalette(palette);
    }
    bool Show() {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    QRegion onWindow() const { return window.windowHandle()->mask(); }

    QWidget window;
};

} // namespace

TEST(ColorKeyMask, CutsExactlyTheKeyFromTheShownWindowUntilDetached) {
    PlainWindow w(QColor(10, 20, 30));
    colouredFrame(&w.window, {10, 10, 20, 20}, QColor(10, 20, 31));
    colouredFrame(&w.window, {50, 10, 20, 20}, QColor(30, 20, 10));
    ASSERT_TRUE(w.Show());
    ColorKeyMask& mask = ColorKeyMask::of(w.window);
    EXPECT_EQ(&ColorKeyMask::of(w.window), &mask);
    EXPECT_FALSE(mask.isAttached());

    mask.attach(QColor(10, 20, 30));
    const QRegion patches = QRegion(10, 10, 20, 20) + QRegion(50, 10, 20, 20);
    EXPECT_TRUE(mask.isAttached());
    EXPECT_EQ(mask.key(), QColor(10, 20, 30));
    EXPECT_TRUE(sameArea(mask.shownRegion(), patches));
    EXPECT_TRUE(sameArea(w.onWindow(), patches));

    // A new key: the window background shows, the patch of that colour goes.
    mask.attach(QColor(30, 20, 10));
    EXPECT_TRUE(sameArea(w.onWindow(), QRegion(w.window.rect()) - QRegion(50, 10, 20, 20)));

    mask.detach();
    EXPECT_FALSE(mask.isAttached());
    EXPECT_TRUE(w.onWindow().isEmpty());
    EXPECT_TRUE(mask.shownRegion().isEmpty());

    // Attached again, it follows widgets that came while it was detached.
    QFrame* later = colouredFrame(&w.window, {80, 40, 20, 20}, Qt::white);
    later->show();
    QApplication::processEvents();
    mask.attach(QColor(10, 20, 30));
    later->move(90, 50);
    EXPECT_TRUE(waitFor([&] { return sameArea(w.onWindow(), patches + QRegion(90, 50, 20, 20)); }));
}

TEST(ColorKeyMask, WindowOfOnlyTheKeyShowsNothing) {
    PlainWindow w(Qt::black);
    ASSERT_TRUE(w.Show());
    ColorKeyMask::of(w.window).attach(Qt::black);
    EXPECT_TRUE(ColorKeyMask::of(w.window).shownRegion().isEmpty());
    // An empty mask would show all; the window gets a shape outside itself.
    EXPECT_FALSE(w.onWindow().isEmpty());
    EXPECT_FALSE(w.onWindow().intersects(w.window.rect()));
}

TEST(ColorKeyMask, CompositedWidgetsAreNeverCut) {
    PlainWindow w(Qt::black);
    // Renders as key colour, like a browser whose page is composed elsewhere.
    QFrame* composited = colouredFrame(&w.window, {10, 10, 30, 30}, Qt::black);
    QFrame* plain = colouredFrame(&w.window, {60, 10, 30, 30}, Qt::black);
    ColorKeyMask::markComposited(*composited);
    ASSERT_TRUE(w.Show());
    ColorKeyMask& mask = ColorKeyMask::of(w.window);
    mask.attach(Qt::black);
    EXPECT_TRUE(sameArea(mask.shownRegion(), QRegion(10, 10, 30, 30)));
    EXPECT_FALSE(mask.shownRegion().intersects(plain->geometry()));

    composited->hide();
    EXPECT_TRUE(waitFor([&] { return mask.shownRegion().isEmpty(); }));
    composited->show();
    EXPECT_TRUE(waitFor([&] { return sameArea(w.onWindow(), QRegion(10, 10, 30, 30)); }));
}

TEST(ColorKeyMask, ChildWidgetIsShapedByItsOwnMask) {
    PlainWindow w(Qt::white);
    QFrame* child = colouredFrame(&w.window, {10, 10, 60, 40}, Qt::black);
    colouredFrame(child, {5, 5, 10, 10}, Qt::red);
    ASSERT_TRUE(w.Show());
    ColorKeyMask::of(*child).attach(Qt::black);
    EXPECT_TRUE(sameArea(child->mask(), QRegion(5, 5, 10, 10)));
    EXPECT_TRUE(w.onWindow().isEmpty()); // the window itself is not cut
    ColorKeyMask::of(*child).detach();
    EXPECT_TRUE(child->mask().isEmpty());
}
