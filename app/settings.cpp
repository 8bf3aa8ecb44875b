#include "app/settings.h"

#include <QByteArray>

Settings Settings::Defaults() {
    Settings s;
    s.qqShowHost = QStringLiteral("http://qqshow-user.tencent.com");
    s.ipLocationHost = QStringLiteral("http://ip.zorvelta.net");
    s.forumUrl = QStringLiteral("http://bbs.zorvelta.net/");
    s.latestVersionUrl = QStringLiteral("http://bbs.zorvelta.net/thread-latest.html");
    s.chatContactUrl = QStringLiteral("http://bbs.zorvelta.net/contact.html");
    s.voiceRoomUrl = QStringLiteral("http://bbs.zorvelta.net/voice.html");
    return s;
}

static void Override(QString& value, const char* variable) {
    const QByteArray v = qgetenv(variable);
    if (!v.isEmpty())
        value = QString::fromUtf8(v);
}

Settings Settings::FromEnvironment() {
    Settings s = Defaults();
    Override(s.qqShowHost, "ZORVELTA_QQSHOW_HOST");
    Override(s.ipLocationHost, "ZORVELTA_IP_HOST");
    Override(s.forumUrl, "ZORVELTA_FORUM_URL");
    Override(s.latestVersionUrl, "ZORVELTA_LATEST_URL");
    Override(s.chatContactUrl, "ZORVELTA_CONTACT_URL");
    Override(s.voiceRoomUrl, "ZORVELTA_VOICE_URL");
    return s;
}
