#include "app/program_globals.h"
#include "app/scratch_folder.h"
#include "app/settings.h"
#include "ip_lookup/ip_batch_table.h"
#include "ip_lookup/ip_batch_window.h"
#include "ip_data/ip_database.h"
#include "ip_lookup/ip_lookup_window.h"
#include "ipdb_writer.h"
#include "lookup_harness.h"
#include "on_screen.h"
#include "real_ip_database.h"
#include "scripted_desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <memory>

// Failures then show the texts, one a line.
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << texts.join(QLatin1Char('|')).toStdString();
}

namespace {

// The lookup window of a program whose offline database is the file at path.
struct DatabaseWindow : DatabaseWindowHarness {
    using DatabaseWindowHarness::DatabaseWindowHarness;

    // 批量查询… clicked: the window it opens, shown and active.
    IpBatchWindow* openBatch() const {
        click("批量查询");
        auto* batch = window->findChild<IpBatchWindow*>();
        EXPECT_NE(batch, nullptr);
        if (batch) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(batch));
        }
        return batch;
    }
};

const QString kRealDatabase = realIpDatabasePath();

template <class T> T* part(IpBatchWindow* batch, const char* name) {
    T* control = batch->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// Pastes text into the shown window as a person does (Ctrl+V in the paste box), clicks 查询
// and waits for the run to end.
void pasteAndLookUp(IpBatchWindow* batch, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    auto* input = part<QPlainTextEdit>(batch, "粘贴框");
    QTest::mouseClick(input->viewport(), Qt::LeftButton);
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    QSignalSpy ended(batch, &IpBatchWindow::runEnded);
    QTest::mouseClick(part<QPushButton>(batch, "查询"), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(60000));
}

QString cell(QTableView* view, int row, int column) {
    return view->model()->index(row, column).data().toString();
}

QStringList column(QTableView* view, int column) {
    QStringList values;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        values.append(cell(view, row, column));
    return values;
}

int inkPixels(const QImage& image, const QRect& area) {
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

// Where a cell of the view lies in its window's coordinates (row may be one past the last).
QRect cellOnWindow(QTableView* view, int row, int column) {
    const QRect inViewport(view->columnViewportPosition(column),
                           view->verticalHeader()->defaultSectionSize() * row,
                           view->columnWidth(column), view->verticalHeader()->defaultSectionSize());
    return inViewport.translated(view->viewport()->mapTo(view->window(), QPoint(0, 0)))
        .adjusted(2, 2, -2, -2);
}

void clickHeader(QTableView* view, int column) {
    QHeaderView* header = view->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Writes the file whole and gives its path.
QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
}

const QByteArray kBom = "\xEF\xBB\xBF";

} // namespace

// A log pasted into the shown window: every IPv4 and IPv6 address in it, with ports and
// brackets around, is found and looked up in the real database, one row an address with the
// times it came; the rows are painted; a header click sorts addresses as numbers, not as text;
// Ctrl+C copies the selected rows as tab-separated lines.
TEST(IpBatchWindow, PastedLogIsLookedUpSortedAndCopied) {
    SKIP_WITHOUT_REAL_IP_DATABASE()
    DatabaseWindow w(kRealDatabase);
    IpBatchWindow* batch = w.openBatch();
    ASSERT_NE(batch, nullptr);
    // No progress bar before a run: an empty one looks like a box to type in.
    auto* progress = batch->findChild<QProgressBar*>(QStringLiteral("进度条"));
    ASSERT_NE(progress, nullptr);
    const QRect barArea = progress->geometry();
    ASSERT_FALSE(barArea.isEmpty());
    const auto colours = [&](const QImage& screen) {
        QSet<QRgb> seen;
        for (int y = barArea.top(); y <= barArea.bottom(); ++y)
            for (int x = barArea.left(); x <= barArea.right(); ++x)
                seen.insert(screen.pixel(x, y));
        return seen.size();
    };
    const QImage before = onScreen(batch);
    ASSERT_FALSE(before.isNull());
    EXPECT_EQ(colours(before), 1) << "only the window's background where the bar goes";
    const QString log =
        QStringLiteral("2026-12-13 10:00:01 GET /index.html from 183.62.57.1:51234 200\n"
                       "2026-12-13 10:00:02 client [2400:3200::1]:443 agent v1.2.3.4.5\n"
                       "8.8.8.8 - - \"GET / HTTP/1.1\" 200\n"
                       "10.0.0.1,9.9.9.9,\t183.62.57.1\n"
                       "host1.2.3.4x std::vector\n");
    pasteAndLookUp(batch, log);
    auto* view = part<QTableView>(batch, "结果表");
    using C = IpBatchTable::Column;
    const QStringList found = {"183.62.57.1", "2400:3200::1", "8.8.8.8",
                               "10.0.0.1",    "9.9.9.9",      "1.2.3.4"};
    EXPECT_EQ(column(view, C::AddressColumn), found);
    EXPECT_EQ(column(view, C::CountColumn), QStringList({"2", "1", "1", "1", "1", "1"}));
    EXPECT_EQ(column(view, C::SourceColumn), QStringList(6, QStringLiteral("离线数据库")));
    EXPECT_EQ(cell(view, 0, C::PlaceColumn), QStringLiteral("广东广州"));
    EXPECT_EQ(cell(view, 0, C::CarrierColumn), QStringLiteral("电信"));
    EXPECT_TRUE(cell(view, 0, C::NetworkColumn).startsWith(QStringLiteral("183.62.")));
    EXPECT_TRUE(cell(view, 2, C::PlaceColumn).contains(QStringLiteral("美国")));
    EXPECT_TRUE(cell(view, 1, C::NetworkColumn).startsWith(QStringLiteral("2400:3200:")));
    EXPECT_EQ(part<QLabel>(batch, "状态")->text(), QStringLiteral("完成：7 个地址，6 个不同"));

    // On screen: each row's address and place are painted, nothing below the last row, and
    // the bar, full, in its place.
    QImage screen = onScreenOnce(batch, [&](const QImage& shown) {
        for (int row = 0; row < 6; ++row)
            if (inkPixels(shown, cellOnWindow(view, row, C::PlaceColumn)) <= 3)
                return false;
        return true;
    });
    EXPECT_EQ(progress->geometry(), barArea);
    EXPECT_GT(colours(screen), 1);
    for (int row = 0; row < 6; ++row) {
        EXPECT_GT(inkPixels(screen, cellOnWindow(view, row, C::AddressColumn)), 3) << row;
        EXPECT_GT(inkPixels(screen, cellOnWindow(view, row, C::PlaceColumn)), 3) << row;
    }
    EXPECT_EQ(inkPixels(screen, cellOnWindow(view, 6, C::AddressColumn)), 0);

    const struct {
        int column;
        QStringList addresses;
    } sorts[] = {
        {C::AddressColumn,
         {"1.2.3.4", "8.8.8.8", "9.9.9.9", "10.0.0.1", "183.62.57.1", "2400:3200::1"}},
        {C::AddressColumn, // the second click turns the order round
         {"2400:3200::1", "183.62.57.1", "10.0.0.1", "9.9.9.9", "8.8.8.8", "1.2.3.4"}},
        {C::CountColumn,
         {"1.2.3.4", "8.8.8.8", "9.9.9.9", "10.0.0.1", "2400:3200::1", "183.62.57.1"}},
    };
    for (const auto& s : sorts) {
        const QImage before = onScreen(batch).copy(cellOnWindow(view, 0, C::AddressColumn));
        clickHeader(view, s.column);
        EXPECT_EQ(column(view, C::AddressColumn), s.addresses);
        const QRect firstRow = cellOnWindow(view, 0, C::AddressColumn);
        const QImage after = onScreenOnce(
            batch, [&](const QImage& shown) { return shown.copy(firstRow) != before; });
        EXPECT_NE(after.copy(firstRow), before) << "the first row shows its new address";
    }

    // Rows 2 to 4 as shown now, selected with a click and a shift-click, copied with Ctrl+C.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(1, 0)).center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      view->visualRect(view->model()->index(3, 0)).center());
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
    ASSERT_EQ(lines.size(), 4) << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(lines[3], QString());
    for (int i = 0; i < 3; ++i) {
        QStringList expected;
        for (int c = 0; c < C::ColumnCount; ++c)
            expected.append(cell(view, i + 1, c));
        EXPECT_EQ(lines[i].split('\t'), expected) << i;
    }

    // The right-click menu does the same: 全选, then 复制选中的行 copies every row.
    const auto chooseFromMenu = [&](const QString& entry) {
        // Through the window, as the window system delivers it: the press asks for the menu.
        const QPoint onRow = view->visualRect(view->model()->index(0, 0)).center();
        QTest::mouseClick(batch->windowHandle(), Qt::RightButton, {},
                          view->viewport()->mapTo(batch, onRow));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        for (QAction* action : menu->actions())
            if (action->text() == entry) {
                ASSERT_TRUE(action->isEnabled()) << entry.toStdString();
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        ADD_FAILURE() << "no " << entry.toStdString() << " in the menu";
    };
    chooseFromMenu(QStringLiteral("全选"));
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 6);
    QGuiApplication::clipboard()->clear();
    chooseFromMenu(QStringLiteral("复制选中的行"));
    EXPECT_EQ(QGuiApplication::clipboard()->text().count('\n'), 6);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(cell(view, 0, 0) + '\t'));
}

