#include "made_pictures.h"

#include <QColorSpace>
#include <QFile>

#include <avif/avif.h>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <libheif/heif.h>

namespace {

heif_error appendTo(heif_context*, const void* data, size_t size, void* userdata) {
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

} // namespace

QByteArray exifBlock(const QMap<QString, QString>& exif) {
    Exiv2::ExifData data;
    for (auto it = exif.cbegin(); it != exif.cend(); ++it)
        data[it.key().toStdString()] = it.value().toStdString();
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, data);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

QByteArray heicBytes(const QImage& source, const QByteArray& exif) {
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_error error =
        heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    EXPECT_EQ(error.code, heif_error_Ok) << error.message;
    QByteArray bytes;
    if (error.code == heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, 95);
        heif_image* image = nullptr;
        heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgb.height(); ++y)
            memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
        heif_image_handle* handle = nullptr;
        error = heif_context_encode_image(context, image, encoder, nullptr, &handle);
        EXPECT_EQ(error.code, heif_error_Ok) << error.message;
        if (handle && !exif.isEmpty()) {
            error =
                heif_context_add_exif_metadata(context, handle, exif.constData(), int(exif.size()));
            EXPECT_EQ(error.code, heif_error_Ok) << error.message;
        }
        if (handle)
            heif_image_handle_release(handle);
        heif_writer writer{1, appendTo};
        heif_context_write(context, &writer, &bytes);
        heif_image_release(image);
        heif_encoder_release(encoder);
    }
    heif_context_free(context);
    return bytes;
}

QByteArray avifBytes(const QImage& source, int rotationQuarters, const QByteArray& exif) {
    // Stored turned clockwise; irot turns anticlockwise, so the same number of quarters
    // brings it back.
    QImage stored = source.convertToFormat(QImage::Format_RGBA8888);
    if (rotationQuarters % 4)
        stored = stored.transformed(QTransform().rotate(90.0 * rotationQuarters));
    avifImage* image = avifImageCreate(uint32_t(stored.width()), uint32_t(stored.height()), 8,
                                       AVIF_PIXEL_FORMAT_YUV444);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.depth = 8;
    rgb.pixels = stored.bits();
    rgb.rowBytes = uint32_t(stored.bytesPerLine());
    EXPECT_EQ(avifImageRGBToYUV(image, &rgb), AVIF_RESULT_OK);
    // First: libavif sets the container's rotation from the EXIF orientation here, and the
    // rotation asked for is set after it.
    if (!exif.isEmpty())
        avifImageSetMetadataExif(image, reinterpret_cast<const uint8_t*>(exif.constData()),
                                 size_t(exif.size()));
    if (rotationQuarters % 4) {
        image->transformFlags = AVIF_TRANSFORM_IROT;
        image->irot.angle = uint8_t(rotationQuarters % 4);
    }
    avifEncoder* encoder = avifEncoderCreate();
    encoder->speed = AVIF_SPEED_FASTEST;
    encoder->minQuantizer = 0;
    encoder->maxQuantizer = 10;
    avifRWData output = AVIF_DATA_EMPTY;
    const avifResult result = avifEncoderWrite(encoder, image, &output);
    EXPECT_EQ(result, AVIF_RESULT_OK) << avifResultToString(result);
    const QByteArray bytes(reinterpret_cast<const char*>(output.data), qsizetype(output.size));
    avifRWDataFree(&output);
    avifEncoderDestroy(encoder);
    avifImageDestroy(image);
    return bytes;
}

QByteArray withMetadata(const QByteArray& encoded, const QMap<QString, QString>& exif,
                        const QByteArray& icc) {
    try {
        auto image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(encoded.constData()), long(encoded.size()));
        image->readMetadata();
        Exiv2::ExifData& data = image->exifData();
        for (auto it = exif.cbegin(); it != exif.cend(); ++it)
            data[it.key().toStdString()] = it.value().toStdString();
        if (!icc.isEmpty()) {
            Exiv2::DataBuf profile(reinterpret_cast<const Exiv2::byte*>(icc.constData()),
                                   long(icc.size()));
            image->setIccProfile(profile, false);
        }
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf written = io.read(long(io.size()));
        return QByteArray(reinterpret_cast<const char*>(written.pData_), int(written.size_));
    } catch (const std::exception& error) {
        ADD_FAILURE() << "exiv2: " << error.what();
        return encoded;
    }
}

QByteArray sampleIccProfile() {
    return QColorSpace(QColorSpace::DisplayP3).iccProfile();
}
