/*
 * Checks the picture loader from bytes and files: EXIF orientation applied, reduced JPEG decoding
 * that never drops below an asked size, refusals that name the file and the reason, and a shared
 * corpus of awkward files each with a fixed outcome. A JPEG cut short is decoded as far as its
 * data goes and marked incomplete, on a worker thread as well, without the mark carrying over to
 * the next load.
 */
#include "picture/picture_loader.h"
#include "forged_pictures.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageWriter>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace {

// The transformation is stored with the picture by the writer; the write's result is not checked,
// so a failed encode gives empty bytes.
QByteArray encode(const QImage& image, const char* format,
                  QImageIOHandler::Transformations transformation = {}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(transformation);
    writer.write(image);
    return bytes;
}

} // namespace

TEST(PictureLoader, DecodesAndAppliesTheExifOrientation) {
    QImage wide(2, 1, QImage::Format_RGB32);
    // Red on the left and blue on the right, so a turn or a mirror moves them.
    wide.setPixel(0, 0, qRgb(255, 0, 0));
    wide.setPixel(1, 0, qRgb(0, 0, 255));
    // Stored 2 x 1, to be shown turned a quarter: the loader gives the upright 1 x 2.
    const PictureLoadResult turned =
        loadPictureBytes(encode(wide, "jpeg", QImageIOHandler::TransformationRotate90), "a.jpg");
    ASSERT_TRUE(turned.ok()) << turned.error.toStdString();
    // A quarter turn of the stored 2 x 1 gives a picture 1 wide and 2 high.
    EXPECT_EQ(turned.image.size(), QSize(1, 2));
    EXPECT_TRUE(turned.error.isEmpty());

    const PictureLoadResult png = loadPictureBytes(encode(wide, "png"), "b.png");
    ASSERT_TRUE(png.ok());
    // Saved with no transformation, the PNG keeps blue at the right.
    EXPECT_EQ(png.image.pixel(1, 0), qRgb(0, 0, 255));
}

// The loader chooses the smallest reduction of the JPEG whose sides are both at least the asked
// size.
TEST(PictureLoader, ReducedJpegDecodeStaysAtLeastTheAskedSize) {
    QImage big(1600, 1200, QImage::Format_RGB32);
    big.fill(Qt::darkGreen);
    const QByteArray jpeg = encode(big, "jpeg");
    const struct {
        QSize atLeast;
        QSize expected;
    } cases[] = {
        {{400, 300}, {400, 300}}, // 1/4
        {{401, 300}, {800, 600}}, // one pixel more needs 1/2
        {{100, 100}, {200, 150}}, // never below 1/8
        {{1600, 1200}, {1600, 1200}},
        {{3000, 10}, {1600, 1200}}, // larger than the picture: full size
    };
    for (const auto& c : cases) {
        PictureLoadOptions options;
        options.atLeast = c.atLeast;
        const PictureLoadResult r = loadPictureBytes(jpeg, "big.jpg", options);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.image.size(), c.expected) << c.atLeast.width() << "x" << c.atLeast.height();
    }
}

// Each refusal must name the file and contain its reason word.
TEST(PictureLoader, RefusesWithAMessageNamingTheFile) {
    const struct {
        QByteArray bytes;
        const char* mustContain;
    } cases[] = {
        {QByteArray(), "空"},
        {"just some text, not a picture", "不支持"},
        {QByteArray("\xff\xd8\xff\xe0") + QByteArray(40, '\x17'), "损坏"},
        // Declares 20000 x 20000 = 400 megapixels: refused from the header alone.
        {jpegDeclaring(20000, 20000), "20000 x 20000"},
    };
    for (const auto& c : cases) {
        const PictureLoadResult r = loadPictureBytes(c.bytes, "坏图.jpg");
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains("坏图.jpg")) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.mustContain))) << r.error.toStdString();
    }
    // A file that does not exist is refused, and the message still names it.
    const PictureLoadResult missing = loadPictureFile(QDir::temp().filePath("no-such-picture.bmp"));
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error.contains("no-such-picture.bmp"));
}

