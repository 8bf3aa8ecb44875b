// The JPEG reader against Qt's own: the same pictures, pixel for pixel, with the same profile,
// texts and density, at every scale; and what it leaves to Qt's reader, read as Qt reads it.
#include "made_pictures.h"
#include "picture/jpeg_reader.h"
#include "picture/picture_loader.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

namespace {

// How one test JPEG is written: the defaults make a 4:2:0 colour baseline picture of 203 x 131
// with no orientation, profile or comment; the tables below fill these fields by position, so the
// field order must not change.
struct Made {
    const char* name;
    int components = 3; // 1 grey, 3 colour, 4 CMYK
    int sampling = 2;   // the luma's sampling factor, both ways: 2 is 4:2:0, 1 is 4:4:4
    bool progressive = false;
    int orientation = 0; // EXIF orientation, 0 for none
    bool profile = false;
    const char* comment = nullptr;
    // Both sides are odd, so scaled sizes round: a half of 203 x 131 is (203+1)/2 x (131+1)/2 =
    // 102 x 66, and an eighth is 26 x 17.
    QSize size{203, 131};
};

// Detail in every direction, so that a different scale or turn shows in the pixels.
QImage pattern(QSize size) {
    // RGB888 keeps each row packed at three bytes a pixel, the layout jpegOf copies from.
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            // Red climbs with x and green with y, so a turned or mirrored read moves the ramps.
            row[3 * x] = uchar(x * 255 / size.width());
            row[3 * x + 1] = uchar(y * 255 / size.height());
            // Blue changes at 7 x 5 cell edges; for x = 14, y = 5 it is (2 ^ 1) * 37 = 111, and
            // larger products wrap in the uchar.
            row[3 * x + 2] = uchar(((x / 7) ^ (y / 5)) * 37);
        }
    }
    return image;
}

// The JPEG as libjpeg writes it with these choices.
QByteArray jpegOf(const Made& made) {
    const QImage rgb = pattern(made.size);
    // With libjpeg's standard error manager, a fatal error exits the process rather than failing a
    // single test.
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // jpeg_mem_dest allocates and grows the output buffer itself; it is released with free below,
    // after its bytes are copied.
    unsigned char* out = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &out, &length);
    info.image_width = JDIMENSION(made.size.width());
    info.image_height = JDIMENSION(made.size.height());
    info.input_components = made.components;
    // The input colour space is set before jpeg_set_defaults, because the defaults derive the
    // stored colour space from it.
    info.in_color_space = made.components == 1   ? JCS_GRAYSCALE
                          : made.components == 4 ? JCS_CMYK
                                                 : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    // The sampling is overridden after jpeg_set_defaults, which would reset it; only colour takes
    // it, so grey ignores the field.
    if (made.components == 3) {
        info.comp_info[0].h_samp_factor = made.sampling;
        info.comp_info[0].v_samp_factor = made.sampling;
    }
    // A unit of 1 is dots an inch; unequal densities, 300 and 150, make a swapped axis show in
    // dotsPerMeter.
    info.density_unit = 1;
    info.X_density = 300;
    info.Y_density = 150;
    if (made.progressive)
        jpeg_simple_progression(&info);
    // Markers may be written only between jpeg_start_compress and the first scanline, so they come
    // here.
    jpeg_start_compress(&info, TRUE);
    if (made.comment)
        jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET*>(made.comment),
                          unsigned(strlen(made.comment)));
    if (made.orientation) {
        // The APP1 payload opens with the six-byte Exif header, built with an explicit length
        // because it holds NUL bytes.
        const QByteArray exif =
            QByteArray("Exif\0\0", 6) +
            exifBlock({{"Exif.Image.Orientation", QString::number(made.orientation)}});
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()),
                          unsigned(exif.size()));
    }
    if (made.profile) {
        // jpeg_write_icc_profile splits the profile over as many APP2 markers as its size needs.
        const QByteArray icc = sampleIccProfile();
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(icc.data()),
                               unsigned(icc.size()));
    }
    // One output row of width × components samples, sized in size_t so the product cannot overflow
    // int.
    std::vector<uchar> row(size_t(made.size.width()) * size_t(made.components));
    while (info.next_scanline < info.image_height) {
        // The source row is always three-byte RGB, whatever the output's component count.
        const uchar* source = rgb.constScanLine(int(info.next_scanline));
        for (int x = 0; x < made.size.width(); ++x) {
            const uchar* p = source + 3 * x;
            uchar* q = row.data() + size_t(x) * size_t(made.components);
            if (made.components == 1) {
                // Grey is the channel mean: for 255, 0, 74 it is 329 / 3 = 109.
                q[0] = uchar((p[0] + p[1] + p[2]) / 3);
            } else {
                for (int c = 0; c < 3; ++c)
                    q[c] = p[c];
                if (made.components == 4)
                    q[3] = uchar(255 - p[2] / 2);
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Compression is finished before the object is destroyed, and the bytes are copied into the
    // QByteArray before libjpeg's buffer is freed.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(length));
    free(out);
    return bytes;
}

// What Qt's reader gives for these bytes at that scaled size, turned upright.
QImage qtRead(const QByteArray& bytes, QSize scaledSize) {
    // QBuffer wants a modifiable array, so the const input is copied first.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(true);
    // A default, invalid QSize leaves the picture at its stored size.
    if (scaledSize.isValid())
        reader.setScaledSize(scaledSize);
    return reader.read();
}

// taken reports whether JpegReader kept the file itself: false when its header is refused or its
// read gives a null image, the cases left to Qt.
QImage ourRead(const QByteArray& bytes, QSize scaledSize, bool* taken) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    JpegReader reader(&buffer);
    *taken = reader.readHeader();
    if (!*taken)
        return {};
    const QImage image = reader.read(scaledSize);
    *taken = !image.isNull();
    return image;
}

// The picture and everything it carries must match: format, size, every pixel, colour space, texts
// and both densities.
void expectSame(const QImage& ours, const QImage& qt) {
    // A null Qt picture ends only this helper, since ASSERT returns from the function it is in.
    ASSERT_FALSE(qt.isNull());
    EXPECT_EQ(ours.format(), qt.format());
    EXPECT_EQ(ours.size(), qt.size());
    EXPECT_TRUE(ours == qt) << "pixels differ";
    EXPECT_EQ(ours.colorSpace(), qt.colorSpace());
    EXPECT_EQ(ours.text(), qt.text());
    EXPECT_EQ(ours.dotsPerMeterX(), qt.dotsPerMeterX());
    EXPECT_EQ(ours.dotsPerMeterY(), qt.dotsPerMeterY());
}

} // namespace

