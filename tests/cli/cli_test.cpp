// The program run from a shell: each command as a process, on real files, with no display.
#include "app/runtime.h"
#include "app/text.h"
#include "http_test_server.h"
#include "ipdb_writer.h"
#include "program_run.h"
#include "resizer/picture_collection.h"
#include "resizer/resize_pipeline.h"
#include "test_pictures.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Fixture for running the built program as a child process, using ProgramTest's path, folder,
// extraEnvironment_ and runProgram helpers.
class CliTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Points the ip command at a file that nothing here creates, so a database exists only
        // where a test writes one over this entry; IpOfflineWithoutDatabaseFails depends on this.
        extraEnvironment_.insert("ZORVELTA_IP_DB", path("missing.ipdb"));
    }
};

// SkipEmptyParts drops the empty piece after a trailing newline, so "a\nb\n" gives two lines and
// empty output gives an empty list, which lets outputs be compared with lists of names.
QStringList lines(const QString& text) {
    return text.split('\n', Qt::SkipEmptyParts);
}

// The four pictures of a resize folder, one of them broken.
void makeResizeSource(const QString& folder) {
    savePicture(bands(120, 160, {kRed, kGreen, kBlue, kYellow}), folder + "/a.jpg");
    savePicture(bands(90, 90, {kRed, kBlue}), folder + "/b.gif");
    savePicture(bands(64, 48, {kRed, kGreen}), folder + "/c.bmp");
    // Text under a .jpg name: CollectPictures still counts it (the test asserts four), but
    // decoding it fails during the run.
    saveBytes("not a picture at all", folder + "/broken.jpg");
}

TEST_F(CliTest, ResizeWritesTheResizersNumberingAndListsTheUnreadablePicture) {
    const QString source = folder("source");
    const QString target = folder("target");
    makeResizeSource(source);

    // Sizes are given both as "--width 60" and as "--height=80", so both spellings of an option
    // take part in one run; exit code 1 comes from the one unreadable picture, not from the
    // options.
    const Finished run =
        runProgram({"resize", source, target, "--width", "60", "--height=80", "--strip", "20"});
    ASSERT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();

    // The numbers follow the resizer's collection order; the broken picture's number is left
    // out, and only whole JPEG files are left in the target.
    QStringList pictures;
    // The expected numbering is taken from CollectPictures itself rather than from sorted names,
    // so the test follows whatever order the resizer collects in.
    CollectPictures(pictures, source);
    ASSERT_EQ(pictures.size(), 4);
    QStringList expected;
    for (int i = 0; i < pictures.size(); ++i) {
        // Output names are the collection index plus one, then "_1.jpg": the third collected
        // picture becomes "3_1.jpg", whether or not it was written.
        const QString output = target + "/" + QString::number(i + 1) + "_1.jpg";
        if (QFileInfo(pictures[i]).fileName() == "broken.jpg") {
            EXPECT_FALSE(QFile::exists(output));
            continue;
        }
        expected << output;
        const QImage written = decode(output);
        ASSERT_FALSE(written.isNull()) << output.toStdString();
        EXPECT_EQ(written.size(), QSize(60, 80));
        // Point (30, 2) is at the top middle of the 60 x 80 output, inside the first band of every
        // source picture.
        EXPECT_TRUE(near(written.pixel(30, 2), kRed,
                         kJpegScalingTolerance)); // every picture starts with red
    }
    EXPECT_EQ(lines(run.out), expected);
    // Hidden files are counted too, so a leftover scratch or partial file would push the count
    // above three (four pictures minus the broken one).
    EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden).size(), 3);
    EXPECT_TRUE(run.err.contains("broken.jpg")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("处理完成：3 张图片")) << run.err.toStdString();
    // Standard error is no terminal here: no progress line.
    EXPECT_FALSE(run.err.contains("已处理")) << run.err.toStdString();
}

TEST_F(CliTest, ResizeOfGoodPicturesEndsWithZero) {
    const QString source = folder("source");
    const QString target = folder("target");
    savePicture(bands(50, 50, {kBlue}), source + "/only.bmp");
    const Finished run = runProgram({"resize", source, target});
    ASSERT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(decode(target + "/1_1.jpg").size(), QSize(670, 990));
}

