/*
 * Tests fetch and FetchUrl against a local HttpTestServer whose handler each test sets, covering
 * the result and body on success and failure, the size cap, the request target as sent,
 * cancelling, input while waiting, connection reuse, redirects, proxies, long heads and HTTPS.
 * Each test fills FetchOptions with a time-out, byte cap, cancel token, shared manager or input
 * control. fetch returns a FetchResult holding an outcome and a body, while FetchUrl returns the
 * body bytes alone. Most tests then read server.requests, which keeps every request the server
 * received in order, to check what went over the wire.
 */
#include "app/fetch_url.h"
#include "http_test_server.h"
#include "scoped_env.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A fetch manager that accepts the test server's own certificate, and no other unknown one.
std::unique_ptr<QNetworkAccessManager> trustingTheTestServer() {
    auto manager = newFetchManager();
    QObject::connect(manager.get(), &QNetworkAccessManager::sslErrors,
                     [](QNetworkReply* reply, const QList<QSslError>&) {
                         // Only the certificate equal to HttpTestServer::certificate() has its
                         // errors ignored, so a reply from any other unknown certificate still
                         // fails.
                         if (reply->sslConfiguration().peerCertificate() ==
                             HttpTestServer::certificate())
                             reply->ignoreSslErrors();
                     });
    return manager;
}

} // namespace

// For every case, fetch's body must equal the expected one, and that body is empty for each
// outcome other than Ok.
TEST(FetchUrl, EveryFailureGivesEmptyBytes) {
    // 1001 bytes is one over the 1000-byte cap the cases use, so a 1000-byte body is Ok while this
    // one is TooLarge.
    const QByteArray big(1001, 'x');
    const struct {
        const char* name;
        std::function<void(HttpTestServer&)> setUp;
        qint64 maxBytes;
        FetchOutcome outcome;
        QByteArray body;
    } cases[] = {
        {"answered", [](HttpTestServer& s) { s.answerAll(200, "page"); }, 1000, FetchOutcome::Ok,
         "page"},
        {"body exactly at the cap",
         [](HttpTestServer& s) { s.answerAll(200, QByteArray(1000, 'x')); }, 1000, FetchOutcome::Ok,
         QByteArray(1000, 'x')},
        {"not found",
         [](HttpTestServer& s) { s.answerAll(404, "no such page"); },
         1000,
         FetchOutcome::HttpError,
         {}},
        {"server error",
         [](HttpTestServer& s) { s.answerAll(500, "oops"); },
         1000,
         FetchOutcome::HttpError,
         {}},
        {"announced body over the cap",
         [&](HttpTestServer& s) { s.answerAll(200, big); },
         1000,
         FetchOutcome::TooLarge,
         {}},
        {"unannounced body over the cap",
         [&](HttpTestServer& s) {
             // The answer has no Content-Length and ends by closing the connection, so the size is
             // only known while the body is read, not from the head.
             s.setHandler([&](const HttpTestServer::Request&, QTcpSocket* socket) {
                 socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big);
                 socket->disconnectFromHost();
             });
         },
         1000,
         FetchOutcome::TooLarge,
         {}},
        {"never answers",
         [](HttpTestServer& s) {
             // A handler that never writes leaves the fetch to end at the 300 ms time-out, which
             // gives TimedOut.
             s.setHandler([](const HttpTestServer::Request&, QTcpSocket*) {});
         },
         1000,
         FetchOutcome::TimedOut,
         {}},
    };
    for (const auto& c : cases) {
        // A fresh server per case keeps one case's handler from answering another case's request.
        HttpTestServer server;
        c.setUp(server);
        FetchOptions options;
        // The short time-out keeps the "never answers" case quick; the other cases answer well
        // within it.
        options.timeout = 300ms;
        options.maxBytes = c.maxBytes;
        const FetchResult result = fetch(server.baseUrl().toUtf8() + "/p", options);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(result.body, c.body) << c.name;
        // FetchUrl given the same options must return exactly the body that fetch put in its
        // FetchResult, which is empty on every failure.
        EXPECT_EQ(FetchUrl(server.baseUrl().toUtf8() + "/p", options), c.body) << c.name;
    }
}

