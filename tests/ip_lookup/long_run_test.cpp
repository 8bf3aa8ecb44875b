#include "heap_usage.h"
#include "lookup_harness.h"
#include "threaded_location_server.h"

#include <QLabel>
#include <QTextDocument>
#include <QTimer>
#include <functional>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kAddresses = 65536; // 1.2.0.0 to 1.2.255.255
constexpr long long kMiB = 1024 * 1024;

struct LongRun : Harness {
    ThreadedLocationServer fast;
    LongRun() { settings.ipLocationHost = fast.baseUrl(); }
    void start() { startRange("1.2..", "1.2.255.255"); }
};

} // namespace

// Over a whole /16 every address is asked once, in order, and its block shows. The heap grows
// by the results only, at a steady rate, and gives all of it back once the results are
// cleared: nothing else piles up over the run.
TEST(IpLookupLongRun, RangeOf65536AddressesKeepsOnlyItsResultsInMemory) {
    LongRun run;
    // Heap in use after this many addresses' results have reached the box.
    const int marks[] = {8192, 36864, kAddresses};
    std::vector<long long> heap;
    int results = 0;
    QObject::connect(run.get<QPlainTextEdit>("编辑框1")->document(), &QTextDocument::contentsChange,
                     [&](int, int removed, int added) {
                         // Clearing the box shows as edits of at most one character.
                         if (added - removed > 1 && ++results == marks[heap.size()])
                             heap.push_back(liveHeapBytes());
                     });
    const long long before = liveHeapBytes();
    run.start();

    EXPECT_FALSE(run.window->isRunning());
    EXPECT_TRUE(run.desktop.messages.isEmpty());
    EXPECT_EQ(run.fast.requestCount(), kAddresses);
    EXPECT_EQ(run.fast.outOfOrder(), 0);
    EXPECT_EQ(run.fast.lastAddress(), "1.2.255.255");
    {
        const QString text = run.results();
        EXPECT_EQ(text.count(QStringLiteral("官方数据查询结果：")), kAddresses);
        EXPECT_TRUE(text.startsWith(blocksFor({"1.2.0.0", "1.2.0.1"})));
        EXPECT_TRUE(text.endsWith(blocksFor({"1.2.255.254", "1.2.255.255"})));
    }
    EXPECT_TRUE(run.get<QLabel>("progressLabel")
                    ->toolTip()
                    .endsWith(QStringLiteral("已查询 %1 / %1 个地址").arg(kAddresses)));

    ASSERT_EQ(heap.size(), std::size(marks));
    const long long firstHalf = heap[1] - heap[0];
    const long long secondHalf = heap[2] - heap[1];
    const long long perAddress = (heap[2] - before) / kAddresses;
    std::printf("heap: %lld bytes an address; %lld KiB over addresses 8192-36864, %lld KiB over "
                "36864-65536\n",
                perAddress, firstHalf / 1024, secondHalf / 1024);
    EXPECT_LT(perAddress, 2048);
    // Growth that rose with the box's size would make the second half at least twice the
    // first; steps of the box's text buffer account for less than half again.
    EXPECT_LT(secondHalf, firstHalf * 3 / 2);

    // A blank single address clears the box before it complains: what the run kept goes.
    run.click("单选框1");
    run.click("按钮1");
    ASSERT_EQ(run.desktop.messages.size(), 1);
    EXPECT_EQ(run.results(), QString());
    const long long after = liveHeapBytes();
    std::printf("heap: %lld KiB above the start once the results are cleared\n",
                (after - before) / 1024);
    EXPECT_LT(after - before, 2 * kMiB);
}

// The stop control or the close box ends a long run at once: once the window says the run
// is over, no further request reaches the server, and at most the one in flight followed the
// stop.
TEST(IpLookupLongRun, StopOrCloseEndsTheRunAndNoRequestFollows) {
    const struct {
        const char* name;
        std::function<void(Harness&)> act;
        bool stillShown;
    } cases[] = {
        {"stop button", [](Harness& h) { h.click("按钮1"); }, true},
        {"close box", [](Harness& h) { h.window->close(); }, false},
    };
    for (const auto& c : cases) {
        LongRun run;
        int atStop = -1;
        QTimer watch;
        watch.callOnTimeout([&] {
            if (atStop < 0 && run.fast.requestCount() >= 2000) {
                atStop = run.fast.requestCount();
                c.act(run);
            }
        });
        watch.start(1ms);
        run.start();
        watch.stop();

        ASSERT_GE(atStop, 2000) << c.name;
        EXPECT_FALSE(run.window->isRunning()) << c.name;
        EXPECT_EQ(run.window->isVisible(), c.stillShown) << c.name;
        EXPECT_TRUE(run.desktop.messages.isEmpty()) << c.name;
        const int atEnd = run.fast.requestCount();
        QTest::qWait(300); // whatever was still on its way arrives meanwhile
        EXPECT_EQ(run.fast.requestCount(), atEnd) << c.name;
        EXPECT_LE(atEnd - atStop, 1) << c.name;
        const qsizetype shown = run.results().count(QStringLiteral("官方数据查询结果："));
        EXPECT_TRUE(shown == atEnd || shown == atEnd - 1)
            << c.name << ": " << shown << " of " << atEnd;
    }
}
