// When the QQ Show picture cannot be shown, the browser box shows a short Chinese page of
// ours, never the engine's error page or the service's bare answer.
#include "app/program_globals.h"
#include "app/scratch_folder.h"
#include "app/settings.h"
#include "http_test_server.h"
#include "main_window/main_window.h"
#include "platform/browser_box.h"
#include "platform/skin.h"
#include "scripted_desktop.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <memory>

namespace {

// What the page in the box says, as text, once it says something that contains expected
// (or after the wait, whatever it says then).
QString pageTextOnceItSays(QWebEngineView* view, const QString& expected) {
    // The engine answers later; what it answers outlives this call if it comes too late.
    auto text = std::make_shared<QString>();
    const bool said = QTest::qWaitFor(
        [&] {
            view->page()->toPlainText([text](const QString& t) { *text = t; });
            QTest::qWait(100);
            return text->contains(expected);
        },
        30000);
    Q_UNUSED(said); // the caller looks at the text
    return *text;
}

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

TEST(QqShowPages, AFailedPictureShowsOurOwnShortChinesePage) {
    HttpTestServer server;
    // Answers and never answers, by the number asked for.
    server.setHandler([](const HttpTestServer::Request& r, QTcpSocket* s) {
        if (r.target.startsWith("/404/"))
            s->write(HttpTestServer::response(404, "Not found", "text/plain"));
        else if (r.target.startsWith("/500/"))
            s->write(HttpTestServer::response(500, "Internal Server Error", "text/plain"));
        // "/777/": silence
    });
    const QString silentOrLive = server.baseUrl();
    const QString refused = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
    const struct {
        const char* number;
        QString host;
        QString says;
        QString small; // also on the page; empty: nothing more
    } cases[] = {
        {"404", silentOrLive, QStringLiteral("没有找到 QQ 号 404 的 QQ 秀"), {}},
        {"500", silentOrLive, QStringLiteral("连接不上 QQ 秀服务，请检查网络"),
         QStringLiteral("HTTP 500")},
        {"123", refused, QStringLiteral("连接不上 QQ 秀服务，请检查网络"),
         QStringLiteral("ERR_CONNECTION_REFUSED")},
        {"777", silentOrLive, QStringLiteral("连接不上 QQ 秀服务，请检查网络"),
         QStringLiteral("ERR_TIMED_OUT")},
    };
    for (const auto& c : cases) {
        ProgramGlobals globals;
        ScriptedDesktop desktop;
        Settings settings = Settings::defaults();
        ScratchFolder scratch;
        Skin skin;
        settings.qqShowHost = c.host;
        MainWindow window(AppContext{globals, desktop, settings, scratch, nullptr, &skin});
        window.show();
        auto* browser = window.findChild<BrowserBox*>(QStringLiteral("超文本浏览框1"));
        browser->setLoadTimeout(3000);
        QTest::keyClicks(window.findChild<QLineEdit*>(QStringLiteral("编辑框1")), c.number);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("按钮3")), Qt::LeftButton);

        const QString text = pageTextOnceItSays(browser->view(), c.says);
        EXPECT_TRUE(text.contains(c.says)) << c.number << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(c.small)) << c.number << ": " << text.toStdString();
        // Neither the service's bare answer nor the engine's own page.
        EXPECT_FALSE(text.contains(QLatin1String("Not found"))) << c.number;
        EXPECT_FALSE(text.contains(QLatin1String("Internal Server Error"))) << c.number;
        EXPECT_FALSE(text.contains(QStringLiteral("无法访问此网站"))) << c.number;
        // The address stays the designed one.
        EXPECT_EQ(browser->url().toString(), c.host + QLatin1Char('/') + c.number + "/10/0");
    }
}
