#include "app/program_globals.h"
#include "app/settings.h"
#include "app/text.h"
#include "ip_lookup/ip_lookup_window.h"
#include "lookup_harness.h"
#include "on_screen.h"
#include "platform/hyperlink_box.h"
#include "platform/ip_address_box.h"
#include "scripted_desktop.h"

#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

// The window opens as a click on the selected 单选框1 leaves it (height 300, the range set
// hidden, 单选框2 and 按钮1 moved), every other control in its designed place.
TEST(IpLookupWindow, OpensInTheSingleAddressLayoutWithEveryControlInPlace) {
    Harness h;
    EXPECT_EQ(h.window->windowTitle(), QStringLiteral("IP地址在线查询系统"));
    EXPECT_EQ(h.window->geometry(), QRect(50, 50, 380, 300));
    const struct {
        const char* name;
        const char* parent;
        QRect geometry;
        const char* text;
        bool shown;
    } controls[] = {
        {"编辑框1", nullptr, {7, 5, 360, 120}, "", true},
        {"单选框1", nullptr, {17, 136, 88, 16}, "普通式查询", true},
        {"单选框2", nullptr, {17, 210, 88, 24}, "网段式查询", true},
        {"分组框1", nullptr, {9, 150, 356, 56}, "", true},
        {"标签1", "分组框1", {13, 19, 80, 24}, "输入查询IP：", true},
        {"IP编辑框1", "分组框1", {94, 19, 248, 24}, "", true},
        {"分组框2", nullptr, {9, 175, 356, 107}, "", false},
        {"标签2", nullptr, {27, 202, 64, 16}, "起始地址：", false},
        {"IP编辑框2", nullptr, {98, 198, 248, 24}, "", false},
        {"标签3", nullptr, {27, 234, 63, 16}, "终止地址：", false},
        {"IP编辑框3", nullptr, {98, 229, 248, 24}, "", false},
        {"标签4", nullptr, {27, 260, 304, 16}, "注：如果部分网段不查询，请设为空。", false},
        {"按钮1", nullptr, {76, 238, 98, 24}, "查  询 &A", true},
        {"超级链接框2", nullptr, {240, 304, 136, 24}, "如有漏洞,点击这里", true},
    };
    for (const auto& c : controls) {
        QWidget* control = h.get(c.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget(), c.parent ? h.get(c.parent) : h.window.get()) << c.name;
        EXPECT_EQ(control->geometry(), c.geometry) << c.name;
        EXPECT_EQ(control->isVisible(), c.shown) << c.name;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(control))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            text = button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(control))
            text = group->title();
        else if (auto* edit = qobject_cast<QPlainTextEdit*>(control))
            text = edit->toPlainText();
        else if (auto* address = qobject_cast<IpAddressBox*>(control))
            text = address->addressText();
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name;
    }
    EXPECT_TRUE(h.hasFocus("IP编辑框1"));
    auto* result = h.get<QPlainTextEdit>("编辑框1");
    EXPECT_TRUE(result->isReadOnly());
    EXPECT_EQ(result->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(result->font().pixelSize(), 14);
    EXPECT_EQ(result->font().family(), QStringLiteral("宋体"));
    EXPECT_TRUE(h.get<QRadioButton>("单选框1")->isChecked());
    EXPECT_FALSE(h.get<QRadioButton>("单选框2")->isChecked());

    h.get<HyperlinkBox>("超级链接框2")->activate();
    EXPECT_EQ(h.desktop.openedUrls, QList<QUrl>{QUrl(h.settings.chatContactUrl)});
}

TEST(IpLookupWindow, RadioButtonsApplyTheirModeLayout) {
    const struct {
        const char* radio;
        int height;
        const char* focus;
        QPoint rangeRadio;
        QPoint button;
        bool rangeShown;
    } steps[] = {
        {"单选框2", 360, "IP编辑框2", {17, 155}, {76, 297}, true},
        {"单选框1", 300, "IP编辑框1", {17, 210}, {76, 238}, false},
        {"单选框1", 300, "IP编辑框1", {17, 210}, {76, 238}, false}, // the selected one again
        {"单选框2", 360, "IP编辑框2", {17, 155}, {76, 297}, true},
    };
    const char* rangeSet[] = {"分组框2", "标签2", "标签3", "标签4", "IP编辑框2", "IP编辑框3"};
    const char* singleSet[] = {"分组框1", "标签1", "IP编辑框1"};
    Harness h;
    for (const auto& s : steps) {
        h.click(s.radio);
        EXPECT_EQ(h.window->height(), s.height) << s.radio;
        EXPECT_EQ(h.window->width(), 380);
        EXPECT_TRUE(h.hasFocus(s.focus)) << s.radio;
        EXPECT_EQ(h.get("单选框2")->geometry(), QRect(s.rangeRadio, QSize(88, 24))) << s.radio;
        EXPECT_EQ(h.get("按钮1")->geometry(), QRect(s.button, QSize(98, 24))) << s.radio;
        for (const char* name : rangeSet)
            EXPECT_EQ(h.get(name)->isVisible(), s.rangeShown) << s.radio << " " << name;
        for (const char* name : singleSet)
            EXPECT_EQ(h.get(name)->isVisible(), !s.rangeShown) << s.radio << " " << name;
        EXPECT_TRUE(h.get<QRadioButton>(s.radio)->isChecked());
    }
}

