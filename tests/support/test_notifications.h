#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The notification service of tests/support/notification_service.cpp, started on the session
// bus of the test (a private one: the test runs under dbus-run-session) for as long as this
// lives: what the program sent, and a person's answer to it.
class TestNotifications {
public:
    TestNotifications(); // waits until the service owns its name; fails the test otherwise
    ~TestNotifications();

    // Every notification and task bar signal so far, in order ("kind": "notify" or "launcher").
    QList<QJsonObject> records() const;
    QList<QJsonObject> notifications() const;
    QList<QJsonObject> launcherSignals() const;
    // Waits (events go on) until there are at least count notifications; up to 30 s.
    bool waitForNotifications(int count) const;
    // The person clicks the notification's button with that key, or closes it.
    void invokeAction(int id, const QString& key) const;
    void close(int id) const;

private:
    QTemporaryDir folder_;
    QString recordFile_;
    QProcess service_;
};
