/*
 * Checks and fills rename templates. unknownRenamePlaceholders scans every brace pair and keeps
 * those matching neither a plain placeholder nor the number pattern. expandRenameTemplate walks
 * the template once from the left: it writes the number zero-padded, replaces each plain
 * placeholder with its value and copies everything else as it is. It then passes the result
 * through safeName.
 */
#include "resizer/rename_template.h"

#include <QRegularExpression>

namespace {

// {序号} and {序号:N}, N from 1 to 9.
const QRegularExpression& numberPattern() {
    // Only a single digit from 1 to 9 matches, so "{序号:0}" and "{序号:10}" count as unknown and are
    // copied literally.
    static const QRegularExpression pattern(QStringLiteral("\\{序号(?::([1-9]))?\\}"));
    return pattern;
}

QStringList plainPlaceholders() {
    return {QStringLiteral("{原名}"), QStringLiteral("{日期}"), QStringLiteral("{拍摄日期}"),
            QStringLiteral("{宽}"),   QStringLiteral("{高}"),   QStringLiteral("{相机}")};
}

// For example, " a:b. " becomes " a_b. " and then "a_b", and "..." trims to nothing and so becomes
// "_".
QString safeName(QString name) {
    for (QChar& c : name)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // Trailing dots and spaces vanish on some file systems; leading ones hide the file.
    static const QRegularExpression ends(QStringLiteral("^[ .]+|[ .]+$"));
    name.remove(ends);
    return name.isEmpty() ? QStringLiteral("_") : name;
}

} // namespace

QStringList unknownRenamePlaceholders(const QString& text) {
    QStringList unknown;
    static const QRegularExpression braces(QStringLiteral("\\{[^{}]*\\}"));
    for (const QRegularExpressionMatch& match : braces.globalMatch(text)) {
        const QString word = match.captured();
        // The number pattern is accepted only when its match spans the whole brace word; repeated
        // unknown words are listed once, in order of first appearance.
        if (!plainPlaceholders().contains(word) &&
            !(numberPattern().match(word).capturedLength() == word.size()) &&
            !unknown.contains(word))
            unknown << word;
    }
    return unknown;
}

QString renamePlaceholdersHint() {
    return QStringLiteral(
        "可用的占位符：{原名} {序号} {序号:N} {日期} {拍摄日期} {宽} {高} {相机}");
}

bool renameNeedsMetadata(const QString& text) {
    return text.contains(QStringLiteral("{拍摄日期}")) || text.contains(QStringLiteral("{相机}"));
}

bool renameNeedsSize(const QString& text) {
    return text.contains(QStringLiteral("{宽}")) || text.contains(QStringLiteral("{高}"));
}

QString expandRenameTemplate(const QString& text, const RenameValues& values) {
    // An invalid date, such as a missing date taken, gives an empty string.
    const auto date = [](const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); };
    const std::pair<QString, QString> words[] = {
        {QStringLiteral("{原名}"), values.original},
        {QStringLiteral("{日期}"), date(values.today)},
        {QStringLiteral("{拍摄日期}"), date(values.taken)},
        {QStringLiteral("{宽}"), QString::number(values.size.width())},
        {QStringLiteral("{高}"), QString::number(values.size.height())},
        {QStringLiteral("{相机}"), values.camera},
    };
    QString expanded;
    // One pass from the left: what a value holds is never read as a placeholder.
    for (qsizetype i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == QLatin1Char('{')) {
            const QStringView rest = QStringView(text).mid(i);
            const QRegularExpressionMatch number =
                numberPattern().match(text, i, QRegularExpression::NormalMatch,
                                      QRegularExpression::AnchorAtOffsetMatchOption);
            if (number.hasMatch()) {
                const int digits = number.captured(1).isEmpty() ? 1 : number.captured(1).toInt();
                // digits is a minimum width: number 7 with {序号:3} gives "007", while 1234 with
                // {序号:2} stays "1234".
                expanded += QStringLiteral("%1").arg(values.number, digits, 10, QLatin1Char('0'));
                i += number.capturedLength();
                replaced = true;
            }
            // replaced stops the plain words once the number pattern has matched here, so at most
            // one placeholder is consumed per position.
            for (const auto& [word, value] : words) {
                if (!replaced && rest.startsWith(word)) {
                    expanded += value;
                    i += word.size();
                    replaced = true;
                }
            }
        }
        // A "{" that starts no known placeholder is copied as an ordinary character.
        if (!replaced)
            expanded += text[i++];
    }
    return safeName(expanded);
}