// 导出… writes the table as shown, every answer column and the count: CSV with a byte order
// mark and quoted fields, or TSV, chosen by the name's extension or else the filter entry.
TEST(IpBatchWindow, ExportWritesCsvOrTsvAsChosen) {
    IpdbWriter writer;
    writer.add(IpdbWriter::V4(7, 7, 7, 0), 24,
               {"中国", "北京", "北京", "海淀区", "Acme \"Net\", Inc.", "教育网"});
    writer.add(IpdbWriter::V4(183, 62, 0, 0), 16, {"中国", "广东", "广州", "", "", "电信"});
    QTemporaryDir dir;
    const QString databasePath = writeFile(dir.filePath("qqwry.ipdb"), writer.build().bytes);
    DatabaseWindow w(databasePath);
    IpBatchWindow* batch = w.openBatch();
    ASSERT_NE(batch, nullptr);
    pasteAndLookUp(batch, "7.7.7.7 183.62.57.1 7.7.7.7 ::1");

    const QByteArray csv =
        kBom + "address,network,country,region,city,district,isp,owner,location,source,count\n"
               "7.7.7.7,7.7.7.0/24,中国,北京,北京,海淀区,教育网,\"Acme \"\"Net\"\", Inc.\","
               "\"北京海淀区 教育网 Acme \"\"Net\"\", Inc.\",离线数据库,2\n"
               "183.62.57.1,183.62.0.0/16,中国,广东,广州,,电信,,广东广州 电信,离线数据库,1\n";
    const QByteArray tsv =
        "address\tnetwork\tcountry\tregion\tcity\tdistrict\tisp\towner\tlocation\tsource\tcount\n"
        "7.7.7.7\t7.7.7.0/24\t中国\t北京\t北京\t海淀区\t教育网\tAcme \"Net\", Inc.\t"
        "北京海淀区 教育网 Acme \"Net\", Inc.\t离线数据库\t2\n"
        "183.62.57.1\t183.62.0.0/16\t中国\t广东\t广州\t\t电信\t\t广东广州 电信\t离线数据库\t1\n";
    const struct {
        const char* chosen;
        int filter;
        const char* written;
        QByteArray head; // the first two lines
    } cases[] = {
        {"a.csv", 0, "a.csv", csv}, {"b", 0, "b.csv", csv},     {"c", 1, "c.tsv", tsv},
        {"d.tsv", 0, "d.tsv", tsv}, {"e.txt", 0, "e.txt", tsv},
    };
    for (const auto& c : cases) {
        w.desktop.answerFileDialog({dir.filePath(c.chosen)}, c.filter);
        QTest::mouseClick(part<QPushButton>(batch, "导出"), Qt::LeftButton);
        const QByteArray written = readFile(dir.filePath(c.written));
        // ::1 has no record here: its row carries the address and the source only.
        EXPECT_TRUE(written.startsWith(c.head)) << c.chosen << "\n" << written.toStdString();
        EXPECT_EQ(written.count('\n'), 4) << c.chosen;
    }
    EXPECT_EQ(w.desktop.fileDialogs.size(), std::size(cases));
    EXPECT_EQ(w.desktop.fileDialogs.first().mode, FileDialogRequest::Mode::Save);
    EXPECT_TRUE(w.desktop.messages.isEmpty());

    // Sorted by a header click, the file follows the order shown.
    clickHeader(part<QTableView>(batch, "结果表"), IpBatchTable::AddressColumn);
    w.desktop.answerFileDialog({dir.filePath("sorted.tsv")}, 1);
    QTest::mouseClick(part<QPushButton>(batch, "导出"), Qt::LeftButton);
    const QList<QByteArray> rows = readFile(dir.filePath("sorted.tsv")).split('\n');
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(rows[1].startsWith("7.7.7.7\t"));
    EXPECT_TRUE(rows[2].startsWith("183.62.57.1\t"));
    EXPECT_TRUE(rows[3].startsWith("::1\t"));

    // A folder that cannot be written: an error box, no file.
    w.desktop.answerFileDialog({dir.filePath("missing/f.csv")}, 0);
    QTest::mouseClick(part<QPushButton>(batch, "导出"), Qt::LeftButton);
    ASSERT_EQ(w.desktop.messages.size(), 1);
    EXPECT_EQ(w.desktop.messages.first().style, kErrorMessage);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/f.csv")));
}

