/*
 * Writes UTF-8 text to standard output or standard error, and keeps a one-line progress display on
 * a terminal's standard error apart from the messages around it.
 */
#include "cli/console.h"

#include <cstdio>
#include <unistd.h>

namespace {

void write(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

Console::Console() : errIsTerminal_(::isatty(STDERR_FILENO) == 1) {}

void Console::out(const QString& text) const {
    write(stdout, text);
}

void Console::err(const QString& text) const {
    // After a progress line, each message starts on a new line so it does not write over that
    // line; err does not clear progressShown_, so every later message gets this newline until
    // endProgress().
    if (progressShown_)
        write(stderr, QStringLiteral("\n"));
    write(stderr, text);
}

void Console::progress(quint64 done, quint64 total, const QString& what) {
    if (!errIsTerminal_)
        return;
    // Clear to the end of the line, so a shorter line leaves nothing of a longer one.
    write(stderr, QStringLiteral("\r已处理 %1 / %2 %3\x1b[K").arg(done).arg(total).arg(what));
    progressShown_ = true;
}

void Console::endProgress() {
    if (progressShown_)
        write(stderr, QStringLiteral("\n"));
    progressShown_ = false;
}
