/*
 * Sends desktop notifications over the session bus and remembers, by the id the service returns,
 * the folder each one offers to open. The constructor subscribes to the service's ActionInvoked
 * and NotificationClosed signals, and ids not found in the map are ignored. Each tracked id is
 * removed when its action or its closing arrives, and settled is emitted then, so waiting() counts
 * the ones still open.
 */
#include "app/done_notice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kOpenFolder = QStringLiteral("open-folder");

} // namespace

DoneNotice::DoneNotice(OpenFolder openFolder, QObject* parent)
    : QObject(parent), openFolder_(std::move(openFolder)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(notificationClosed(uint, uint)));
}

bool DoneNotice::send(const QString& summary, const QString& body, const QString& folder) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Actions go as key and label pairs; without a folder none is offered and the notification is
    // not tracked.
    const QStringList actions =
        folder.isEmpty() ? QStringList() : QStringList{kOpenFolder, QStringLiteral("打开文件夹")};
    QVariantMap hints;
    // The desktop shows the program's name and icon by its desktop entry.
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("net.zorvelta.Zorvelta"));
    // Notify's arguments in order: application name, id to replace (0 for a new one), icon,
    // summary, body, actions, hints, and expiry (-1 leaves it to the server).
    call << QStringLiteral("Zorvelta") << uint(0) << QStringLiteral("net.zorvelta.Zorvelta")
         << summary << body << actions << hints << int(-1);
    // A desktop without a notification service answers at once; a hung one is not waited for.
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, 5000);
    // The answer is the new notification's id; zero is treated as a refusal.
    if (!reply.isValid() || reply.value() == 0)
        return false;
    if (!folder.isEmpty())
        folders_.insert(reply.value(), folder);
    return true;
}

void DoneNotice::actionInvoked(uint id, const QString& action) {
    const auto found = folders_.constFind(id);
    if (found == folders_.constEnd())
        return;
    // The folder is copied before erase() invalidates the iterator.
    const QString folder = *found;
    folders_.erase(found);
    // "default" is the action a click on the notification itself reports, so it opens the folder
    // like the button.
    if (action == kOpenFolder || action == QLatin1String("default"))
        openFolder_(folder);
    emit settled();
}

void DoneNotice::notificationClosed(uint id, uint reason) {
    Q_UNUSED(reason);
    if (folders_.remove(id) > 0)
        emit settled();
}