// With its usual scratch folder unusable, a run works in a private folder of its own and
// leaves none behind.
TEST_F(CliTest, ResizeWithTheScratchFolderBlockedLeavesNoStandInBehind) {
    const QString source = folder("source");
    const QString target = folder("target");
    const QString temp = folder("temp");
    savePicture(bands(50, 50, {kBlue}), source + "/only.bmp");
    // A plain file at the scratch path means the program cannot use that path as a folder.
    saveBytes("in the way", path("blocked"));
    extraEnvironment_.insert("ZORVELTA_SCRATCH_DIR", path("blocked"));
    // TMPDIR is redirected into the test's own folder, so any private folder the run makes there
    // can be looked for afterwards.
    extraEnvironment_.insert("TMPDIR", temp);
    const Finished run = runProgram({"resize", source, target, "--width", "40", "--height", "30"});
    ASSERT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(decode(target + "/1_1.jpg").size(), QSize(40, 30));
    // The pattern includes hidden entries, so no folder or file named zorvelta-* may be left in
    // temp.
    EXPECT_EQ(QDir(temp).entryList({"zorvelta-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
    // The file that blocked the scratch path must keep its contents, so the run neither removed it
    // nor wrote into it.
    EXPECT_EQ(ReadFile(path("blocked")), "in the way");
}

TEST_F(CliTest, EveryCommandExplainsItselfInChineseFirst) {
    for (const QString command : {"resize", "ip", "watermark"}) {
        const Finished run = runProgram({command, "--help"});
        EXPECT_EQ(run.exitCode, 0) << command.toStdString();
        const QStringList lines = run.out.split('\n');
        ASSERT_GT(lines.size(), 2) << command.toStdString();
        // Only a lower bound on the first character's code point is checked; any character at or
        // above 0x4e00 passes.
        EXPECT_GE(lines[0].front().unicode(), 0x4e00) << command.toStdString(); // a Han letter
        EXPECT_TRUE(run.out.contains("--help")) << command.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
}

TEST_F(CliTest, BadUsageIsOneLineOnStandardErrorAndExitTwo) {
    const QString source = folder("source");
    const QString target = folder("target");
    savePicture(bands(40, 40, {kRed}), source + "/a.jpg");
    savePicture(bands(8, 8, {kRed}), path("mark.png"));
    const QString mark = path("mark.png");
    // Each case pairs arguments with a piece of text that standard error must contain; the two
    // size cases take that text from checkResizeSizes rather than writing it out.
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{"resize", source, target, "--depth", "3"}, "未知选项 --depth"},
        {{"resize", source}, "需要源文件目录和处理后目录"},
        {{"resize", path("nowhere"), target}, "源文件目录"},
        // A missing output folder is made; one whose parent is missing too is refused.
        {{"resize", source, path("no/where")}, "处理后目录"},
        {{"resize", source, target, "--width", "0"}, checkResizeSizes(0, 990, 40)},
        {{"resize", source, target, "--height", "20000"}, checkResizeSizes(670, 20000, 40)},
        {{"resize", source, target, "--width", "wide"}, "--width"},
        {{"resize", source, target, "--strip"}, "选项 --strip 缺少值"},
        {{"ip"}, "需要至少一个地址"},
        {{"ip", "10.0.0.9-10.0.0.1"}, "输入查询的IP网段不正确！！"},
        {{"ip", "...", "..."}, "“...”不是完整的 IP 地址"},
        {{"ip", "..."}, "“...”不是完整的 IP 地址"},
        {{"ip", ""}, "“”不是完整的 IP 地址"},
        {{"ip", "10.0.0.256"}, "不是完整的 IP 地址"},
        {{"ip", "10.0.0."}, "“10.0.0.”不是完整的 IP 地址"},
        {{"ip", "10.0.0.1", ".1.2.3"}, "“.1.2.3”不是完整的 IP 地址"},
        {{"ip", "10.0.0.1", "--source", "cloud"}, "--source"},
        {{"watermark", "--out", target, source + "/a.jpg"}, "--mark"},
        {{"watermark", "--mark", mark, source + "/a.jpg"}, "--out"},
        {{"watermark", "--mark", mark, "--out", target}, "至少一张图片"},
        {{"watermark", "--mark", mark, "--out", target, "--size", "0", source + "/a.jpg"},
         "--size"},
        {{"watermark", "--mark", mark, "--out", target, "--corner", "up", source + "/a.jpg"},
         "--corner"},
        {{"watermark", "--mark", path("nomark.png"), "--out", target, source + "/a.jpg"},
         "水印图片"},
        {{"watermark", "--mark", mark, "--out", path("no/where"), source + "/a.jpg"}, "输出目录"},
        {{"sharpen", source}, "未知命令"},
    };
    // The joined arguments name the case in failure messages, since all the cases share one loop.
    for (const auto& c : cases) {
        const std::string name = c.arguments.join(' ').toStdString();
        const Finished run = runProgram(c.arguments);
        EXPECT_FALSE(run.crashed) << name;
        EXPECT_EQ(run.exitCode, 2) << name;
        EXPECT_TRUE(run.err.contains(c.message)) << name << ": " << run.err.toStdString();
        // Exactly one newline means the complaint is a single line, with no usage text after it.
        EXPECT_EQ(run.err.count('\n'), 1) << name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << name;
    }
    // After every refused run the target folder is still empty, so each refusal comes before
    // anything is written there.
    EXPECT_TRUE(QDir(target).isEmpty());
}

// A test database: 10.0.0.0/30 in Beijing, 10.0.0.4/30 in Shanghai.
QString writeDatabase(const QString& path) {
    IpdbWriter writer;
    writer.add(IpdbWriter::V4(10, 0, 0, 0), 30, {"中国", "北京", "北京", "", "", "电信"});
    writer.add(IpdbWriter::V4(10, 0, 0, 4), 30, {"中国", "上海", "上海", "", "", "联通"});
    QFile file(path);
    // EXPECT rather than ASSERT, because a gtest ASSERT cannot return from a function with a
    // value; when opening fails, the failure is recorded and the path is still returned.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(writer.build().bytes);
    return path;
}

TEST_F(CliTest, IpRangeAsTabSeparatedLinesFromTheOfflineDatabase) {
    extraEnvironment_["ZORVELTA_IP_DB"] = writeDatabase(path("test.ipdb"));
    const Finished run = runProgram({"ip", "10.0.0.2-10.0.0.5", "--tsv", "--source", "offline"});
    ASSERT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out,
              "address\tnetwork\tcountry\tregion\tcity\tdistrict\tisp\towner\tlocation\tsource\n"
              "10.0.0.2\t10.0.0.0/30\t中国\t北京\t北京\t\t电信\t\t北京 电信\t离线数据库\n"
              "10.0.0.3\t10.0.0.0/30\t中国\t北京\t北京\t\t电信\t\t北京 电信\t离线数据库\n"
              "10.0.0.4\t10.0.0.4/30\t中国\t上海\t上海\t\t联通\t\t上海 联通\t离线数据库\n"
              "10.0.0.5\t10.0.0.4/30\t中国\t上海\t上海\t\t联通\t\t上海 联通\t离线数据库\n");
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();

    // One address gives the window's block; the database is the default source.
    const Finished single = runProgram({"ip", "10.0.0.1"});
    EXPECT_EQ(single.exitCode, 0) << single.err.toStdString();
    EXPECT_EQ(single.out, "官方数据查询结果：\n查  询IP：10.0.0.1\n地理位置：北京 电信\n");
}

TEST_F(CliTest, IpOfflineWithoutDatabaseFails) {
    const Finished run = runProgram({"ip", "10.0.0.1", "--source", "offline"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("离线数据库不可用")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

TEST_F(CliTest, IpWebSourceStopsAtTheFirstFailedFetch) {
    HttpTestServer server;
    server.setHandler([](const HttpTestServer::Request& request, QTcpSocket* socket) {
        if (request.target.contains("ip=10.0.0.2&")) {
            socket->write(HttpTestServer::response(500, "down"));
            return;
        }
        socket->write(HttpTestServer::response(200, "<html>\r\n" + QByteArray(22, ' ') +
                                                        toGbk("地理位置：上海<br>") + "\r\n"));
    });
    extraEnvironment_["ZORVELTA_IP_DB"] = writeDatabase(path("test.ipdb"));
    // ZORVELTA_IP_HOST sends the web source to the local server; the database is set as well, yet
    // the output comes from the server's page.
    extraEnvironment_["ZORVELTA_IP_HOST"] = server.baseUrl();
    const Finished run = runProgram({"ip", "10.0.0.1-10.0.0.4", "--source", "web"});
    ASSERT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "官方数据查询结果：\n查  询IP：10.0.0.1\n地理位置：上海\n");
    EXPECT_EQ(run.err, "读取信息失败！！\n");
    EXPECT_EQ(server.requests.size(), 2); // nothing asked after the failure
}

TEST_F(CliTest, WatermarkPlacesByCornerNeverOverwritesAndGoesOnPastABrokenPicture) {
    const QString source = folder("source");
    const QString out = folder("out");
    savePicture(bands(200, 100, {kWhite}), source + "/wide.jpg");
    savePicture(bands(100, 100, {kWhite}), source + "/square.png");
    saveBytes("broken", source + "/broken.jpg");
    savePicture(bands(10, 10, {kRed}), path("mark.png"));
    // A file already at out/wide.jpg forces the watermarked copy under a new name, "wide (2).jpg",
    // instead of overwriting it.
    saveBytes("already here", out + "/wide.jpg");

    const Finished run =
        runProgram({"watermark", "--mark", path("mark.png"), "--opacity", "100", "--corner", "se",
                    "--margin", "5", "--size", "20", "--out", out, source + "/wide.jpg",
                    source + "/broken.jpg", source + "/square.png"});
    ASSERT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // The broken picture is skipped and the run goes on to square.png; the written names are
    // printed in argument order.
    EXPECT_EQ(lines(run.out), (QStringList{out + "/wide (2).jpg", out + "/square.png"}));
    EXPECT_TRUE(run.err.contains("broken.jpg")) << run.err.toStdString();

    QFile kept(out + "/wide.jpg");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("already here"));
    EXPECT_FALSE(QFile::exists(out + "/broken.jpg"));

    // 20 % of the shorter side (100) is a 20 x 20 mark, 5 pixels in from the bottom right.
    const QImage wide = decode(out + "/wide (2).jpg");
    ASSERT_EQ(wide.size(), QSize(200, 100));
    // With margin 5 and a 20-pixel mark on 200 x 100, the mark spans x 175–194 and y 75–94: (185,
    // 85) is inside it, (170, 85) lies left of it, (185, 70) lies above it and (197, 97) lies in
    // the margin.
    EXPECT_TRUE(near(wide.pixel(185, 85), kRed, kJpegScalingTolerance));
    EXPECT_TRUE(near(wide.pixel(170, 85), kWhite, kJpegScalingTolerance));
    EXPECT_TRUE(near(wide.pixel(185, 70), kWhite, kJpegScalingTolerance));
    EXPECT_TRUE(near(wide.pixel(197, 97), kWhite, kJpegScalingTolerance));
    const QImage square = decode(out + "/square.png");
    ASSERT_EQ(square.size(), QSize(100, 100));
    EXPECT_EQ(square.pixel(85, 85), kRed); // PNG keeps it exactly
    // x = 73 is left of the mark's first column, 75, on the 100 x 100 picture.
    EXPECT_EQ(square.pixel(73, 85), kWhite);

    // The other corners and the middle.
    const QString nw = folder("nw");
    const Finished corner =
        runProgram({"watermark", "--mark", path("mark.png"), "--opacity", "100", "--corner",
                    "center", "--size", "50", "--out", nw, source + "/square.png"});
    EXPECT_EQ(corner.exitCode, 0) << corner.err.toStdString();
    const QImage centred = decode(nw + "/square.png");
    EXPECT_EQ(centred.pixel(26, 26), kRed);
    EXPECT_EQ(centred.pixel(73, 73), kRed);
    EXPECT_EQ(centred.pixel(23, 23), kWhite);
    EXPECT_EQ(centred.pixel(76, 76), kWhite);
}

TEST_F(CliTest, WatermarkGoesInTheCornerOfTheUprightPicture) {
    // Stored 200 x 100 and shown turned a quarter: the picture is 100 x 200.
    QImage stored(200, 100, QImage::Format_RGB32);
    stored.fill(Qt::white);
    QImageWriter writer(path("turned.jpg"));
    // The rotation tag makes the stored 200 x 100 pixels read as a 100 x 200 picture.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(stored));
    savePicture(bands(10, 10, {kRed}), path("mark.png"));
    const QString out = folder("out");

    const Finished run =
        runProgram({"watermark", "--mark", path("mark.png"), "--opacity", "100", "--margin", "5",
                    "--size", "20", "--out", out, path("turned.jpg")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage written = decode(out + "/turned.jpg");
    ASSERT_EQ(written.size(), QSize(100, 200));
    // With no --corner the mark lands at the bottom right of the upright picture: 20 % of 100 is
    // 20, giving x 75–94 and y 175–194, so (85, 185) is red and (85, 165), above it, is white.
    EXPECT_TRUE(near(written.pixel(85, 185), kRed, kJpegScalingTolerance));
    EXPECT_TRUE(near(written.pixel(85, 165), kWhite, kJpegScalingTolerance));
}

// Two runs into one folder at once: each claims its names when it writes, so both runs' files
// are all there, each under the name its run printed.
TEST_F(CliTest, TwoWatermarkRunsIntoOneFolderKeepEveryPicture) {
    const QString source = folder("source");
    const QString out = folder("out");
    constexpr int kPictures = 20;
    QStringList arguments{"watermark", "--mark", path("mark.png"), "--out", out};
    for (int i = 0; i < kPictures; ++i)
        arguments << savePicture(bands(300, 200, {QRgb(0xff000000u | (i * 11) << 8), kWhite}),
                                 source + QString("/p%1.png").arg(i, 2, 10, QChar('0')));
    // The mark is written after the argument list is built but before either process starts.
    savePicture(bands(10, 10, {kRed}), path("mark.png"));

    QProcess first, second;
    for (QProcess* process : {&first, &second}) {
        process->setProcessEnvironment(environment());
        // Both processes start before either is waited on, so the two runs write into out at the
        // same time.
        process->start(QStringLiteral(ZORVELTA_PROGRAM), arguments);
    }
    QStringList printed;
    for (QProcess* process : {&first, &second}) {
        ASSERT_TRUE(process->waitForFinished(300000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        printed += lines(QString::fromUtf8(process->readAllStandardOutput()));
    }
    const QStringList files = QDir(out).entryList(QDir::Files | QDir::Hidden);
    // Forty files: neither run's copy took the place of the other's.
    EXPECT_EQ(files.size(), 2 * kPictures);
    EXPECT_EQ(printed.size(), 2 * kPictures);
    // Forty distinct printed names: no name was reported by both runs.
    EXPECT_EQ(QSet<QString>(printed.begin(), printed.end()).size(), 2 * kPictures);
    // Each picture's two copies are both whole, whichever name each got.
    for (const QString& name : files)
        EXPECT_EQ(decode(out + "/" + name).size(), QSize(300, 200)) << name.toStdString();
}

// Long enough (many large pictures) that a Ctrl+C that did nothing would let the run finish.
TEST_F(CliTest, InterruptStopsTheRunLeavingOnlyWholeReportedFiles) {
    const QString source = folder("source");
    const QString target = folder("target");
    const int count = 60;
    // Sixty 1600 x 1600 sources, each scaled up to 3000 x 3000, make the run long enough for the
    // interrupt to land partway through.
    const QImage picture = bands(1600, 1600, {kRed, kGreen, kBlue});
    for (int i = 0; i < count; ++i)
        savePicture(picture, source + QString("/p%1.jpg").arg(i, 2, 10, QChar('0')));

    const Finished run = runProgram(
        {"resize", source, target, "--width", "3000", "--height", "3000", "--strip", "0"},
        [](QProcess& process) { ::kill(pid_t(process.processId()), SIGINT); });
    // The signal ends the run, not the process.
    ASSERT_FALSE(run.crashed);
    // A normal exit with code 1, not death by signal.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("批处理已停止")) << run.err.toStdString();
    QStringList written = QDir(target).entryList(QDir::Files | QDir::Hidden);
    written.sort();
    // At least one file and fewer than thirty, so the interrupt stopped the run partway rather
    // than before its first write or near its end.
    ASSERT_GE(written.size(), 1);
    EXPECT_LT(written.size(), count / 2);
    // Every file left is one the run named, whole.
    QStringList named;
    for (const QString& line : lines(run.out))
        named << QFileInfo(line).fileName();
    named.sort();
    // The files on disk and the names printed are the same set, so no file was left without being
    // reported and no reported file is missing.
    EXPECT_EQ(written, named);
    for (const QString& name : written)
        EXPECT_EQ(decode(target + "/" + name).size(), QSize(3000, 3000)) << name.toStdString();
}

} // namespace
