#include "app/program_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

#include <QtCore/private/qlocale_p.h>

#include <cstring>

namespace {

// The system locale as Qt sees it, in place of the one Qt reads from the environment: Simplified
// Chinese from Qt's own locale data, whatever the desktop's language and whether or not the
// machine has a Chinese locale generated. (Qt's hook for a system locale of a program's own.)
class ChineseSystemLocale : public QSystemLocale {
public:
    // Nothing is answered here, so every format comes from the fallback's data.
    QVariant query(QueryType, QVariant) const override { return {}; }
    QLocale fallbackLocale() const override {
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    }
};

} // namespace

QString ProgramLanguage::MissingTexts::translate(const char* context, const char* sourceText,
                                                 const char*, int) const {
    // The type column of the file dialogs names folders with this; Qt's catalogue has no
    // Chinese for it.
    static constexpr struct {
        const char* context;
        const char* source;
        const char16_t* chinese;
    } kTexts[] = {
        {"QAbstractFileIconProvider", "Folder", u"文件夹"},
        {"QAbstractFileIconProvider", "Drive", u"驱动器"},
        {"QAbstractFileIconProvider", "File", u"文件"},
        {"QAbstractFileIconProvider", "%1 File", u"%1 文件"},
    };
    // Texts looked up by id alone (qtTrId) come with no context.
    if (!context || !sourceText)
        return {};
    for (const auto& text : kTexts) {
        if (std::strcmp(context, text.context) == 0 && std::strcmp(sourceText, text.source) == 0)
            return QString::fromUtf16(text.chinese);
    }
    return {};
}

ProgramLanguage::ProgramLanguage() {
    // The browser engine takes its language (its error pages, what it reports to pages) from
    // the default locale when it starts, so this must come before the first browser view.
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    QLocale::setDefault(chinese);

    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    baseLoaded_ = base_.load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder);
    if (baseLoaded_)
        QCoreApplication::installTranslator(&base_);
    webEngineLoaded_ =
        webEngine_.load(chinese, QStringLiteral("qtwebengine"), QStringLiteral("_"), folder);
    if (webEngineLoaded_)
        QCoreApplication::installTranslator(&webEngine_);
    // Installed last, so asked first; it answers only for its own few texts.
    QCoreApplication::installTranslator(&missing_);
}

ProgramLanguage::~ProgramLanguage() {
    QCoreApplication::removeTranslator(&missing_);
    QCoreApplication::removeTranslator(&webEngine_);
    QCoreApplication::removeTranslator(&base_);
}

void ProgramLanguage::useChineseFormats() {
    // Made once and kept to the process's very end, since Qt asks the system locale until then;
    // making it tells Qt to forget what it read from the environment.
    static const ChineseSystemLocale formats;
}
