/*
 * Turns the words of a resize command line into a ResizeRequest, and turns settings back into such
 * words. expandPresets runs first: it splices each named preset's words in place and drops any
 * preset option whose exclusive group the command line itself gives. parseResizeRequest then reads
 * the expanded words through CommandArguments, keeping only the first problem in one usage string
 * that later checks leave alone once it is set. It also records the option words, presets
 * expanded, for --save-preset. resizeOptionWords goes the other way and writes only the options
 * that differ from a default ResizeOptions.
 */
#include "cli/resize_request.h"

#include "app/folder_check.h"
#include "cli/command_arguments.h"
#include "cli/mark_arguments.h"
#include "resizer/rename_template.h"
#include "resizer/resize_pipeline.h"
#include "resizer/resize_presets.h"
#include "watermark/text_mark.h"

#include <QFileInfo>

namespace {

// Options that say the same thing in different ways: a command line's one of a kind sets
// aside a preset's.
const QList<QStringList> kExclusive = {
    {"width", "height", "strip", "size", "long-edge", "short-edge"},
    {"mark", "text"},
    {"frame", "frame-text"},
};

// Tells CommandArguments which options take the word after them as a value. The mark's size is
// named "mark-size" here because --size is the list of output sizes.
QSet<QString> valuedOptions() {
    QSet<QString> valued = markValuedOptions(QStringLiteral("mark-size"));
    valued += {"width",      "height", "strip",    "mode",         "format",      "quality",
               "max-kb",     "names",  "existing", "metadata",     "size",        "long-edge",
               "short-edge", "pad",    "border",   "border-color", "frame",       "frame-text",
               "rename",     "start",  "step",     "preset",       "save-preset", "description"};
    return valued;
}

// Options that stand alone, so the word after them is never taken as their value.
QSet<QString> switchOptions() {
    QSet<QString> switches = markSwitches();
    switches += {"no-enlarge", "all-formats", "recursive", "keep-date", "list-presets"};
    return switches;
}

// The option a word names ("--size=1x1" and "--size" both "size"); empty for other words.
QString optionName(const QString& word) {
    // A bare "--" is the end-of-options marker, so it also yields empty. For "--size=1x1", mid(2)
    // gives "size=1x1" and the section before '=' gives "size".
    if (!word.startsWith(QLatin1String("--")) || word.size() == 2)
        return {};
    return word.mid(2).section(QLatin1Char('='), 0, 0);
}

// The index of the name's group in kExclusive, e.g. "text" gives 1. Names in no group, the empty
// name among them, give -1.
int groupOf(const QString& name) {
    for (qsizetype i = 0; i < kExclusive.size(); ++i)
        if (kExclusive[i].contains(name))
            return int(i);
    return -1;
}

// Leaves *value untouched when the option is absent. A failed parse writes its message only when
// no earlier problem was recorded, so the first problem wins.
template <class Enum>
void parseChoice(const CommandArguments& arguments, const char* name,
                 bool (*parse)(const QString&, Enum*), Enum* value, const char* allowed,
                 QString* usage) {
    const QString option = QString::fromLatin1(name);
    if (!arguments.has(option) || parse(arguments.value(option), value) || !usage->isEmpty())
        return;
    *usage = QStringLiteral("--%1 须为 %2，而不是“%3”")
                 .arg(option, QString::fromUtf8(allowed), arguments.value(option));
}

// Same pattern as parseChoice. noneAllowed is passed to parsePassColour and adds the note that
// none means transparent to the message.
void parseColour(const CommandArguments& arguments, const char* name, bool noneAllowed,
                 QColor* colour, QString* usage) {
    const QString option = QString::fromLatin1(name);
    if (!arguments.has(option) || parsePassColour(arguments.value(option), colour, noneAllowed) ||
        !usage->isEmpty())
        return;
    *usage = QStringLiteral("--%1 须为颜色（#RRGGBB 或 white、black 等%2），而不是“%3”")
                 .arg(option, noneAllowed ? QStringLiteral("，none 为透明") : QString(),
                      arguments.value(option));
}

// The pass's options beyond the designed ones.
void parsePass(const CommandArguments& arguments, PassOptions& pass, QString* usage) {
    // Records the problem only when it applies and nothing earlier was recorded.
    const auto check = [usage](bool bad, const QString& problem) {
        if (usage->isEmpty() && bad)
            *usage = problem;
    };
    // 0 when the option is absent; a value that is given must lie in 1 to kMaxResizeSide.
    pass.longEdge = arguments.number(QStringLiteral("long-edge"), 0, 1, kMaxResizeSide, usage);
    pass.shortEdge = arguments.number(QStringLiteral("short-edge"), 0, 1, kMaxResizeSide, usage);
    // Padding is on whenever --pad appears; its value is the colour, read on the next line.
    pass.pad = arguments.has(QStringLiteral("pad"));
    parseColour(arguments, "pad", true, &pass.padColour, usage);
    pass.border = arguments.number(QStringLiteral("border"), 0, 0, 1000, usage);
    parseColour(arguments, "border-color", false, &pass.borderColour, usage);
    // The mark options are read with "mark-size" as their size option, since --size belongs to the
    // output sizes.
    readMarkArguments(arguments, QStringLiteral("mark-size"), &pass.mark, usage);
    // Only exif changes pass.frame; none leaves it as it was, and any other word is a usage
    // problem.
    if (arguments.has(QStringLiteral("frame"))) {
        const QString frame = arguments.value(QStringLiteral("frame"));
        check(frame != QLatin1String("exif") && frame != QLatin1String("none"),
              QStringLiteral("--frame 须为 exif 或 none，而不是“%1”").arg(frame));
        if (frame == QLatin1String("exif"))
            pass.frame = FrameKind::Exif;
    }
    // --frame-text sets Text even when --frame exif was also given; that pairing is reported just
    // below.
    if (arguments.has(QStringLiteral("frame-text"))) {
        pass.frame = FrameKind::Text;
        pass.frameText = arguments.value(QStringLiteral("frame-text"));
        check(pass.frameText.isEmpty(), QStringLiteral("--frame-text 的文字不能为空"));
        const QStringList unknown = unknownPlaceholders(pass.frameText);
        check(!unknown.isEmpty(),
              QStringLiteral("--frame-text 里有不认识的占位符 %1；%2")
                  .arg(unknown.join(QLatin1Char(' ')), knownPlaceholdersHint()));
    }
    check(arguments.has(QStringLiteral("frame")) && arguments.has(QStringLiteral("frame-text")),
          QStringLiteral("--frame 和 --frame-text 只能用一个"));
    // Empty when the option is absent. An empty value that was actually given is a problem, which
    // is why has() is checked too.
    pass.rename = arguments.value(QStringLiteral("rename"));
    check(arguments.has(QStringLiteral("rename")) && pass.rename.isEmpty(),
          QStringLiteral("--rename 的模板不能为空"));
    const QStringList unknown = unknownRenamePlaceholders(pass.rename);
    check(!unknown.isEmpty(), QStringLiteral("--rename 里有不认识的占位符 %1；%2")
                                  .arg(unknown.join(QLatin1Char(' ')), renamePlaceholdersHint()));
    // Numbering starts at 1 by default (0 to 1000000000 allowed), and the step is 1 by default (1
    // to 1000000).
    pass.start = arguments.number(QStringLiteral("start"), 1, 0, 1000000000, usage);
    pass.step = arguments.number(QStringLiteral("step"), 1, 1, 1000000, usage);
    pass.keepDate = arguments.has(QStringLiteral("keep-date"));
}

} // namespace

