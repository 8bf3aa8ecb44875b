// 数据库…, 按地区查找 and 统计 used on the shown windows: the person's own database files
// answering before the bundled one, networks found back from a place, counts by a column.
#include "app/text.h"
#include "cli/ip_find_summary.h"
#include "ip_data/location_databases.h"
#include "ip_data/table_text.h"
#include "ip_data/user_databases.h"
#include "ip_lookup/batch_summary_view.h"
#include "ip_lookup/database_dialog.h"
#include "ip_lookup/ip_batch_table.h"
#include "ip_lookup/ip_batch_window.h"
#include "ipdb_writer.h"
#include "location_file_writers.h"
#include "lookup_harness.h"
#include "on_screen.h"
#include "scoped_env.h"

#include <QComboBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

constexpr auto A = IpdbWriter::V4;

// The files of one test: the bundled IPDB, a qqwry.dat and a ZX IPv6 file of the person's,
// a file that is no database, and the program's remembered values; installs go to a folder
// of the test's own.
struct Files {
    QTemporaryDir dir;
    ScopedEnv dataHome{"XDG_DATA_HOME", QFile::encodeName(dir.filePath("data"))};
    QString bundled = write("bundled.ipdb", bundledDatabase());
    QString qqwry = write("qqwry.dat", qqwryFile());
    QString zx = write("ipv6wry.db", zxFile());
    QString junk = write("notes.db", "这不是数据库\n");
    QSettings remembered{dir.filePath("zorvelta.conf"), QSettings::IniFormat};

    QString write(const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    static QByteArray bundledDatabase() {
        IpdbWriter writer;
        writer.add(A(1, 2, 4, 0), 24, {"中国", "北京", "北京", "", "", "旧数据"});
        // Also in qqwry.dat: 按地区查找 lists it once for each file.
        writer.add(A(1, 2, 6, 0), 24, {"中国", "北京", "北京", "", "", "联通"});
        writer.add(A(8, 8, 8, 0), 24, {"美国", "加利福尼亚州", "山景城", "", "", "谷歌"});
        writer.add(A(9, 9, 0, 0), 16, {"中国", "北京", "北京", "", "", "联通"});
        return writer.build().bytes;
    }
    static QByteArray qqwryFile() {
        QqwryWriter writer;
        writer.add(ipv4(1, 2, 4, 0), ipv4(1, 2, 4, 255), toGbk(QStringLiteral("北京市")),
                   toGbk(QStringLiteral("联通")));
        writer.add(ipv4(1, 2, 5, 0), ipv4(1, 2, 5, 127), toGbk(QStringLiteral("北京市")),
                   toGbk(QStringLiteral("电信")));
        writer.add(ipv4(1, 2, 6, 0), ipv4(1, 2, 6, 255), toGbk(QStringLiteral("北京市")),
                   toGbk(QStringLiteral("联通")));
        return writer.build(toGbk(QStringLiteral("2024年01月17日IP数据")));
    }
    static QByteArray zxFile() {
        ZxWriter writer;
        writer.add(0, "IANA保留地址", "");
        writer.add(0x2400000000000000ull, "中国", "中国移动");
        writer.add(0x2401000000000000ull, "日本", "");
        return writer.build("20210511");
    }
};

QString label(const DatabaseWindowHarness& h) {
    return h.get<QLabel>("progressLabel")->toolTip().section(QLatin1Char('\n'), 0, 0);
}

// Types address into the single box as a person does and clicks 查询.
void lookUp(DatabaseWindowHarness& h, const char* address) {
    h.click("单选框1");
    h.get<IpAddressBox>("IP编辑框1")->setAddressText(address);
    h.click("按钮1");
}

// 数据库… clicked on window: the dialog, shown.
IpDatabaseDialog* openDatabases(QWidget* window) {
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("数据库")), Qt::LeftButton);
    IpDatabaseDialog* dialog = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (dialog = window->findChild<IpDatabaseDialog*>()) && dialog->isVisible(); },
        20000));
    if (!dialog)
        return nullptr;
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    return dialog;
}

