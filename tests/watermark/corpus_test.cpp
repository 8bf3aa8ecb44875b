// Every picture of the shared corpus of awkward and hostile files goes through the composer
// as the background and as the watermark, is dragged, shown at half scale and exported.
#include "composer_fixture.h"
#include "watermark/scale_arithmetic.h"

#include "picture/picture_loader.h"
#include "app/runtime.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A guard against hangs (endless loops, bombs), not a speed test; sanitizer builds run
// several times slower, and a shared machine under load can be slower still.
constexpr qint64 kHangGuardMs = kSanitized ? 120000 : 30000;

// Corpus pictures the composer refuses with a message naming the file: damaged past
// decoding, of a kind the readers do not support, empty, or declaring more pixels than the
// limit. Every other corpus picture must be shown and exported.
const QSet<QString> kRefused = {
    "bmp_bad_bitcount.bmp",
    "bmp_header_3000000x2000000.bmp",
    "bmp_truncated_pixels.bmp",
    "empty.jpg",
    "gif_bomb_frame_65535x1321.gif",
    "gif_corrupt.gif",
    "gif_zero_width.gif",
    "jpeg_12bit.jpg",
    "jpeg_corrupt_18bytes.jpg",
    "jpeg_header_65500x65500_truncated.jpg",
    "png_bad_idat_crc.png",
    "png_bad_ihdr_crc.png",
    "png_bomb_30000x30000_gray8.png",
    "png_missing_idat.png",
    "png_signature_lf_mangled.png",
    "png_truncated_end_chunk.png",
    "png_truncated_idat.png",
};

qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// A picture on the canvas as the test expects it: its upright pixels and where it stands.
struct Layer {
    QImage picture; // ARGB32_Premultiplied; null while there is none
    QPoint position;
    QRect rect() const { return {position, picture.size()}; }
};

// The colour the composition has at p: white, the background over it, the watermark at half
// opacity over both (source-over on premultiplied pixels).
QColor expected(const Layer& background, const Layer& watermark, QPoint p) {
    double out[3] = {255, 255, 255};
    for (auto [layer, opacity] : {std::pair{&background, 1.0}, std::pair{&watermark, 0.5}}) {
        if (layer->picture.isNull() || !layer->rect().contains(p))
            continue;
        const QRgb s = layer->picture.pixel(p - layer->position);
        const double in[3] = {double(qRed(s)), double(qGreen(s)), double(qBlue(s))};
        for (int i = 0; i < 3; ++i)
            out[i] = opacity * in[i] + out[i] * (1 - opacity * qAlpha(s) / 255.0);
    }
    return QColor(int(std::lround(out[0])), int(std::lround(out[1])), int(std::lround(out[2])));
}

// Corners and centre of the background, and corners and centre of the watermark where they
// fall on it.
std::vector<QPoint> samplePoints(const Layer& background, const Layer& watermark) {
    const QRect bg = background.rect();
    std::vector<QPoint> points = {bg.topLeft(), bg.topRight(), bg.bottomLeft(), bg.bottomRight(),
                                  bg.center()};
    const QRect mark = watermark.rect();
    for (QPoint p : {mark.topLeft(), mark.bottomRight(), mark.center(),
                     mark.topLeft() - QPoint(1, 1), mark.bottomRight() + QPoint(1, 1)})
        if (bg.contains(p))
            points.push_back(p);
    return points;
}

} // namespace

class ComposerCorpus : public Composer {
protected:
    const QDir corpus{QStringLiteral(ZORVELTA_CORPUS_DIR "/images")};
    QTemporaryDir out;
    Layer background;
    Layer watermark;
    int exports = 0;
    qint64 programMs = 0; // time spent in the composer's handlers, the test's checks aside

    // Runs one action of the person on the composer, adding its time to programMs.
    template <class Action> void timed(Action action) {
        QElapsedTimer clock;
        clock.start();
        action();
        programMs += clock.elapsed();
    }

