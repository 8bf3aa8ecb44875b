// The text watermark and the tiles, read from the pixels they draw.
#include "made_pictures.h"
#include "test_pictures.h"
#include "watermark/mark_layout.h"
#include "watermark/text_mark.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The bounding box of the pixels that carry any ink (alpha above a trace).
QRect inkBounds(const QImage& image) {
    QRect bounds;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) > 24)
                bounds |= QRect(x, y, 1, 1);
    }
    return bounds;
}

int inkIn(const QImage& image, const QRect& area) {
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ink += qAlpha(image.pixel(x, y)) > 24;
    return ink;
}

} // namespace

TEST(TextMark, PlaceholdersAreExpandedAndEverythingElseKept) {
    PlaceholderValues values;
    values.fileName = QStringLiteral("海边 {日期}");
    values.today = QDate(2026, 12, 13);
    values.taken = QDate(2019, 7, 1);
    values.number = 12;
    struct Case {
        const char* text;
        const char* expanded;
    };
    const Case cases[] = {
        {"摄于 {拍摄日期}", "摄于 2019-07-01"},
        {"{文件名}-{序号}/{日期}", "海边 {日期}-12/2026-12-13"},
        {"{序号}{序号}", "1212"},
        {"没有占位符 {其他} {序号", "没有占位符 {其他} {序号"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expandPlaceholders(QString::fromUtf8(c.text), values),
                  QString::fromUtf8(c.expanded))
            << c.text;
}

TEST(TextMark, TheDateTakenComesFromExifElseTheFilesDate) {
    QTemporaryDir dir;
    // A picture without EXIF: the day the file was last written (today, just made).
    const QString plain = savePicture(solidPicture({8, 8}, Qt::red), dir.filePath("plain.png"));
    const PlaceholderValues values = placeholderValuesFor(plain, 3);
    EXPECT_EQ(values.fileName, QStringLiteral("plain"));
    EXPECT_EQ(values.taken, QFileInfo(plain).lastModified().date());
    EXPECT_EQ(values.number, 3);

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    solidPicture({8, 8}, Qt::red).save(&buffer, "jpeg");
    const QString shot = dir.filePath("shot.jpg");
    saveBytes(withMetadata(jpeg, {{"Exif.Photo.DateTimeOriginal", "2019:07:01 10:20:30"}}), shot);
    EXPECT_EQ(placeholderValuesFor(shot, 1).taken, QDate(2019, 7, 1));
}

// Mixed Chinese and Latin text, in the program's own face and in a face without Chinese
// glyphs: the face used has a glyph of its own for every character, and the text shows ink.
TEST(TextMark, EveryCharacterIsCoveredByTheFaceUsed) {
    const QString text = QStringLiteral("水印 Zorvelta 2026·摄影");
    QStringList families = {QString()};
    for (const QString& latin : {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Mono")})
        if (QFontDatabase::hasFamily(latin))
            families.append(latin);
    for (const QString& family : families) {
        SCOPED_TRACE(family.toStdString());
        const QFont font = textMarkFont(family, text);
        EXPECT_TRUE(fontCovers(font, text)) << font.family().toStdString();
        TextMarkStyle style;
        style.text = text;
        style.family = family;
        style.effect = TextEffect::None;
        const QImage mark = renderTextMark(style, text, 1000);
        ASSERT_FALSE(mark.isNull());
        EXPECT_GT(inkIn(mark, mark.rect()), 500);
    }
    if (families.size() > 1) {
        EXPECT_FALSE(fontCovers(QFont(families[1]), text)) << "the Latin face lacks the Chinese";
    }
}

// The letters' height follows the shorter side; the ink is the colour asked for, with a dark
// outline or shadow around it, and nothing else in the picture.
TEST(TextMark, SizeFollowsTheShorterSideAndTheStyleShows) {
    TextMarkStyle style;
    style.text = QStringLiteral("ZORVELTA");
    style.colour = QColor(255, 0, 0);
    style.effect = TextEffect::None;
    const QImage small = renderTextMark(style, style.text, 400);
    const QImage large = renderTextMark(style, style.text, 1600);
    const QRect smallInk = inkBounds(small);
    const QRect largeInk = inkBounds(large);
    EXPECT_NEAR(double(largeInk.height()) / smallInk.height(), 4.0, 0.4);
    EXPECT_NEAR(double(largeInk.width()) / smallInk.width(), 4.0, 0.4);
    // 5 % of 1600 pixels: capitals about 0.7 of the pixel size high.
    EXPECT_NEAR(largeInk.height(), 0.05 * 1600 * 0.72, 12);

    const auto colours = [](const QImage& mark) {
        int red = 0, dark = 0;
        const QImage argb = mark.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x) {
                const QColor c = argb.pixelColor(x, y);
                if (c.alpha() < 250)
                    continue;
                red += c.red() > 230 && c.green() < 30;
                dark += c.red() < 60 && c.green() < 60 && c.blue() < 60;
            }
        return std::pair(red, dark);
    };
    EXPECT_EQ(colours(large).second, 0) << "no outline asked for";
    EXPECT_GT(colours(large).first, 1000);
    for (TextEffect effect : {TextEffect::Outline, TextEffect::Shadow}) {
        style.effect = effect;
        EXPECT_GT(colours(renderTextMark(style, style.text, 1600)).first, 1000);
        const QImage mark = renderTextMark(style, style.text, 1600);
        int edge = 0;
        for (int y = 0; y < mark.height(); ++y)
            for (int x = 0; x < mark.width(); ++x) {
                const QColor c = mark.pixelColor(x, y);
                edge += c.alpha() > 120 && c.red() < 60;
            }
        EXPECT_GT(edge, 300) << int(effect);
    }
}

// Rotation measured from the ink: a long line of text turned counter-clockwise.
TEST(TextMark, RotationTurnsTheInk) {
    TextMarkStyle style;
    style.text = QStringLiteral("MMMMMMMMMMMM");
    style.effect = TextEffect::None;
    const QRect flat = inkBounds(renderTextMark(style, style.text, 1000));
    ASSERT_GT(flat.width(), 5 * flat.height());
    struct Case {
        int angle;
        double expectedSlope; // height / width of the ink's box
    };
    for (const Case c : {Case{90, 1e9}, Case{-90, 1e9}, Case{45, 1.0}, Case{-30, 0.0}}) {
        style.angle = c.angle;
        const QImage mark = renderTextMark(style, style.text, 1000);
        const QRect ink = inkBounds(mark);
        SCOPED_TRACE(c.angle);
        if (std::abs(c.angle) == 90) {
            EXPECT_NEAR(ink.height(), flat.width(), flat.width() * 0.05);
            EXPECT_NEAR(ink.width(), flat.height(), flat.height() * 0.2);
            continue;
        }
        // The box of a line of length L and thickness T turned by a: L cos a + T sin a wide.
        const double a = c.angle * M_PI / 180;
        const double width = flat.width() * std::cos(a) + flat.height() * std::abs(std::sin(a));
        const double height = flat.width() * std::abs(std::sin(a)) + flat.height() * std::cos(a);
        EXPECT_NEAR(ink.width(), width, width * 0.06);
        EXPECT_NEAR(ink.height(), height, height * 0.06);
        // Counter-clockwise: the line rises to the right for a positive angle.
        const QRect topLeft(ink.left(), ink.top(), ink.width() / 3, ink.height() / 3);
        const QRect topRight(ink.right() - ink.width() / 3, ink.top(), ink.width() / 3,
                             ink.height() / 3);
        if (c.angle > 0)
            EXPECT_GT(inkIn(mark, topRight), 4 * inkIn(mark, topLeft) + 10);
        else
            EXPECT_GT(inkIn(mark, topLeft), 4 * inkIn(mark, topRight) + 10);
    }
}

// Tiles cover every ninth of the picture, on a square and on long pictures, turned or not,
// with a whole gap between neighbours.
TEST(Tiles, CoverEveryNinthOfThePicture) {
    const QImage mark = solidPicture({30, 20}, Qt::magenta);
    for (const QSize picture : {QSize(300, 300), QSize(600, 200), QSize(200, 600)})
        for (const int angle : {0, 30, -90}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 at %3°")
                             .arg(picture.width())
                             .arg(picture.height())
                             .arg(angle)
                             .toStdString());
            const QImage layer = tileLayer(picture, mark, {40, angle});
            ASSERT_EQ(layer.size(), picture);
            for (int i = 0; i < 9; ++i) {
                const QRect ninth(picture.width() * (i % 3) / 3, picture.height() * (i / 3) / 3,
                                  picture.width() / 3, picture.height() / 3);
                EXPECT_GT(inkIn(layer, ninth), 0) << "ninth " << i;
            }
            // A mark sits on the centre, and the ink is about a tile's share of each cell.
            EXPECT_EQ(qAlpha(layer.pixel(picture.width() / 2, picture.height() / 2)), 255);
            const double share =
                double(inkIn(layer, layer.rect())) / (picture.width() * picture.height());
            EXPECT_NEAR(share, 600.0 / (70 * 60), 0.04);
        }
}

TEST(Anchors, NinePlacesWithAMarginOnLandscapeAndPortrait) {
    struct Case {
        const char* word;
        QPoint landscape; // 400 x 300, a 40 x 20 mark, margin 10
        QPoint portrait;  // 300 x 400
    };
    const Case cases[] = {
        {"nw", {10, 10}, {10, 10}},   {"n", {180, 10}, {130, 10}},   {"ne", {350, 10}, {250, 10}},
        {"w", {10, 140}, {10, 190}},  {"c", {180, 140}, {130, 190}}, {"e", {350, 140}, {250, 190}},
        {"sw", {10, 270}, {10, 370}}, {"s", {180, 270}, {130, 370}}, {"se", {350, 270}, {250, 370}},
    };
    for (const Case& c : cases) {
        const Anchor anchor = anchorFromWord(QString::fromLatin1(c.word));
        ASSERT_NE(anchor, Anchor::None) << c.word;
        EXPECT_EQ(anchorWord(anchor), QString::fromLatin1(c.word));
        EXPECT_EQ(placeAtAnchor({400, 300}, {40, 20}, anchor, 10), c.landscape) << c.word;
        EXPECT_EQ(placeAtAnchor({300, 400}, {40, 20}, anchor, 10), c.portrait) << c.word;
    }
    EXPECT_EQ(anchorFromWord(QStringLiteral("center")), Anchor::Centre);
    EXPECT_EQ(anchorFromWord(QStringLiteral("up")), Anchor::None);
}
