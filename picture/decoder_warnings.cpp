#include "picture/decoder_warnings.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <mutex>

namespace {

// The catcher listening on this thread; decodes run on several threads at once.
thread_local DecoderWarnings* tListening = nullptr;
// Qt's message handler is one for the process: the handler we relay everything else to.
std::atomic<QtMessageHandler> gPrevious{nullptr};
std::mutex gInstalling;

bool saysDataCutShort(const QString& message) {
    // libjpeg's JWRN_HIT_MARKER and JWRN_JPEG_EOF.
    return message.contains(QLatin1String("premature end of data segment"), Qt::CaseInsensitive) ||
           message.contains(QLatin1String("premature end of JPEG file"), Qt::CaseInsensitive);
}

} // namespace

struct DecoderWarningsRelay {
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (DecoderWarnings* listening = tListening; listening && saysDataCutShort(message)) {
            listening->cutShort_ = true;
            return;
        }
        // Never empty once installed: Qt gives its default handler as the previous one.
        if (const QtMessageHandler previous = gPrevious.load())
            previous(type, context, message);
    }
};

DecoderWarnings::DecoderWarnings() : outer_(tListening) {
    {
        // Put back on top each time: a handler installed since (a test's, the command line's)
        // is relayed to rather than lost.
        const std::lock_guard lock(gInstalling);
        const QtMessageHandler previous = qInstallMessageHandler(DecoderWarningsRelay::handle);
        if (previous != DecoderWarningsRelay::handle)
            gPrevious.store(previous);
    }
    tListening = this;
}

DecoderWarnings::~DecoderWarnings() {
    tListening = outer_;
}
