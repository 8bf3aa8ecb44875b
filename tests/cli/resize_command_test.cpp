// zorvelta resize from a shell: its options, exit codes and messages, as a process on real files.
#include "picture/picture_loader.h"
#include "program_run.h"
#include "test_pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fixture for the resize tests: source_ and target_ are fresh, empty folders inside the test's own
// temporary folder.
class ResizeCommandTest : public ProgramTest {
protected:
    void SetUp() override {
        // The base SetUp must run first: it checks dir_ and makes the scratch folder that folder()
        // and the program rely on.
        ProgramTest::SetUp();
        source_ = folder("source");
        target_ = folder("target");
    }
    // The program as a shell on a machine without a desktop runs it.
    Finished resize(const QStringList& options) const { return resizeInto(target_, options); }
    // Each run is checked not to have crashed; the exit code is left for the test to judge.
    Finished resizeInto(const QString& target, const QStringList& options) const {
        const Finished ended = runProgram(QStringList{"resize", source_, target} + options);
        EXPECT_FALSE(ended.crashed);
        return ended;
    }
    // Sizes come from decoding the written file with the program's own loader, so they are the
    // sizes actually on disk.
    QSize sizeOf(const QString& relative) const {
        return loadPictureBytes(ReadFileBytes(target_ + "/" + relative), relative).image.size();
    }
    // A file that cannot be opened yields empty bytes, so a missing output fails the size check
    // instead of stopping the test.
    static QByteArray ReadFileBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString source_;
    QString target_;
};

} // namespace

// Each bad value must be refused with exit 2 before anything is written: the message names the
// option and, where given, the rejected text, and target_ stays empty.
TEST_F(ResizeCommandTest, BadOptionsSayWhatTheyTakeAndExitTwo) {
    savePicture(bands(40, 40, {kRed}), source_ + "/a.jpg");
    const struct {
        QStringList options;
        const char* says;
    } cases[] = {
        {{"--width", "abc"}, "--width：宽度须为正整数，而不是“abc”"},
        {{"--height", "1.5"}, "高度须为正整数"},
        {{"--mode", "round"}, "--mode 须为 stretch、fit 或 fill，而不是“round”"},
        {{"--format", "gif"}, "--format 须为 jpeg、png、webp 或 same"},
        {{"--size", "10by20"}, "--size 须写成 宽x高"},
        {{"--quality", "0"}, "--quality"},
        {{"--metadata", "all"}, "--metadata 须为 strip、keep 或 strip-gps"},
    };
    for (const auto& c : cases) {
        const Finished run = resize(c.options);
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
        EXPECT_TRUE(QDir(target_).isEmpty());
    }
}

// The three runs build on one folder. Empty source: exit 0 with a note. A PNG alone: exit 1 and a
// hint to add --all-formats. Then an unreadable JPEG and an empty GIF: exit 1 counting 2 pictures,
// since the PNG is still left out.
TEST_F(ResizeCommandTest, NothingThereIsNoErrorButPicturesNoneCouldTakeAre) {
    // An empty folder: nothing to do, and said.
    Finished run = resize({});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("没有 JPEG、GIF 或 BMP 图片")) << run.err.toStdString();

    // Pictures the designed run leaves out: said, with how to take them.
    savePicture(bands(40, 40, {kRed}), source_ + "/a.png");
    run = resize({});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("有 1 张其他格式的图片：加 --all-formats"))
        << run.err.toStdString();

    // Pictures none of which could be read.
    saveBytes("not a picture", source_ + "/broken.jpg");
    saveBytes("", source_ + "/empty.gif");
    run = resize({});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("2 张图片一张也没能处理")) << run.err.toStdString();
    EXPECT_TRUE(QDir(target_).isEmpty());
}