// Both 导出… buttons write a database cell that a spreadsheet program would run as a formula as
// text ("'" before it), in CSV and in TSV; the address, the network and the count stay as they are.
TEST(IpBatchWindow, BothExportsWriteFormulasAsText) {
    IpdbWriter writer;
    writer.add(IpdbWriter::V4(7, 7, 7, 0), 24,
               {"=HYPERLINK(\"http://x.invalid\",\"点\")", "@SUM(1)", "-2+3", "", "", "+cmd"});
    QTemporaryDir dir;
    DatabaseWindow w(writeFile(dir.filePath("qqwry.ipdb"), writer.build().bytes));
    w.get<IpAddressBox>("IP编辑框1")->setAddressText("7.7.7.7");
    w.click("按钮1");
    w.desktop.answerFileDialog({dir.filePath("one.csv")}, 0);
    w.click("导出");
    IpBatchWindow* batch = w.openBatch();
    ASSERT_NE(batch, nullptr);
    pasteAndLookUp(batch, "7.7.7.7");
    w.desktop.answerFileDialog({dir.filePath("table.csv")}, 0);
    QTest::mouseClick(part<QPushButton>(batch, "导出"), Qt::LeftButton);
    w.desktop.answerFileDialog({dir.filePath("table.tsv")}, 1);
    QTest::mouseClick(part<QPushButton>(batch, "导出"), Qt::LeftButton);
    const QByteArray location = "'=HYPERLINK(\"http://x.invalid\",\"点\")@SUM(1)-2+3 +cmd";
    EXPECT_EQ(readFile(dir.filePath("one.csv")).split('\n').value(1),
              "7.7.7.7,7.7.7.0/24,\"'=HYPERLINK(\"\"http://x.invalid\"\",\"\"点\"\")\",'@SUM(1),"
              "'-2+3,,'+cmd,,\"" +
                  QByteArray(location).replace("\"", "\"\"") + "\",离线数据库");
    EXPECT_EQ(readFile(dir.filePath("table.csv")).split('\n').value(1),
              "7.7.7.7,7.7.7.0/24,\"'=HYPERLINK(\"\"http://x.invalid\"\",\"\"点\"\")\",'@SUM(1),"
              "'-2+3,,'+cmd,,\"" +
                  QByteArray(location).replace("\"", "\"\"") + "\",离线数据库,1");
    EXPECT_EQ(
        readFile(dir.filePath("table.tsv")).split('\n').value(1),
        "7.7.7.7\t7.7.7.0/24\t'=HYPERLINK(\"http://x.invalid\",\"点\")\t'@SUM(1)\t'-2+3\t\t'+cmd"
        "\t\t" +
            location + "\t离线数据库\t1");
}

