// zorvelta resize's one pass from a shell: edges, pad, border, mark, frame, names, dates and
// presets, as a process on real files.
#include "picture/picture_loader.h"
#include "program_run.h"
#include "test_pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Detail everywhere, so its JPEG size follows the quality as a photo's does.
QImage photoLike(int width, int height) {
    // Each channel is a gradient plus noise, so neighbouring pixels differ and JPEG cannot shrink
    // the picture to almost nothing; red and green wrap with % 256, and blue stays at or below 96
    // * 2 + 39 = 231.
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed of 11 gives the same pixels on every run, so the byte sizes checked against the
    // presets repeat from run to run.
    QRandomGenerator random(11);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb((x * 255 / width + random.bounded(60)) % 256,
                                (y * 255 / height + random.bounded(60)) % 256,
                                ((x + y) % 97) * 2 + random.bounded(40)));
    return image;
}

// Each test gets fresh source and target folders, and every invocation goes through run, which
// fails the test on a crash but still hands back the exit code and output for checking.
class ResizePassCommandTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Points the child's configuration home under the test's own folder, so presets saved with
        // --save-preset land in config/zorvelta/presets there rather than in the user's settings;
        // it is set in SetUp, before any test starts the program.
        extraEnvironment_.insert("XDG_CONFIG_HOME", path("config"));
        source_ = folder("source");
        target_ = folder("target");
    }
    Finished run(const QStringList& words) const {
        const Finished ended = runProgram(words);
        // EXPECT rather than ASSERT, so a crash is reported and the caller can still check the
        // exit code and error text.
        EXPECT_FALSE(ended.crashed);
        return ended;
    }
    // The source and target folders always come first, and the options follow them.
    Finished resize(const QStringList& options) const {
        return run(QStringList{"resize", source_, target_} + options);
    }
    QImage output(const QString& name) const {
        QFile file(target_ + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        // Decoded with the program's own loader from the bytes and the name, so the test sees the
        // picture as the program would read it.
        return loadPictureBytes(file.readAll(), name).image;
    }
    // Files only, sorted by name, so comparisons with a QStringList depend on order; for example,
    // "同名__ (2).jpg" sorts before "同名__.jpg" because a space sorts before '.'.
    QStringList written() const { return QDir(target_).entryList(QDir::Files, QDir::Name); }

    QString source_;
    QString target_;
};

} // namespace

