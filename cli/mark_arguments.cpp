/*
 * Reads the watermark options that two commands share into MarkOptions and checks them.
 * markValuedOptions and markSwitches name the options that take a value and those that stand
 * alone, with the size option's name given by the caller. readMarkArguments reads each option,
 * falling back to a default, and records only the first problem in *usage. When the result holds
 * no mark, every field returns to its default.
 */
#include "cli/mark_arguments.h"

#include "watermark/text_mark.h"

#include <QFontDatabase>

namespace {

// The words --corner accepts; anything else becomes a usage problem, even though anchorFromWord
// has already been given it.
const QStringList kCorners = {"se", "sw", "ne", "nw", "n", "s", "e", "w", "c", "center"};

} // namespace

QSet<QString> markValuedOptions(const QString& sizeOption) {
    return {QStringLiteral("mark"),   QStringLiteral("text"),   QStringLiteral("opacity"),
            QStringLiteral("corner"), QStringLiteral("margin"), sizeOption,
            QStringLiteral("font"),   QStringLiteral("color"),  QStringLiteral("angle"),
            QStringLiteral("spacing")};
}

QSet<QString> markSwitches() {
    return {QStringLiteral("outline"), QStringLiteral("tile")};
}

void readMarkArguments(const CommandArguments& arguments, const QString& sizeOption,
                       MarkOptions* options, QString* usage) {
    options->markFile = arguments.value(QStringLiteral("mark"));
    options->text = arguments.value(QStringLiteral("text"));
    const bool textMark = arguments.has(QStringLiteral("text"));
    options->opacity = arguments.number(QStringLiteral("opacity"), 50, 0, 100, usage);
    options->margin = arguments.number(QStringLiteral("margin"), 10, 0, 100000, usage);
    // The default size depends on the kind of mark: kTextSizePercent for --text, kMarkSizePercent
    // otherwise.
    options->sizePercent =
        arguments.number(sizeOption, textMark ? kTextSizePercent : kMarkSizePercent, 1, 100, usage);
    options->angle = arguments.number(QStringLiteral("angle"), 0, -90, 90, usage);
    options->spacing = arguments.number(QStringLiteral("spacing"), 20, 0, 100, usage);
    const QString corner = arguments.value(QStringLiteral("corner"), QStringLiteral("se"));
    options->anchor = anchorFromWord(corner);
    options->colour =
        QColor::fromString(arguments.value(QStringLiteral("color"), QStringLiteral("#ffffff")));
    options->font = arguments.value(QStringLiteral("font"));
    options->outline = arguments.has(QStringLiteral("outline"));
    options->tiled = arguments.has(QStringLiteral("tile"));
    // An earlier message in *usage is never replaced, so the order of the checks below decides
    // which problem the user sees.
    const auto check = [usage](bool bad, const QString& problem) {
        if (usage->isEmpty() && bad)
            *usage = problem;
    };
    check(!kCorners.contains(corner),
          QStringLiteral("--corner 须为 se、sw、ne、nw、n、s、e、w 或 c，而不是“%1”").arg(corner));
    // The fallback "#" lets an absent --color pass the prefix test, which leaves the default white
    // to the validity test. A name such as red parses as a colour but is refused because it lacks
    // the '#'.
    check(!options->colour.isValid() ||
              !arguments.value(QStringLiteral("color"), QStringLiteral("#"))
                   .startsWith(QLatin1Char('#')),
          QStringLiteral("--color 须为 #RRGGBB 形式的颜色"));
    check(!options->font.isEmpty() && !QFontDatabase::hasFamily(options->font),
          QStringLiteral("没有名为“%1”的字体（fc-list 列出已装的字体）").arg(options->font));
    check(!options->markFile.isEmpty() && textMark, QStringLiteral("--mark 和 --text 只能用一个"));
    check(textMark && options->text.isEmpty(), QStringLiteral("--text 的文字不能为空"));
    // Placeholders are looked for only in a text mark; an image mark leaves the list empty.
    const QStringList unknown = textMark ? unknownPlaceholders(options->text) : QStringList();
    check(!unknown.isEmpty(), QStringLiteral("--text 里有不认识的占位符 %1；%2")
                                  .arg(unknown.join(QLatin1Char(' ')), knownPlaceholdersHint()));
    // Without a mark the rest says nothing: the options stay at their defaults.
    if (!options->isSet())
        *options = MarkOptions();
}