// 打开… reads the chosen file a slice at a time: an address that straddles two slices is found
// whole, once; a file that cannot be read is named in an error box.
TEST(IpBatchWindow, OpenedFileIsReadInSlicesWithoutSplittingAnAddress) {
    IpdbWriter writer;
    writer.add(IpdbWriter::V4(7, 7, 7, 0), 24, {"中国", "北京", "北京", "海淀区", "", "教育网"});
    QTemporaryDir dir;
    const QString databasePath = writeFile(dir.filePath("qqwry.ipdb"), writer.build().bytes);
    // Slices are 64 KiB: the second address, glued to a word, runs over the first slice's end,
    // the IPv6 one over the second's.
    QByteArray text = "7.7.7.1 start\n";
    text += QByteArray(65536 - text.size() - 4, 'x') + "7.7.7.200:8080 ";
    text += QByteArray(2 * 65536 - text.size() - 6, '-') + " [2001:db8::17]:443\n";
    text += "7.7.7.1 end\n";
    const QString logPath = writeFile(dir.filePath("access.log"), text);
    DatabaseWindow w(databasePath);
    IpBatchWindow* batch = w.openBatch();
    ASSERT_NE(batch, nullptr);
    QSignalSpy ended(batch, &IpBatchWindow::runEnded);
    w.desktop.answerFileDialog({logPath});
    QTest::mouseClick(part<QPushButton>(batch, "打开"), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(60000));
    auto* view = part<QTableView>(batch, "结果表");
    EXPECT_EQ(column(view, IpBatchTable::AddressColumn),
              QStringList({"7.7.7.1", "7.7.7.200", "2001:db8::17"}));
    EXPECT_EQ(column(view, IpBatchTable::CountColumn), QStringList({"2", "1", "1"}));
    EXPECT_EQ(cell(view, 1, IpBatchTable::PlaceColumn), QStringLiteral("北京海淀区"));
    EXPECT_EQ(w.desktop.fileDialogs.last().mode, FileDialogRequest::Mode::Open);
    EXPECT_TRUE(w.desktop.messages.isEmpty());

    w.desktop.answerFileDialog({dir.filePath("gone.log")});
    QTest::mouseClick(part<QPushButton>(batch, "打开"), Qt::LeftButton);
    ASSERT_EQ(w.desktop.messages.size(), 1);
    EXPECT_EQ(w.desktop.messages.first().style, kErrorMessage);
    EXPECT_TRUE(w.desktop.messages.first().text.contains(dir.filePath("gone.log")));
    EXPECT_FALSE(batch->isRunning());
    EXPECT_EQ(view->model()->rowCount(), 3) << "the last table stays";

    // The file dragged from a file manager onto the paste box is looked up as if opened, and
    // its name is not typed into the box. (A drag cannot go through the test's window system;
    // the events are the ones it would deliver.)
    batch->findChild<QPlainTextEdit*>(QStringLiteral("粘贴框"))->clear();
    QMimeData dragged;
    dragged.setUrls({QUrl::fromLocalFile(logPath)});
    QWidget* target = part<QPlainTextEdit>(batch, "粘贴框")->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_EQ(column(view, IpBatchTable::AddressColumn),
              QStringList({"7.7.7.1", "7.7.7.200", "2001:db8::17"}));
    EXPECT_TRUE(part<QPlainTextEdit>(batch, "粘贴框")->toPlainText().isEmpty());
}