    void SetUp() override {
        if (!corpus.exists())
            GTEST_SKIP() << "picture corpus not present (it lies beside the project, in shared/)";
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Loads the file through the button; returns whether the composer took it. A refused
    // file must leave one error message naming it and the canvas as it was.
    bool load(const char* button, const QString& path) {
        const QString name = QFileInfo(path).fileName();
        const ProgramGlobals before = globals;
        const QSize canvasBefore = canvasSize();
        desktop.messages.clear();
        desktop.answerFileDialog({path});
        timed([&] { click(button); });
        if (kRefused.contains(name)) {
            EXPECT_EQ(desktop.messages.size(), 1);
            if (!desktop.messages.isEmpty()) {
                EXPECT_EQ(desktop.messages[0].style, 16);
                EXPECT_TRUE(desktop.messages[0].text.contains(name))
                    << desktop.messages[0].text.toStdString();
            }
            EXPECT_EQ(globals.gBackgroundObject, before.gBackgroundObject);
            EXPECT_EQ(globals.gWatermarkObject, before.gWatermarkObject);
            EXPECT_EQ(canvasSize(), canvasBefore);
            return false;
        }
        EXPECT_TRUE(desktop.messages.isEmpty())
            << (desktop.messages.isEmpty() ? "" : desktop.messages[0].text.toStdString());
        return desktop.messages.isEmpty();
    }

    // The program's own decode of the file, upright, as the canvas composes it.
    static QImage decoded(const QString& path) {
        return loadPictureFile(path).image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    // Drags the watermark so that its top-left corner lands on `target`: a press, the
    // origin, one step, a release.
    void dragWatermarkTo(QPoint target) {
        const QPoint step = QPoint(5, 5) + target - watermarkPosition();
        timed([&] {
            window.BeginDrag(globals.gWatermarkObject);
            window.TrackDrag(5, 5, 0);
            window.TrackDrag(step.x(), step.y(), 0);
            window.EndDrag(globals.gWatermarkObject, 0);
        });
        EXPECT_EQ(watermarkPosition(), target);
        watermark.position = target;
    }

    // Shows the composition at half scale (painted), or at the slider's lowest stop where that
    // is higher, exports it, checks the saved file against the two layers and the view back
    // at that scale, then returns to full scale.
    void showHalfScaleAndExport() {
        const int scale = std::max(500, scaleSlider()->minimum());
        timed([&] {
            scaleSlider()->setValue(scale);
            ProcessEvents();
        });
        const QString chosen = out.filePath(QStringLiteral("composition-%1").arg(++exports));
        desktop.messages.clear();
        desktop.answerFileDialog({chosen}, 0);
        timed([&] { click("保存图片"); });
        ASSERT_EQ(desktop.messages.size(), 1);
        EXPECT_EQ(desktop.messages[0].text, QStringLiteral("文件 %1.bmp  保持成功").arg(chosen));
        const QImage saved(chosen + ".bmp", "BMP");
        EXPECT_TRUE(QFile::remove(chosen + ".bmp"));
        EXPECT_TRUE(QDir(out.path()).isEmpty()) << "one file, under its final name";
        ASSERT_EQ(saved.size(), background.picture.size());
        for (QPoint p : samplePoints(background, watermark))
            EXPECT_TRUE(
                near(saved.pixelColor(p), expected(background, watermark, p), kRoundingTolerance))
                << "at " << p.x() << "," << p.y() << ": "
                << saved.pixelColor(p).name().toStdString() << " instead of "
                << expected(background, watermark, p).name().toStdString();
        EXPECT_EQ(scaleSlider()->value(), scale);
        const auto side = [scale](int pixels) {
            return std::max(1, (pixels * scale + 500) / 1000);
        };
        EXPECT_EQ(canvasSize(),
                  QSize(side(background.picture.width()), side(background.picture.height())));
        timed([&] { scaleSlider()->setValue(1000); });
    }

    // Each file as the background under a fixed watermark, then as the watermark over a
    // fixed background; each followed by a drag, the half scale and an export.
    void runWholeFolder() {
        QImage mark(24, 24, QImage::Format_ARGB32_Premultiplied);
        mark.fill(Qt::transparent);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 12; ++x)
                mark.setPixelColor(x, y, QColor(20, 40, 230));
        const QString markPath = savePicture(mark, dir.filePath(QStringLiteral("mark.png")));
        const QString plainPath = savePicture(solidPicture({300, 200}, QColor(40, 160, 60)),
                                              dir.filePath(QStringLiteral("plain.png")));

        const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
        ASSERT_FALSE(files.isEmpty());
        for (const QString& name : files) {
            SCOPED_TRACE(name.toStdString());
            const QString path = corpus.filePath(name);
            programMs = 0;

            // As the background.
            ASSERT_TRUE(load("载入水印", markPath));
            watermark.picture = decoded(markPath);
            if (load("载入背景图", path)) {
                background = {decoded(path), {0, 0}};
                // Opened fitted into the view, then shown at full size.
                EXPECT_EQ(scaleSlider()->value(),
                          fittedScale(background.picture.size(), QSize(568, 568)));
                timed([&] { scaleSlider()->setValue(1000); });
                EXPECT_EQ(canvasSize(), background.picture.size());
            }
            if (!background.picture.isNull()) {
                dragWatermarkTo({background.picture.width() / 3, background.picture.height() / 3});
                showHalfScaleAndExport();
            }
            EXPECT_LT(std::exchange(programMs, 0), kHangGuardMs) << "as the background";

            // As the watermark.
            ASSERT_TRUE(load("载入背景图", plainPath));
            background = {decoded(plainPath), {0, 0}};
            if (load("载入水印", path))
                watermark.picture = decoded(path);
            dragWatermarkTo({100, 60});
            EXPECT_EQ(canvas()->GetObjectWidth(globals.gWatermarkObject),
                      watermark.picture.width());
            showHalfScaleAndExport();
            EXPECT_LT(programMs, kHangGuardMs) << "as the watermark";
        }
    }
};

// No crash, no hang, an honest outcome for every file, and the memory the composer holds
// does not grow from one pass over the folder to the next.
TEST_F(ComposerCorpus, EveryPictureAsBackgroundAndWatermarkIsShownAndExportedOrRefused) {
    runWholeFolder();
    if (HasFatalFailure() || HasNonfatalFailure())
        return;
    const qint64 afterFirst = residentKb();
    ASSERT_GT(afterFirst, 0);
    runWholeFolder();
    const qint64 afterSecond = residentKb();
    // A pass leaves the composer as it found it; one decoded 8000 x 6000 picture kept by
    // mistake would be 192 MB, its half-scale copy 48 MB.
    EXPECT_LT(afterSecond - afterFirst, 24 * 1024)
        << "resident memory went from " << afterFirst << " kB to " << afterSecond << " kB";
}