TEST(FetchUrl, RefusedConnectionAndBadAddressFail) {
    quint16 port;
    {
        // Port 0 lets the system pick a free port, and the server is destroyed at the end of the
        // block, so nothing listens there and the connection is refused.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    const FetchResult refused = fetch("http://127.0.0.1:" + QByteArray::number(port) + "/");
    EXPECT_EQ(refused.outcome, FetchOutcome::Failed);
    EXPECT_TRUE(refused.body.isEmpty());
    // A connection refused by the system itself fails at once, not at the time-out.
    FetchOptions patient;
    patient.timeout = 30s;
    // With a 30-second time-out, ending as Failed rather than TimedOut shows that the error came
    // from the connection attempt, not from the timer.
    EXPECT_EQ(fetch("http://255.255.255.255:9/", patient).outcome, FetchOutcome::Failed);
    // An address that cannot be parsed and an ftp scheme both end as Failed, not as an HTTP error.
    EXPECT_EQ(fetch("not an address").outcome, FetchOutcome::Failed);
    EXPECT_EQ(fetch("ftp://127.0.0.1/x").outcome, FetchOutcome::Failed);
}

TEST(FetchUrl, SendsTheAddressAsBuiltAndEscapesOnlyWhatCannotStandInARequestLine) {
    // Each case pairs the path as given with the target the server must receive: "\xb2\xe9 x#1|"
    // becomes "%B2%E9%20x%231%7C", while "%B2", the sub-delimiters and "./../" pass through
    // untouched.
    const struct {
        QByteArray path;
        QByteArray target;
    } cases[] = {
        {"/ip/index.asp?ip=1.2.3.4&Submit=%B2%E9%D1%AF",
         "/ip/index.asp?ip=1.2.3.4&Submit=%B2%E9%D1%AF"},
        {"/q?a=%25&b=(x)*,;=:@/?[]!$'", "/q?a=%25&b=(x)*,;=:@/?[]!$'"},
        {"/q?ip=\xb2\xe9 x#1|", "/q?ip=%B2%E9%20x%231%7C"},
        {"/q?a=100%&b=%B2%zz", "/q?a=100%25&b=%B2%25zz"}, // a lone "%" leaves the rest alone
        {"/ip/index.asp?ip=./../1..3./&Submit=%B2%E9%D1%AF",
         "/ip/index.asp?ip=./../1..3./&Submit=%B2%E9%D1%AF"},
    };
    HttpTestServer server;
    // The server's default answer is "ok", so each FetchUrl here succeeds without a handler being
    // set.
    for (const auto& c : cases)
        EXPECT_EQ(FetchUrl(server.baseUrl().toUtf8() + c.path), "ok") << c.path.constData();
    // One request per case, kept in order, lets index i be checked against case i.
    ASSERT_EQ(size_t(server.requests.size()), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(server.requests[i].method, "GET");
        EXPECT_EQ(server.requests[i].target, cases[i].target);
    }
}

TEST(FetchUrl, CancelAbortsTheWaitAndEveryLaterFetch) {
    HttpTestServer server;
    FetchCancel cancel;
    // The request is never answered; the cancel runs from the event loop once the request has
    // arrived, so the first fetch is still waiting when it comes.
    server.setHandler([&](const HttpTestServer::Request&, QTcpSocket*) {
        QTimer::singleShot(0, &cancel, &FetchCancel::cancel);
    });
    FetchOptions options;
    options.timeout = 30s; // a fetch that is not aborted ends as TimedOut, not Cancelled
    options.cancel = &cancel;
    EXPECT_EQ(fetch(server.baseUrl().toUtf8() + "/a", options).outcome, FetchOutcome::Cancelled);
    // The token stays cancelled, so the second fetch ends as Cancelled at once and is never sent;
    // only one request may reach the server.
    EXPECT_EQ(fetch(server.baseUrl().toUtf8() + "/b", options).outcome, FetchOutcome::Cancelled);
    // The short wait gives a stray request time to arrive before the count is checked.
    QTest::qWait(50);
    ASSERT_EQ(server.requests.size(), 1);
    // After reset the same options fetch normally again.
    cancel.reset();
    server.answerAll(200, "again");
    EXPECT_EQ(FetchUrl(server.baseUrl().toUtf8() + "/c", options), "again");
}

// While a fetch waits the program takes no input, except for the control that may stop it.
TEST(FetchUrl, WhileWaitingOnlyTheStopControlTakesInput) {
    QWidget window;
    auto* other = new QPushButton("other", &window);
    auto* stop = new QPushButton("stop", &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(other);
    layout->addWidget(stop);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    int otherClicks = 0;
    FetchCancel cancel;
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    QObject::connect(stop, &QPushButton::clicked, &cancel, &FetchCancel::cancel);
    HttpTestServer server;
    server.setHandler([&](const HttpTestServer::Request&, QTcpSocket*) {
        // Both clicks happen while the fetch waits. The click on "other" must be dropped, and the
        // click on "stop", the input control, must reach the cancel token.
        QTimer::singleShot(0, [&] {
            QTest::mouseClick(other, Qt::LeftButton);
            QTest::mouseClick(stop, Qt::LeftButton);
        });
    });
    FetchOptions options;
    options.timeout = 30s;
    options.cancel = &cancel;
    options.inputControl = stop;
    EXPECT_EQ(fetch(server.baseUrl().toUtf8() + "/", options).outcome, FetchOutcome::Cancelled);
    EXPECT_EQ(otherClicks, 0);
    // Once the wait is over, input flows again.
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(otherClicks, 1);
}

// Fetches through one manager share one connection; when the server has closed it in the
// meantime, the next fetch goes over a new one, and the request is sent once.
TEST(FetchUrl, ReusesTheConnectionAndReplacesOneTheServerClosed) {
    HttpTestServer server;
    const auto manager = newFetchManager();
    FetchOptions options;
    options.manager = manager.get();
    // peerPort on the server side is the client's port, so an equal port means the same connection
    // was used.
    QList<quint16> connections; // the client's port of each request's connection
    bool closeAfterAnswer = false;
    server.setHandler([&](const HttpTestServer::Request& request, QTcpSocket* socket) {
        connections.append(socket->peerPort());
        socket->write(HttpTestServer::response(200, request.target));
        if (closeAfterAnswer)
            socket->disconnectFromHost();
    });
    const QByteArray base = server.baseUrl().toUtf8();
    EXPECT_EQ(FetchUrl(base + "/1", options), "/1");
    EXPECT_EQ(FetchUrl(base + "/2", options), "/2");
    // The server closes the connection after answering /3, so /3 still travels on the first
    // connection and /4 must open a new one.
    closeAfterAnswer = true;
    EXPECT_EQ(FetchUrl(base + "/3", options), "/3");
    closeAfterAnswer = false;
    EXPECT_EQ(FetchUrl(base + "/4", options), "/4");
    EXPECT_EQ(FetchUrl(base + "/5", options), "/5");
    ASSERT_EQ(connections.size(), 5);
    EXPECT_EQ(connections[1], connections[0]);
    EXPECT_EQ(connections[2], connections[0]);
    EXPECT_NE(connections[3], connections[0]);
    EXPECT_EQ(connections[4], connections[3]);
    // Exactly five requests shows that none was sent twice when the closed connection was
    // replaced.
    EXPECT_EQ(server.requests.size(), 5);
}

TEST(FetchUrl, FollowsRedirectsUpToFifty) {
    HttpTestServer other;
    other.answerAll(200, "elsewhere");
    HttpTestServer server;
    server.setHandler([&](const HttpTestServer::Request& request, QTcpSocket* socket) {
        const QByteArray& target = request.target;
        QByteArray location;
        // "final" is a relative reference and must resolve to /final. Each /loop/n points to
        // /loop/n+1, so that chain ends only at the redirect limit.
        if (target == "/relative")
            location = "final";
        else if (target == "/chain/1")
            location = "/chain/2";
        else if (target == "/chain/2")
            location = "/final";
        else if (target == "/other")
            location = other.baseUrl().toUtf8() + "/x";
        else if (target.startsWith("/loop/"))
            location = "/loop/" + QByteArray::number(target.mid(6).toInt() + 1);
        else if (target == "/nowhere")
            location = "";
        if (target == "/final") {
            socket->write(HttpTestServer::response(200, "arrived"));
            return;
        }
        // /nowhere gets a 302 with no Location header, which the cases expect to end as HttpError.
        const QByteArray header =
            location.isEmpty() ? QByteArray() : "Location: " + location + "\r\n";
        socket->write(HttpTestServer::response(302, "moved", "text/html", header));
    });
    const struct {
        const char* path;
        FetchOutcome outcome;
        QByteArray body;
    } cases[] = {
        {"/relative", FetchOutcome::Ok, "arrived"},
        {"/chain/1", FetchOutcome::Ok, "arrived"},
        {"/other", FetchOutcome::Ok, "elsewhere"},
        {"/nowhere", FetchOutcome::HttpError, {}}, // a redirect that names no place
        {"/loop/1", FetchOutcome::Failed, {}},
    };
    FetchOptions options;
    options.timeout = 30s; // the loop must end at the redirect limit, not at the time-out
    for (const auto& c : cases) {
        const FetchResult result = fetch(server.baseUrl().toUtf8() + c.path, options);
        EXPECT_EQ(result.outcome, c.outcome) << c.path;
        EXPECT_EQ(result.body, c.body) << c.path;
    }
    // The first request and fifty redirects. (Qt may send one of them again on a new
    // connection when it drops the one that brought the redirect, so requests are not counted.)
    int furthest = 0;
    for (const auto& request : server.requests)
        if (request.target.startsWith("/loop/"))
            furthest = qMax(furthest, request.target.mid(6).toInt());
    // The first request /loop/1 plus fifty redirects reaches /loop/51, and the fetch goes no
    // further.
    EXPECT_EQ(furthest, 51);
}

// The usual proxy variables are honoured: the request goes to the proxy, for the whole
// address, unless no_proxy names the host.
TEST(FetchUrl, TakesItsProxyFromTheUsualVariables) {
    HttpTestServer proxy;
    proxy.answerAll(200, "via the proxy");
    HttpTestServer server;
    server.answerAll(200, "direct");
    const QByteArray address = server.baseUrl().toUtf8() + "/ip/index.asp?ip=1.2.3.4";
    const ScopedEnv httpProxy("http_proxy", proxy.baseUrl().toUtf8());
    // all_proxy is set empty so that only http_proxy decides the proxy.
    const ScopedEnv allProxy("all_proxy", {});
    {
        const ScopedEnv noProxy("no_proxy", {});
        EXPECT_EQ(FetchUrl(address), "via the proxy");
    }
    {
        // no_proxy naming the server's host sends the second fetch directly, so each server sees
        // exactly one request.
        const ScopedEnv noProxy("no_proxy", "localhost,127.0.0.1");
        EXPECT_EQ(FetchUrl(address), "direct");
    }
    ASSERT_EQ(proxy.requests.size(), 1);
    // Through the proxy, the request target is the whole address, query included, not only the
    // path.
    EXPECT_EQ(proxy.requests[0].target, address);
    EXPECT_EQ(server.requests.size(), 1);
}

// Qt's own reader takes a head of 70,000 bytes, as one field or as many, and the same reader
// serves both schemes: plain and TLS answers give the same result.
TEST(FetchUrl, ALongHeadGivesTheSameResultOverHttpAndHttps) {
    // A single header field holds 70,000 bytes on its own.
    const QByteArray oneField = "X-Long: " + QByteArray(70000, 'a') + "\r\n";
    QByteArray manyFields;
    // Fifty fields of 1400 value bytes each, plus their names, come to at least 70,000 bytes, as
    // the next line checks.
    for (int i = 0; i < 50; ++i)
        manyFields += "X-Field-" + QByteArray::number(i) + ": " + QByteArray(1400, 'b') + "\r\n";
    ASSERT_GE(manyFields.size(), 70000);
    const auto manager = trustingTheTestServer();
    FetchOptions options;
    options.timeout = 5s;
    options.manager = manager.get();
    for (const QByteArray& extra : {oneField, manyFields}) {
        for (const auto scheme : {HttpTestServer::Scheme::Http, HttpTestServer::Scheme::Https}) {
            // Each scheme gets its own server, and the manager trusts its certificate when the
            // scheme is Https.
            HttpTestServer server(scheme);
            server.setHandler([&](const HttpTestServer::Request&, QTcpSocket* socket) {
                socket->write(HttpTestServer::response(200, "page", "text/html", extra));
            });
            const FetchResult result = fetch(server.baseUrl().toUtf8() + "/", options);
            EXPECT_EQ(result.outcome, FetchOutcome::Ok) << server.baseUrl().toStdString();
            EXPECT_EQ(result.body, "page") << server.baseUrl().toStdString();
        }
    }
}

TEST(FetchUrl, NeverFollowsARedirectFromHttpsDownToHttp) {
    HttpTestServer plain;
    plain.answerAll(200, "plain");
    HttpTestServer secure(HttpTestServer::Scheme::Https);
    secure.setHandler([&](const HttpTestServer::Request& request, QTcpSocket* socket) {
        // Only /down points to the plain server; every other target on the secure server redirects
        // to its own /x.
        const QByteArray location = request.target == "/down" ? plain.baseUrl().toUtf8() + "/x"
                                                              : secure.baseUrl().toUtf8() + "/x";
        if (request.target == "/x")
            socket->write(HttpTestServer::response(200, "secure"));
        else
            socket->write(HttpTestServer::response(302, "moved", "text/html",
                                                   "Location: " + location + "\r\n"));
    });
    const auto manager = trustingTheTestServer();
    FetchOptions options;
    options.manager = manager.get();
    // A redirect that stays on HTTPS is followed, as this fetch shows.
    EXPECT_EQ(FetchUrl(secure.baseUrl().toUtf8() + "/same", options), "secure");
    EXPECT_EQ(fetch(secure.baseUrl().toUtf8() + "/down", options).outcome, FetchOutcome::Failed);
    // The plain server never receiving a request shows the downgrade was refused before any
    // connection to it.
    EXPECT_TRUE(plain.requests.isEmpty());
}