void clickIn(QWidget* window, const char* name) {
    auto* control = window->findChild<QPushButton*>(QString::fromUtf8(name));
    ASSERT_NE(control, nullptr) << name;
    QTest::mouseClick(control, Qt::LeftButton);
}

// The list's rows: file, format, date, IPv4 and IPv6 networks.
QStringList rows(IpDatabaseDialog* dialog) {
    auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("数据库列表"));
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int column = 0; column < 5; ++column)
            cells << list->topLevelItem(i)->text(column);
        texts << cells.join(QLatin1Char('|'));
    }
    return texts;
}

void selectRow(IpDatabaseDialog* dialog, int row) {
    auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("数据库列表"));
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

IpBatchWindow* openBatch(DatabaseWindowHarness& h) {
    h.click("批量查询");
    auto* batch = h.window->findChild<IpBatchWindow*>();
    EXPECT_NE(batch, nullptr);
    if (batch) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(batch));
    }
    return batch;
}

// Chinese words come into a box from the input method, committed whole.
void typeWords(QWidget* box, const QString& words) {
    QTest::mouseClick(box, Qt::LeftButton);
    QInputMethodEvent commit;
    commit.setCommitString(words);
    QCoreApplication::sendEvent(box, &commit);
}

void lookUpText(IpBatchWindow* batch, const QString& text) {
    auto* input = batch->findChild<QPlainTextEdit*>(QStringLiteral("粘贴框"));
    input->setPlainText(text);
    QSignalSpy ended(batch, &IpBatchWindow::runEnded);
    clickIn(batch, "查询");
    ASSERT_TRUE(ended.wait(60000));
}

// The table as written out: address, network, place ... source, count; one line a row.
QStringList tableLines(const IpBatchTable& table) {
    TableText text(RowFormat::Tsv, true);
    table.writeRows(text);
    QStringList lines =
        QString::fromUtf8(text.bytes()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeFirst();
    return lines;
}

} // namespace

