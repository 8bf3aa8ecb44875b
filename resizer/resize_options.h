#pragma once

#include "picture/picture_metadata.h"
#include "resizer/pass_options.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QSettings;

// How a picture is brought to W x H (the strip then being cut from the bottom as ever).
enum class ResizeMode {
    Stretch, // 拉伸: the whole picture stretched to W x (H + strip)
    Fit,     // 等比适应: scaled to fit inside W x (H + strip), aspect kept
    Fill,    // 填满裁剪: scaled to cover W x (H + strip), aspect kept, the overflow cut centred
};
enum class OutputFormat { Jpeg, Png, Webp, Same };
enum class OutputNames {
    Number, // n_1.jpg, n the picture's place in the batch
    Keep,   // the source's name with the output's extension
};
enum class ExistingFiles {
    Replace, // an earlier file of the same name is replaced
    Keep,    // it stays; the new one becomes "name (2).ext"
};

// Everything the resizer can do beyond the sizes. Each default is the designed behaviour.
struct ResizeOptions {
    ResizeMode mode = ResizeMode::Stretch;
    bool enlarge = true; // fit and fill may enlarge a smaller picture
    OutputFormat format = OutputFormat::Jpeg;
    int quality = 75; // 1..100, JPEG and WebP
    int maxKb = 0;    // above 0: the highest quality whose file is at most this
    OutputNames names = OutputNames::Number;
    ExistingFiles existing = ExistingFiles::Replace;
    bool allFormats = false; // PNG, WebP, TIFF, HEIC and AVIF besides JPEG, GIF, BMP
    bool recursive = false;  // subfolders too, mirrored under the target
    MetadataMode metadata = MetadataMode::Strip;
    QList<QSize> extraSizes; // sizes besides W x H; with any, each size gets its folder
    PassOptions pass;        // the watermark, frame, names and the rest done in the same pass

    bool operator==(const ResizeOptions&) const = default;
};

// The words of the command line and the remembered store: "stretch", "fit", "fill"; "jpeg",
// "png", "webp", "same"; "number", "keep"; "replace", "keep"; "strip", "keep", "strip-gps".
QString modeWord(ResizeMode mode);
QString formatWord(OutputFormat format);
QString namesWord(OutputNames names);
QString existingWord(ExistingFiles existing);
QString metadataWord(MetadataMode metadata);
// Each false for a word that is not one of its values.
bool parseMode(const QString& word, ResizeMode* mode);
bool parseFormat(const QString& word, OutputFormat* format);
bool parseNames(const QString& word, OutputNames* names);
bool parseExisting(const QString& word, ExistingFiles* existing);
bool parseMetadata(const QString& word, MetadataMode* metadata);

// "WxH" (also "W*H", "W×H") with both above zero; false otherwise.
bool parseSize(const QString& word, QSize* size);
QString sizeWord(QSize size);
// Sizes separated by commas, spaces or semicolons; false on the first bad one (*bad holds it).
bool parseSizeList(const QString& text, QList<QSize>* sizes, QString* bad);

// The options as remembered under group "resize/options" of store; the defaults for what is
// missing or not understood.
ResizeOptions loadResizeOptions(QSettings& store);
void saveResizeOptions(QSettings& store, const ResizeOptions& options);
// The preset last chosen or saved in 选项…'s 预设 box, shown there at the next opening; empty
// for none.
QString loadLastPreset(QSettings& store);
void saveLastPreset(QSettings& store, const QString& name);