// Every picture of the shared corpus of awkward and hostile files has a named outcome.
TEST(PictureLoader, CorpusPicturesEachGiveTheirKnownOutcome) {
    // The corpus path comes from a build definition; without the folder the test is skipped, not
    // failed.
    const QDir corpus(QStringLiteral(ZORVELTA_CORPUS_DIR "/images"));
    if (!corpus.exists())
        GTEST_SKIP() << "picture corpus not present (it lies beside the project, in shared/)";

    // The order of Kind indexes marker below, so the two must stay in step.
    enum Kind { Ok, Damaged, Unsupported, TooBig, Empty };
    struct Expect {
        Kind kind;
        QSize size; // upright size for Ok
    };
    // Every file in the folder must appear here, or the test stops; an entry whose file is absent
    // is never checked.
    const std::map<QString, Expect> expected = {
        {"bmp_16bit_565.bmp", {Ok, {127, 64}}},
        {"bmp_1bit.bmp", {Ok, {127, 64}}},
        {"bmp_24bit.bmp", {Ok, {127, 64}}},
        {"bmp_32bit_bitfields.bmp", {Ok, {127, 64}}},
        {"bmp_32bit_rgba_v5.bmp", {Ok, {127, 64}}},
        {"bmp_4bit.bmp", {Ok, {127, 64}}},
        {"bmp_8bit.bmp", {Ok, {127, 64}}},
        {"bmp_bad_bitcount.bmp", {Damaged, {}}},
        {"bmp_bad_rle.bmp", {Ok, {127, 64}}},
        {"bmp_header_3000000x2000000.bmp", {Damaged, {}}},
        {"bmp_os2_v1.bmp", {Ok, {127, 64}}},
        {"bmp_os2_v2.bmp", {Ok, {127, 64}}},
        {"bmp_rle4_640x480.bmp", {Ok, {640, 480}}},
        {"bmp_rle8.bmp", {Ok, {127, 64}}},
        {"bmp_rle8_topdown_invalid.bmp", {Ok, {127, 64}}},
        {"bmp_short_file.bmp", {Ok, {127, 64}}},
        {"bmp_topdown.bmp", {Ok, {127, 64}}},
        {"bmp_truncated_pixels.bmp", {Damaged, {}}},
        {"empty.jpg", {Empty, {}}},
        {"gif_animated_34frames.gif", {Ok, {128, 64}}},
        {"gif_animated_interlaced.gif", {Ok, {468, 60}}},
        {"gif_bomb_frame_65535x1321.gif", {Damaged, {}}},
        {"gif_corrupt.gif", {Damaged, {}}},
        {"gif_endless_loop_spinner.gif", {Ok, {16, 16}}},
        {"gif_frame_offset_65535.gif", {Ok, {100, 100}}},
        {"gif_interlaced_offset_frame.gif", {Ok, {75, 50}}},
        {"gif_lzw_no_clear_code.gif", {Ok, {29, 18}}},
        {"gif_no_colour_table.gif", {Ok, {1, 1}}},
        {"gif_truncated_mid_animation.gif", {Ok, {320, 240}}},
        {"gif_truncated_no_trailer.gif", {Ok, {320, 200}}},
        {"gif_zero_width.gif", {Damaged, {}}},
        {"jpeg_12bit.jpg", {Damaged, {}}},
        {"jpeg_48mp_8000x6000.jpg", {Ok, {8000, 6000}}},
        {"jpeg_arithmetic.jpg", {Ok, {227, 149}}},
        {"jpeg_cmyk_adobe.jpg", {Ok, {100, 100}}},
        {"jpeg_corrupt_18bytes.jpg", {Damaged, {}}},
        {"jpeg_exif_ifd_loop.jpg", {Ok, {10, 10}}},
        {"jpeg_exif_orientation_2.jpg", {Ok, {10, 10}}},
        {"jpeg_exif_orientation_3.jpg", {Ok, {10, 10}}},
        {"jpeg_exif_orientation_4.jpg", {Ok, {10, 10}}},
        {"jpeg_exif_orientation_5.jpg", {Ok, {10, 10}}},
        {"jpeg_exif_orientation_5_camera.jpg", {Ok, {1800, 1200}}},
        {"jpeg_exif_orientation_6.jpg", {Ok, {10, 10}}},
        {"jpeg_exif_orientation_6_128px.jpg", {Ok, {128, 128}}},
        {"jpeg_exif_orientation_7.jpg", {Ok, {10, 10}}},
        {"jpeg_exif_orientation_8.jpg", {Ok, {10, 10}}},
        {"jpeg_exif_orientation_8_2x1.jpg", {Ok, {1, 2}}},
        {"jpeg_grayscale.jpg", {Ok, {128, 128}}},
        {"jpeg_header_65500x65500_truncated.jpg", {TooBig, {}}},
        {"jpeg_missing_eoi.jpg", {Ok, {240, 180}}},
        {"jpeg_progressive.jpg", {Ok, {256, 160}}},
        {"jpeg_progressive_big_icc.jpg", {Ok, {425, 250}}},
        {"jpeg_truncated_baseline_half.jpg", {Ok, {227, 149}}},
        {"jpeg_truncated_progressive.jpg", {Ok, {100, 100}}},
        {"jpeg_ycck_adobe.jpg", {Ok, {75, 50}}},
        {"lying_gif_content.png", {Ok, {64, 64}}},
        {"lying_jpeg_content.bmp", {Ok, {227, 149}}},
        {"lying_png_content.jpg", {Ok, {32, 32}}},
        {"png_bad_idat_crc.png", {Damaged, {}}},
        {"png_bad_ihdr_crc.png", {Damaged, {}}},
        {"png_bomb_30000x30000_gray8.png", {TooBig, {}}},
        {"png_gray16_interlaced.png", {Ok, {32, 32}}},
        {"png_interlaced_palette.png", {Ok, {32, 32}}},
        {"png_missing_idat.png", {Damaged, {}}},
        {"png_palette_trns.png", {Ok, {32, 32}}},
        {"png_rgba16.png", {Ok, {32, 32}}},
        {"png_rgba8.png", {Ok, {32, 32}}},
        {"png_signature_lf_mangled.png", {Unsupported, {}}},
        {"png_truncated_end_chunk.png", {Damaged, {}}},
        {"png_truncated_idat.png", {Damaged, {}}},
        {"png_ztxt_bomb.png", {Ok, {1, 1}}},
        {"图片 副本 (2).JPG", {Ok, {128, 128}}},
    };
    // Each failure kind's reason word, indexed by Kind; the Ok entry is never read, since pictures
    // that load are checked by size instead.
    const QString marker[] = {"", "损坏", "不支持", "上限", "为空"};

    // Only plain files are listed, so subfolders in the corpus are ignored.
    const QStringList files = corpus.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        const auto it = expected.find(name);
        ASSERT_NE(it, expected.end()) << "no known outcome for " << name.toStdString();
        // The clock covers only the load of this one file.
        QElapsedTimer clock;
        clock.start();
        const PictureLoadResult r = loadPictureFile(corpus.filePath(name));
        const std::string label = name.toStdString();
        // A guard against hangs (endless loops, bombs), not a speed test.
        EXPECT_LT(clock.elapsed(), 30000) << label;
        if (it->second.kind == Ok) {
            ASSERT_TRUE(r.ok()) << label << ": " << r.error.toStdString();
            EXPECT_EQ(r.image.size(), it->second.size) << label;
        } else {
            EXPECT_FALSE(r.ok()) << label;
            EXPECT_TRUE(r.image.isNull()) << label; // no half-decoded picture handed on
            // A failure's message must name the file it came from.
            EXPECT_TRUE(r.error.contains(name)) << label << ": " << r.error.toStdString();
            EXPECT_TRUE(r.error.contains(marker[it->second.kind]))
                << label << ": " << r.error.toStdString();
        }
    }
}

