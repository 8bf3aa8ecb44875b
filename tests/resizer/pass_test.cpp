// The one pass after sizing: edges, pad, border, frame and the watermark, on real pixels.
#include "picture/picture_loader.h"
#include "picture/picture_metadata.h"
#include "cli/resize_request.h"
#include "made_pictures.h"
#include "resizer/pass_geometry.h"
#include "resizer/pass_steps.h"
#include "resizer/picture_resizer.h"
#include "test_pictures.h"
#include "watermark/camera_settings.h"
#include "watermark/text_mark.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

namespace {

const QColor kPhoto(30, 90, 200);
const QColor kMark(250, 20, 20);

QByteArray jpegOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg", 95);
    return bytes;
}

// The picture of a job with one target of box, decoded back.
QImage passed(const QString& picture, QSize box, const ResizeOptions& options,
              const QImage& mark = {}) {
    ResizeJob job;
    job.picturePath = picture;
    job.options = options;
    job.targets = {{box, QStringLiteral("unused.png"), "png"}};
    job.markPicture = mark;
    const ResizeJobResult made = runResizeJob(job);
    EXPECT_TRUE(made.error.isEmpty()) << made.error.toStdString();
    if (made.outputs.isEmpty())
        return {};
    return loadPictureBytes(made.outputs.first().bytes, QStringLiteral("out")).image;
}

} // namespace

TEST(PassGeometry, EdgesKeepTheAspectOfLandscapesAndPortraits) {
    const struct {
        QSize source;
        int longEdge;
        int shortEdge;
        QSize expected;
    } cases[] = {
        {{4000, 3000}, 1600, 0, {1600, 1200}},
        {{3000, 4000}, 1600, 0, {1200, 1600}},
        {{4000, 3000}, 0, 1080, {1440, 1080}},
        {{3000, 4000}, 0, 1080, {1080, 1440}},
        // Both: neither above its number.
        {{4000, 1000}, 2000, 800, {2000, 500}},
        {{1000, 4000}, 3000, 500, {500, 2000}},
        // Rounded to the nearest pixel, never below one.
        {{1001, 333}, 100, 0, {100, 33}},
        {{5000, 2}, 100, 0, {100, 1}},
    };
    for (const auto& c : cases) {
        ResizeOptions options;
        options.pass.longEdge = c.longEdge;
        options.pass.shortEdge = c.shortEdge;
        QSize sizedFor;
        const ResizeGeometry geometry = passGeometry(c.source, {1, 1}, 40, options, &sizedFor);
        EXPECT_EQ(geometry.kept.size(), c.expected) << c.source.width() << "x" << c.source.height();
        EXPECT_EQ(sizedFor, c.expected);
        EXPECT_EQ(geometry.sourceKept, 1.0) << "edges never cut a strip";
    }
}

TEST(PassGeometry, PadBorderAndFrameGiveTheOutputsSize) {
    const struct {
        const char* what;
        QSize sized;
        QSize box;
        bool pad;
        int border;
        FrameKind frame;
        QSize expected;
    } cases[] = {
        {"pad to the box", {800, 600}, {800, 800}, true, 0, FrameKind::None, {800, 800}},
        {"pad portrait", {600, 800}, {800, 800}, true, 0, FrameKind::None, {800, 800}},
        {"border around", {800, 600}, {800, 800}, false, 10, FrameKind::None, {820, 620}},
        {"pad then border", {800, 600}, {800, 800}, true, 5, FrameKind::None, {810, 810}},
        {"frame 8 %", {1000, 1000}, {0, 0}, false, 0, FrameKind::Exif, {1000, 1080}},
        {"frame under the border", {480, 480}, {0, 0}, false, 10, FrameKind::Text, {500, 540}},
    };
    for (const auto& c : cases) {
        PassOptions pass;
        pass.pad = c.pad;
        pass.border = c.border;
        pass.frame = c.frame;
        EXPECT_EQ(passedSize(c.sized, pass, c.box), c.expected) << c.what;
        // What the steps really make has that size.
        PassPicture of;
        const QImage made = applyPass(solidPicture(c.sized, kPhoto), pass, c.box, of);
        EXPECT_EQ(made.size(), c.expected) << c.what;
    }
}

