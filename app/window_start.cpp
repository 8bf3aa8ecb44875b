#include "app/window_start.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

// The words the command line runs headless; a file of that name is reached as ./NAME.
const QStringList& commandWords() {
    static const QStringList words{QStringLiteral("resize"),    QStringLiteral("ip"),
                                   QStringLiteral("watermark"), QStringLiteral("help"),
                                   QStringLiteral("integrate"), QStringLiteral("quick-resize")};
    return words;
}

} // namespace

QString localPath(const QString& word) {
    if (word.startsWith(QLatin1String("file:"))) {
        const QUrl url(word);
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return word;
}

bool isWindowRequest(const QStringList& arguments) {
    if (arguments.isEmpty())
        return true;
    const QString& first = arguments.first();
    if (first == kResizerOption || first == kComposerOption || first == kIpOption ||
        first == QLatin1String("--"))
        return true;
    if (first.startsWith(QLatin1Char('-')) || commandWords().contains(first))
        return false;
    if (QFileInfo::exists(localPath(first)))
        return true;
    // "zorvelta resze" is a mistyped command, not a missing picture.
    static const QRegularExpression wordLike(QStringLiteral("^[a-z][a-z-]*$"));
    return !wordLike.match(first).hasMatch();
}
