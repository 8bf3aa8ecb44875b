// zorvelta watermark's text, places, tiles and output options, run as a process on real files.
#include "picture/picture_metadata.h"
#include "made_pictures.h"
#include "on_screen.h"
#include "program_run.h"
#include "test_pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QColor kGround(30, 90, 160);

class WatermarkCommandTest : public ProgramTest {
protected:
    QString ground(const QString& name, QSize size) {
        return savePicture(solidPicture(size, kGround), path(name));
    }

    // The program in a shell without a desktop.
    Finished run(const QStringList& arguments) {
        const Finished ended = runProgram(QStringList{"watermark"} + arguments);
        EXPECT_FALSE(ended.crashed);
        return ended;
    }
};

// The bounding box of the pixels that differ from the ground colour.
QRect inkBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!near(image.pixelColor(x, y), kGround, 12))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace

// A text with placeholders: each picture its own ink, the same name the same ink, the ink
// inside the place and margin asked for; the text turned a quarter stands upright.
TEST_F(WatermarkCommandTest, TextIsDrawnPerPictureAtItsPlace) {
    const QString first = folder("first");
    const QString second = folder("second");
    const QString beach = ground("beach.png", {400, 300});
    const QString hill = ground("hill.png", {400, 300});
    const QStringList text = {
        "--text", "Z {文件名} {序号}", "--opacity", "100",      "--color", "#ff0000", "--size",
        "8",      "--corner",          "n",         "--margin", "12"};
    Finished done = run(text + QStringList{"--out", first, beach, hill});
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    EXPECT_EQ(done.out, first + "/beach.png\n" + first + "/hill.png\n");
    done = run(text + QStringList{"--out", second, beach});
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();

    const QImage beachOut = decode(first + "/beach.png");
    const QImage hillOut = decode(first + "/hill.png");
    EXPECT_EQ(decode(second + "/beach.png"), beachOut) << "the same name and number, the same ink";
    EXPECT_NE(hillOut, beachOut);
    const QRect ink = inkBounds(beachOut);
    ASSERT_TRUE(ink.isValid());
    // Centred across, 12 pixels down (the letters start a little below the box's top), 8 % of
    // 300 high at most.
    EXPECT_NEAR(ink.center().x(), 200, 2);
    EXPECT_GE(ink.top(), 12);
    EXPECT_LE(ink.bottom(), 12 + 30);
    EXPECT_GT(ink.width(), 3 * ink.height());
    EXPECT_GT(ink.width() * ink.height() - pixelsNotOfColour(beachOut, ink, Qt::red, 60), 40)
        << "red letters";

    const QString turned = folder("turned");
    done = run({"--text", "MMMMMMMM", "--opacity", "100", "--angle", "90", "--corner", "e", "--out",
                turned, beach});
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    const QRect upright = inkBounds(decode(turned + "/beach.png"));
    EXPECT_GT(upright.height(), 3 * upright.width());
    // At the right edge's middle, 10 pixels in (and the few of the box around the ink).
    EXPECT_NEAR(upright.right(), 400 - 10 - 1, 6);
    EXPECT_NEAR(upright.center().y(), 150, 2);
}

// --corner's nine places on a landscape and a portrait picture.
TEST_F(WatermarkCommandTest, EachPlaceOnLandscapeAndPortrait) {
    savePicture(solidPicture({10, 10}, Qt::red), path("mark.png"));
    const QString landscape = ground("landscape.png", {300, 200});
    const QString portrait = ground("portrait.png", {200, 300});
    struct Place {
        const char* corner;
        QPoint landscape; // a 40 x 40 mark (20 % of 200), 5 pixels in
        QPoint portrait;
    };
    const Place places[] = {
        {"nw", {5, 5}, {5, 5}},     {"n", {130, 5}, {80, 5}},     {"ne", {255, 5}, {155, 5}},
        {"w", {5, 80}, {5, 130}},   {"c", {130, 80}, {80, 130}},  {"e", {255, 80}, {155, 130}},
        {"sw", {5, 155}, {5, 255}}, {"s", {130, 155}, {80, 255}}, {"se", {255, 155}, {155, 255}},
    };
    for (const Place& p : places) {
        const QString out = folder(QString::fromLatin1(p.corner));
        const Finished done = run({"--mark", path("mark.png"), "--opacity", "100", "--corner",
                                   p.corner, "--margin", "5", "--out", out, landscape, portrait});
        ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
        EXPECT_EQ(inkBounds(decode(out + "/landscape.png")), QRect(p.landscape, QSize(40, 40)))
            << p.corner;
        EXPECT_EQ(inkBounds(decode(out + "/portrait.png")), QRect(p.portrait, QSize(40, 40)))
            << p.corner;
    }
}