TEST(PassSteps, PadCentresThePictureOnTheColourOrOnNothing) {
    QTemporaryDir dir;
    const QString picture = savePicture(solidPicture({400, 200}, kPhoto), dir.filePath("a.png"));
    ResizeOptions options;
    options.mode = ResizeMode::Fit;
    options.format = OutputFormat::Png;
    options.pass.pad = true;
    options.pass.padColour = Qt::white;
    QImage out = passed(picture, {300, 300}, options);
    ASSERT_EQ(out.size(), QSize(300, 300));
    // 300 x 150 centred: rows 75 to 224 hold the picture.
    EXPECT_TRUE(near(out.pixelColor(150, 150), kPhoto, 2));
    EXPECT_TRUE(near(out.pixelColor(150, 76), kPhoto, 2));
    EXPECT_TRUE(near(out.pixelColor(150, 73), Qt::white, 2));
    EXPECT_TRUE(near(out.pixelColor(150, 226), Qt::white, 2));

    options.pass.padColour = QColor(); // none: transparent
    out = passed(picture, {300, 300}, options);
    EXPECT_EQ(out.pixelColor(150, 10).alpha(), 0);
    EXPECT_EQ(out.pixelColor(150, 150).alpha(), 255);
}

TEST(PassSteps, TheBorderSurroundsTheFinishedPicture) {
    const QImage out = addBorder(solidPicture({50, 30}, kPhoto), 4, Qt::black);
    ASSERT_EQ(out.size(), QSize(58, 38));
    for (QPoint edge : {QPoint(0, 0), QPoint(3, 20), QPoint(57, 37), QPoint(30, 34)})
        EXPECT_EQ(out.pixelColor(edge), QColor(Qt::black)) << edge.x() << "," << edge.y();
    for (QPoint inside : {QPoint(4, 4), QPoint(53, 33)})
        EXPECT_EQ(out.pixelColor(inside), kPhoto) << inside.x() << "," << inside.y();
}

// The mark keeps to its corner and to its share of the shorter side on landscapes and
// portraits alike, as zorvelta watermark places it.
TEST(PassSteps, TheMarkIsPlacedByEachOutputsOwnSize) {
    QTemporaryDir dir;
    const QImage mark = solidPicture({20, 10}, kMark);
    struct Case {
        QSize source;
        QSize box;
        Anchor anchor;
        QRect expected; // 20 % of the output's shorter side, margin 10
    };
    const Case cases[] = {
        {{800, 400}, {400, 400}, Anchor::SouthEast, {350, 170, 40, 20}},
        {{400, 800}, {400, 400}, Anchor::SouthEast, {150, 370, 40, 20}},
        {{400, 800}, {400, 400}, Anchor::NorthWest, {10, 10, 40, 20}},
        {{800, 400}, {400, 400}, Anchor::Centre, {180, 90, 40, 20}},
    };
    for (const Case& c : cases) {
        const QString picture =
            savePicture(solidPicture(c.source, kPhoto),
                        dir.filePath(QStringLiteral("p%1.png").arg(c.source.width())));
        ResizeOptions options;
        options.mode = ResizeMode::Fit;
        options.format = OutputFormat::Png;
        options.pass.mark.markFile = QStringLiteral("mark.png");
        options.pass.mark.anchor = c.anchor;
        options.pass.mark.opacity = 100;
        const QImage out = passed(picture, c.box, options, mark);
        ASSERT_FALSE(out.isNull());
        SCOPED_TRACE(out.width());
        const QRect r = c.expected;
        EXPECT_TRUE(near(out.pixelColor(r.center()), kMark, 8));
        EXPECT_TRUE(near(out.pixelColor(r.left() + 1, r.top() + 1), kMark, 8));
        EXPECT_TRUE(near(out.pixelColor(r.right() - 1, r.bottom() - 1), kMark, 8));
        EXPECT_TRUE(near(out.pixelColor(r.left() - 2, r.center().y()), kPhoto, 8));
        EXPECT_TRUE(near(out.pixelColor(r.right() + 2, r.center().y()), kPhoto, 8));
        EXPECT_TRUE(near(out.pixelColor(r.center().x(), r.bottom() + 2), kPhoto, 8));
    }
}