TEST(IpDatabaseChoice, AddedFilesAnswerFirstInTheirOrderAndAreRemembered) {
    Files files;
    const QString bundledRow =
        QStringLiteral("bundled.ipdb（随程序附带）|IPDB .ipdb|2026-09-16|4|0");
    {
        DatabaseWindowHarness h(files.bundled, {}, &files.remembered);
        lookUp(h, "1.2.4.5");
        EXPECT_TRUE(h.results().contains(QStringLiteral("北京 旧数据")))
            << h.results().toStdString();
        EXPECT_EQ(label(h), QStringLiteral("数据来源：离线数据库 2026-09-16"));

        IpDatabaseDialog* dialog = openDatabases(h.window.get());
        EXPECT_EQ(rows(dialog), QStringList{bundledRow});

        // A file that is no database is refused, and said why.
        h.desktop.answerFileDialog({files.junk});
        clickIn(dialog, "添加");
        ASSERT_EQ(h.desktop.messages.size(), 1);
        EXPECT_TRUE(h.desktop.messages[0].text.startsWith(
            QStringLiteral("“%1”不是能使用的 IP 数据库：").arg(files.junk)))
            << h.desktop.messages[0].text.toStdString();
        EXPECT_EQ(rows(dialog), QStringList{bundledRow});

        // Added, then installed: each goes first, with its format, date and networks.
        h.desktop.answerFileDialog({files.qqwry});
        clickIn(dialog, "添加");
        h.desktop.answerFileDialog({files.zx});
        clickIn(dialog, "安装");
        const QString installed = installedDatabaseFolder() + QStringLiteral("/ipv6wry.db");
        EXPECT_TRUE(QFile::exists(installed));
        // qqwry.dat: its three ranges, each one CIDR block (the version record is no network);
        // the ZX file its three entries.
        const QStringList added = {QStringLiteral("ipv6wry.db|ZX IPv6 ipv6wry.db|20210511|0|3"),
                                   QStringLiteral("qqwry.dat|纯真 qqwry.dat|2024年01月17日|3|0"),
                                   bundledRow};
        EXPECT_EQ(rows(dialog), added);
        EXPECT_EQ(h.desktop.messages.size(), 1);

        // The bundled one stays last; the person's files move.
        selectRow(dialog, 2);
        EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("上移"))->isEnabled());
        EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("移除"))->isEnabled());
        selectRow(dialog, 0);
        clickIn(dialog, "下移");
        EXPECT_EQ(rows(dialog), (QStringList{added[1], added[0], added[2]}));
        const QImage shown = onScreen(dialog);
        EXPECT_FALSE(shown.isNull());
        clickIn(dialog, "关闭");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 20000));

        // At once: the first file that knows the address answers, and the source line names it.
        lookUp(h, "1.2.4.5");
        EXPECT_TRUE(h.results().contains(QStringLiteral("地理位置：北京市 联通")))
            << h.results().toStdString();
        EXPECT_EQ(label(h), QStringLiteral("数据来源：qqwry.dat"));
        // One it does not know: the bundled one.
        lookUp(h, "8.8.8.8");
        EXPECT_TRUE(h.results().contains(QStringLiteral("谷歌"))) << h.results().toStdString();
        EXPECT_EQ(label(h), QStringLiteral("数据来源：bundled.ipdb"));
        lookUp(h, "2400::1");
        EXPECT_TRUE(h.results().contains(QStringLiteral("中国 中国移动")))
            << h.results().toStdString();
        EXPECT_EQ(label(h), QStringLiteral("数据来源：ipv6wry.db"));

        // 批量查询 asks the same, its source column naming the file.
        IpBatchWindow* batch = openBatch(h);
        ASSERT_NE(batch, nullptr);
        lookUpText(batch, QStringLiteral("1.2.4.5 8.8.8.8"));
        const QStringList lines = tableLines(batch->table());
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0].section(QLatin1Char('\t'), 9, 9), QStringLiteral("qqwry.dat"));
        EXPECT_EQ(lines[1].section(QLatin1Char('\t'), 9, 9), QStringLiteral("bundled.ipdb"));
        batch->close();
    }
    // Remembered: a new window asks the same files in the same order.
    DatabaseWindowHarness h(files.bundled, {}, &files.remembered);
    lookUp(h, "1.2.4.5");
    EXPECT_EQ(label(h), QStringLiteral("数据来源：qqwry.dat"));
    IpDatabaseDialog* dialog = openDatabases(h.window.get());
    ASSERT_EQ(rows(dialog).size(), 3);
    EXPECT_TRUE(rows(dialog)[0].startsWith(QStringLiteral("qqwry.dat|")));
    // Removed again: the bundled database alone answers, as before any was added.
    selectRow(dialog, 0);
    clickIn(dialog, "移除");
    selectRow(dialog, 0);
    clickIn(dialog, "移除");
    EXPECT_EQ(rows(dialog), QStringList{bundledRow});
    clickIn(dialog, "关闭");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 20000));
    lookUp(h, "1.2.4.5");
    EXPECT_TRUE(h.results().contains(QStringLiteral("北京 旧数据"))) << h.results().toStdString();
    EXPECT_EQ(label(h), QStringLiteral("数据来源：离线数据库 2026-09-16"));
    EXPECT_TRUE(userDatabases(&files.remembered).isEmpty());
}

