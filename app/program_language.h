#pragma once

#include <QTranslator>

// The program speaks Simplified Chinese whatever the desktop's language: what Qt and the
// browser engine draw for it (dialog buttons, file dialogs, context menus, the engine's own
// pages) follows. Made once by main(), after the application and before any window or the
// browser engine; the translations stay installed for as long as this object lives.
class ProgramLanguage {
public:
    // Qt's idea of the system's formats (dates, times, numbers, file sizes, which its file
    // dialogs show) becomes Simplified Chinese, from Qt's own locale data, so no generated
    // system locale is needed. Called once at start; the environment and the C library's
    // locale are left as they were.
    static void useChineseFormats();

    ProgramLanguage();
    ~ProgramLanguage();
    ProgramLanguage(const ProgramLanguage&) = delete;
    ProgramLanguage& operator=(const ProgramLanguage&) = delete;

    // Whether Qt's own translations (qtbase, qtwebengine) were found and installed.
    bool qtTranslated() const { return baseLoaded_ && webEngineLoaded_; }

private:
    // The few texts of Qt's file dialogs that its Chinese translation lacks.
    class MissingTexts : public QTranslator {
    public:
        QString translate(const char* context, const char* sourceText, const char* disambiguation,
                          int n) const override;
        bool isEmpty() const override { return false; }
    };

    MissingTexts missing_;
    QTranslator base_;
    QTranslator webEngine_;
    bool baseLoaded_ = false;
    bool webEngineLoaded_ = false;
};