TEST(PictureLoader, AJpegCutShortIsReadAsFarAsItGoesAndNamedIncomplete) {
    // Noise, so the data is large and its scan ends well after the cut.
    QImage noise(400, 300, QImage::Format_RGB32);
    // A fixed seed makes the noise, and therefore the encoded size, the same on every run.
    quint32 seed = 1;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
    const QByteArray whole = encode(noise, "jpeg");
    // With more than 40000 bytes in all, a 20 KiB cut falls at or before the middle of the data,
    // inside the scan.
    ASSERT_GT(whole.size(), 40000);
    const QByteArray cut = whole.left(20 * 1024);

    const PictureLoadResult complete = loadPictureBytes(whole, "whole.jpg");
    ASSERT_TRUE(complete.ok());
    EXPECT_TRUE(complete.incomplete.isEmpty());

    // On a worker thread too, where batches decode.
    PictureLoadResult shortened;
    // The thread is joined before the result is read, so the assignment is complete when it is
    // checked.
    std::thread worker([&] { shortened = loadPictureBytes(cut, "cut.jpg"); });
    worker.join();
    ASSERT_TRUE(shortened.ok()) << shortened.error.toStdString();
    // A cut picture keeps its full declared size; only its data is short.
    EXPECT_EQ(shortened.image.size(), QSize(400, 300));
    // The incomplete note is a fixed message, compared exactly.
    EXPECT_EQ(shortened.incomplete, QStringLiteral("图片数据不完整"));

    // A picture read afterwards on the same thread owes nothing to the one before.
    EXPECT_TRUE(loadPictureBytes(whole, "again.jpg").incomplete.isEmpty());
}
