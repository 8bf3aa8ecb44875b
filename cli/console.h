#pragma once

#include <QString>

// The command line's two streams: results on standard output, messages on standard error,
// both UTF-8. A progress line is drawn on standard error only when it is a terminal.
class Console {
public:
    Console();

    void out(const QString& text) const;
    void err(const QString& text) const;
    // "已处理 done / total" redrawn in place; nothing when standard error is not a terminal.
    void progress(quint64 done, quint64 total, const QString& what);
    // Ends the progress line, if one was drawn.
    void endProgress();
    bool errIsTerminal() const { return errIsTerminal_; }

private:
    bool errIsTerminal_ = false;
    bool progressShown_ = false;
};
