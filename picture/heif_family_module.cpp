/*
 * Decodes one HEIC or AVIF file held in memory into an upright picture, along with its EXIF block
 * and whether the container itself carries rotation or mirroring. Each decoder reads the header
 * first and stops with tooLarge when the pixel count passes maxPixels. Otherwise it decodes to
 * 8-bit RGBA and copies the pixels into a QImage the library no longer owns. Failures come back as
 * a user message in error, with a null image.
 */
#include "picture/heif_family_module.h"

#include <QTransform>

#include <avif/avif.h>
#include <libheif/heif.h>

#include <memory>

// HEIC through libheif and AVIF through libavif, in a module of its own: those two libraries
// and the codecs behind them take longer to load than the rest of a picture command, so they
// are opened only for a picture that needs them.

namespace {

// Reads length bytes most significant first, so 00 00 00 18 gives 24; callers check that the bytes
// are there.
quint64 bigEndian(const QByteArray& bytes, qsizetype at, int length) {
    quint64 value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// The box of type `type` among the boxes that fill [begin, end) of an ISO base media file; its
// contents as [*bodyBegin, *bodyEnd). False when there is none or the boxes do not add up.
bool findBox(const QByteArray& bytes, qsizetype begin, qsizetype end, const char* type,
             qsizetype* bodyBegin, qsizetype* bodyEnd) {
    // Each box starts with a 4-byte size and a 4-byte type, and the size counts the header, so
    // adding it reaches the next box: a 24-byte box at 0 sends the walk to 24.
    for (qsizetype at = begin; end - at >= 8;) {
        quint64 size = bigEndian(bytes, at, 4);
        qsizetype header = 8;
        // Size 1 means a 64-bit size follows the type, making the header 16 bytes; size 0 means
        // the box runs to the end of the range.
        if (size == 1) {
            if (end - at < 16)
                return false;
            size = bigEndian(bytes, at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = quint64(end - at); // to the end
        }
        // A size smaller than its own header, or one reaching past the range, means the boxes do
        // not add up.
        if (size < quint64(header) || size > quint64(end - at))
            return false;
        if (bytes.mid(at + 4, 4) == type) {
            *bodyBegin = at + header;
            *bodyEnd = at + qsizetype(size);
            return true;
        }
        at += qsizetype(size);
    }
    return false;
}

// Whether the item properties of a HEIF file hold a rotation or a mirroring.
bool heifContainerTurns(const QByteArray& bytes) {
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    // Each found box's body becomes the range for the next search: meta, then iprp inside it, then
    // ipco inside that.
    for (const char* type : {"meta", "iprp", "ipco"}) {
        if (!findBox(bytes, begin, end, type, &begin, &end))
            return false;
        if (qstrcmp(type, "meta") == 0)
            begin += 4; // a full box: version and flags first
    }
    qsizetype unused = 0;
    // Any irot or imir property in ipco counts, whichever item it is associated with.
    return findBox(bytes, begin, end, "irot", &unused, &unused) ||
           findBox(bytes, begin, end, "imir", &unused, &unused);
}

// The file's EXIF block, empty when it has none.
QByteArray heifExif(const heif_image_handle* handle) {
    heif_item_id id = 0;
    // Asks for at most one Exif block ID and takes it; a count below one means there is none.
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1)
        return {};
    QByteArray block(qsizetype(heif_image_handle_get_metadata_size(handle, id)), Qt::Uninitialized);
    if (heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok)
        return {};
    return block;
}

QString heifReason(const heif_error& error) {
    // Maps libheif's error codes to a message for the user; unlisted codes get a general one.
    switch (error.code) {
    case heif_error_Invalid_input:
        return QStringLiteral("数据无效或不完整");
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature:
        return QStringLiteral("用到了不支持的 HEIF 功能");
    case heif_error_Decoder_plugin_error:
        return QStringLiteral("解码器出错，数据可能已损坏");
    case heif_error_Memory_allocation_error:
        return QStringLiteral("内存不足");
    default:
        return QStringLiteral("无法解码");
    }
}

QString avifReason(avifResult status) {
    // Likewise for libavif's results; anything unlisted, parse failures among them, is reported as
    // invalid or damaged data.
    switch (status) {
    case AVIF_RESULT_OUT_OF_MEMORY:
        return QStringLiteral("内存不足");
    case AVIF_RESULT_NO_CODEC_AVAILABLE:
        return QStringLiteral("这台电脑上没有 AV1 解码器");
    case AVIF_RESULT_NOT_IMPLEMENTED:
        return QStringLiteral("用到了不支持的 AVIF 功能");
    case AVIF_RESULT_TRUNCATED_DATA:
        return QStringLiteral("数据不完整");
    default:
        return QStringLiteral("数据无效或已损坏");
    }
}

QImage applyAvifTransforms(QImage image, const avifImage* decoded) {
    // The angle counts quarter turns, so 1 rotates by -90 degrees and 3 by -270; rotation comes
    // before mirroring.
    if (decoded->transformFlags & AVIF_TRANSFORM_IROT && decoded->irot.angle % 4 != 0)
        // irot turns anticlockwise; Qt's rotation on a y-down picture turns clockwise.
        image = image.transformed(QTransform().rotate(-90.0 * (decoded->irot.angle % 4)));
    if (decoded->transformFlags & AVIF_TRANSFORM_IMIR)
        image = decoded->imir.mode == 0 ? image.mirrored(false, true) : image.mirrored(true, false);
    return image;
}

DecodedPicture decodeAvif(const QByteArray& bytes, qint64 maxPixels) {
    DecodedPicture result;
    std::unique_ptr<avifDecoder, void (*)(avifDecoder*)> decoder(avifDecoderCreate(),
                                                                 avifDecoderDestroy);
    if (!decoder) {
        result.error = avifReason(AVIF_RESULT_OUT_OF_MEMORY);
        return result;
    }
    // libavif reads straight from bytes, which outlive the decoder since it ends with this
    // function. Parse reads only the header, so the size check below costs no decoding.
    avifResult status = avifDecoderSetIOMemory(
        decoder.get(), reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    if (status == AVIF_RESULT_OK)
        status = avifDecoderParse(decoder.get());
    if (status != AVIF_RESULT_OK) {
        result.error = avifReason(status);
        return result;
    }
    const avifImage* header = decoder->image;
    // The product is taken in 64 bits: 70000 x 70000 is 4.9 billion, past a 32-bit int. Above
    // maxPixels only tooLarge is set, with no error and a null image.
    if (qint64(header->width) * header->height > maxPixels) {
        result.tooLarge = QSize(int(header->width), int(header->height));
        return result;
    }
    status = avifDecoderNextImage(decoder.get());
    if (status != AVIF_RESULT_OK) {
        result.error = avifReason(status);
        return result;
    }
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, decoder->image);
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.depth = 8;
    avifRGBImageAllocatePixels(&rgb);
    status = avifImageYUVToRGB(decoder->image, &rgb);
    if (status == AVIF_RESULT_OK) {
        const QImage view(rgb.pixels, int(rgb.width), int(rgb.height), int(rgb.rowBytes),
                          QImage::Format_RGBA8888);
        // The view wraps rgb's buffer, which is freed below, so the copy is what outlives this
        // call; rgb is freed on both the success and the failure paths.
        result.image = applyAvifTransforms(view.copy(), decoder->image);
        result.containerTurns =
            decoder->image->transformFlags & (AVIF_TRANSFORM_IROT | AVIF_TRANSFORM_IMIR);
        const avifRWData& exif = decoder->image->exif;
        result.exif = QByteArray(reinterpret_cast<const char*>(exif.data), qsizetype(exif.size));
    } else {
        result.error = avifReason(status);
    }
    avifRGBImageFreePixels(&rgb);
    return result;
}

DecodedPicture decodeHeic(const QByteArray& bytes, qint64 maxPixels) {
    DecodedPicture result;
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                   heif_context_free);
    // libheif reads from bytes without a copy; they outlive the context, which is freed when this
    // function returns.
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                                  size_t(bytes.size()), nullptr);
    heif_image_handle* rawHandle = nullptr;
    if (error.code == heif_error_Ok)
        error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    if (error.code != heif_error_Ok) {
        result.error = heifReason(error);
        return result;
    }
    // Wrapped only after the error check; from here on, each return releases the image, the handle
    // and the context.
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(
        rawHandle, heif_image_handle_release);
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    if (qint64(width) * height > maxPixels) {
        result.tooLarge = QSize(width, height);
        return result;
    }
    // libheif applies the container's rotation and mirroring while decoding.
    heif_image* rawImage = nullptr;
    error = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                              heif_chroma_interleaved_RGBA, nullptr);
    if (error.code != heif_error_Ok) {
        result.error = heifReason(error);
        return result;
    }
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
    int stride = 0;
    const uint8_t* pixels =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // The size is taken from the decoded plane, which is what the stride and pixels describe.
    const int decodedWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int decodedHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || decodedWidth <= 0 || decodedHeight <= 0) {
        result.error = QStringLiteral("没有图像数据");
        return result;
    }
    result.image =
        QImage(pixels, decodedWidth, decodedHeight, stride, QImage::Format_RGBA8888).copy();
    // libheif has already applied the turns, so whether there were any is found by walking the
    // file's boxes.
    result.containerTurns = heifContainerTurns(bytes);
    result.exif = heifExif(handle.get());
    return result;
}

} // namespace

// extern "C" keeps the name unmangled, so it matches kHeifFamilyDecodeSymbol; "avif" goes to
// libavif, and any other format goes to libheif.
extern "C" Q_DECL_EXPORT void zorveltaDecodeHeifFamily(const QByteArray& bytes,
                                                       const QByteArray& format, qint64 maxPixels,
                                                       DecodedPicture* out) {
    *out = format == "avif" ? decodeAvif(bytes, maxPixels) : decodeHeic(bytes, maxPixels);
}