// The default names are 1_1.jpg and 2_1.jpg, the BMP also coming out as JPEG. The second identical
// run writes the same two names and reports replacing 2 files.
TEST_F(ResizeCommandTest, ASecondRunSaysHowManyEarlierFilesItReplaced) {
    savePicture(bands(40, 40, {kRed}), source_ + "/a.jpg");
    savePicture(bands(40, 40, {kBlue}), source_ + "/b.bmp");
    const Finished first = resize({"--width", "20", "--height", "10"});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_FALSE(first.err.contains("替换了")) << first.err.toStdString();
    const Finished second = resize({"--width", "20", "--height", "10"});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.err.contains("替换了 2 个已有文件")) << second.err.toStdString();
    EXPECT_EQ(QDir(target_).entryList(QDir::Files, QDir::Name),
              (QStringList{"1_1.jpg", "2_1.jpg"}));
}

// Each --size gets its own folder, and subfolders are mirrored under it. Fit keeps proportions:
// 200x100 into 40x40 gives 40x20 and into 20x20 gives 20x10; 100x200 gives 20x40 and 10x20.
// Standard output lists the files in that order.
TEST_F(ResizeCommandTest, OptionsMirrorTheTreeAtSeveralSizesKeepingEarlierFiles) {
    savePicture(bands(200, 100, {kRed, kBlue}), source_ + "/wide.jpg");
    QDir().mkpath(source_ + "/sub");
    savePicture(bands(100, 200, {kRed, kBlue}), source_ + "/sub/tall.png");
    const QStringList options{"--mode", "fit",        "--format",    "png",          "--names",
                              "keep",   "--existing", "keep",        "--size",       "40x40",
                              "--size", "20x20",      "--recursive", "--all-formats"};
    const Finished first = resize(options);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const struct {
        const char* file;
        QSize size;
    } expected[] = {
        {"40x40/wide.png", {40, 20}},
        {"20x20/wide.png", {20, 10}},
        {"40x40/sub/tall.png", {20, 40}},
        {"20x20/sub/tall.png", {10, 20}},
    };
    QStringList listed;
    for (const auto& e : expected) {
        EXPECT_EQ(sizeOf(e.file), e.size) << e.file;
        listed << target_ + "/" + e.file;
    }
    EXPECT_EQ(first.out.split('\n', Qt::SkipEmptyParts), listed);

    // Again: the earlier files stay, the new ones are numbered beside them.
    const Finished second = resize(options);
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_FALSE(second.err.contains("替换了"));
    EXPECT_EQ(sizeOf("40x40/wide (2).png"), QSize(40, 20));
    EXPECT_EQ(sizeOf("20x20/sub/tall (2).png"), QSize(10, 20));
}

// Worked from a 400x300 photo. Fit into 200x200 scales by 0.5, giving 200x150. With --strip 30 the
// photo is first cut to 400x270, then scaled by 0.5 to 200x135. Fill and the default mode give
// exactly the size asked for.
TEST_F(ResizeCommandTest, SizeListsTheSizesWidthHeightAndStripAreTheOneSize) {
    savePicture(bands(400, 300, {kRed, kBlue}), source_ + "/photo.jpg");
    const struct {
        QStringList options;
        QSize made;
    } cases[] = {
        {{"--size", "200x200"}, {200, 200}},
        // Fit and fill make the size asked for; the strip only when it is set, dropped from
        // the photo before fitting (400 x 270 here).
        {{"--mode", "fit", "--size", "200x200"}, {200, 150}},
        {{"--mode", "fit", "--width", "200", "--height", "200"}, {200, 150}},
        {{"--mode", "fill", "--width", "200", "--height", "200"}, {200, 200}},
        {{"--mode", "fit", "--width", "200", "--height", "200", "--strip", "30"}, {200, 135}},
        {{"--width", "200", "--height", "100"}, {200, 100}},
    };
    for (const auto& c : cases) {
        const std::string label = c.options.join(' ').toStdString();
        // The target is emptied each time so the output is always named 1_1.jpg, never numbered or
        // replaced.
        QDir(target_).removeRecursively();
        QDir().mkpath(target_);
        const Finished run = resize(c.options);
        ASSERT_EQ(run.exitCode, 0) << label << ": " << run.err.toStdString();
        EXPECT_EQ(sizeOf("1_1.jpg"), c.made) << label;
    }
}

