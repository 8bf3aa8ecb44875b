// A notification service for tests, on the session bus it is started on: it owns
// org.freedesktop.Notifications, writes every notification it is sent, and every task bar
// progress signal (com.canonical.Unity.LauncherEntry.Update) it hears, as one JSON line to
// the file named by its first argument. A test makes it answer a notification the way a person
// would through its own interface, net.zorvelta.TestNotifications on
// /net/zorvelta/TestNotifications: InvokeAction(id, key) and Close(id).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QVariantMap>

#include <cstdio>

namespace {

// The object path and interface a notification server serves. Signals are sent from them too, so
// clients accept the signals as coming from the server.
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Exported on kPath, where its scriptable slots become D-Bus methods. It also writes every record
// line, for itself and for the other two objects.
class Recorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit Recorder(QString file) : file_(std::move(file)) {}

    // Opens and closes the file for each line so the line is on disk when the test reads the file.
    // If the file cannot be opened, the line is dropped.
    void write(const QJsonObject& line) {
        QFile out(file_);
        if (out.open(QIODevice::Append))
            out.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }

    void emitSignal(const QString& name, const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, name);
        signal.setArguments(arguments);
        QDBusConnection::sessionBus().send(signal);
    }

public Q_SLOTS:
    // Ids count up from 1, and replacesId is ignored, so each call gets a new id. A missing
    // desktop-entry hint is recorded as an empty string.
    Q_SCRIPTABLE uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                             const QString& summary, const QString& body,
                             const QStringList& actions, const QVariantMap& hints,
                             int expireTimeout) {
        Q_UNUSED(replacesId);
        Q_UNUSED(expireTimeout);
        const uint id = ++lastId_;
        write({{QStringLiteral("kind"), QStringLiteral("notify")},
               {QStringLiteral("id"), int(id)},
               {QStringLiteral("app"), appName},
               {QStringLiteral("icon"), appIcon},
               {QStringLiteral("summary"), summary},
               {QStringLiteral("body"), body},
               {QStringLiteral("actions"), QJsonArray::fromStringList(actions)},
               {QStringLiteral("desktopEntry"),
                hints.value(QStringLiteral("desktop-entry")).toString()}});
        return id;
    }
    Q_SCRIPTABLE void CloseNotification(uint id) {
        // Reason 3 is the freedesktop code for a notification closed by a CloseNotification call.
        emitSignal(QStringLiteral("NotificationClosed"), {id, 3u});
    }
    Q_SCRIPTABLE QStringList GetCapabilities() {
        // Listing "actions" tells clients that action buttons are supported.
        return {QStringLiteral("actions"), QStringLiteral("body")};
    }
    // Qt D-Bus turns the non-const reference parameters into output arguments, so the reply
    // carries four strings: name, vendor, version and spec version.
    Q_SCRIPTABLE QString GetServerInformation(QString& vendor, QString& version,
                                              QString& protocolVersion) {
        vendor = QStringLiteral("zorvelta-tests");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("test-notifications");
    }

    // Not a slot, so it is not exported. Missing properties are recorded as 0, false and 0.
    void launcherUpdate(const QString& uri, const QVariantMap& properties) {
        write(
            {{QStringLiteral("kind"), QStringLiteral("launcher")},
             {QStringLiteral("uri"), uri},
             {QStringLiteral("progress"), properties.value(QStringLiteral("progress")).toDouble()},
             {QStringLiteral("visible"),
              properties.value(QStringLiteral("progress-visible")).toBool()},
             {QStringLiteral("count"), properties.value(QStringLiteral("count")).toLongLong()}});
    }

private:
    QString file_;
    uint lastId_ = 0;
};

// What a test does in the person's place.
class Person : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.zorvelta.TestNotifications")
public:
    // Exported on its own path and interface, but it emits through Recorder, so the program hears
    // the signals on the standard interface.
    explicit Person(Recorder& recorder) : recorder_(recorder) {}
public Q_SLOTS:
    Q_SCRIPTABLE void InvokeAction(uint id, const QString& key) {
        recorder_.emitSignal(QStringLiteral("ActionInvoked"), {id, key});
    }
    Q_SCRIPTABLE void Close(uint id) {
        // Reason 2 is the freedesktop code for a notification dismissed by the user.
        recorder_.emitSignal(QStringLiteral("NotificationClosed"), {id, 2u});
    }

private:
    Recorder& recorder_;
};

// Hears the task bar signal from anyone on the bus.
class LauncherListener : public QObject {
    Q_OBJECT
public:
    explicit LauncherListener(Recorder& recorder) : recorder_(recorder) {}
public Q_SLOTS:
    // The slot's (QString, QVariantMap) signature matches the Update signal's arguments, which the
    // connect in main needs.
    void update(const QString& uri, const QVariantMap& properties) {
        recorder_.launcherUpdate(uri, properties);
    }

private:
    Recorder& recorder_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Exits with 2 when no record file is given.
    if (argc < 2) {
        std::fputs("usage: notification_service RECORD_FILE\n", stderr);
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    Recorder recorder(QString::fromLocal8Bit(argv[1]));
    Person person(recorder);
    LauncherListener listener(recorder);
    // Registered before the name is taken, so nothing can call in before the objects exist.
    const bool served =
        bus.registerObject(kPath, kInterface, &recorder, QDBusConnection::ExportScriptableSlots) &&
        bus.registerObject(QStringLiteral("/net/zorvelta/TestNotifications"), &person,
                           QDBusConnection::ExportScriptableSlots);
    // An empty service and path match any sender and any object path.
    const bool heard =
        bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                    QStringLiteral("Update"), &listener, SLOT(update(QString, QVariantMap)));
    // The name is taken last, so once a test sees the name registered, both exported objects are
    // already in place.
    if (!served || !heard ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "notification_service: cannot serve (%d %d): %s\n", served, heard,
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    return app.exec();
}

#include "notification_service.moc"