// An address glued to a long word is found whole wherever a slice ends in it: one file where
// the slice ends 1 byte after the address, then at each byte of it, then 1 byte before it. A cut
// "1" would leave 99.1.2.x, which the database knows too.
TEST(IpBatchWindow, AnAddressIsFoundWholeAtEveryOffsetAroundASlicesEnd) {
    IpdbWriter writer;
    writer.add(IpdbWriter::V4(199, 1, 2, 0), 24, {"美国", "", "", "", "", "某网"});
    writer.add(IpdbWriter::V4(99, 1, 2, 0), 24, {"错了"});
    writer.add(IpdbWriter::V4(9, 1, 2, 0), 24, {"错了"});
    QTemporaryDir dir;
    const QString databasePath = writeFile(dir.filePath("qqwry.ipdb"), writer.build().bytes);
    QByteArray text;
    QStringList expected;
    for (int before = -1; before <= 12; ++before) {
        const QByteArray address = "199.1.2." + QByteArray::number(before + 2);
        const qsizetype sliceEnd = 65536 * (before + 2);
        text += QByteArray(sliceEnd - before - text.size(), 'x') + address + "y";
        expected << QString::fromLatin1(address);
    }
    const QString logPath = writeFile(dir.filePath("glued.log"), text);
    DatabaseWindow w(databasePath);
    IpBatchWindow* batch = w.openBatch();
    ASSERT_NE(batch, nullptr);
    QSignalSpy ended(batch, &IpBatchWindow::runEnded);
    w.desktop.answerFileDialog({logPath});
    QTest::mouseClick(part<QPushButton>(batch, "打开"), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(60000));
    auto* view = part<QTableView>(batch, "结果表");
    EXPECT_EQ(column(view, IpBatchTable::AddressColumn), expected);
    EXPECT_EQ(column(view, IpBatchTable::PlaceColumn), QStringList(expected.size(), "美国"));
}

// A file whose disk fails part-way (EIO from a shim preloaded over read()) is named in an
// error box and the run ends saying so, the addresses read before the failure listed; it is not
// taken for a file that ended there. The shim must be loaded before the program starts, so the
// test runs again in a process of its own with it.
TEST(IpBatchWindow, AReadErrorPartWayIsNamedNotTakenForTheEnd) {
    const QByteArray fault = qgetenv("ZORVELTA_READ_FAULT");
    if (fault.isEmpty()) {
        QTemporaryDir dir;
        const QString logPath =
            writeFile(dir.filePath("failing.log"), QByteArray("7.7.7.1 before\n").repeated(20000));
        const QString real = QFileInfo(logPath).canonicalFilePath();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_PRELOAD", QStringLiteral(ZORVELTA_READ_FAULT_SHIM));
        environment.insert("ZORVELTA_READ_FAULT", QStringLiteral("%1:%2").arg(150000).arg(real));
        environment.insert("ASAN_OPTIONS",
                           environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=IpBatchWindow.AReadErrorPartWayIsNamedNotTakenForTheEnd"});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }
    ASSERT_NE(dlsym(RTLD_DEFAULT, "zorvelta_read_fault_shim"), nullptr) << "the shim is loaded";
    const QString logPath = QString::fromUtf8(fault.mid(fault.indexOf(':') + 1));
    IpdbWriter writer;
    writer.add(IpdbWriter::V4(7, 7, 7, 0), 24, {"中国", "北京"});
    QTemporaryDir dir;
    DatabaseWindow w(writeFile(dir.filePath("qqwry.ipdb"), writer.build().bytes));
    IpBatchWindow* batch = w.openBatch();
    ASSERT_NE(batch, nullptr);
    QSignalSpy ended(batch, &IpBatchWindow::runEnded);
    w.desktop.answerFileDialog({logPath});
    QTest::mouseClick(part<QPushButton>(batch, "打开"), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(60000));
    ASSERT_EQ(w.desktop.messages.size(), 1);
    EXPECT_EQ(w.desktop.messages.first().style, kErrorMessage);
    EXPECT_TRUE(
        w.desktop.messages.first().text.startsWith(QStringLiteral("读取 failing.log 时出错")))
        << w.desktop.messages.first().text.toStdString();
    auto* status = part<QLabel>(batch, "状态");
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("读取 failing.log 时出错：")))
        << status->text().toStdString();
    EXPECT_EQ(column(part<QTableView>(batch, "结果表"), IpBatchTable::AddressColumn),
              QStringList{"7.7.7.1"});
}