// Every kind of JPEG the reader takes, whole, at exact eighths and at sizes between them.
TEST(JpegReader, GivesWhatQtsReaderGivesAtEveryScale) {
    // Fields go in Made's order, so {"grey progressive", 1, 1, true} is one component, sampling 1,
    // progressive; "even" alone sets the size, to 640 x 480.
    const Made kinds[] = {
        {"4:2:0"},
        {"4:4:4", 3, 1},
        {"progressive", 3, 2, true},
        {"grey", 1},
        {"grey progressive", 1, 1, true},
        {"turned a quarter", 3, 2, false, 6},
        {"mirrored and turned", 3, 2, true, 5},
        {"upside down", 3, 2, false, 3},
        {"with a profile and comments", 3, 2, false, 0, true, "Title: a walk"},
        {"with a plain comment", 3, 1, false, 8, false, "made by hand"},
        {"even", 3, 2, false, 0, false, nullptr, {640, 480}},
    };
    for (const Made& made : kinds) {
        SCOPED_TRACE(made.name);
        // Each kind is written once and then read at every scale below.
        const QByteArray bytes = jpegOf(made);
        const QSize stored = made.size;
        // For 203 x 131 these give whole, 102 x 66, 26 x 17, 121 x 78 and 77 x 190; the last
        // changes the shape as well as the size.
        const QSize scaledSizes[] = {
            {},                                                    // whole
            {(stored.width() + 1) / 2, (stored.height() + 1) / 2}, // a half
            {(stored.width() + 7) / 8, (stored.height() + 7) / 8}, // an eighth
            {stored.width() * 3 / 5, stored.height() * 3 / 5},     // between eighths, smoothed
            {77, 190},                                             // stretched
        };
        for (const QSize scaled : scaledSizes) {
            SCOPED_TRACE(QStringLiteral("%1 x %2").arg(scaled.width()).arg(scaled.height()).toStdString());
            bool taken = false;
            const QImage ours = ourRead(bytes, scaled, &taken);
            // A file the reader declines fails the test at once, since every kind here is meant to
            // be its own.
            ASSERT_TRUE(taken) << "left to Qt";
            expectSame(ours, qtRead(bytes, scaled));
        }
    }
}

// CMYK, a cut file and a damaged one go to Qt's reader: the loader's picture is Qt's, and a
// picture cut short is still named incomplete.
TEST(JpegReader, LeavesWhatItDoesNotReadCleanlyToQt) {
    // A progressive colour picture of 320 x 240, the source of the cut and damaged cases.
    const QByteArray colour = jpegOf({"colour", 3, 2, true, 0, false, nullptr, {320, 240}});
    QByteArray damaged = colour;
    // Forty bytes from the middle onward are overwritten with 0xFF, leaving the header whole and
    // the scan broken.
    for (qsizetype i = damaged.size() / 2; i < damaged.size() / 2 + 40; ++i)
        damaged[i] = char(0xFF);
    const struct {
        const char* name;
        QByteArray bytes;
        bool cutShort; // named incomplete
    } cases[] = {
        {"CMYK", jpegOf({"CMYK", 4}), false},
        {"cut short", colour.left(colour.size() * 2 / 3), true},
        {"damaged in the middle", damaged, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // taken starts true, so the check below proves ourRead cleared it.
        bool taken = true;
        // Only the taken flag matters; the image is discarded.
        ourRead(c.bytes, {}, &taken);
        EXPECT_FALSE(taken);
        const PictureLoadResult loaded = loadPictureBytes(c.bytes, QStringLiteral("x.jpg"));
        const QImage qt = qtRead(c.bytes, {});
        // The loader succeeds exactly when Qt's reader gives a picture; when neither does, there
        // is nothing more to compare.
        ASSERT_EQ(loaded.ok(), !qt.isNull()) << loaded.error.toStdString();
        if (!loaded.ok())
            continue;
        // The loader's picture must be Qt's own, pixel for pixel.
        EXPECT_TRUE(loaded.image == qt);
        if (c.cutShort) {
            EXPECT_FALSE(loaded.incomplete.isEmpty());
        }
    }
}
