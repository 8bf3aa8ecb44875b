// Text, snapped and tiled watermarks carried to the pictures of a batch, read from the pixels.
#include "on_screen.h"
#include "test_pictures.h"
#include "watermark/batch_watermark.h"

#include <gtest/gtest.h>

namespace {

const QColor kGround(30, 90, 160);

// The bounding box of the pixels that differ from the ground colour.
QRect inkBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!near(image.pixelColor(x, y), kGround, 8))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// A text stamp as the composer hands it over for a 400 x 300 background: opaque white text
// without outline, 6 % of the shorter side high.
WatermarkStamp textStamp(const QString& text) {
    WatermarkStamp stamp;
    TextMarkStyle style;
    style.text = text;
    style.sizePercent = 6;
    style.effect = TextEffect::None;
    stamp.text = style;
    stamp.transparency = 0;
    stamp.background = QSize(400, 300);
    stamp.mark = renderTextMark(style, text, 300);
    stamp.placed = QRect(QPoint(20, 20), stamp.mark.size());
    return stamp;
}

PlaceholderValues named(const char* name, int number = 1) {
    PlaceholderValues values;
    values.fileName = QString::fromUtf8(name);
    values.today = QDate(2026, 12, 13);
    values.taken = values.today;
    values.number = number;
    return values;
}

} // namespace

// The text's ink lies inside the rectangle the rule gives (the corner's distance scaled with
// the picture) and nowhere else; a placeholder gives other ink on a picture of another name
// and the same ink on the same name.
TEST(BatchMarks, ATextIsDrawnForEachPictureWhereTheRulePutsIt) {
    const WatermarkStamp stamp = textStamp(QStringLiteral("摄影 {文件名}"));
    const QImage picture = solidPicture({800, 600}, kGround);
    const QImage beach = stampPicture(picture, stamp, named("beach"));
    const QImage hill = stampPicture(picture, stamp, named("hill-top"));
    const QImage again = stampPicture(picture, stamp, named("beach", 7));
    EXPECT_EQ(beach, again) << "the same name, the same ink";
    EXPECT_NE(beach, hill);

    // Twice the background's shorter side: 40 pixels in from the top left, letters twice as
    // high as on the background.
    const QImage mark = renderTextMark(*stamp.text, QStringLiteral("摄影 beach"), 600);
    const QRect rule(QPoint(40, 40), mark.size());
    const QRect ink = inkBounds(beach);
    ASSERT_TRUE(ink.isValid());
    EXPECT_TRUE(rule.contains(ink))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    EXPECT_GT(ink.width() * ink.height(), rule.width() * rule.height() / 2);
    EXPECT_GT(inkBounds(hill).width(), ink.width()) << "a longer name, a longer mark";
}

// A mark snapped to a place keeps to that place on landscape and portrait pictures, its size
// and margin following the shorter side.
TEST(BatchMarks, AnchoredMarksKeepTheirPlaceOnEveryShape) {
    WatermarkStamp stamp;
    stamp.mark = solidPicture({40, 20}, Qt::magenta);
    stamp.transparency = 0;
    stamp.background = QSize(300, 200);
    stamp.margin = 10;
    struct Case {
        Anchor anchor;
        QSize picture;
        QRect mark;
    };
    const Case cases[] = {
        {Anchor::SouthEast, {600, 400}, {500, 340, 80, 40}},
        {Anchor::SouthEast, {400, 600}, {300, 540, 80, 40}},
        {Anchor::North, {600, 400}, {260, 20, 80, 40}},
        {Anchor::West, {400, 600}, {20, 280, 80, 40}},
        {Anchor::Centre, {300, 200}, {130, 90, 40, 20}},
    };
    for (const Case& c : cases) {
        stamp.anchor = c.anchor;
        stamp.placed =
            QRect(placeAtAnchor(stamp.background, {40, 20}, c.anchor, 10), QSize(40, 20));
        const QImage out = stampPicture(solidPicture(c.picture, kGround), stamp);
        EXPECT_EQ(inkBounds(out), c.mark) << anchorWord(c.anchor).toStdString() << " on "
                                          << c.picture.width() << "x" << c.picture.height();
    }
}

// Tiles reach every ninth of pictures of any shape.
TEST(BatchMarks, TilesCoverEveryNinthOfEachPicture) {
    WatermarkStamp stamp = textStamp(QStringLiteral("{序号}"));
    stamp.tiled = true;
    stamp.tiles = {60, 30};
    for (const QSize size : {QSize(900, 300), QSize(300, 900), QSize(200, 200)}) {
        const QImage out = stampPicture(solidPicture(size, kGround), stamp, named("x", 42));
        for (int i = 0; i < 9; ++i) {
            const QRect ninth(size.width() * (i % 3) / 3, size.height() * (i / 3) / 3,
                              size.width() / 3, size.height() / 3);
            EXPECT_LT(pixelsNotOfColour(out, ninth, kGround, 8), ninth.width() * ninth.height())
                << size.width() << "x" << size.height() << " ninth " << i;
            EXPECT_GT(pixelsNotOfColour(out, ninth, kGround, 8), 0)
                << size.width() << "x" << size.height() << " ninth " << i;
        }
    }
}