// The user's corrections answer for their networks in the table, and say so in its source.
TEST(IpBatchWindow, CorrectionsAnswerInTheTable) {
    IpdbWriter writer;
    writer.add(IpdbWriter::V4(7, 7, 7, 0), 24, {"中国", "北京", "北京", "海淀区", "", "教育网"});
    QTemporaryDir dir;
    const QString databasePath = writeFile(dir.filePath("qqwry.ipdb"), writer.build().bytes);
    const QString correctionsPath =
        writeFile(dir.filePath("ip-overrides.tsv"), "# the lab\n7.7.7.128/25\t北京某公司机房\n");
    DatabaseWindow w(databasePath, correctionsPath);
    IpBatchWindow* batch = w.openBatch();
    ASSERT_NE(batch, nullptr);
    pasteAndLookUp(batch, "7.7.7.7 7.7.7.200");
    auto* view = part<QTableView>(batch, "结果表");
    using C = IpBatchTable::Column;
    const struct {
        const char* address;
        const char* network;
        const char* place;
        const char* source;
    } rows[] = {
        {"7.7.7.7", "7.7.7.0/24", "北京海淀区", "离线数据库"},
        {"7.7.7.200", "7.7.7.128/25", "北京某公司机房", "本地更正"},
    };
    ASSERT_EQ(view->model()->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(cell(view, row, C::AddressColumn), QString::fromUtf8(rows[row].address));
        EXPECT_EQ(cell(view, row, C::NetworkColumn), QString::fromUtf8(rows[row].network));
        EXPECT_EQ(cell(view, row, C::PlaceColumn), QString::fromUtf8(rows[row].place));
        EXPECT_EQ(cell(view, row, C::SourceColumn), QString::fromUtf8(rows[row].source));
    }
}

// A hundred thousand pasted addresses are looked up a slice at a time: between slices the
// window repaints its count, and a click on 停止 ends the run where it is.
TEST(IpBatchWindow, LargePasteRepaintsAndStops) {
    SKIP_WITHOUT_REAL_IP_DATABASE()
    DatabaseWindow w(kRealDatabase);
    IpBatchWindow* batch = w.openBatch();
    ASSERT_NE(batch, nullptr);
    QString text;
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("%1.%2.%3.%4\n")
                    .arg(1 + i / 65536)
                    .arg((i / 256) % 256)
                    .arg(i % 256)
                    .arg(7);
    QGuiApplication::clipboard()->setText(text);
    auto* input = part<QPlainTextEdit>(batch, "粘贴框");
    QTest::mouseClick(input->viewport(), Qt::LeftButton);
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(input->document()->blockCount(), 100001);

    QSignalSpy progressed(batch, &IpBatchWindow::progressed);
    QSignalSpy ended(batch, &IpBatchWindow::runEnded);
    QTest::mouseClick(part<QPushButton>(batch, "查询"), Qt::LeftButton);
    auto* status = part<QLabel>(batch, "状态");
    const QRect statusArea(status->mapTo(batch, QPoint(0, 0)), status->size());
    ASSERT_TRUE(progressed.wait(60000));
    const QImage early = onScreen(batch).copy(statusArea);
    // Slice after slice, until the screen shows a later count; the run must still be going.
    bool repainted = false;
    while (!repainted && ended.isEmpty() && progressed.wait(60000))
        repainted = onScreen(batch).copy(statusArea) != early;
    ASSERT_TRUE(repainted) << "the count is repainted during the run";
    ASSERT_TRUE(ended.isEmpty());
    EXPECT_TRUE(batch->isRunning());

    QTest::mouseClick(part<QPushButton>(batch, "停止"), Qt::LeftButton);
    ASSERT_EQ(ended.size(), 1);
    EXPECT_FALSE(batch->isRunning());
    const int rows = part<QTableView>(batch, "结果表")->model()->rowCount();
    const qint64 done = progressed.last().at(0).toLongLong();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 100000);
    EXPECT_LT(done, progressed.last().at(1).toLongLong());
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("已停止：%1 个地址").arg(rows)))
        << status->text().toStdString();
    EXPECT_TRUE(part<QPushButton>(batch, "查询")->isEnabled());
    EXPECT_FALSE(part<QPushButton>(batch, "停止")->isEnabled());
    // Nothing goes on once stopped.
    const qsizetype slices = progressed.size();
    QTest::qWait(100);
    EXPECT_EQ(progressed.size(), slices);
    EXPECT_EQ(part<QTableView>(batch, "结果表")->model()->rowCount(), rows);

    // Run again to its end: every address, the bar full.
    QTest::mouseClick(part<QPushButton>(batch, "查询"), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(120000));
    EXPECT_EQ(part<QTableView>(batch, "结果表")->model()->rowCount(), 100000);
    EXPECT_EQ(status->text(), QStringLiteral("完成：100000 个地址，100000 个不同"));
}

