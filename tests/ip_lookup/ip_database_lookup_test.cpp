#include "app/scratch_folder.h"
#include "app/settings.h"
#include "app/text.h"
#include "ip_data/ip_database.h"
#include "ip_data/ip_query.h"
#include "ip_data/ip_source.h"
#include "ip_data/query_ip_database.h"
#include "ipdb_writer.h"
#include "lookup_harness.h"
#include "on_screen.h"
#include "platform/ip_address_box.h"
#include "real_ip_database.h"
#include "scoped_env.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr auto A = IpdbWriter::V4;

IpdbWriter smallDatabase() {
    IpdbWriter writer;
    writer.add(A(8, 8, 8, 0), 24,
               {"美国", "加利福尼亚州", "圣克拉拉", "山景城", "", "谷歌公司DNS服务器", "US", "NA"});
    writer.add(A(183, 62, 0, 0), 16, {"中国", "广东", "广州", "", "", "电信", "CN", "AS"});
    writer.add(A(7, 7, 7, 0), 24, {"中国", "北京", "北京", "海淀区", "某大学", "教育网"});
    return writer;
}

// A database file in a folder of its own, for as long as the object lives.
struct DatabaseFile {
    QTemporaryDir dir;
    QString path;
    explicit DatabaseFile(const QByteArray& bytes) : path(dir.filePath("qqwry.ipdb")) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

QString block(const QString& address, const QString& location) {
    return QStringLiteral("官方数据查询结果：\n查  询IP：") + address +
           QStringLiteral("\n地理位置：") + location + "\n";
}

} // namespace