TEST(PassSteps, TheExifFrameIsAWhiteBarWithInkOnBothSides) {
    QTemporaryDir dir;
    const QString photo = dir.filePath("shot.jpg");
    saveBytes(withMetadata(jpegOf(solidPicture({600, 400}, kPhoto)),
                           {{"Exif.Image.Make", "Canon"},
                            {"Exif.Image.Model", "Canon EOS R6"},
                            {"Exif.Photo.FocalLength", "500/10"},
                            {"Exif.Photo.FNumber", "18/10"},
                            {"Exif.Photo.ExposureTime", "1/125"},
                            {"Exif.Photo.ISOSpeedRatings", "200"},
                            {"Exif.Photo.DateTimeOriginal", "2024:05:01 10:20:30"}}),
              photo);
    ResizeOptions options;
    options.pass.longEdge = 600;
    options.format = OutputFormat::Png;
    options.pass.frame = FrameKind::Exif;
    ResizeJob job;
    job.picturePath = photo;
    job.options = options;
    job.targets = {{{600, 600}, QStringLiteral("x.png"), "png"}};
    const ResizeJobResult made = runResizeJob(job);
    ASSERT_TRUE(made.error.isEmpty());
    EXPECT_FALSE(made.noCameraSettings);
    const QImage out = loadPictureBytes(made.outputs.first().bytes, "out").image;
    ASSERT_EQ(out.size(), QSize(600, 432));
    // Ink in the left third (the camera) and the right third (the exposure), none in the
    // middle, white at the bar's top and bottom rows.
    const auto inkIn = [&out](int from, int to) {
        int ink = 0;
        for (int y = 400; y < 432; ++y)
            for (int x = from; x < to; ++x)
                ink += qGray(out.pixel(x, y)) < 200;
        return ink;
    };
    EXPECT_GT(inkIn(0, 200), 20);
    EXPECT_GT(inkIn(400, 600), 20);
    EXPECT_EQ(inkIn(280, 320), 0);
    EXPECT_TRUE(near(out.pixelColor(300, 401), Qt::white, 2));
    EXPECT_TRUE(near(out.pixelColor(300, 200), kPhoto, 8));

    // A photo without EXIF: a bar all the same, blank, and said.
    const QString plain = savePicture(solidPicture({600, 400}, kPhoto), dir.filePath("p.png"));
    job.picturePath = plain;
    const ResizeJobResult bare = runResizeJob(job);
    ASSERT_TRUE(bare.error.isEmpty());
    EXPECT_TRUE(bare.noCameraSettings);
}

// A portrait's bar is narrow: the camera and the numbers get smaller words rather than run into
// each other, and both sides still reach their ends.
TEST(PassSteps, OnAPortraitTheFramesTwoSidesKeepApart) {
    const QImage framed =
        addFrame(solidPicture({600, 900}, kPhoto), QStringLiteral("Canon EOS 350D DIGITAL EF-S18-55mm"),
                 QStringLiteral("107mm f/5.6 1/80s ISO400 2008.01.22"));
    const int bar = framed.height() - 900;
    ASSERT_GT(bar, 0);
    std::vector<bool> ink(size_t(framed.width()), false);
    for (int y = 900; y < framed.height(); ++y)
        for (int x = 0; x < framed.width(); ++x)
            if (qGray(framed.pixel(x, y)) < 200)
                ink[size_t(x)] = true;
    int first = -1;
    int last = -1;
    int longestBlank = 0;
    for (int x = 0, blank = 0; x < framed.width(); ++x) {
        if (!ink[size_t(x)]) {
            ++blank;
            continue;
        }
        if (first >= 0)
            longestBlank = std::max(longestBlank, blank);
        else
            first = x;
        last = x;
        blank = 0;
    }
    EXPECT_LT(first, framed.width() / 8);
    EXPECT_GT(last, framed.width() * 7 / 8);
    EXPECT_GE(longestBlank, bar / 3) << "the two sides run into each other";
}

// A worker frames one photo and marks the next: the mark comes out as it does on a thread that
// framed nothing, so the same photo gives the same file whichever worker took what before it.
TEST(PassSteps, AFrameLeavesTheMarksDrawnAfterItOnItsThreadAsTheyWere) {
    TextMarkStyle style;
    style.text = QStringLiteral("© 小林 2026-12-14");
    QImage before;
    QImage after;
    // A thread of its own, with no text drawn on it before.
    std::thread worker([&] {
        before = renderTextMark(style, style.text, 1200);
        addFrame(solidPicture({1500, 1000}, kPhoto), QStringLiteral("Canon EOS 350D DIGITAL"),
                 QStringLiteral("107mm f/5.6 1/80s ISO400  2008.01.22"));
        after = renderTextMark(style, style.text, 1200);
    });
    worker.join();
    ASSERT_FALSE(before.isNull());
    EXPECT_TRUE(after == before) << "the mark moved after the frame";
}