// The result box's 导出… is there once a lookup has given results, beside the box without
// covering a designed control in either mode; it writes the last run, one row an address, with
// the columns the database gives and the location as the box showed it.
TEST(IpBatchWindow, ResultBoxExportWritesTheLastRun) {
    SKIP_WITHOUT_REAL_IP_DATABASE()
    DatabaseWindow w(kRealDatabase);
    auto* exportButton = w.get<QPushButton>("导出");
    const QList<QWidget*> added = {exportButton, w.get("批量查询")};
    for (const char* mode : {"单选框2", "单选框1"}) {
        w.click(mode);
        for (QWidget* control : w.window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            for (QWidget* mine : added)
                if (!added.contains(control) && control->isVisible()) {
                    EXPECT_FALSE(control->geometry().intersects(mine->geometry()))
                        << mode << " " << control->objectName().toStdString();
                }
    }
    EXPECT_TRUE(exportButton->isVisible());
    EXPECT_FALSE(exportButton->isEnabled());

    w.click("单选框2");
    w.get<IpAddressBox>("IP编辑框2")->setAddressText("183.62.57.1");
    w.get<IpAddressBox>("IP编辑框3")->setAddressText("183.62.57.3");
    w.click("按钮1");
    ASSERT_TRUE(exportButton->isEnabled());
    QTemporaryDir dir;
    w.desktop.answerFileDialog({dir.filePath("range")}, 0);
    w.click("导出");
    const QList<QByteArray> lines = readFile(dir.filePath("range.csv")).split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], kBom + "address,network,country,region,city,district,isp,owner,location,"
                               "source");
    for (int i = 1; i <= 3; ++i) {
        const QList<QByteArray> fields = lines[i].split(',');
        ASSERT_EQ(fields.size(), 10) << lines[i].toStdString();
        EXPECT_EQ(fields[0], "183.62.57." + QByteArray::number(i));
        EXPECT_TRUE(fields[1].startsWith("183.62.")) << fields[1].toStdString();
        EXPECT_EQ(QString::fromUtf8(fields[3]), QStringLiteral("广东"));
        EXPECT_EQ(QString::fromUtf8(fields[6]), QStringLiteral("电信"));
        EXPECT_EQ(QString::fromUtf8(fields[8]), QStringLiteral("广东广州 电信"));
        EXPECT_EQ(QString::fromUtf8(fields[9]), QStringLiteral("离线数据库"));
    }
    EXPECT_EQ(lines[4], QByteArray());

    // A blank single address clears the box, and there is nothing to save.
    w.click("单选框1");
    w.click("按钮1");
    EXPECT_FALSE(exportButton->isEnabled());
}

// With the web page as the source, 批量查询 says it needs the offline database and opens
// nothing; the result box's 导出… writes the page's location and names the page as source.
TEST(IpBatchWindow, WebSourceRefusesTheBatchAndExportsThePagesAnswer) {
    Harness h;
    h.click("批量查询");
    ASSERT_EQ(h.desktop.messages.size(), 1);
    EXPECT_TRUE(
        h.desktop.messages.first().text.startsWith(QStringLiteral("批量查询需要离线数据库")));
    EXPECT_EQ(h.window->findChild<IpBatchWindow*>(), nullptr);

    h.box("IP编辑框1")->setAddressText("1.2.3.4");
    h.click("按钮1");
    QTemporaryDir dir;
    h.desktop.answerFileDialog({dir.filePath("one.tsv")}, 0);
    h.click("导出");
    EXPECT_EQ(readFile(dir.filePath("one.tsv")),
              "address\tnetwork\tcountry\tregion\tcity\tdistrict\tisp\towner\tlocation\tsource\n"
              "1.2.3.4\t\t\t\t\t\t\t\tloc-1.2.3.4\t网页 " +
                  h.settings.ipLocationHost.toUtf8() + "\n");
}