TEST(IpDatabaseLookup, LocationTextNamesThePlaceThenTheNetwork) {
    const struct {
        LocationRecord record;
        const char* text;
    } cases[] = {
        {{"中国", "广东", "广州", "", "", "电信"}, "广东广州 电信"},
        {{"美国", "加利福尼亚州", "圣克拉拉", "山景城", "", "谷歌公司DNS服务器"},
         "美国加利福尼亚州圣克拉拉山景城 谷歌公司DNS服务器"},
        {{"中国", "北京", "北京", "海淀区", "某大学", "教育网"}, "北京海淀区 教育网 某大学"},
        {{"中国", "广东", "广州", "", "DNS服务器", "电信"}, "广东广州 电信 DNS服务器"},
        {{"澳大利亚", "", "", "", "CloudFlare", "APNIC"}, "澳大利亚 APNIC CloudFlare"},
        {{"日本", "", "", "", "", ""}, "日本"},
        {{"中国", "", "", "", "", ""}, ""},
        {{"中国", "", "", "", "", "联通"}, "联通"},
        {{"", "", "", "", "本机地址", ""}, "本机地址"},
        {{"", "", "", "", "", ""}, ""},
        {{"IANA", "", "", "", "同名", "同名"}, "IANA 同名"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fromGbk(locationText(c.record)), QString::fromUtf8(c.text)) << c.text;
}

TEST(IpDatabaseLookup, OnlyFourDecimalOctetsMakeAnAddress) {
    const struct {
        const char* text;
        std::optional<uint32_t> address;
    } cases[] = {
        {"183.62.57.1", A(183, 62, 57, 1)},
        {"0.0.0.0", 0u},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"010.1.1.1", A(10, 1, 1, 1)},
        {"1.2.3.", {}},
        {".2.3.4", {}},
        {"1..3.4", {}},
        {"", {}},
        {"1.2.3", {}},
        {"1.2.3.4.5", {}},
        {"256.1.1.1", {}},
        {"1.2.3.1000", {}},
        {"1.2.3.-1", {}},
        {"1.2.3. 4", {}},
        {"a.b.c.d", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseIpv4(c.text), c.address) << c.text;
}

// The blocks are the web page's, byte for byte in layout; an address that is no address, or
// that has no record, gives the block with an empty location.
TEST(IpDatabaseLookup, AppendsOneBlockLaidOutLikeThePagesAnswer) {
    const QByteArray bytes = smallDatabase().build().bytes;
    const auto reader = IpdbReader::open(reinterpret_cast<const uchar*>(bytes.constData()),
                                         uint64_t(bytes.size()), nullptr);
    ASSERT_TRUE(reader);
    const struct {
        const char* address;
        const char* location;
    } cases[] = {
        {"183.62.57.1", "广东广州 电信"},
        {"8.8.8.8", "美国加利福尼亚州圣克拉拉山景城 谷歌公司DNS服务器"},
        {"9.9.9.9", ""},
        {"183.62.57.", ""},
        {".62.57.1", ""},
        {"1..1.1", ""},
    };
    DatabaseAnswers answers(*reader);
    for (const auto& c : cases) {
        QList<QByteArray> blocks;
        EXPECT_TRUE(queryIpDatabase(answers, c.address,
                                    [&](const QByteArray& block) { blocks.append(block); }));
        ASSERT_EQ(blocks.size(), 1) << c.address;
        EXPECT_EQ(blocks[0], buildResultBlock(c.address, toGbk(QString::fromUtf8(c.location))))
            << c.address;
    }
}

TEST(IpDatabaseLookup, SourceIsTheHostWhenSetElseAWorkingDatabaseElseThePage) {
    const DatabaseFile good(smallDatabase().build().bytes);
    const DatabaseFile damaged(smallDatabase().build().bytes.left(20));
    QTemporaryDir empty;
    const IpDatabase present(good.path);
    const IpDatabase broken(damaged.path);
    const IpDatabase missing(empty.filePath("qqwry.ipdb"));

    Settings unset = Settings::defaults();
    Settings set = unset;
    set.ipLocationHost = QStringLiteral("http://127.0.0.1:8080");
    set.ipLocationHostSet = true;
    const QString page = QStringLiteral("数据来源：网页 ") + unset.ipLocationHost;

    const struct {
        const char* name;
        const Settings& settings;
        const IpDatabase* database;
        bool usesDatabase;
        QString label;
    } cases[] = {
        {"host set, database present", set, &present, false,
         QStringLiteral("数据来源：网页 http://127.0.0.1:8080")},
        {"host set, none opened", set, nullptr, false,
         QStringLiteral("数据来源：网页 http://127.0.0.1:8080")},
        {"host set, database damaged", set, &broken, false,
         QStringLiteral("数据来源：网页 http://127.0.0.1:8080")},
        {"unset, database present", unset, &present, true,
         QStringLiteral("数据来源：离线数据库 2026-09-16")},
        {"unset, database missing", unset, &missing, false,
         QStringLiteral("未找到离线数据库，") + page},
        {"unset, database damaged", unset, &broken, false,
         QStringLiteral("离线数据库已损坏，") + page},
        {"unset, none opened", unset, nullptr, false, page},
    };
    for (const auto& c : cases) {
        const IpSource source = chooseIpSource(c.settings, c.database);
        EXPECT_EQ(source.database != nullptr, c.usesDatabase) << c.name;
        if (c.usesDatabase) {
            EXPECT_EQ(source.database, present.reader()) << c.name;
        }
        EXPECT_EQ(source.label, c.label) << c.name;
    }
    // Why the database is not used, and which file, is in the longer text.
    EXPECT_TRUE(chooseIpSource(unset, &broken).detail.contains(QStringLiteral("头部被截断")));
    EXPECT_TRUE(chooseIpSource(unset, &missing).detail.contains(missing.path()));
}

TEST(IpDatabaseLookup, EnvironmentSaysWhetherAHostWasSetAndWhereTheDatabaseIs) {
    const ScopedEnv noHost("ZORVELTA_IP_HOST", {});
    const ScopedEnv noFile("ZORVELTA_IP_DB", {});
    const NoInstalledData beside;
    Settings plain = Settings::fromEnvironment();
    EXPECT_FALSE(plain.ipLocationHostSet);
    EXPECT_EQ(plain.ipLocationHost, Settings::defaults().ipLocationHost);
    EXPECT_EQ(plain.ipDatabasePath, QCoreApplication::applicationDirPath() + "/qqwry.ipdb");

    const ScopedEnv host("ZORVELTA_IP_HOST", "http://127.0.0.1:9");
    const ScopedEnv file("ZORVELTA_IP_DB", "/elsewhere/other.ipdb");
    Settings given = Settings::fromEnvironment();
    EXPECT_TRUE(given.ipLocationHostSet);
    EXPECT_EQ(given.ipLocationHost, QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(given.ipDatabasePath, QStringLiteral("/elsewhere/other.ipdb"));
}

// The real database, when set-up has fetched it beside the program.
TEST(IpDatabaseLookup, RealDatabaseKnowsGuangzhouAndGoogle) {
    SKIP_WITHOUT_REAL_IP_DATABASE()
    const QString path = realIpDatabasePath();
    const IpDatabase database(path);
    ASSERT_EQ(database.state(), IpDatabase::State::Ready) << database.problem().toStdString();
    DatabaseAnswers answers(*database.reader());
    auto locate = [&](const char* address) {
        QByteArray block;
        EXPECT_TRUE(queryIpDatabase(answers, address, [&](const QByteArray& b) { block = b; }));
        return fromGbk(block);
    };
    const QString guangzhou = locate("183.62.57.1");
    for (const char* name : {"广东", "广州", "电信"})
        EXPECT_TRUE(guangzhou.contains(QString::fromUtf8(name))) << guangzhou.toStdString();
    const QString google = locate("8.8.8.8");
    for (const char* name : {"美国", "谷歌"})
        EXPECT_TRUE(google.contains(QString::fromUtf8(name))) << google.toStdString();
    EXPECT_TRUE(database.buildDate().isValid());
}

namespace {

// The lookup window of a program whose database is the given file; were the page asked, the
// local server would see it and answer.
struct DatabaseHarness : DatabaseFile, DatabaseWindowHarness {
    explicit DatabaseHarness(const QByteArray& bytes, const QString& overrides = {})
        : DatabaseFile(bytes), DatabaseWindowHarness(DatabaseFile::path, overrides) {
        server.setHandler(answerWithLocation);
    }
    QString label() const { return get<QLabel>("progressLabel")->text(); }
};

} // namespace

TEST(IpDatabaseLookup, WindowAnswersFromTheDatabaseAndSaysSo) {
    DatabaseHarness h(smallDatabase().build().bytes);
    auto* label = h.get<QLabel>("progressLabel");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(h.label(), QStringLiteral("数据来源：离线数据库 2026-09-16"));

    // A person types the address into the single box and presses the button.
    h.click("单选框1");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->geometry(), QRect(113, 212, 252, 16));
    // The click gave the box the focus; each key goes where the focus is, as a person types.
    for (const char key : std::string("183.62.57.1"))
        QTest::keyClick(QApplication::focusWidget(), key);
    h.click("按钮1");
    EXPECT_EQ(h.results(), block("183.62.57.1", QStringLiteral("广东广州 电信")));
    EXPECT_TRUE(h.desktop.messages.isEmpty());
    EXPECT_TRUE(h.server.requests.isEmpty());

    // On screen: the label's text is painted.
    QTest::qWait(50);
    const QImage labelShot = label->grab().toImage();
    EXPECT_FALSE(labelShot.isNull());
    bool labelHasInk = false;
    for (int y = 0; y < labelShot.height() && !labelHasInk; ++y)
        for (int x = 0; x < labelShot.width() && !labelHasInk; ++x)
            labelHasInk = qGray(labelShot.pixel(x, y)) < 100;
    EXPECT_TRUE(labelHasInk);

    // A range: the same order, blocks and progress as the page gives, blank octets and all.
    h.click("单选框2");
    EXPECT_EQ(label->geometry(), QRect(113, 157, 252, 16));
    EXPECT_EQ(h.label(), QStringLiteral("数据来源：离线数据库 2026-09-16"));
    h.get<IpAddressBox>("IP编辑框2")->setAddressText("7.7.7.254");
    h.get<IpAddressBox>("IP编辑框3")->setAddressText("7.7.8.255");
    h.click("按钮1");
    const QString beijing = QStringLiteral("北京海淀区 教育网 某大学");
    EXPECT_EQ(h.results(), block("7.7.7.254", beijing) + block("7.7.7.255", beijing) +
                               block("7.7.8.254", {}) + block("7.7.8.255", {}));
    // The source line comes back when the run ends, the count in its tip.
    EXPECT_EQ(h.label(), QStringLiteral("数据来源：离线数据库 2026-09-16"));
    EXPECT_TRUE(label->toolTip().endsWith(QStringLiteral("上次查询：已查询 4 / 4 个地址")));

    // A blank start octet runs from 0.
    h.get<IpAddressBox>("IP编辑框2")->setAddressText("183.62.57.");
    h.get<IpAddressBox>("IP编辑框3")->setAddressText("183.62.57.1");
    h.click("按钮1");
    EXPECT_EQ(h.results(), block("183.62.57.0", QStringLiteral("广东广州 电信")) +
                               block("183.62.57.1", QStringLiteral("广东广州 电信")));
    EXPECT_TRUE(h.desktop.messages.isEmpty());
    EXPECT_TRUE(h.server.requests.isEmpty());
}

// With a corrections file, the source line says so and names its bad line in the tip; an
// answer from a correction is said on screen there, and in its block's heading.
TEST(IpDatabaseLookup, SourceLineShowsAnAnswerFromACorrection) {
    QTemporaryDir dir;
    QFile overrides(dir.filePath("ip-overrides.tsv"));
    ASSERT_TRUE(overrides.open(QIODevice::WriteOnly));
    overrides.write("183.62.57.0/28\t广东广州 本公司机房\nbad\tx\n");
    overrides.close();
    DatabaseHarness h(smallDatabase().build().bytes, overrides.fileName());
    auto* label = h.get<QLabel>("progressLabel");
    EXPECT_EQ(h.label(), QStringLiteral("数据来源：离线数据库+更正（1 行有误）"));
    for (const QString& told : {QStringLiteral("离线数据库 2026-09-16："),
                                QStringLiteral("本地更正 1 条：") + overrides.fileName(),
                                QStringLiteral("第 2 行：“bad”不是 IP 地址或网段")})
        EXPECT_TRUE(label->toolTip().contains(told)) << label->toolTip().toStdString();

    h.click("单选框1");
    QTest::qWait(50);
    const QRect area = label->geometry();
    const QImage before = onScreen(h.window.get()).copy(area);
    for (const char key : std::string("183.62.57.1"))
        QTest::keyClick(QApplication::focusWidget(), key);
    h.click("按钮1");
    EXPECT_EQ(h.results(), QStringLiteral("本地更正查询结果：\n查  询IP：183.62.57.1\n地理位置："
                                          "广东广州 本公司机房\n"));
    const QString said = QStringLiteral("数据来源：本地更正（第 1 行）");
    EXPECT_EQ(h.label(), said);
    QTest::qWait(50);
    const QImage shown = onScreen(h.window.get()).copy(area);
    EXPECT_NE(shown, before);
    EXPECT_TRUE(label->toolTip().contains(QStringLiteral("183.62.57.0/28 广东广州 本公司机房")));
    // What the screen shows there is what a fresh label with those words shows.
    QLabel reference(said, h.window.get());
    reference.setGeometry(area);
    reference.setFont(label->font());
    label->hide();
    reference.show();
    QTest::qWait(50);
    EXPECT_TRUE(onScreen(h.window.get()).copy(area) == shown);
    reference.hide();
    label->show();

    // A range: how many of its answers came from corrections.
    h.click("单选框2");
    h.get<IpAddressBox>("IP编辑框2")->setAddressText("183.62.57.14");
    h.get<IpAddressBox>("IP编辑框3")->setAddressText("183.62.57.17");
    h.click("按钮1");
    EXPECT_EQ(h.results(), QStringLiteral("本地更正查询结果：\n查  询IP：183.62.57.14\n地理位置："
                                          "广东广州 本公司机房\n"
                                          "本地更正查询结果：\n查  询IP：183.62.57.15\n地理位置："
                                          "广东广州 本公司机房\n") +
                               block("183.62.57.16", QStringLiteral("广东广州 电信")) +
                               block("183.62.57.17", QStringLiteral("广东广州 电信")));
    EXPECT_EQ(h.label(), QStringLiteral("数据来源：离线数据库，其中 2 个来自更正"));
    EXPECT_TRUE(h.desktop.messages.isEmpty());
    EXPECT_TRUE(h.server.requests.isEmpty());
}

// Damage found in the middle of a run is said once, in the label; the run ends there with no
// message box, and the page answers from then on.
TEST(IpDatabaseLookup, DamageFoundInARunEndsItAndThePageTakesOver) {
    IpdbWriter writer;
    for (int last = 0; last < 16; ++last)
        writer.add(A(183, 62, 57, last), 32, {"中国", "广东", "广州", "", "", "电信"});
    IpdbWriter::Image image = writer.build();
    // The last step to 183.62.57.3 points far outside the file.
    image.setChild(image.nodeAt(A(183, 62, 57, 3), 31), 1, 0xFFFFFFF0u);
    DatabaseHarness h(image.bytes);
    h.click("单选框2");
    h.get<IpAddressBox>("IP编辑框2")->setAddressText("183.62.57.1");
    h.get<IpAddressBox>("IP编辑框3")->setAddressText("183.62.57.9");
    h.click("按钮1");
    EXPECT_EQ(h.results(), block("183.62.57.1", QStringLiteral("广东广州 电信")) +
                               block("183.62.57.2", QStringLiteral("广东广州 电信")));
    EXPECT_FALSE(h.window->isRunning());
    EXPECT_TRUE(h.desktop.messages.isEmpty());
    EXPECT_TRUE(h.label().startsWith(QStringLiteral("离线数据库已损坏，数据来源：网页")))
        << h.label().toStdString();
    EXPECT_TRUE(
        h.get<QLabel>("progressLabel")->toolTip().contains(QStringLiteral("节点指向文件之外")));
    EXPECT_TRUE(h.server.requests.isEmpty());

    h.click("按钮1");
    EXPECT_EQ(h.server.requests.size(), 9);
    EXPECT_EQ(h.results(),
              blocksFor({"183.62.57.1", "183.62.57.2", "183.62.57.3", "183.62.57.4", "183.62.57.5",
                         "183.62.57.6", "183.62.57.7", "183.62.57.8", "183.62.57.9"}));
}

// A long run from the database stays stoppable from the button, like a run against the page.
TEST(IpDatabaseLookup, LongRunStopsAtTheButton) {
    DatabaseHarness h(smallDatabase().build().bytes);
    h.click("单选框2");
    h.get<IpAddressBox>("IP编辑框2")->setAddressText("183.62..");
    h.get<IpAddressBox>("IP编辑框3")->setAddressText("183.62.255.255");
    QTimer::singleShot(200, [&] { h.click("按钮1"); });
    h.click("按钮1");
    EXPECT_FALSE(h.window->isRunning());
    const int blocks = int(h.results().count(QStringLiteral("官方数据查询结果：")));
    EXPECT_GT(blocks, 0);
    EXPECT_LT(blocks, 65536);
    EXPECT_EQ(h.label(), QStringLiteral("数据来源：离线数据库 2026-09-16"));
    EXPECT_TRUE(h.get<QLabel>("progressLabel")
                    ->toolTip()
                    .endsWith(QStringLiteral("已查询 %1 / 65536 个地址").arg(blocks)));
    EXPECT_EQ(h.get<QPushButton>("按钮1")->text(), QStringLiteral("查  询 &A"));
}

// An IPv6 address pasted (Ctrl+V) over the IPv4 in the single box, or typed into it (a ":"
// turns the box into one field, with the digits and letters typed just before it), is looked up as itself by Return and by 查询, and
// the box shows it as written; emptied, the box is the four fields again. The range boxes
// refuse it with a word rather than count its digits as octets.
TEST(IpDatabaseLookup, AnIpv6AddressInTheBoxIsLookedUpAsWritten) {
    QTemporaryDir dir;
    QFile overrides(dir.filePath("ip-overrides.tsv"));
    ASSERT_TRUE(overrides.open(QIODevice::WriteOnly));
    overrides.write("2400:3200::/32\t浙江 某云\n");
    overrides.close();
    DatabaseHarness h(smallDatabase().build().bytes, overrides.fileName());
    auto* single = h.get<IpAddressBox>("IP编辑框1");
    single->setAddressText("8.8.8.8");
    QLineEdit* first = single->field(0);
    QTest::mouseClick(h.window->windowHandle(), Qt::LeftButton, {},
                      first->mapTo(h.window.get(), first->rect().center()));
    ASSERT_EQ(QApplication::focusWidget(), first);

    QGuiApplication::clipboard()->setText(QStringLiteral(" 2400:3200::1\n"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    const QString corrected =
        QStringLiteral("本地更正查询结果：\n查  询IP：2400:3200::1\n地理位置：浙江 某云\n");
    EXPECT_EQ(h.results(), corrected);
    EXPECT_EQ(single->addressText(), QStringLiteral("2400:3200::1"));

    // On screen the box is the one field, holding the address as it was written.
    QLineEdit* v6 = single->ipv6Field();
    ASSERT_TRUE(v6->isVisible());
    EXPECT_FALSE(first->isVisible());
    // (The focus elsewhere, so that no blinking cursor is caught half way.)
    h.get("编辑框1")->setFocus();
    const QRect area(v6->mapTo(h.window.get(), QPoint(0, 0)), v6->size());
    const QImage drawn = v6->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage shown;
    for (int wait = 0; wait < 200 && shown != drawn; ++wait) {
        QTest::qWait(25);
        shown = onScreen(h.window.get()).copy(area).convertToFormat(QImage::Format_RGB32);
    }
    EXPECT_EQ(shown, drawn);
    EXPECT_GT(pixelsNotOfColour(shown, shown.rect(), v6->palette().color(QPalette::Base), 60), 20);

    // Emptied, the four fields come back; typed: "::1", then "fe80::1" after "2400" typed
    // as digits first (which the fields split as 240 and 0).
    v6->selectAll();
    QTest::keyClick(v6, Qt::Key_Backspace);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(single->addressText(), QString());
    const struct {
        const char* keys;
        QString results;
    } typed[] = {
        {"::1", QStringLiteral("官方数据查询结果：\n查  询IP：::1\n地理位置：本机地址\n")},
        {"2400:3200::8",
         QStringLiteral("本地更正查询结果：\n查  询IP：2400:3200::8\n地理位置：浙江 "
                        "某云\n")},
        {"fe80::1", QStringLiteral("官方数据查询结果：\n查  询IP：fe80::1\n地理位置：链路本地\n")},
    };
    for (const auto& t : typed) {
        single->clear();
        QTest::mouseClick(h.window->windowHandle(), Qt::LeftButton, {},
                          first->mapTo(h.window.get(), first->rect().center()));
        for (const char* key = t.keys; *key; ++key) {
            // A ":" comes with Shift held, as on a keyboard.
            if (*key == ':')
                QTest::keyPress(QApplication::focusWidget(), Qt::Key_Shift);
            QTest::keyClick(QApplication::focusWidget(), *key,
                            *key == ':' ? Qt::ShiftModifier : Qt::NoModifier);
            if (*key == ':')
                QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Shift, Qt::ShiftModifier);
        }
        h.click("按钮1");
        EXPECT_EQ(h.results(), t.results) << t.keys;
        EXPECT_EQ(single->addressText(), QString::fromLatin1(t.keys));
    }
    EXPECT_TRUE(h.desktop.messages.isEmpty());
    EXPECT_TRUE(h.server.requests.isEmpty());

    // Not an address: said, nothing looked up.
    single->setAddressText("2400:::1");
    h.click("按钮1");
    ASSERT_EQ(h.desktop.messages.size(), 1);
    EXPECT_TRUE(h.desktop.messages.last().text.contains(QStringLiteral("不是完整的 IPv6 地址")));
    EXPECT_EQ(h.results(), QString());

    h.click("单选框2");
    h.get<IpAddressBox>("IP编辑框2")->setAddressText("2400:3200::1");
    h.get<IpAddressBox>("IP编辑框3")->setAddressText("2400:3200::5");
    h.click("按钮1");
    ASSERT_EQ(h.desktop.messages.size(), 2);
    EXPECT_TRUE(h.desktop.messages.last().text.startsWith(QStringLiteral("网段式查询只查 IPv4")));
    EXPECT_EQ(h.results(), QString());
}
