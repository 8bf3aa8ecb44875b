#include "app/program_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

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
}

ProgramLanguage::~ProgramLanguage() {
    QCoreApplication::removeTranslator(&webEngine_);
    QCoreApplication::removeTranslator(&base_);
}