// The folders a person last opened a text from and saved a table to are where the next
// window's dialogs open, after the program is started again; a folder since removed is
// forgotten rather than offered.
TEST(IpBatchWindow, DialogsOpenWhereTheLastFileWasOpenedOrSaved) {
    IpdbWriter writer;
    writer.add(IpdbWriter::V4(7, 7, 7, 0), 24, {"中国", "北京", "北京", "", "", "教育网"});
    QTemporaryDir dir;
    const QString databasePath = writeFile(dir.filePath("qqwry.ipdb"), writer.build().bytes);
    ASSERT_TRUE(QDir(dir.path()).mkpath("logs") && QDir(dir.path()).mkpath("tables"));
    writeFile(dir.filePath("logs/access.log"), "7.7.7.7 GET /\n");
    const QString storePath = dir.filePath("zorvelta.conf");
    const auto lastRequest = [](const DatabaseWindow& w) { return w.desktop.fileDialogs.last(); };
    {
        QSettings remembered(storePath, QSettings::IniFormat);
        DatabaseWindow w(databasePath, {}, &remembered);
        IpBatchWindow* batch = w.openBatch();
        ASSERT_NE(batch, nullptr);
        QSignalSpy ended(batch, &IpBatchWindow::runEnded);
        w.desktop.answerFileDialog({dir.filePath("logs/access.log")});
        QTest::mouseClick(part<QPushButton>(batch, "打开"), Qt::LeftButton);
        ASSERT_TRUE(ended.wait(10000));
        EXPECT_EQ(lastRequest(w).initialDir, QString()) << "nothing kept yet";
        w.desktop.answerFileDialog({dir.filePath("tables/first.csv")});
        QTest::mouseClick(part<QPushButton>(batch, "导出"), Qt::LeftButton);
        EXPECT_TRUE(QFile::exists(dir.filePath("tables/first.csv")));
    }
    {
        QSettings remembered(storePath, QSettings::IniFormat);
        DatabaseWindow w(databasePath, {}, &remembered);
        IpBatchWindow* batch = w.openBatch();
        ASSERT_NE(batch, nullptr);
        w.desktop.cancelFileDialog();
        QTest::mouseClick(part<QPushButton>(batch, "打开"), Qt::LeftButton);
        EXPECT_EQ(lastRequest(w).initialDir, dir.filePath("logs"));
        pasteAndLookUp(batch, "7.7.7.7");
        w.desktop.cancelFileDialog();
        QTest::mouseClick(part<QPushButton>(batch, "导出"), Qt::LeftButton);
        EXPECT_EQ(lastRequest(w).initialDir, dir.filePath("tables"));
        batch->close();

        // The result box's 导出… shares the folder of saved tables.
        w.get<IpAddressBox>("IP编辑框1")->setAddressText("7.7.7.7");
        w.click("按钮1");
        w.desktop.cancelFileDialog();
        w.click("导出");
        EXPECT_EQ(lastRequest(w).initialDir, dir.filePath("tables"));
    }
    ASSERT_TRUE(QDir(dir.filePath("tables")).removeRecursively());
    {
        QSettings remembered(storePath, QSettings::IniFormat);
        DatabaseWindow w(databasePath, {}, &remembered);
        w.get<IpAddressBox>("IP编辑框1")->setAddressText("7.7.7.7");
        w.click("按钮1");
        w.desktop.cancelFileDialog();
        w.click("导出");
        EXPECT_EQ(lastRequest(w).initialDir, QString()) << "a removed folder is not offered";
    }
}

// Thousands of addresses, each IPv4 one beside the IPv6 address of the same number, each met
// twice, the second time after the table has grown many times over: one row an address, in
// the order first met, counted twice; a cleared table starts again from nothing.
TEST(IpBatchTable, EachAddressIsOneRowCountedEveryTimeItComes) {
    IpBatchTable table;
    const AnswerColumns none;
    const auto number = [](uint32_t i) { return IpNumber(i) * 2654435761u; };
    for (int round = 0; round < 2; ++round)
        for (uint32_t i = 0; i < 5000; ++i) {
            table.add({false, uint32_t(number(i))}, 32, &none);
            table.add({true, number(i)}, 128, &none);
        }
    table.publish();
    ASSERT_EQ(table.addresses(), 10000);
    EXPECT_EQ(table.occurrences(), 20000);
    const auto shown = [&](int row, int column) {
        return table.index(row, column).data().toString();
    };
    for (int row = 0; row < 10000; row += 997) {
        const IpAddress expected{row % 2 == 1, row % 2
                                                   ? number(uint32_t(row / 2))
                                                   : IpNumber(uint32_t(number(uint32_t(row / 2))))};
        EXPECT_EQ(shown(row, IpBatchTable::AddressColumn), QString::fromStdString(ipText(expected)))
            << row;
        EXPECT_EQ(shown(row, IpBatchTable::CountColumn), QStringLiteral("2")) << row;
    }
    table.clear();
    table.add({false, 1}, 32, &none);
    table.publish();
    EXPECT_EQ(table.addresses(), 1);
    EXPECT_EQ(shown(0, IpBatchTable::CountColumn), QStringLiteral("1"));
}
