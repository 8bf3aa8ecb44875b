#pragma once

// A freshly opened IP lookup window talking to a local server, and the pages and blocks that
// server's answers give; shared by the window's tests.
#include "app/program_globals.h"
#include "app/scratch_folder.h"
#include "app/settings.h"
#include "app/text.h"
#include "http_test_server.h"
#include "ip_data/ip_database.h"
#include "ip_lookup/ip_lookup_window.h"
#include "platform/ip_address_box.h"
#include "scripted_desktop.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Failures then show the texts, not their UTF-16 code units.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}

inline QByteArray ipOf(const QByteArray& target) {
    const qsizetype from = target.indexOf("ip=") + 3;
    return target.mid(from, target.indexOf("&Submit=") - from);
}

inline QByteArray pageFor(const QByteArray& ip) {
    return "<html>\r\n<tr>\r\n" + QByteArray(22, ' ') + toGbk(QStringLiteral("地理位置：")) +
           "loc-" + ip + "</td>\r\n</html>";
}

inline void answerWithLocation(const HttpTestServer::Request& request, QTcpSocket* socket) {
    socket->write(HttpTestServer::response(200, pageFor(ipOf(request.target))));
}

// What the result box shows for these addresses, each answered by pageFor.
inline QString blocksFor(const QList<QByteArray>& ips) {
    QString text;
    for (const QByteArray& ip : ips)
        text += QStringLiteral("官方数据查询结果：\n查  询IP：") + ip +
                QStringLiteral("\n地理位置：loc-") + ip + "\n";
    return text;
}

inline QByteArray targetFor(const QByteArray& ip) {
    return "/ip/index.asp?ip=" + ip + "&Submit=%B2%E9%D1%AF";
}

// A freshly opened window, shown and active, talking to a local server.
struct Harness {
    HttpTestServer server;
    ProgramGlobals globals;
    ScriptedDesktop desktop;
    Settings settings = Settings::defaults();
    ScratchFolder scratch;
    std::unique_ptr<IpLookupWindow> window;

    Harness() {
        settings.ipLocationHost = server.baseUrl();
        settings.chatContactUrl = QStringLiteral("http://127.0.0.1:9/contact.html");
        server.setHandler(answerWithLocation);
        window = std::make_unique<IpLookupWindow>(AppContext{globals, desktop, settings, scratch});
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    template <class T = QWidget> T* get(const char* name) const {
        T* control = window->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    IpAddressBox* box(const char* name) const { return get<IpAddressBox>(name); }
    void click(const char* name) const { QTest::mouseClick(get(name), Qt::LeftButton); }
    QString results() const { return get<QPlainTextEdit>("编辑框1")->toPlainText(); }
    QString caption() const { return get<QPushButton>("按钮1")->text(); }

    bool hasFocus(const char* name) const {
        QWidget* focus = QApplication::focusWidget();
        QWidget* control = get(name);
        return focus && (focus == control || control->isAncestorOf(focus));
    }

    QList<QByteArray> targets() const {
        QList<QByteArray> list;
        for (const auto& request : server.requests)
            list.append(request.target);
        return list;
    }

    void startRange(const char* start, const char* end) {
        click("单选框2");
        box("IP编辑框2")->setAddressText(start);
        box("IP编辑框3")->setAddressText(end);
        click("按钮1");
    }
};

// A window whose offline database is the file at path, with corrections from the file at
// correctionsPath (none when empty) and the program's remembered values in remembered (none
// kept when null), shown and active. The local server would see any page request; it does
// not answer until a handler is set.
struct DatabaseWindowHarness {
    IpDatabase database;
    HttpTestServer server;
    ProgramGlobals globals;
    ScriptedDesktop desktop;
    Settings settings = Settings::defaults();
    ScratchFolder scratch;
    std::unique_ptr<IpLookupWindow> window;

    explicit DatabaseWindowHarness(const QString& path, const QString& correctionsPath = {},
                                   QSettings* remembered = nullptr)
        : database(path) {
        settings.ipLocationHost = server.baseUrl();
        settings.ipOverridesPath = correctionsPath;
        window = std::make_unique<IpLookupWindow>(
            AppContext{globals, desktop, settings, scratch, &database, nullptr, remembered});
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    template <class T = QWidget> T* get(const char* name) const {
        T* control = window->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    void click(const char* name) const { QTest::mouseClick(get(name), Qt::LeftButton); }
    QString results() const { return get<QPlainTextEdit>("编辑框1")->toPlainText(); }
};