// --tile: marks over every ninth of the picture, turned with the grid.
TEST_F(WatermarkCommandTest, TilesCoverEveryNinth) {
    savePicture(solidPicture({10, 10}, Qt::red), path("mark.png"));
    const QString out = folder("out");
    const Finished done =
        run({"--mark", path("mark.png"), "--opacity", "100", "--size", "5", "--tile", "--spacing",
             "10", "--angle", "30", "--out", out, ground("wide.png", {600, 200})});
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    const QImage tiled = decode(out + "/wide.png");
    for (int i = 0; i < 9; ++i) {
        const QRect ninth(200 * (i % 3), 200 * (i / 3) / 3, 200, 66);
        const int marked =
            ninth.width() * ninth.height() - pixelsNotOfColour(tiled, ninth, Qt::red, 12);
        EXPECT_GT(marked, 0) << "ninth " << i;
        EXPECT_LT(marked, ninth.width() * ninth.height() / 2) << "ninth " << i;
    }
}

// --format, --quality: written in the format asked for under its extension, read back.
TEST_F(WatermarkCommandTest, OutputFormatsAndQuality) {
    savePicture(solidPicture({10, 10}, Qt::red), path("mark.png"));
    QImage noisy(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x + y * 7) % 256));
    const QString photo = savePicture(noisy, path("photo.jpg"));
    const QString moving = path("moving.gif");
    saveBytes(gifBytes(solidPicture({50, 40}, kGround)), moving);
    struct Case {
        QStringList options;
        const char* written;
        QByteArray format;
    };
    const Case cases[] = {
        {{}, "photo.jpg", "jpeg"},
        {{"--format", "same"}, "moving.png", "png"},
        {{"--format", "png"}, "photo.png", "png"},
        {{"--format", "webp", "--quality", "40"}, "photo.webp", "webp"},
        {{"--format", "jpeg", "--quality", "30"}, "photo.jpg", "jpeg"},
    };
    qint64 sizes[5] = {};
    for (int i = 0; i < 5; ++i) {
        const Case& c = cases[i];
        const QString out = folder(QStringLiteral("out%1").arg(i));
        const QString source = QString::fromLatin1(c.written).startsWith("moving") ? moving : photo;
        const Finished done = run(QStringList{"--mark", path("mark.png"), "--out", out} +
                                  c.options + QStringList{source});
        ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
        const QString written = out + "/" + c.written;
        EXPECT_EQ(done.out, written + "\n");
        EXPECT_EQ(QImageReader::imageFormat(written), c.format) << c.written;
        EXPECT_FALSE(decode(written).isNull());
        sizes[i] = QFileInfo(written).size();
    }
    EXPECT_LT(sizes[4] * 2, sizes[0]) << "quality 30 against the default 90";
}

