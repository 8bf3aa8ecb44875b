/*
 * Recognises picture formats from a file's first bytes and tells whether this machine can decode
 * them. HEIC and AVIF go through a module whose decode function is looked up once, on first use,
 * and kept for the rest of the process. Every other format is checked against Qt's readers.
 * setHeifFamilyModuleFolder only counts if it is called before that first lookup.
 */
#include "picture/picture_formats.h"

#include "app/sibling_program.h"
#include "picture/heif_family_module.h"

#include <QImageReader>

#include <dlfcn.h>

namespace {

// Shared by setHeifFamilyModuleFolder and the module lookup, which reads it just once.
std::string& extraModuleFolder() {
    static std::string folder;
    return folder;
}

// The HEIC and AVIF module, opened the first time it is wanted from where the program's parts
// lie (or the folder a test program named). Null when it cannot be loaded.
DecodeHeifFamily heifFamilyDecoder() {
    // The lambda runs once, and a failed search is kept as null too, so the module is never
    // searched for again.
    static const DecodeHeifFamily decoder = []() -> DecodeHeifFamily {
        std::vector<std::string> candidates = programPartPaths(kHeifFamilyModule);
        // The named folder is tried after the program's own part paths.
        if (!extraModuleFolder().empty())
            candidates.push_back(extraModuleFolder() + '/' + kHeifFamilyModule);
        for (const std::string& candidate : candidates)
            if (void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
                return reinterpret_cast<DecodeHeifFamily>(::dlsym(module, kHeifFamilyDecodeSymbol));
        return nullptr;
    }();
    return decoder;
}

// The brands of an ISO base media file ("ftyp" box): the major brand and the compatible ones.
QList<QByteArray> isoBrands(const QByteArray& head) {
    QList<QByteArray> brands;
    // Needs the box header, major brand and minor version; anything shorter, or not an ftyp box,
    // gives no brands.
    if (head.size() < 16 || head.mid(4, 4) != "ftyp")
        return brands;
    const quint32 boxSize = (quint8(head[0]) << 24) | (quint8(head[1]) << 16) |
                            (quint8(head[2]) << 8) | quint8(head[3]);
    // Reads stop at the end of the box or of the given bytes, whichever comes first. A declared
    // size below 16 counts as 16, so only the major brand is read. For a size of 24 in 64 bytes,
    // the compatible brands are read at 16 and 20.
    const qsizetype end = qMin<qsizetype>(head.size(), qMax<quint32>(boxSize, 16));
    brands.append(head.mid(8, 4));
    for (qsizetype at = 16; at + 4 <= end; at += 4)
        brands.append(head.mid(at, 4));
    return brands;
}

} // namespace

QByteArray sniffPictureFormat(const QByteArray& head) {
    if (head.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.startsWith("BM"))
        return "bmp";
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return "webp";
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return "tiff";
    const QList<QByteArray> brands = isoBrands(head);
    // An AVIF file may also carry the generic HEIF brands: its own brand decides.
    for (const QByteArray& brand : brands)
        if (brand == "avif" || brand == "avis")
            return "avif";
    for (const QByteArray& brand : brands)
        if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" ||
            brand == "hevc" || brand == "hevx" || brand == "mif1" || brand == "msf1")
            return "heic";
    return {};
}

QString pictureFormatName(const QByteArray& format) {
    static const QHash<QByteArray, QString> names{
        {"jpeg", QStringLiteral("JPEG")}, {"png", QStringLiteral("PNG")},
        {"gif", QStringLiteral("GIF")},   {"bmp", QStringLiteral("BMP")},
        {"webp", QStringLiteral("WebP")}, {"tiff", QStringLiteral("TIFF")},
        {"heic", QStringLiteral("HEIC")}, {"avif", QStringLiteral("AVIF")},
    };
    // An unlisted format falls back to its key in capitals.
    return names.value(format, QString::fromLatin1(format.toUpper()));
}

void setHeifFamilyModuleFolder(const std::string& folder) {
    extraModuleFolder() = folder;
}

bool canReadPictureFormat(const QByteArray& format) {
    if (format == "heic" || format == "avif")
        return heifFamilyDecoder() != nullptr;
    return QImageReader::supportedImageFormats().contains(format);
}

DecodedPicture decodeHeifFamily(const QByteArray& bytes, const QByteArray& format,
                                qint64 maxPixels) {
    DecodedPicture result;
    // Without the module, the result holds only an error naming the format.
    if (const DecodeHeifFamily decode = heifFamilyDecoder())
        decode(bytes, format, maxPixels, &result);
    else
        result.error =
            QStringLiteral("这台电脑上没有 %1 格式的解码器").arg(pictureFormatName(format));
    return result;
}