// The first pass collects the groups the command line gives; the second copies words and replaces
// each preset in place. Example: "--width 800 --preset P", where P holds "--size 1x1 --mode fit",
// gives group 0. So "--size 1x1" is dropped and the result is "--width 800 --mode fit". A preset's
// own words are not searched for --preset again.
QStringList expandPresets(const QStringList& words, QString* error) {
    // The kinds the command line itself gives, outside every preset.
    QSet<int> given;
    for (const QString& word : words) {
        if (word == QLatin1String("--"))
            break;
        // Words after "--" are positional, so they never count as given options.
        if (const int group = groupOf(optionName(word)); group >= 0)
            given.insert(group);
    }
    QStringList expanded;
    for (qsizetype i = 0; i < words.size(); ++i) {
        // Everything from "--" on, the marker included, is copied unchanged.
        if (words[i] == QLatin1String("--")) {
            expanded += words.mid(i);
            break;
        }
        QString name;
        // A trailing "--preset" with no name matches neither form and is copied as an ordinary
        // word.
        if (words[i] == QLatin1String("--preset") && i + 1 < words.size())
            name = words[++i];
        else if (words[i].startsWith(QLatin1String("--preset=")))
            name = words[i].mid(9);
        else {
            expanded << words[i];
            continue;
        }
        const auto preset = findPreset(name);
        // Only the first unknown preset is reported; the remaining words are still expanded.
        if (!preset) {
            if (error->isEmpty())
                *error = QStringLiteral("没有名为“%1”的预设（zorvelta resize --list-presets "
                                        "列出所有预设）")
                             .arg(name);
            continue;
        }
        const QStringList& own = preset->words;
        for (qsizetype j = 0; j < own.size(); ++j) {
            const QString option = optionName(own[j]);
            // A preset word counts as having a value when the next word is not an option. For
            // "--mode fit", both words are copied or skipped together.
            const bool valued = j + 1 < own.size() && optionName(own[j + 1]).isEmpty();
            // groupOf's -1 is never in given, since only indexes of 0 or more are inserted.
            if (given.contains(groupOf(option))) {
                j += valued ? 1 : 0;
                continue;
            }
            expanded << own[j];
            if (valued)
                expanded << own[++j];
        }
    }
    return expanded;
}