// --metadata keep: the source's EXIF read back from the written picture, the orientation reset
// as the pixels are upright; strip, the default: none.
TEST_F(WatermarkCommandTest, MetadataKeptUprightOrStripped) {
    QImage stored(200, 100, QImage::Format_RGB32); // shown turned a quarter: 100 x 200
    stored.fill(kGround);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "jpeg", 95);
    const QString photo = path("photo.jpg");
    saveBytes(withMetadata(jpeg, {{"Exif.Image.Orientation", "6"},
                                  {"Exif.Image.Make", "Zorvelta Test"},
                                  {"Exif.Photo.DateTimeOriginal", "2019:07:01 10:20:30"}}),
              photo);
    struct Case {
        QStringList options;
        const char* written;
        bool kept;
    };
    const Case cases[] = {
        {{}, "photo.jpg", false},
        {{"--metadata", "keep"}, "photo.jpg", true},
        {{"--metadata", "keep", "--format", "png"}, "photo.png", true},
        {{"--metadata", "strip", "--format", "webp"}, "photo.webp", false},
    };
    QImage marks[2];
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        const QString out = folder(QStringLiteral("out%1").arg(i));
        const Finished done =
            run(QStringList{"--text", "{拍摄日期}", "--out", out} + c.options + QStringList{photo});
        ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
        const QString written = out + "/" + c.written;
        const PictureMetadata read = readPictureMetadata(written);
        SCOPED_TRACE(c.written);
        EXPECT_EQ(read.exif.value("Exif.Image.Make"), c.kept ? "Zorvelta Test" : "");
        if (c.kept) {
            EXPECT_EQ(read.orientation(), 1);
        }
        const QImage upright = decode(written);
        EXPECT_EQ(upright.size(), QSize(100, 200));
        if (i < 2)
            marks[i] = upright;
    }
    EXPECT_EQ(inkBounds(marks[0]), inkBounds(marks[1])) << "the metadata does not move the mark";
}

TEST_F(WatermarkCommandTest, BadOptionsAreUsageErrorsNamingTheOption) {
    savePicture(solidPicture({10, 10}, Qt::red), path("mark.png"));
    const QString picture = ground("p.png", {20, 20});
    const QString out = folder("out");
    const QString mark = path("mark.png");
    struct Case {
        QStringList words;
        const char* named;
    };
    const Case cases[] = {
        {{"--out", out, picture}, "--text"},
        {{"--mark", mark, "--text", "x", "--out", out, picture}, "只能用一个"},
        {{"--text", "", "--out", out, picture}, "--text"},
        {{"--text", "x", "--corner", "up", "--out", out, picture}, "--corner"},
        {{"--text", "x", "--format", "gif", "--out", out, picture}, "--format"},
        {{"--text", "x", "--metadata", "some", "--out", out, picture}, "--metadata"},
        {{"--text", "x", "--color", "red", "--out", out, picture}, "--color"},
        {{"--text", "x", "--quality", "0", "--out", out, picture}, "quality"},
        {{"--text", "x", "--angle", "91", "--out", out, picture}, "angle"},
        {{"--text", "x", "--spacing", "-1", "--out", out, picture}, "spacing"},
        {{"--text", "x", "--font", "没有这种字体", "--out", out, picture}, "没有这种字体"},
        {{"--text", "{文件名} {未知}", "--out", out, picture}, "{未知}"},
    };
    for (const Case& c : cases) {
        const Finished done = run(c.words);
        EXPECT_EQ(done.exitCode, 2) << c.words.join(' ').toStdString();
        EXPECT_TRUE(done.err.contains(QString::fromUtf8(c.named))) << done.err.toStdString();
    }
    EXPECT_TRUE(QDir(out).isEmpty());
}

// The output folder as a person types it: made when only it is missing, files printed from it.
TEST_F(WatermarkCommandTest, AMissingOutputFolderIsMadeAndFilesArePrintedAsNamed) {
    const QString beach = ground("beach.png", {200, 150});
    const QString named = QDir::current().relativeFilePath(path("marked"));
    const QStringList mark = {"--text", "Z", "--opacity", "100"};
    Finished done = run(mark + QStringList{"--out", named, beach});
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    EXPECT_TRUE(done.err.contains(QStringLiteral("已新建输出目录“%1”").arg(named)))
        << done.err.toStdString();
    EXPECT_EQ(done.out, named + "/beach.png\n");
    EXPECT_TRUE(QFileInfo::exists(path("marked/beach.png")));

    done = run(mark + QStringList{"--out", path("no/such"), beach});
    EXPECT_EQ(done.exitCode, 2);
    EXPECT_TRUE(done.err.contains("不存在")) << done.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("no")));
}