TEST(IpDatabaseChoice, FindByPlaceListsTheNetworksOfZorveltaIpFindAndExportsThem) {
    Files files;
    keepUserDatabases(&files.remembered, {files.qqwry});
    DatabaseWindowHarness h(files.bundled, {}, &files.remembered);
    IpBatchWindow* batch = openBatch(h);
    ASSERT_NE(batch, nullptr);
    auto* words = batch->findChild<QLineEdit*>(QStringLiteral("地区词"));
    ASSERT_NE(words, nullptr);

    // What zorvelta ip --db qqwry.dat --db bundled.ipdb --find WORD... writes, as rows.
    const auto expected = [&](const QStringList& wanted) {
        LocationSet set;
        QString problem;
        EXPECT_TRUE(set.open({files.qqwry, files.bundled}, ByteSource::Access::Copy, &problem));
        std::string text;
        uint64_t count = 0;
        writeFoundNetworks(
            set, wanted, RowFormat::Tsv,
            [&](std::string_view line) {
                text += line;
                return true;
            },
            &count, &problem);
        QStringList lines;
        for (const QString& line :
             QString::fromStdString(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1))
            lines << line.section(QLatin1Char('\t'), 0, 9);
        return lines;
    };
    const auto shown = [&] {
        QStringList lines;
        for (const QString& line : tableLines(batch->table()))
            lines << line.section(QLatin1Char('\t'), 0, 9);
        return lines;
    };

    // A first search replaced by a second before it ends: the second's networks show.
    QSignalSpy ended(batch, &IpBatchWindow::searchEnded);
    typeWords(words, QStringLiteral("电信"));
    clickIn(batch, "按地区查找");
    words->clear();
    typeWords(words, QStringLiteral("北京 联通"));
    QTest::keyClick(words, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !batch->isSearching(); }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 60000));
    const QStringList beijing = expected({QStringLiteral("北京"), QStringLiteral("联通")});
    // 1.2.4.0/24 and 1.2.6.0/24 from qqwry.dat, 1.2.6.0/24 and 9.9.0.0/16 from the bundled
    // file: the network both hold is a row for each, with its source.
    ASSERT_EQ(beijing.size(), 4);
    EXPECT_EQ(shown(), beijing);
    EXPECT_TRUE(beijing[0].startsWith(QStringLiteral("1.2.4.0\t1.2.4.0/24\t")));
    EXPECT_TRUE(onScreenOnce(batch, [](const QImage& image) { return !image.isNull(); }).width() >
                0);

    // Exported with the window's export, as the table shows it.
    const QString saved = files.dir.filePath("found.tsv");
    h.desktop.answerFileDialog({saved}, 1);
    clickIn(batch, "导出");
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList savedLines =
        QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(savedLines.size(), 5);
    EXPECT_TRUE(savedLines[1].startsWith(QStringLiteral("1.2.4.0\t1.2.4.0/24\t")));
    batch->close();
}

// A status line longer than its place loses its middle on screen, never its end: the count
// of a search shows at the window's opening width.
TEST(IpDatabaseChoice, ALongStatusShowsItsCountAtTheOpeningWidth) {
    Files files;
    DatabaseWindowHarness h(files.bundled, {}, &files.remembered);
    IpBatchWindow* batch = openBatch(h);
    ASSERT_NE(batch, nullptr);
    auto* words = batch->findChild<QLineEdit*>(QStringLiteral("地区词"));
    auto* status = batch->findChild<QLabel*>(QStringLiteral("状态"));
    ASSERT_NE(words, nullptr);
    ASSERT_NE(status, nullptr);
    // Words every one of them in 1.2.6.0/24 and 9.9.0.0/16, repeated until the line is wider
    // than the status's place.
    const int place = status->contentsRect().width();
    QString typed = QStringLiteral("北京 联通");
    while (status->fontMetrics().horizontalAdvance(typed) < place)
        typed += QStringLiteral(" 中国 北京 联通");
    QSignalSpy ended(batch, &IpBatchWindow::searchEnded);
    typeWords(words, typed);
    clickIn(batch, "按地区查找");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 60000));
    const QString line = status->text();
    ASSERT_TRUE(line.endsWith(QStringLiteral("：2 个网段"))) << line.toStdString();
    ASSERT_EQ(status->contentsRect().width(), place);

    // The screen shows the same as a line that is the whole line with its middle left out. Each
    // is set on a cleared status and taken once painted.
    const QRect area(status->mapTo(batch, QPoint(0, 0)), status->size());
    const auto blank = [&](const QImage& screen) {
        return pixelsNotOfColour(screen, area, screen.pixelColor(area.topLeft()), 0) == 0;
    };
    const auto painted = [&](const QString& text) {
        status->clear();
        EXPECT_TRUE(blank(onScreenOnce(batch, blank)));
        status->setText(text);
        return onScreenOnce(batch, [&](const QImage& screen) { return !blank(screen); })
            .copy(area);
    };
    const QString shortened = status->fontMetrics().elidedText(line, Qt::ElideMiddle, place);
    ASSERT_TRUE(shortened.endsWith(QStringLiteral("：2 个网段")));
    ASSERT_NE(shortened, line);
    const QImage shown = painted(line);
    EXPECT_EQ(shown, painted(shortened)) << "the status's line is cut at its end";
    batch->close();
}