namespace {

// Pictures named one by one (a file manager's selection) in place of a source folder: each must
// be a readable file; the subfolder walk has nothing to walk.
QString takePictures(const QStringList& paths, ResizeRequest* request) {
    // Paths are checked in order; the first bad one ends the loop, and the paths before it are
    // already stored as absolute paths.
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir())
            return QStringLiteral("“%1”是文件夹：源文件目录只能有一个，且不能与图片同给").arg(path);
        if (!info.exists())
            return QStringLiteral("找不到图片“%1”").arg(path);
        if (!info.isFile() || !info.isReadable())
            return QStringLiteral("无法读取图片“%1”").arg(path);
        request->pictures << info.absoluteFilePath();
    }
    // Reached only when every path passed.
    if (request->options.recursive)
        return QStringLiteral("--recursive 只用于源文件目录，不能与逐张给出的图片同用");
    return {};
}

} // namespace

// Every value is still read after a problem is found, so *request is filled as far as the words
// allow. The usage string still reports only the first problem.
QString parseResizeRequest(const QStringList& given, ResizeRequest* request, bool folders) {
    QString usage;
    // Preset problems are recorded first, so they outrank argument errors.
    const QStringList words = expandPresets(given, &usage);
    const CommandArguments arguments(words, valuedOptions(), switchOptions());
    if (usage.isEmpty())
        usage = arguments.error();
    request->listPresets = arguments.has(QStringLiteral("list-presets"));
    request->savePreset = arguments.value(QStringLiteral("save-preset"));
    request->presetDescription = arguments.value(QStringLiteral("description"));
    if (usage.isEmpty() && arguments.has(QStringLiteral("save-preset")))
        usage = checkPresetName(request->savePreset);
    // Listing or saving presets runs nothing, so neither folders nor pictures are required then.
    const bool runs = !request->listPresets && !arguments.has(QStringLiteral("save-preset"));
    if (usage.isEmpty() && folders && runs && arguments.positional().size() < 2)
        usage = QStringLiteral("需要源文件目录和处理后目录两个参数");
    // Defaults 670, 990 and 40 match ResizeRequest's own field defaults.
    request->width =
        arguments.integer(QStringLiteral("width"), 670, QStringLiteral("宽度须为正整数"), &usage);
    request->height =
        arguments.integer(QStringLiteral("height"), 990, QStringLiteral("高度须为正整数"), &usage);
    request->strip = arguments.integer(QStringLiteral("strip"), 40,
                                       QStringLiteral("删除底部高度须为 0 或正整数"), &usage);
    ResizeOptions& options = request->options;
    parseChoice(arguments, "mode", parseMode, &options.mode, "stretch、fit 或 fill", &usage);
    parseChoice(arguments, "format", parseFormat, &options.format, "jpeg、png、webp 或 same",
                &usage);
    parseChoice(arguments, "names", parseNames, &options.names, "number 或 keep", &usage);
    parseChoice(arguments, "existing", parseExisting, &options.existing, "replace 或 keep", &usage);
    parseChoice(arguments, "metadata", parseMetadata, &options.metadata, "strip、keep 或 strip-gps",
                &usage);
    // The default quality is whatever ResizeOptions starts with.
    options.quality = arguments.number(QStringLiteral("quality"), options.quality, 1, 100, &usage);
    // 0 when absent, which the --max-kb checks below read as not asked for.
    options.maxKb = arguments.number(QStringLiteral("max-kb"), 0, 1, 1024 * 1024, &usage);
    options.enlarge = !arguments.has(QStringLiteral("no-enlarge"));
    options.allFormats = arguments.has(QStringLiteral("all-formats"));
    options.recursive = arguments.has(QStringLiteral("recursive"));
    PassOptions& pass = options.pass;
    parsePass(arguments, pass, &usage);

    // One size (the designed --width, --height, --strip) or the list of --size, never both.
    const QStringList sizeWords = arguments.values(QStringLiteral("size"));
    // True when any of the three is written, even with its default value.
    const bool single = arguments.has(QStringLiteral("width")) ||
                        arguments.has(QStringLiteral("height")) ||
                        arguments.has(QStringLiteral("strip"));
    if (usage.isEmpty() && !sizeWords.isEmpty() && single)
        usage = QStringLiteral("--size 不能与 --width、--height、--strip 同用：--size 列出本次的"
                               "每个尺寸，--width、--height、--strip 给出一个尺寸");
    if (usage.isEmpty() && pass.edgeSized() && (single || !sizeWords.isEmpty()))
        usage = QStringLiteral("--long-edge、--short-edge 不能与 --size、--width、--height、"
                               "--strip 同用：按边缩放时每张图片保持自己的长宽比");
    if (usage.isEmpty() && pass.pad && (pass.edgeSized() || options.mode != ResizeMode::Fit))
        usage = QStringLiteral("--pad 只能与 --mode fit 和一个宽x高同用：补边补足到正好宽x高");
    // Edge sizing makes one square whose side is the larger edge. For example, --long-edge 1200
    // --short-edge 800 gives 1200x1200, and that square is what checkResizeSizes sees below.
    if (pass.edgeSized()) {
        const int side = qMax(pass.longEdge, pass.shortEdge);
        request->sizes = {QSize(side, side)};
    } else if (sizeWords.isEmpty()) {
        request->sizes.append(QSize(request->width, request->height));
    }
    // Duplicates are dropped, so "--size 800x600 --size 800x600" makes one size. Of several
    // malformed words, only the first is reported.
    for (const QString& word : sizeWords) {
        QSize size;
        if (!parseSize(word, &size)) {
            if (usage.isEmpty())
                usage = QStringLiteral("--size 须写成 宽x高（如 800x600），而不是“%1”").arg(word);
            continue;
        }
        if (!request->sizes.contains(size))
            request->sizes.append(size);
    }
    // The strip belongs to the designed stretch; fit and fill drop it only when it is asked for.
    if (!sizeWords.isEmpty() || pass.edgeSized() ||
        (options.mode != ResizeMode::Stretch && !arguments.has(QStringLiteral("strip"))))
        request->strip = 0;
    if (usage.isEmpty() && options.maxKb > 0 && options.format == OutputFormat::Png)
        usage = QStringLiteral("--max-kb 只对 JPEG 和 WebP 文件有效，不能与 --format png 同用"
                               "（可用 --format jpeg、webp 或 same）");
    // Each size is checked together with the strip; only the first problem is kept.
    for (QSize size : request->sizes)
        if (usage.isEmpty())
            usage = checkResizeSizes(size.width(), size.height(), request->strip);
    // What a saved preset holds: every option given, the folders and preset words aside.
    request->optionWords.clear();
    // Rebuilt from the expanded words. "--x=v" becomes the two words "--x" and "v", and a valued
    // option takes its next word. Positionals are skipped because their name is empty. The values
    // of --save-preset and --description are skipped for the same reason.
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString name = optionName(words[i]);
        if (name.isEmpty() || name == QLatin1String("save-preset") ||
            name == QLatin1String("description"))
            continue;
        if (words[i].contains(QLatin1Char('='))) {
            request->optionWords << QStringLiteral("--") + name << words[i].section('=', 1);
            continue;
        }
        request->optionWords << words[i];
        if (valuedOptions().contains(name) && i + 1 < words.size())
            request->optionWords << words[++i];
    }
    // usage being empty here means the check above found at least two positionals, so takeLast has
    // a target to take.
    if (usage.isEmpty() && folders && runs) {
        QStringList sources = arguments.positional();
        request->target = sources.takeLast();
        // One word that is not a file is the designed source folder, checked as such.
        if (sources.size() == 1 && !QFileInfo(sources.first()).isFile()) {
            request->source = sources.first();
            // Folders that cannot serve are named before anything is written.
            usage = checkReadableFolder(request->source, QStringLiteral("源文件目录"));
        } else {
            usage = takePictures(sources, request);
        }
    }
    return usage;
}

