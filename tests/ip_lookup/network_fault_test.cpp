#include "faulty_servers.h"
#include "lookup_harness.h"

#include <QElapsedTimer>
#include <functional>

using namespace std::chrono_literals;

// The third address of a range meets a server or network that fails; the run must end at
// that address within the time-out with the designed message, keep what it found, and leave
// the window ready for the next run.
TEST(IpLookupNetworkFaults, EachFaultEndsTheRunWithTheMessageAndTheWindowStaysUsable) {
    const qint64 pastTheCap = 8 * 1024 * 1024 + 1;
    const struct {
        const char* name;
        HttpTestServer::Handler fault;
    } cases[] = {
        {"accepts and never answers", faulty::neverAnswers()},
        {"trickles one byte a second",
         faulty::trickles(HttpTestServer::response(200, pageFor("7.7.7.3")), 1s)},
        {"closes in the middle of the body", faulty::closesInTheBody(pageFor("7.7.7.3"))},
        {"closes without answering", faulty::closesAtOnce()},
        {"redirects to itself", faulty::redirectsToItself()},
        {"announced body past the cap", faulty::sendsABodyOf(pastTheCap, true)},
        {"unannounced body past the cap", faulty::sendsABodyOf(pastTheCap, false)},
        {"answers another protocol", faulty::answersNotHttp("SSH-2.0-OpenSSH_9.2\r\n")},
        {"answers binary bytes", faulty::answersNotHttp(QByteArray("\x16\x03\x01\x02\x00", 5))},
    };
    const auto timeout = 1500ms;
    for (const auto& c : cases) {
        Harness h;
        h.window->setFetchTimeout(timeout);
        h.server.setHandler([&](const HttpTestServer::Request& request, QTcpSocket* socket) {
            if (ipOf(request.target) == "7.7.7.3")
                c.fault(request, socket);
            else
                answerWithLocation(request, socket);
        });
        QElapsedTimer clock;
        clock.start();
        h.startRange("7.7.7.1", "7.7.7.5");
        // A hang guard only: a fault that the time-out did not end would take far longer.
        EXPECT_LT(clock.elapsed(), 10000) << c.name;

        EXPECT_FALSE(h.window->isRunning()) << c.name;
        ASSERT_EQ(h.desktop.messages.size(), 1) << c.name;
        EXPECT_EQ(h.desktop.messages[0].text, QStringLiteral("读取信息失败！！")) << c.name;
        EXPECT_EQ(h.results(), blocksFor({"7.7.7.1", "7.7.7.2"})) << c.name;
        for (const auto& request : h.server.requests)
            EXPECT_LE(ipOf(request.target), QByteArray("7.7.7.3")) << c.name;

        // The same window runs the range again, whole, once the server behaves.
        h.server.setHandler(answerWithLocation);
        h.desktop.messages.clear();
        h.click("按钮1");
        EXPECT_TRUE(h.desktop.messages.isEmpty()) << c.name;
        EXPECT_EQ(h.results(), blocksFor({"7.7.7.1", "7.7.7.2", "7.7.7.3", "7.7.7.4", "7.7.7.5"}))
            << c.name;
    }
}
