/*
 * Runs the notification service as a child process for the life of a fixture and reads back what
 * it recorded. The constructor starts the service with a JSON-lines file in folder_ and waits
 * until it owns the notifications name. The destructor stops it and waits for the name to go, so
 * the next fixture's service can take the name. records reads the file again on each call, and
 * invokeAction and close act as the person through the service's test interface.
 */
#include "test_notifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each wait here gives up after 30 s.
constexpr int kWaitMs = 30000;
const QString kName = QStringLiteral("org.freedesktop.Notifications");

// A blocking call to the service's test interface. An error reply fails the check, but the test
// goes on.
void callPerson(const QString& method, const QVariantList& arguments) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kName, QStringLiteral("/net/zorvelta/TestNotifications"),
                                       QStringLiteral("net.zorvelta.TestNotifications"), method);
    call.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage)
        << reply.errorName().toStdString() << ": " << reply.errorMessage().toStdString();
}

} // namespace

TestNotifications::TestNotifications() {
    recordFile_ = folder_.filePath(QStringLiteral("sent.jsonl"));
    // The service's messages, such as a failure to serve, show in the test's own output.
    service_.setProcessChannelMode(QProcess::ForwardedChannels);
    service_.start(QStringLiteral(ZORVELTA_NOTIFICATION_SERVICE), {recordFile_});
    EXPECT_TRUE(service_.waitForStarted(kWaitMs));
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    EXPECT_TRUE(bus) << "no session bus: run the test under dbus-run-session";
    const QDeadlineTimer deadline(kWaitMs);
    // The service takes the name last, so once the name is registered its objects can be called.
    while (bus && !bus->isServiceRegistered(kName).value() && !deadline.hasExpired())
        QTest::qWait(20);
    EXPECT_TRUE(bus && bus->isServiceRegistered(kName).value());
}

TestNotifications::~TestNotifications() {
    service_.terminate();
    // Terminates first, and kills only if the service has not ended within the wait.
    if (!service_.waitForFinished(kWaitMs))
        service_.kill();
    // The name is free again for the next test's service.
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const QDeadlineTimer deadline(kWaitMs);
    while (bus && bus->isServiceRegistered(kName).value() && !deadline.hasExpired())
        QTest::qWait(20);
}

QList<QJsonObject> TestNotifications::records() const {
    QFile file(recordFile_);
    QList<QJsonObject> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // A missing file gives an empty list. A line that is not valid JSON gives an empty object.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    return lines;
}

static QList<QJsonObject> ofKind(const QList<QJsonObject>& records, const char* kind) {
    QList<QJsonObject> chosen;
    for (const QJsonObject& record : records)
        if (record.value(QStringLiteral("kind")).toString() == QLatin1String(kind))
            chosen << record;
    return chosen;
}

QList<QJsonObject> TestNotifications::notifications() const {
    return ofKind(records(), "notify");
}

QList<QJsonObject> TestNotifications::launcherSignals() const {
    return ofKind(records(), "launcher");
}

bool TestNotifications::waitForNotifications(int count) const {
    const QDeadlineTimer deadline(kWaitMs);
    // With a count of 0 or less it returns true at once.
    while (notifications().size() < count && !deadline.hasExpired())
        QTest::qWait(20);
    return notifications().size() >= count;
}

void TestNotifications::invokeAction(int id, const QString& key) const {
    // Ids are converted to uint, since the service's methods take unsigned ids.
    callPerson(QStringLiteral("InvokeAction"), {uint(id), key});
}

void TestNotifications::close(int id) const {
    callPerson(QStringLiteral("Close"), {uint(id)});
}