// --size cannot be combined with --width, --height or --strip, even --strip 0. --max-kb with PNG
// output is also refused. Each case exits 2 with target_ left empty.
TEST_F(ResizeCommandTest, ImpossibleOptionTogetherAreAUsageErrorThatSaysWhy) {
    savePicture(bands(40, 40, {kRed}), source_ + "/a.jpg");
    const struct {
        QStringList options;
        const char* says;
    } cases[] = {
        {{"--size", "50x50", "--width", "20"}, "--size 不能与 --width、--height、--strip 同用"},
        {{"--size", "50x50", "--strip", "0"}, "--size 不能与 --width、--height、--strip 同用"},
        {{"--max-kb", "50", "--format", "png"}, "--max-kb 只对 JPEG 和 WebP 文件有效"},
    };
    for (const auto& c : cases) {
        const Finished run = resize(c.options);
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
        EXPECT_TRUE(QDir(target_).isEmpty());
    }
}

// The target is given relative to the working directory with a trailing slash. It is made,
// reported, and printed back as typed with the file name added.
TEST_F(ResizeCommandTest, AMissingTargetFolderIsMadeOneLevelAndFilesArePrintedAsNamed) {
    savePicture(bands(40, 40, {kRed}), source_ + "/a.jpg");
    // Named relative to where the command runs, with a trailing slash, as people type it.
    const QString named = QDir::current().relativeFilePath(dir_.filePath("made")) + "/";
    const Finished run = resizeInto(named, {"--width", "20", "--height", "10"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("已新建处理后目录“%1”").arg(named)))
        << run.err.toStdString();
    EXPECT_EQ(run.out, named + "1_1.jpg\n");
    EXPECT_TRUE(QFileInfo::exists(dir_.filePath("made/1_1.jpg")));

    // A missing parent is still an error: nothing is made.
    const Finished deeper = resizeInto(dir_.filePath("no/such"), {});
    EXPECT_EQ(deeper.exitCode, 2);
    EXPECT_TRUE(deeper.err.contains("不存在")) << deeper.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("no")));
}

TEST_F(ResizeCommandTest, APictureCutShortIsWrittenAndNamedAndUnreadableOnesSayWhyInChinese) {
    // Noise, whose JPEG data runs long; cut after 20 KB.
    QImage noise(400, 300, QImage::Format_RGB32);
    // A fixed seed makes the noise, and so the cut point, the same on every run.
    quint32 seed = 7;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
    // Noise compresses poorly, so a 400x300 JPEG at quality 90 is larger than 20 KB and this cut
    // leaves it incomplete.
    saveBytes(encodedPicture(noise, "jpeg", 90).left(20 * 1024), source_ + "/a_cut.jpg");
    // A short file of fixed bytes that cannot be decoded: it is skipped, never written.
    saveBytes(QByteArray("\xff\xd8\xff\xe0") + QByteArray(40, '\x17'), source_ + "/b_bad.jpg");
    // Both the default JPEG output and PNG behave the same. The cut picture is written, warned
    // about and counted; the bad one is skipped; exit 1 marks the skip. No English decoder text
    // reaches the messages.
    for (const QStringList& options : {QStringList{}, QStringList{"--format", "png"}}) {
        const Finished run = resize(options);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("a_cut.jpg：图片数据不完整")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("其中 1 张图片数据不完整")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("跳过 b_bad.jpg")) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("Unable")) << run.err.toStdString();
        // Written as the decoder gave it.
        EXPECT_EQ(run.out.count('\n'), 1) << run.out.toStdString();
        EXPECT_FALSE(sizeOf(options.isEmpty() ? "1_1.jpg" : "1_1.png").isEmpty());
    }
    // Nothing of the run is left in the scratch folder.
    EXPECT_TRUE(QDir(dir_.filePath("scratch")).isEmpty())
        << QDir(dir_.filePath("scratch")).entryList(QDir::Files).join(' ').toStdString();
}