TEST(CameraSettings, ReadAsAPersonReadsThemAndMissingValuesLeftOut) {
    QTemporaryDir dir;
    const struct {
        QMap<QString, QString> exif;
        const char* camera;
        const char* exposure;
        const char* text; // "{相机} {镜头} {焦距} {光圈} {快门} ISO{ISO}" expanded
    } cases[] = {
        {{{"Exif.Image.Make", "Canon"},
          {"Exif.Image.Model", "Canon EOS R6"},
          {"Exif.Photo.LensModel", "RF50mm F1.8 STM"},
          {"Exif.Photo.FocalLength", "50/1"},
          {"Exif.Photo.FNumber", "18/10"},
          {"Exif.Photo.ExposureTime", "1/125"},
          {"Exif.Photo.ISOSpeedRatings", "100"}},
         "Canon EOS R6  RF50mm F1.8 STM",
         "50mm f/1.8 1/125s ISO100",
         "Canon EOS R6 RF50mm F1.8 STM 50mm f/1.8 1/125s ISO100"},
        // The maker put before a model that does not name it; a long exposure in seconds.
        {{{"Exif.Image.Make", "NIKON CORPORATION"},
          {"Exif.Image.Model", "Z 6"},
          {"Exif.Photo.FocalLength", "245/10"},
          {"Exif.Photo.ExposureTime", "2/1"}},
         "NIKON CORPORATION Z 6",
         "24.5mm 2s",
         "NIKON CORPORATION Z 6 24.5mm 2s ISO"},
        // Nothing at all: nothing but the literal text stays.
        {{}, "", "", "ISO"},
        // A zero or a broken rational is no value.
        {{{"Exif.Photo.FNumber", "0/0"}, {"Exif.Photo.FocalLength", "abc"}}, "", "", "ISO"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString photo = dir.filePath(QStringLiteral("%1.jpg").arg(++n));
        saveBytes(withMetadata(jpegOf(solidPicture({16, 16}, kPhoto)), c.exif), photo);
        const PlaceholderValues values = placeholderValuesFor(photo, 1);
        EXPECT_EQ(cameraLine(values.camera), QString::fromUtf8(c.camera)) << n;
        EXPECT_EQ(exposureLine(values.camera), QString::fromUtf8(c.exposure)) << n;
        EXPECT_EQ(expandPlaceholders(QStringLiteral("{相机} {镜头} {焦距} {光圈} {快门} ISO{ISO}"),
                                     values),
                  QString::fromUtf8(c.text))
            << n;
    }
}

// With none of the pass's options given, the command line asks for the designed run; every
// option the window shows goes to words and back unchanged (what its presets hold).
TEST(ResizeRequestWords, NoOptionIsTheDesignedRunAndWordsRoundTrip) {
    ResizeRequest plain;
    ASSERT_EQ(parseResizeRequest({}, &plain, false), "");
    EXPECT_EQ(plain.options, ResizeOptions());
    EXPECT_EQ(plain.sizes, QList<QSize>{QSize(670, 990)});
    EXPECT_EQ(plain.strip, 40);

    ResizeOptions rich;
    rich.mode = ResizeMode::Fit;
    rich.format = OutputFormat::Webp;
    rich.quality = 80;
    rich.names = OutputNames::Keep;
    rich.existing = ExistingFiles::Keep;
    rich.metadata = MetadataMode::StripGps;
    rich.pass.pad = true;
    rich.pass.padColour = QColor();
    rich.pass.border = 6;
    rich.pass.borderColour = QColor(0x12, 0x34, 0x56);
    rich.pass.mark.text = QStringLiteral("© {相机} {拍摄日期}");
    rich.pass.mark.anchor = Anchor::North;
    rich.pass.mark.sizePercent = 7;
    rich.pass.mark.opacity = 35;
    rich.pass.mark.outline = true;
    rich.pass.frame = FrameKind::Text;
    rich.pass.frameText = QStringLiteral("{相机} {焦距}");
    rich.pass.rename = QStringLiteral("商品_{序号:3}");
    rich.pass.start = 5;
    rich.pass.step = 2;
    rich.pass.keepDate = true;
    const QList<QSize> sizes{{800, 800}, {400, 400}};
    ResizeRequest back;
    ASSERT_EQ(parseResizeRequest(resizeOptionWords(sizes, 0, rich), &back, false), "");
    EXPECT_EQ(back.sizes, sizes);
    EXPECT_EQ(back.options, rich);
}
