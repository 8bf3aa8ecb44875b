/*
 * Sends one launcher-entry Update signal on the session bus carrying a property map. show and hide
 * differ only in the values they send.
 */
#include "app/launcher_progress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace {

void update(const QVariantMap& properties) {
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/"), QStringLiteral("com.canonical.Unity.LauncherEntry"),
        QStringLiteral("Update"));
    // The signal carries the desktop entry's application URI followed by the property map.
    signal << QStringLiteral("application://net.zorvelta.Zorvelta.desktop") << properties;
    QDBusConnection::sessionBus().send(signal);
}

} // namespace

namespace LauncherProgress {

void show(int done, int total) {
    // A total of zero or less gives a share of 0 rather than dividing by zero. For example, 3 of 4
    // gives 0.75 with a visible count of 1.
    const double share = total > 0 ? double(done) / total : 0.0;
    update({{QStringLiteral("progress"), share},
            {QStringLiteral("progress-visible"), true},
            {QStringLiteral("count"), qint64(total - done)},
            {QStringLiteral("count-visible"), total > done}});
}

void hide() {
    update({{QStringLiteral("progress"), 0.0},
            {QStringLiteral("progress-visible"), false},
            {QStringLiteral("count"), qint64(0)},
            {QStringLiteral("count-visible"), false}});
}

} // namespace LauncherProgress