// Pictures named one by one are taken whatever their format, without --all-formats. "--" ends the
// options so "-c.png" is read as a file, and the last word is the target. Long edge 20 turns 80x40
// into 20x10 and 40x80 into 10x20, both written as JPEG.
TEST_F(ResizeCommandTest, PicturesNamedOneByOneAreTheRunWhateverTheirFormat) {
    const QString jpeg = savePicture(bands(80, 40, {kRed}), source_ + "/a b.jpg");
    const QString png = savePicture(bands(40, 80, {kBlue}), source_ + "/-c.png");
    savePicture(bands(40, 40, {kRed}), source_ + "/not chosen.jpg");
    // A name starting with "-" follows "--", as in every command.
    Finished run =
        runProgram({"resize", "--names", "keep", "--long-edge", "20", "--", jpeg, png, target_});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QDir(target_).entryList(QDir::Files, QDir::Name), (QStringList{"-c.jpg", "a b.jpg"}));
    EXPECT_EQ(sizeOf("a b.jpg"), QSize(20, 10));
    EXPECT_EQ(sizeOf("-c.jpg"), QSize(10, 20));

    // What cannot be a run's pictures is refused before anything is written.
    const QString empty = folder("empty target");
    // Each refusal exits 2 before writing. The empty target stays empty and source_ still holds
    // its three pictures.
    const struct {
        QStringList words;
        const char* says;
    } refused[] = {
        {{source_, jpeg, empty}, "是文件夹"},
        {{jpeg, path("gone.jpg"), empty}, "找不到图片"},
        {{"--recursive", jpeg, empty}, "--recursive"},
        // Kept names in the pictures' own folder would replace them.
        {{"--names", "keep", jpeg, source_}, "会覆盖原图"},
    };
    for (const auto& c : refused) {
        run = runProgram(QStringList{"resize"} + c.words);
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
    }
    EXPECT_TRUE(QDir(empty).isEmpty());
    EXPECT_EQ(QDir(source_).entryList(QDir::Files).size(), 3);
}

// A one-bit picture, left half blue (index 0) and right half white (index 1), saved as PNG and
// BMP.
TEST_F(ResizeCommandTest, OneBitPicturesKeepTheirTwoColours) {
    // A one-bit palette picture of blue and white, as scanners and drawing programs save them.
    QImage oneBit(300, 200, QImage::Format_Mono);
    oneBit.setColorTable({qRgb(0, 0, 255), qRgb(255, 255, 255)});
    oneBit.fill(0);
    for (int y = 0; y < 200; ++y)
        for (int x = 150; x < 300; ++x)
            oneBit.setPixel(x, y, 1);
    ASSERT_TRUE(oneBit.save(source_ + "/scan.png"));
    ASSERT_TRUE(oneBit.save(source_ + "/scan.bmp"));
    // Both cases make 60x40: the stretch is given 60x40 with no strip, and a long edge of 60
    // scales 300x200 by 0.2.
    const struct {
        const char* what;
        QStringList options;
    } cases[] = {
        {"the designed stretch",
         {"--all-formats", "--width", "60", "--height", "40", "--strip", "0"}},
        {"the pass", {"--all-formats", "--long-edge", "60", "--format", "png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(target_).removeRecursively();
        const Finished run = resize(c.options);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList outputs = QDir(target_).entryList(QDir::Files);
        ASSERT_EQ(outputs.size(), 2);
        for (const QString& output : outputs) {
            const QImage image =
                loadPictureBytes(ReadFileBytes(target_ + "/" + output), output).image;
            ASSERT_EQ(image.size(), QSize(60, 40)) << output.toStdString();
            // Pixels at x=10 and x=50 sit well inside the blue and white halves after scaling. The
            // loose thresholds allow for resampling and lossy encoding near the pure colours.
            const QColor left = image.pixelColor(10, 20), right = image.pixelColor(50, 20);
            EXPECT_LT(left.red() + left.green(), 40) << output.toStdString();
            EXPECT_GT(left.blue(), 215) << output.toStdString();
            EXPECT_GT(right.red() + right.green() + right.blue(), 700) << output.toStdString();
        }
    }
}