// Each picture is measured as the program's loader reads it: a HEIC picture and an AVIF one
// stored turned a quarter get their mark in the corner asked for, on the picture upright.
TEST_F(WatermarkCommandTest, HeicAndAvifPicturesGetTheirMark) {
    savePicture(solidPicture({10, 10}, Qt::red), path("mark.png"));
    saveBytes(heicBytes(solidPicture({300, 200}, kGround)), path("wide.heic"));
    // Stored 300 x 200, upright 200 x 300.
    saveBytes(avifBytes(solidPicture({200, 300}, kGround), 1), path("turned.avif"));
    const QString out = folder("out");
    const Finished done = run({"--mark", path("mark.png"), "--opacity", "100", "--margin", "5",
                               "--out", out, path("wide.heic"), path("turned.avif")});
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    // Written as PNG (HEIC and AVIF are read only), 40 x 40 marks (20 % of the shorter side)
    // 5 pixels in from the bottom-right corner.
    EXPECT_EQ(inkBounds(decode(out + "/wide.png")), QRect(255, 155, 40, 40));
    const QImage upright = decode(out + "/turned.png");
    ASSERT_EQ(upright.size(), QSize(200, 300));
    EXPECT_EQ(inkBounds(upright), QRect(155, 255, 40, 40));
}

// A transparent picture written where there is no transparency (JPEG, BMP) lies on white, as
// the resizer lays it; PNG keeps it transparent.
TEST_F(WatermarkCommandTest, TransparentPicturesLieOnWhiteInJpegAndBmp) {
    savePicture(solidPicture({10, 10}, Qt::red), path("mark.png"));
    const QString clear = savePicture(solidPicture({300, 200}, QColor(0, 0, 0, 0)), path("c.png"));
    struct Case {
        const char* format;
        const char* written;
    };
    const Case cases[] = {{"jpeg", "c.jpg"}, {"same", "c.png"}};
    for (const Case& c : cases) {
        const QString out = folder(QString::fromLatin1(c.format));
        const Finished done = run({"--mark", path("mark.png"), "--opacity", "100", "--format",
                                   c.format, "--out", out, clear});
        ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
        const QImage written = decode(out + "/" + c.written);
        ASSERT_FALSE(written.isNull()) << c.written;
        if (written.hasAlphaChannel())
            EXPECT_EQ(qAlpha(written.pixel(50, 50)), 0) << c.written;
        else
            EXPECT_TRUE(near(written.pixelColor(50, 50), Qt::white, 4)) << c.written;
        EXPECT_TRUE(near(written.pixelColor(275, 175), Qt::red, 40)) << "the mark, " << c.written;
    }
}

// {拍摄日期} on a picture without an EXIF date takes the file's date, and the run says so
// once, however many pictures it concerns; pictures with a date, or a text without the
// placeholder, say nothing.
TEST_F(WatermarkCommandTest, AFileDateStandingForTheDateTakenIsSaidOnce) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    solidPicture({60, 40}, kGround).save(&buffer, "jpeg", 95);
    saveBytes(withMetadata(jpeg, {{"Exif.Photo.DateTimeOriginal", "2019:07:01 10:20:30"}}),
              path("dated.jpg"));
    const QString undated = ground("undated.png", {60, 40});
    const QString other = ground("other.png", {60, 40});
    struct Case {
        const char* text;
        QStringList pictures;
        int notes;
        const char* named; // in the note
    };
    const Case cases[] = {
        {"{拍摄日期}", {undated, other, path("dated.jpg")}, 1, "2 张图片"},
        {"{拍摄日期}", {undated}, 1, "undated.png"},
        {"{拍摄日期}", {path("dated.jpg")}, 0, ""},
        {"{日期}", {undated}, 0, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString out = folder(QStringLiteral("out%1").arg(++n));
        const Finished done = run(QStringList{"--text", c.text, "--out", out} + c.pictures);
        ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
        EXPECT_EQ(done.err.count(QStringLiteral("没有 EXIF 拍摄日期")), c.notes)
            << done.err.toStdString();
        EXPECT_TRUE(done.err.contains(QString::fromUtf8(c.named))) << done.err.toStdString();
    }
}
