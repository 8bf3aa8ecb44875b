#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

// A desktop notification that a run ended (org.freedesktop.Notifications on the session bus),
// offering 打开文件夹; the folder opens through the opener given, when the person chooses it.
// Widget-free: the headless quick resize sends it too.
class DoneNotice : public QObject {
    Q_OBJECT
public:
    using OpenFolder = std::function<void(const QString& folder)>;
    explicit DoneNotice(OpenFolder openFolder, QObject* parent = nullptr);

    // Sends the notification; false when no notification service took it.
    bool send(const QString& summary, const QString& body, const QString& folder);
    // Notifications sent whose action or closing has not come yet.
    int waiting() const { return int(folders_.size()); }

Q_SIGNALS:
    // A notification was closed or its action ran: nothing more will come of it.
    void settled();

private Q_SLOTS:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    OpenFolder openFolder_;
    QHash<uint, QString> folders_; // by notification id
};