// Sizes traced: 600x400 with a long edge of 300 becomes 300x200, and a 5-pixel border makes it
// 310x210; the bar under it is 8 % of 210 = 16.8, rounded to 17, giving 227. The portrait goes
// 200x300, then 210x310, and 24.8 rounds to 25, giving 335. Numbering starts at 9 with a step of 2
// and is padded to three digits: 009, 011.
TEST_F(ResizePassCommandTest, TheWholePassInOneRunNamedByTemplateWithTheOriginalsDates) {
    savePicture(solidPicture({600, 400}, Qt::blue), source_ + "/land.jpg");
    savePicture(solidPicture({400, 600}, Qt::blue), source_ + "/port.jpg");
    const QDateTime old(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    for (const char* name : {"land.jpg", "port.jpg"}) {
        QFile file(source_ + "/" + name);
        // The file is opened first because QFile::setFileTime works on an open file.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const Finished ended =
        resize({"--long-edge", "300", "--border", "5", "--border-color", "#ff0000", "--text",
                "{序号} {相机}", "--frame", "exif", "--rename", "商品_{序号:3}_{宽}x{高}",
                "--start", "9", "--step", "2", "--keep-date"});
    ASSERT_EQ(ended.exitCode, 0) << ended.err.toStdString();
    // 300 x 200, a border of 5, a bar of 8 % (17) under it; the portrait likewise.
    EXPECT_EQ(written(), QStringList({"商品_009_310x227.jpg", "商品_011_210x335.jpg"}));
    EXPECT_EQ(output("商品_009_310x227.jpg").size(), QSize(310, 227));
    const QImage portrait = output("商品_011_210x335.jpg");
    ASSERT_EQ(portrait.size(), QSize(210, 335));
    // Bordered picture: x 2 falls in the red border, which is 5 pixels wide; (100, 150) falls in
    // the picture area 5..204 x 5..304; row 330 falls in the bar at rows 310..334.
    EXPECT_TRUE(near(portrait.pixelColor(2, 100), Qt::red, 40));
    EXPECT_TRUE(near(portrait.pixelColor(100, 150), Qt::blue, 40));
    EXPECT_TRUE(near(portrait.pixelColor(100, 330), Qt::white, 20));
    for (const QString& name : written())
        EXPECT_EQ(QFileInfo(target_ + "/" + name).lastModified().toUTC(), old)
            << name.toStdString();
    // The photos without camera values, named once.
    EXPECT_EQ(ended.err.count("没有相机参数"), 1) << ended.err.toStdString();
    // Both names are joined with 、 in a single message, which matches the single count checked
    // just above.
    EXPECT_TRUE(ended.err.contains("land.jpg、port.jpg")) << ended.err.toStdString();
}

TEST_F(ResizePassCommandTest, RenamedClashesFollowExisting) {
    savePicture(solidPicture({40, 40}, Qt::blue), source_ + "/a.jpg");
    savePicture(solidPicture({40, 40}, Qt::blue), source_ + "/b.jpg");
    const QStringList options{"--mode", "fit", "--size", "20x20", "--rename", "同名:*"};
    // Within a run the later picture is numbered; the illegal characters are replaced.
    Finished ended = resize(options + QStringList{"--existing", "keep"});
    ASSERT_EQ(ended.exitCode, 0) << ended.err.toStdString();
    // ':' and '*' each became '_', and both pictures took the same name, so the second one was
    // given " (2)".
    EXPECT_EQ(written(), QStringList({"同名__ (2).jpg", "同名__.jpg"}));
    // Kept: the next free numbers.
    ended = resize(options + QStringList{"--existing", "keep"});
    ASSERT_EQ(ended.exitCode, 0);
    EXPECT_EQ(written().size(), 4);
    EXPECT_TRUE(written().contains("同名__ (3).jpg"));
    EXPECT_TRUE(written().contains("同名__ (4).jpg"));
    // Replaced: the run's own two names, and said.
    ended = resize(options);
    ASSERT_EQ(ended.exitCode, 0);
    EXPECT_EQ(written().size(), 4);
    EXPECT_TRUE(ended.err.contains("替换了 2 个已有文件")) << ended.err.toStdString();
}

// Two pictures of one name: a later run that keeps earlier files goes on counting from the
// run's own " (2)" rather than writing "a (2) (2).jpg".
TEST_F(ResizePassCommandTest, KeptNamesOfARunGoOnCountingInALaterRun) {
    savePicture(solidPicture({40, 40}, Qt::blue), source_ + "/a.jpg");
    savePicture(solidPicture({40, 40}, Qt::blue), source_ + "/a.bmp");
    const QStringList options{"--names", "keep", "--existing", "keep"};
    ASSERT_EQ(resize(options).exitCode, 0);
    ASSERT_EQ(resize(options).exitCode, 0);
    // Both sources come out as "a.jpg". The first run writes a.jpg and a (2).jpg; the second keeps
    // those and carries on with (3) and (4).
    EXPECT_EQ(written(), QStringList({"a (2).jpg", "a (3).jpg", "a (4).jpg", "a.jpg"}));
}

TEST_F(ResizePassCommandTest, PadFillsTheCanvasExactly) {
    savePicture(solidPicture({400, 200}, Qt::blue), source_ + "/a.jpg");
    ASSERT_EQ(resize({"--mode", "fit", "--size", "300x300", "--pad", "#00ff00"}).exitCode, 0);
    const QImage out = output("1_1.jpg");
    ASSERT_EQ(out.size(), QSize(300, 300));
    // Fitting 400x200 into 300x300 gives 300x150, centred at rows 75..224, so rows 20 and 280 lie
    // in the green padding.
    EXPECT_TRUE(near(out.pixelColor(150, 20), Qt::green, 30));
    EXPECT_TRUE(near(out.pixelColor(150, 150), Qt::blue, 30));
    EXPECT_TRUE(near(out.pixelColor(150, 280), Qt::green, 30));
}

TEST_F(ResizePassCommandTest, OptionsThatCannotGoTogetherOrReadAreUsageErrors) {
    savePicture(solidPicture({40, 40}, Qt::blue), source_ + "/a.jpg");
    const struct {
        QStringList options;
        const char* says;
    } cases[] = {
        {{"--pad", "white"}, "--pad 只能与 --mode fit"},
        {{"--mode", "fit", "--pad", "nocolour"}, "--pad 须为颜色"},
        {{"--long-edge", "100", "--mode", "fit", "--pad", "white"}, "--pad 只能与 --mode fit"},
        {{"--long-edge", "100", "--size", "10x10"}, "--long-edge、--short-edge 不能与"},
        {{"--long-edge", "0"}, "--long-edge"},
        {{"--border-color", "none"}, "--border-color 须为颜色"},
        {{"--frame", "gps"}, "--frame 须为 exif 或 none"},
        {{"--frame", "exif", "--frame-text", "x"}, "--frame 和 --frame-text 只能用一个"},
        {{"--frame-text", "{型号}"}, "--frame-text 里有不认识的占位符 {型号}"},
        {{"--rename", "{原名}{名}"}, "--rename 里有不认识的占位符 {名}"},
        {{"--rename", "x", "--step", "0"}, "--step"},
        {{"--mark", "m.png", "--text", "t"}, "--mark 和 --text 只能用一个"},
        {{"--text", "{型号}"}, "--text 里有不认识的占位符 {型号}"},
        {{"--text", "x", "--corner", "middle"}, "--corner 须为"},
        {{"--preset", "没有这个"}, "没有名为“没有这个”的预设"},
    };
    for (const auto& c : cases) {
        const Finished ended = resize(c.options);
        EXPECT_EQ(ended.exitCode, 2) << c.says;
        EXPECT_TRUE(ended.err.contains(QString::fromUtf8(c.says))) << ended.err.toStdString();
        // Checked inside the loop, so the case that wrote a file is the one that fails.
        EXPECT_TRUE(QDir(target_).isEmpty());
    }
}

// The sizes the built-in presets promise, on a 4:3 photo.
TEST_F(ResizePassCommandTest, BuiltInPresetsGiveTheirSizes) {
    // A 4:3 picture full of detail, so the size limit of 邮件附件 actually has to lower the quality.
    savePicture(photoLike(2000, 1500), source_ + "/photo.jpg");
    const struct {
        const char* preset;
        const char* file;
        QSize size;
        qint64 maxBytes;
    } cases[] = {
        {"电商主图", "1_1.jpg", {800, 800}, 0},
        {"朋友圈", "1_1.jpg", {1080, 810}, 0},
        {"小红书 3:4", "1_1.jpg", {1080, 1440}, 0},
        {"一寸证件照", "1_1.jpg", {295, 413}, 0},
        {"网页大图", "1_1.webp", {1920, 1440}, 0},
        {"邮件附件", "1_1.jpg", {1280, 960}, 300 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        // Removes everything the previous preset wrote, so written() sees only this preset's
        // single file.
        QDir(target_).removeRecursively();
        const Finished ended = resize({"--preset", QString::fromUtf8(c.preset)});
        ASSERT_EQ(ended.exitCode, 0) << ended.err.toStdString();
        ASSERT_EQ(written(), QStringList{c.file});
        const QImage out = output(c.file);
        EXPECT_EQ(out.size(), c.size);
        // A maxBytes of 0 means that preset has no byte limit to check.
        if (c.maxBytes > 0) {
            EXPECT_LE(QFileInfo(target_ + "/" + c.file).size(), c.maxBytes);
        }
    }
    // 电商主图 pads with white.
    QDir(target_).removeRecursively();
    ASSERT_EQ(resize({"--preset", "电商主图"}).exitCode, 0);
    // 2000x1500 fitted into 800x800 is 800x600, which starts at row 100, so row 20 is padding.
    EXPECT_TRUE(near(output("1_1.jpg").pixelColor(400, 20), Qt::white, 8));
}

TEST_F(ResizePassCommandTest, SavedPresetsAreListedAndUsedWithLaterOptionsWinning) {
    Finished ended =
        run({"resize", "--save-preset", "我的方形", "--description", "方形 100", "--mode", "fit",
             "--size", "100x100", "--pad", "white", "--quality", "60"});
    ASSERT_EQ(ended.exitCode, 0) << ended.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir_.filePath("config/zorvelta/presets/我的方形.ini")));
    EXPECT_TRUE(QDir(target_).isEmpty()) << "saving runs nothing";

    ended = run({"resize", "--list-presets"});
    ASSERT_EQ(ended.exitCode, 0);
    QStringList names;
    // Each listed line is "name\tdescription"; only the name is kept. The built-in presets come
    // first, then the saved ones.
    for (const QString& line : ended.out.split('\n', Qt::SkipEmptyParts))
        names << line.section('\t', 0, 0);
    EXPECT_EQ(names, QStringList({"电商主图", "朋友圈", "小红书 3:4", "一寸证件照", "网页大图",
                                  "邮件附件", "我的方形"}));
    EXPECT_TRUE(ended.out.contains("我的方形\t方形 100\n"));

    savePicture(solidPicture({400, 200}, Qt::blue), source_ + "/a.jpg");
    ended = resize({"--preset", "我的方形"});
    ASSERT_EQ(ended.exitCode, 0) << ended.err.toStdString();
    EXPECT_EQ(output("1_1.jpg").size(), QSize(100, 100));
    // A size given after it takes the place of the preset's.
    ended = resize({"--preset", "我的方形", "--size", "60x60", "--pad", "black"});
    ASSERT_EQ(ended.exitCode, 0) << ended.err.toStdString();
    const QImage out = output("1_1.jpg");
    EXPECT_EQ(out.size(), QSize(60, 60));
    // With 60x60 replacing the preset's size, 400x200 fits as 60x30 at rows 15..44, so row 2 lies
    // in the black padding given after the preset.
    EXPECT_TRUE(near(out.pixelColor(30, 2), Qt::black, 30));
    // Built-in names are not for saving over.
    ended = run({"resize", "--save-preset", "朋友圈", "--size", "1x1"});
    // Trying to save under a built-in name is a usage error with exit code 2, not a silent
    // overwrite.
    EXPECT_EQ(ended.exitCode, 2);
    EXPECT_TRUE(ended.err.contains("内置预设")) << ended.err.toStdString();
}