// Each option is compared against a default ResizeOptions (d), so only differing values are
// written.
QStringList resizeOptionWords(const QList<QSize>& sizes, int strip, const ResizeOptions& o) {
    const ResizeOptions d;
    const PassOptions& p = o.pass;
    QStringList words;
    const auto add = [&words](const char* name, const QString& value) {
        words << QStringLiteral("--") + QString::fromLatin1(name) << value;
    };
    const auto flag = [&words](const char* name, bool on) {
        if (on)
            words << QStringLiteral("--") + QString::fromLatin1(name);
    };
    if (p.longEdge > 0)
        add("long-edge", QString::number(p.longEdge));
    if (p.shortEdge > 0)
        add("short-edge", QString::number(p.shortEdge));
    // Every size becomes its own --size. The single clear() below then drops the lone --size just
    // written in favour of the designed three options. Example: {670x990} with strip 40 gives
    // --width 670 --height 990 --strip 40. parseResizeRequest zeroes the strip whenever --size is
    // given, so with several sizes no strip is written.
    if (!p.edgeSized()) {
        for (QSize size : sizes)
            add("size", sizeWord(size));
        if (strip > 0 && sizes.size() == 1) {
            words.clear();
            add("width", QString::number(sizes.first().width()));
            add("height", QString::number(sizes.first().height()));
            add("strip", QString::number(strip));
        }
    }
    if (o.mode != d.mode)
        add("mode", modeWord(o.mode));
    // flag writes nothing when its condition is false.
    flag("no-enlarge", !o.enlarge);
    if (o.format != d.format)
        add("format", formatWord(o.format));
    if (o.quality != d.quality)
        add("quality", QString::number(o.quality));
    // Written whenever positive, since 0 means none was asked for.
    if (o.maxKb > 0)
        add("max-kb", QString::number(o.maxKb));
    if (o.names != d.names)
        add("names", namesWord(o.names));
    if (o.existing != d.existing)
        add("existing", existingWord(o.existing));
    flag("all-formats", o.allFormats);
    flag("recursive", o.recursive);
    if (o.metadata != d.metadata)
        add("metadata", metadataWord(o.metadata));
    if (p.pad)
        add("pad", passColourWord(p.padColour));
    // The border colour is written only together with a border.
    if (p.border > 0) {
        add("border", QString::number(p.border));
        add("border-color", passColourWord(p.borderColour));
    }
    const MarkOptions& m = p.mark;
    // All placement values are written once a mark is set, defaults included; angle is written
    // only when nonzero, and spacing only with tiling.
    if (m.isSet()) {
        if (m.isText())
            add("text", m.text);
        else
            add("mark", m.markFile);
        add("corner", anchorWord(m.anchor));
        add("margin", QString::number(m.margin));
        add("mark-size", QString::number(m.size()));
        add("opacity", QString::number(m.opacity));
        if (!m.font.isEmpty())
            add("font", m.font);
        add("color", m.colour.name());
        flag("outline", m.outline);
        if (m.angle != 0)
            add("angle", QString::number(m.angle));
        flag("tile", m.tiled);
        if (m.tiled)
            add("spacing", QString::number(m.spacing));
    }
    if (p.frame == FrameKind::Exif)
        add("frame", QStringLiteral("exif"));
    if (p.frame == FrameKind::Text)
        add("frame-text", p.frameText);
    // Start and step are written only with a rename template, and then only when not 1.
    if (!p.rename.isEmpty()) {
        add("rename", p.rename);
        if (p.start != 1)
            add("start", QString::number(p.start));
        if (p.step != 1)
            add("step", QString::number(p.step));
    }
    flag("keep-date", p.keepDate);
    return words;
}