TEST(IpLookupWindow, EachRefusalShowsItsMessageAndMovesTheFocus) {
    const struct {
        const char* radio;
        const char* single;
        const char* start;
        const char* end;
        int status;
        const char* message;
        const char* focus; // 按钮1 keeps the focus its click gave it
        int requests;
    } cases[] = {
        {"单选框1", "", "1.2.3.4", "1.2.3.4", 200, "请输入查询IP！！", "IP编辑框1", 0},
        {"单选框1", "1.2.3.4", "", "", 404, "读取信息失败！！", "按钮1", 1},
        {"单选框2", "1.2.3.4", "", "", 200, "输入查询的IP网段不能为空！！", "IP编辑框2", 0},
        {"单选框2", "", "1.2.200.4", "1.2.20.4", 200,
         "输入查询的IP网段不正确！！\n第 3 段：终止地址的 20 小于起始地址的 200。终止地址的每一段须"
         "不小于起始地址的同一段（空的一段不比较）。",
         "IP编辑框3", 0},
    };
    for (const auto& c : cases) {
        Harness h;
        h.server.answerAll(c.status, pageFor("x"));
        h.click(c.radio);
        h.box("IP编辑框1")->setAddressText(c.single);
        h.box("IP编辑框2")->setAddressText(c.start);
        h.box("IP编辑框3")->setAddressText(c.end);
        h.get<QPlainTextEdit>("编辑框1")->setPlainText("earlier results");
        h.click("按钮1");
        ASSERT_EQ(h.desktop.messages.size(), 1) << c.message;
        EXPECT_EQ(h.desktop.messages[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(h.desktop.messages[0].style, 0);
        EXPECT_EQ(h.desktop.messages[0].parent, h.window.get());
        EXPECT_TRUE(h.hasFocus(c.focus)) << c.message;
        EXPECT_EQ(h.server.requests.size(), c.requests) << c.message;
        EXPECT_EQ(h.results(), QString()) << c.message;
        EXPECT_EQ(h.caption(), QStringLiteral("查  询 &A"));
    }
}

// Right after opening, 单选框1 is selected: the single address is looked up, empty octets and
// all, and the range boxes are not read; then the window says which octets were blank.
TEST(IpLookupWindow, SingleLookupSendsThePartlyFilledAddressVerbatimAndSaysWhatIsMissing) {
    Harness h;
    h.box("IP编辑框1")->setAddressText("10..3.");
    h.box("IP编辑框2")->setAddressText("1.1.1.1");
    h.box("IP编辑框3")->setAddressText("1.1.1.9");
    h.click("按钮1");
    EXPECT_EQ(h.targets(), QList<QByteArray>{targetFor("10..3.")});
    EXPECT_EQ(h.results(), blocksFor({"10..3."}));
    ASSERT_EQ(h.desktop.messages.size(), 1);
    EXPECT_EQ(h.desktop.messages[0].text,
              QStringLiteral("查询的IP不完整：第 2、4 段为空。IP地址的四段都须填写 0 到 255 "
                             "之间的数值，查到的地理位置可能为空。"));
    EXPECT_EQ(h.desktop.messages[0].style, 0);
}

// The window opens in the single layout, so every field of the single address takes a click
// through the window and the source line shows; typing over an address looks up what was
// typed, not a mix of old and new digits.
TEST(IpLookupWindow, TypingOverTheShownAddressLooksUpWhatWasTyped) {
    Harness h;
    auto* single = h.box("IP编辑框1");
    for (int i = 0; i < 4; ++i) {
        QLineEdit* field = single->field(i);
        const QPoint at = field->mapTo(h.window.get(), field->rect().center());
        EXPECT_EQ(h.window->childAt(at), field) << "field " << i;
        QTest::mouseClick(h.window->windowHandle(), Qt::LeftButton, {}, at);
        EXPECT_EQ(QApplication::focusWidget(), field) << "field " << i;
    }
    auto* label = h.get<QLabel>("progressLabel");
    EXPECT_EQ(h.window->childAt(label->geometry().center()), label);

    const auto typeAt = [&](int index, const QString& keys) {
        QLineEdit* field = single->field(index);
        QTest::mouseClick(h.window->windowHandle(), Qt::LeftButton, {},
                          field->mapTo(h.window.get(), field->rect().center()));
        for (const QChar key : keys)
            QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    typeAt(0, "1.2.3.4");
    typeAt(0, "192.168.1.1");
    typeAt(0, "255.255.255.255");
    EXPECT_EQ(h.targets(), (QList<QByteArray>{targetFor("1.2.3.4"), targetFor("192.168.1.1"),
                                              targetFor("255.255.255.255")}));
    EXPECT_EQ(h.results(), blocksFor({"255.255.255.255"}));
}

TEST(IpLookupWindow, RangeRunsQueryEveryAddressInAscendingOrder) {
    using Span = std::array<int, 2>;
    const struct {
        const char* start;
        const char* end;
        std::array<Span, 4> octets; // expected low and high of each octet
    } cases[] = {
        // blank octets on both sides: octet 2 blank in both, octet 4 blank at the start
        {"10..2.", "10..3.99", {{{10, 10}, {0, 0}, {2, 3}, {0, 99}}}},
        {"1.1.1.", "1.1.1.255", {{{1, 1}, {1, 1}, {1, 1}, {0, 255}}}},
        {"9.9.9.9", "9.9.9.10", {{{9, 9}, {9, 9}, {9, 9}, {9, 10}}}},
        {"4.3.2.1", "4.3.2.1", {{{4, 4}, {3, 3}, {2, 2}, {1, 1}}}},
        {"1.2.3.5", "1.2.3.", {{{1, 1}, {2, 2}, {3, 3}, {5, 0}}}}, // 5 to blank: nothing
        {"", "0.0.1.2", {{{0, 0}, {0, 0}, {0, 1}, {0, 2}}}},       // start box blank
        {"0.0.0.7", "", {{{0, 0}, {0, 0}, {0, 0}, {7, 0}}}},       // end box blank
    };
    for (const auto& c : cases) {
        QList<QByteArray> ips;
        for (int a = c.octets[0][0]; a <= c.octets[0][1]; ++a)
            for (int b = c.octets[1][0]; b <= c.octets[1][1]; ++b)
                for (int x = c.octets[2][0]; x <= c.octets[2][1]; ++x)
                    for (int d = c.octets[3][0]; d <= c.octets[3][1]; ++d)
                        ips.append(QByteArray::number(a) + '.' + QByteArray::number(b) + '.' +
                                   QByteArray::number(x) + '.' + QByteArray::number(d));
        QList<QByteArray> targets;
        for (const QByteArray& ip : ips)
            targets.append(targetFor(ip));

        Harness h;
        h.startRange(c.start, c.end);
        EXPECT_EQ(h.targets(), targets) << c.start << " to " << c.end;
        EXPECT_EQ(h.results(), blocksFor(ips)) << c.start << " to " << c.end;
        EXPECT_TRUE(h.desktop.messages.isEmpty()) << c.start << " to " << c.end;
        // The source line is back; the count of the run is in its tip.
        EXPECT_EQ(h.get<QLabel>("progressLabel")->text(),
                  QStringLiteral("数据来源：网页 ") + h.settings.ipLocationHost);
        EXPECT_TRUE(h.get<QLabel>("progressLabel")
                        ->toolTip()
                        .endsWith(QStringLiteral("已查询 %1 / %1 个地址").arg(ips.size())));
        // The view follows the newest block.
        const QScrollBar* bar = h.get<QPlainTextEdit>("编辑框1")->verticalScrollBar();
        EXPECT_EQ(bar->value(), bar->maximum());
    }
}

TEST(IpLookupWindow, FailureInTheMiddleOfARangeKeepsTheEarlierBlocks) {
    Harness h;
    h.server.setHandler([](const HttpTestServer::Request& request, QTcpSocket* socket) {
        if (ipOf(request.target) == "7.7.7.4")
            socket->write(HttpTestServer::response(404, pageFor("7.7.7.4")));
        else
            answerWithLocation(request, socket);
    });
    h.startRange("7.7.7.1", "7.7.7.10");
    EXPECT_EQ(h.server.requests.size(), 4);
    EXPECT_EQ(h.results(), blocksFor({"7.7.7.1", "7.7.7.2", "7.7.7.3"}));
    ASSERT_EQ(h.desktop.messages.size(), 1);
    EXPECT_EQ(h.desktop.messages[0].text, QStringLiteral("读取信息失败！！"));
    EXPECT_EQ(h.desktop.messages[0].style, 0);
    EXPECT_FALSE(h.window->isRunning());
    EXPECT_EQ(h.caption(), QStringLiteral("查  询 &A"));
}

// While a run goes on, a second start and a mode change are refused, and 按钮1 is its stop
// control; the progress shows addresses done of the total.
TEST(IpLookupWindow, RunUnderWayRefusesASecondStartAndLayoutChanges) {
    Harness h;
    QString captionDuringRun;
    QString progressDuringRun;
    h.server.setHandler([&](const HttpTestServer::Request& request, QTcpSocket* socket) {
        if (ipOf(request.target) == "7.7.7.3")
            QTimer::singleShot(0, [&] {
                captionDuringRun = h.caption();
                progressDuringRun = h.get<QLabel>("progressLabel")->text();
                h.window->RunIpQuery();
                h.click("单选框1");
                h.window->ShowSingleMode();
            });
        answerWithLocation(request, socket);
    });
    h.startRange("7.7.7.1", "7.7.7.5");
    EXPECT_EQ(captionDuringRun, QStringLiteral("停  止 &A"));
    EXPECT_TRUE(progressDuringRun == QStringLiteral("已查询 2 / 5 个地址") ||
                progressDuringRun == QStringLiteral("已查询 3 / 5 个地址"))
        << progressDuringRun.toStdString();
    EXPECT_EQ(h.server.requests.size(), 5);
    EXPECT_EQ(h.results(), blocksFor({"7.7.7.1", "7.7.7.2", "7.7.7.3", "7.7.7.4", "7.7.7.5"}));
    EXPECT_TRUE(h.get<QRadioButton>("单选框2")->isChecked());
    EXPECT_EQ(h.window->height(), 360);
    EXPECT_TRUE(h.get("IP编辑框2")->isVisible());
    EXPECT_EQ(h.caption(), QStringLiteral("查  询 &A"));
    EXPECT_TRUE(h.get("单选框1")->isEnabled());
}

// The request in flight hangs; the stop or close comes while the run waits for it. If it
// were not aborted, the late answer below would add a fourth block.
TEST(IpLookupWindow, StopOrCloseInTheMiddleOfARunSendsNoFurtherRequest) {
    const struct {
        const char* name;
        std::function<void(Harness&)> act;
        bool stillShown;
    } cases[] = {
        {"stop button", [](Harness& h) { h.click("按钮1"); }, true},
        {"close box", [](Harness& h) { h.window->close(); }, false},
        {"dialog rejected", [](Harness& h) { h.window->reject(); }, false},
    };
    for (const auto& c : cases) {
        Harness h;
        h.window->setFetchTimeout(60s);
        h.server.setHandler([&](const HttpTestServer::Request& request, QTcpSocket* socket) {
            if (ipOf(request.target) != "7.7.7.4") {
                answerWithLocation(request, socket);
                return;
            }
            QTimer::singleShot(0, [&] { c.act(h); });
            QPointer<QTcpSocket> late(socket);
            const QByteArray answer = HttpTestServer::response(200, pageFor("7.7.7.4"));
            QTimer::singleShot(10s, socket, [late, answer] {
                if (late)
                    late->write(answer);
            });
        });
        h.startRange("7.7.7.1", "7.7.7.9");
        EXPECT_FALSE(h.window->isRunning()) << c.name;
        EXPECT_EQ(h.results(), blocksFor({"7.7.7.1", "7.7.7.2", "7.7.7.3"})) << c.name;
        EXPECT_TRUE(h.desktop.messages.isEmpty()) << c.name;
        EXPECT_EQ(h.window->isVisible(), c.stillShown) << c.name;
        QTest::qWait(50);
        EXPECT_EQ(h.server.requests.size(), 4) << c.name;
        EXPECT_EQ(h.caption(), QStringLiteral("查  询 &A")) << c.name;
        if (c.stillShown) {
            // A stopped run leaves the window ready for the next one.
            h.server.setHandler(answerWithLocation);
            h.click("按钮1");
            EXPECT_EQ(h.server.requests.size(), 13) << c.name;
        }
    }
}

namespace {

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

// While a lookup waits for its page the window still paints what changes, such as the user
// scrolling back through the results; once the run ends it paints as usual again.
TEST(IpLookupWindow, KeepsPaintingWhileALookupWaits) {
    Harness h;
    h.window->setFetchTimeout(60s);
    auto* box = h.get<QPlainTextEdit>("编辑框1");
    PaintCounter counter;
    box->viewport()->installEventFilter(&counter);
    bool paintedWhileWaiting = false;
    h.server.setHandler([&](const HttpTestServer::Request& request, QTcpSocket* socket) {
        if (ipOf(request.target) != "7.7.7.9") {
            answerWithLocation(request, socket);
            return;
        }
        // The last address hangs: scroll back to the top, see it painted, then stop.
        QTimer::singleShot(0, [&] {
            box->verticalScrollBar()->setValue(0);
            counter.paints = 0;
            paintedWhileWaiting = QTest::qWaitFor([&] { return counter.paints > 0; }, 5000);
            h.click("按钮1");
        });
    });
    h.startRange("7.7.7.1", "7.7.7.9");
    EXPECT_TRUE(paintedWhileWaiting);
    EXPECT_FALSE(h.window->isRunning());
    EXPECT_EQ(box->verticalScrollBar()->value(), 0);

    counter.paints = 0;
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 5000));
    EXPECT_TRUE(h.window->updatesEnabled());
}

namespace {

// How many pixels of the area differ clearly from its most common colour.
int inkPixels(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb paper = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(paper))
            paper = it.key();
    int ink = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (qAbs(qGray(it.key()) - qGray(paper)) > 64)
            ink += it.value();
    return ink;
}

// How many pixels of the area differ between two pictures of the same window.
int differingPixels(const QImage& a, const QImage& b, const QRect& area) {
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
}

} // namespace

// Typed and clicked as a person does, each lookup's blocks are on the screen as soon as the
// click is handled, in both modes, and a second lookup shows its own block, not the first's.
TEST(IpLookupWindow, EveryAnswerIsOnScreenWhenTheLookupReturns) {
    struct Case {
        const char* name;
        bool range;
        QList<QByteArray> start; // typed into IP编辑框1, or IP编辑框2 in range mode
        QByteArray end;          // range mode: typed into IP编辑框3
        QList<QByteArray> shownLast;
    };
    const std::vector<Case> cases = {
        {"single lookup", false, {"8.8.8.1"}, {}, {"8.8.8.1"}},
        {"a second single lookup", false, {"8.8.8.2"}, {}, {"8.8.8.2"}},
        {"a short range", true, {"7.7.7.1"}, "7.7.7.3", {"7.7.7.3"}},
        {"a range painted in several beats", true, {"7.7.6.0"}, "7.7.6.120", {"7.7.6.120"}},
        {"a single lookup after a range", false, {"9.9.9.9"}, {}, {"9.9.9.9"}},
    };
    Harness h;
    auto* resultBox = h.get<QPlainTextEdit>("编辑框1");
    const QRect textArea(resultBox->viewport()->mapTo(h.window.get(), QPoint(0, 0)),
                         resultBox->viewport()->size());
    const auto type = [&](const char* boxName, const QByteArray& address) {
        IpAddressBox* box = h.box(boxName);
        box->clear();
        QTest::mouseClick(box->field(0), Qt::LeftButton);
        // Keys go where the focus is: "." moves it on to the next field.
        for (char key : address)
            QTest::keyClick(QApplication::focusWidget(), key);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.range) {
            h.click("单选框2");
            type("IP编辑框2", c.start.first());
            type("IP编辑框3", c.end);
        } else {
            h.click("单选框1");
            type("IP编辑框1", c.start.first());
        }
        // Shown before the lookup, so the screen is up to date when it starts.
        QTest::qWait(50);
        h.click("按钮1");
        ASSERT_FALSE(h.window->isRunning());
        ASSERT_TRUE(h.results().endsWith(blocksFor(c.shownLast)));

        const QImage screen = onScreen(h.window.get());
        const QImage expected = h.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_GT(inkPixels(screen, textArea), 200) << "the result box shows text";
        EXPECT_EQ(differingPixels(screen, expected, textArea), 0)
            << "the screen shows the box as it now reads";
        // And it stays so once the event loop has run.
        QTest::qWait(100);
        EXPECT_EQ(differingPixels(onScreen(h.window.get()), expected, textArea), 0);
    }
}
