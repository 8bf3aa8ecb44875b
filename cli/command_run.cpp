#include "cli/command_run.h"

#include "batch/batch_memory.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// Qt's own notes (a runtime folder it had to guess, a font it fell back from) are no concern of
// a script reading standard error; only errors get through.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg)
        return;
    Q_UNUSED(context);
    const QByteArray bytes = message.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

} // namespace

CommandRun::Prepared::Prepared() {
    BatchMemory::tuneAllocator();
    qInstallMessageHandler(quietMessages);
}

CommandRun::CommandRun()
    : watch_([this] {
          if (interrupt_)
              interrupt_();
      }) {}

QStringList CommandRun::words() {
    return QCoreApplication::arguments().mid(2);
}