TEST(IpDatabaseChoice, SummaryCountsTheResultsByTheChosenColumnAsZorveltaIpSummary) {
    Files files;
    keepUserDatabases(&files.remembered, {files.qqwry});
    DatabaseWindowHarness h(files.bundled, {}, &files.remembered);
    IpBatchWindow* batch = openBatch(h);
    ASSERT_NE(batch, nullptr);
    const QString text =
        QStringLiteral("1.2.4.5 1.2.4.6 1.2.4.5\n1.2.5.1, 8.8.8.8 9.9.1.1 10.0.0.1\n");
    lookUpText(batch, text);

    auto* pages = batch->findChild<QTabWidget*>(QStringLiteral("结果页"));
    ASSERT_NE(pages, nullptr);
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
    auto* view = batch->findChild<BatchSummaryView*>(QStringLiteral("统计"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 20000));
    auto* column = view->findChild<QComboBox*>(QStringLiteral("统计列"));
    auto* table = view->findChild<QTableWidget*>(QStringLiteral("统计表"));

    // By carrier (the fourth entry), chosen with the keyboard.
    QTest::mouseClick(column, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return column->view()->isVisible(); }, 20000));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(column->view(), Qt::Key_Down);
    QTest::keyClick(column->view(), Qt::Key_Return);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return view->column() == AddressSummary::Column::Isp; }, 20000));

    // The same counts as zorvelta ip --summary --by isp over the same text.
    LocationSet set;
    QString problem;
    ASSERT_TRUE(set.open({files.qqwry, files.bundled}, ByteSource::Access::Copy, &problem));
    DatabaseAnswers answers(set);
    AddressSummary expected(AddressSummary::Column::Isp);
    const std::string utf8 = text.toStdString();
    ASSERT_TRUE(summariseText(answers, utf8, expected, &problem));
    const std::vector<AddressSummary::Row> wanted = expected.rows();
    ASSERT_EQ(table->rowCount(), int(wanted.size()));
    uint64_t sum = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        const AddressSummary::Row& want = wanted[size_t(row)];
        EXPECT_EQ(table->item(row, 0)->text(), QString::number(want.count));
        EXPECT_EQ(table->item(row, 1)->text(),
                  QString::fromStdString(AddressSummary::shareText(want.count, 7)));
        EXPECT_EQ(table->item(row, 2)->text(), QString::fromStdString(want.value));
        sum += table->item(row, 0)->text().toULongLong();
    }
    // Every address found counted: 联通 four times (1.2.4.5 twice, 1.2.4.6, and 9.9.1.1 from
    // the bundled file), the rest once.
    EXPECT_EQ(sum, 7u);
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("联通"));
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("4"));

    // Exported as the command line writes it.
    const QString saved = files.dir.filePath("summary.tsv");
    h.desktop.answerFileDialog({saved}, 1);
    clickIn(view, "导出统计");
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), expected.text(RowFormat::Tsv));
    batch->close();
}
