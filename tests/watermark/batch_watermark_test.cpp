#include "composer_fixture.h"
#include "gif_writer.h"
#include "watermark/batch_watermark.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// A watermark with see-through edges and a solid middle.
QImage markPicture(QSize size) {
    QImage mark(size, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.fillRect(QRect(QPoint(0, 0), size).adjusted(4, 4, -4, -4), QColor(200, 0, 40));
    painter.fillRect(QRect(8, 8, 6, 6), QColor(0, 0, 255, 128));
    return mark;
}

// A picture with something in every part, so a misplaced mark shows.
QImage gradient(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), 90));
    return picture;
}

// The gradient in steps of 32, few enough colours for a GIF.
QImage coarse(QSize size) {
    QImage picture = gradient(size);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, picture.pixel(x, y) & 0xffe0e0e0u);
    return picture;
}

QImage read(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// The anchoring rule: size by the ratio of the shorter sides, position kept to the nearest
// corner at a scaled distance, the middle kept in the middle.
TEST(PlaceStamp, KeepsTheWatermarkToItsCornerAtItsScale) {
    const QSize background(800, 600);
    const QSize mark(200, 100);
    const struct {
        const char* what;
        QPoint placed;
        QSize picture;
        QRect expected;
    } cases[] = {
        {"own size, top left", {30, 20}, {800, 600}, {30, 20, 200, 100}},
        {"own size, bottom right", {560, 460}, {800, 600}, {560, 460, 200, 100}},
        {"own size, centre", {300, 250}, {800, 600}, {300, 250, 200, 100}},
        {"half, top left", {30, 20}, {400, 300}, {15, 10, 100, 50}},
        {"half, top right", {560, 20}, {400, 300}, {280, 10, 100, 50}},
        {"half, bottom left", {30, 460}, {400, 300}, {15, 230, 100, 50}},
        {"half, bottom right", {560, 460}, {400, 300}, {280, 230, 100, 50}},
        {"half, centre", {300, 250}, {400, 300}, {150, 125, 100, 50}},
        {"double, bottom right", {560, 460}, {1600, 1200}, {1120, 920, 400, 200}},
        {"double, top left", {30, 20}, {1600, 1200}, {60, 40, 400, 200}},
        // Shorter side 600 as the background's: full size, still 40 from the corner.
        {"portrait, bottom right", {560, 460}, {600, 800}, {360, 660, 200, 100}},
        {"portrait, top right", {560, 20}, {600, 800}, {360, 20, 200, 100}},
        {"wide, bottom left", {30, 460}, {1200, 300}, {15, 230, 100, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WatermarkStamp stamp{QImage(), 50, background, QRect(c.placed, mark)};
        EXPECT_EQ(placeStamp(stamp, c.picture), c.expected);
    }
}

// Every file's extension says what it holds: a converted picture is named for its new format.
TEST(StampTargetPath, NamesTheFileForTheFormatWritten) {
    const struct {
        const char* source;
        const char* format;
        const char* expected;
    } cases[] = {
        {"/in/a.jpg", "jpeg", "a.jpg"},
        {"/in/a.JPEG", "jpeg", "a.JPEG"},
        {"/in/moving.gif", "png", "moving.png"},
        {"/in/x.ppm", "png", "x.png"},
        {"/in/jpeg-inside.png", "jpeg", "jpeg-inside.jpg"},
        {"/in/b.bmp", "bmp", "b.bmp"},
        {"/in/noext", "png", "noext.png"},
        {"/in/in.place.png", "png", "in.place.png"},
    };
    QTemporaryDir target;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(stampTargetPath(target.path(), c.source, c.format), target.filePath(c.expected));
    }
}

class BatchWatermark : public Composer {
protected:
    void SetUp() override {
        ASSERT_TRUE(pictures.isValid() && target.isValid());
        background = savePicture(gradient({300, 200}), dir.filePath("background.bmp"));
        mark = savePicture(markPicture({60, 40}), dir.filePath("mark.png"));
    }
    // The background loaded, the watermark loaded and put at (x, y) on the full-size picture.
    void compose(int x, int y) {
        LoadBackground(background);
        loadWatermark(mark);
        globals.gMovedX = x;
        globals.gMovedY = y;
        scaleSlider()->setValue(999); // ApplyScale, and the view no longer at full scale
    }
    QString sourcePath(const QString& name, const QImage& picture) {
        return savePicture(picture, pictures.filePath(name));
    }
    void runBatch(const QStringList& files) {
        desktop.answerFileDialog(files);
        desktop.answerFolder(target.path());
        click("批量加水印");
    }
    QTemporaryDir pictures, target;
    QString background, mark;
};

// A picture of the background's own size comes out with exactly the pixels the export
// writes; the others carry the mark where the rule puts it, in their own format.
TEST_F(BatchWatermark, StampsEveryPictureAsTheExportDoes) {
    transparencySlider()->setValue(30);
    compose(220, 140); // bottom right: 20 from the right, 20 from the bottom
    desktop.answerFileDialog({dir.filePath("export.bmp")}, 0);
    click("保存图片");
    const QImage exported = read(dir.filePath("export.bmp"));
    ASSERT_EQ(exported.size(), QSize(300, 200));
    EXPECT_EQ(scaleSlider()->value(), 999);

    const QString same = sourcePath("same.bmp", gradient({300, 200}));
    const QString half = sourcePath("half.png", coarse({150, 100}));
    const QString portrait = sourcePath("portrait.jpg", coarse({400, 600}));
    const QString gif = pictures.filePath("moving.gif");
    QFile gifFile(gif);
    ASSERT_TRUE(gifFile.open(QIODevice::WriteOnly));
    gifFile.write(gifBytes(coarse({150, 100})));
    gifFile.close();
    const QString broken = pictures.filePath("broken.jpg");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    runBatch({same, half, broken, portrait, gif});

    EXPECT_EQ(filesIn(target.path()),
              (QStringList{"half.png", "moving.png", "portrait.jpg", "same.bmp"}));
    const QImage sameOut = read(target.filePath("same.bmp"));
    ASSERT_EQ(sameOut.size(), exported.size());
    EXPECT_EQ(sameOut, exported); // side by side: every pixel the same

    // The mark's solid middle lands where the rule puts the mark: half size, 10 from the
    // corner; on the portrait (shorter side 400 = 2 x 200), double size, 40 from the corner.
    const struct {
        const char* name;
        QSize size;
        QRect mark;
        const char* format;
    } outputs[] = {
        {"half.png", {150, 100}, {110, 70, 30, 20}, "png"},
        {"moving.png", {150, 100}, {110, 70, 30, 20}, "png"},
        {"portrait.jpg", {400, 600}, {240, 480, 120, 80}, "jpeg"},
    };
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.name);
        const QString path = target.filePath(o.name);
        EXPECT_EQ(QImageReader::imageFormat(path), QByteArray(o.format));
        const QImage out = read(path);
        ASSERT_EQ(out.size(), o.size);
        const QPoint middle = o.mark.center() + QPoint(o.mark.width() / 6, 0);
        const QColor under = coarse(o.size).pixelColor(middle);
        const QColor expected(qRound(0.7 * 200 + 0.3 * under.red()), qRound(0.3 * under.green()),
                              qRound(0.7 * 40 + 0.3 * under.blue()));
        EXPECT_TRUE(near(out.pixelColor(middle), expected, 6))
            << out.pixelColor(middle).name().toStdString() << " " << expected.name().toStdString();
        // Outside the mark the picture is untouched.
        EXPECT_TRUE(near(out.pixelColor(5, 5), coarse(o.size).pixelColor(5, 5), 6));
    }

    ASSERT_EQ(desktop.messages.size(), 2); // the export's, then the batch's
    const QString text = desktop.messages[1].text;
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("处理完成：4 张图片已加水印，保存在 %1").arg(target.path())))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1 张图片处理失败")) && text.contains("broken.jpg"))
        << text.toStdString();
    EXPECT_EQ(desktop.messages[1].style, 16);
    // The dialog asked for several pictures, pictures first.
    ASSERT_EQ(desktop.fileDialogs.size(), 4); // background, watermark, export, batch
    const FileDialogRequest& asked = desktop.fileDialogs.last();
    EXPECT_TRUE(asked.multiSelect);
    EXPECT_EQ(asked.filters,
              QStringList({QStringLiteral("所有图片 (*.bmp *.jpg *.jpeg *.gif *.png *.webp *.tif "
                                          "*.tiff *.heic *.heif *.avif)"),
                           QStringLiteral("所有文件 (*)")}));
    EXPECT_EQ(scaleSlider()->value(), 999);
}

TEST_F(BatchWatermark, NamesInUseAreNeverWrittenOver) {
    compose(10, 10);
    const QImage picture = gradient({100, 80});
    const QString inTarget = savePicture(picture, target.filePath("x.png"));
    const QByteArray before = [&] {
        QFile f(inTarget);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QString elsewhere = sourcePath("x.png", picture);
    runBatch({elsewhere, elsewhere, elsewhere});

    EXPECT_EQ(filesIn(target.path()),
              (QStringList{"x (2).png", "x (3).png", "x (4).png", "x.png"}));
    QFile f(inTarget);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    // A folder that holds one of the batch's own pictures is refused before anything is
    // written, naming both.
    desktop.messages.clear();
    runBatch({elsewhere, inTarget});
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].style, 16);
    EXPECT_TRUE(desktop.messages[0].text.contains(target.path()) &&
                desktop.messages[0].text.contains(inTarget))
        << desktop.messages[0].text.toStdString();
    EXPECT_EQ(filesIn(target.path()).size(), 4);
}

TEST_F(BatchWatermark, SaysWhatToLoadFirstAndRefusesAnUnwritableFolder) {
    click("批量加水印");
    LoadBackground(background);
    click("批量加水印");
    ASSERT_EQ(desktop.messages.size(), 2);
    EXPECT_EQ(desktop.messages[0].text, QStringLiteral("请先载入背景图，再批量加水印。"));
    EXPECT_EQ(desktop.messages[1].text, QStringLiteral("请先载入水印，再批量加水印。"));
    EXPECT_EQ(desktop.messages[1].style, 16);
    EXPECT_EQ(desktop.fileDialogs.size(), 1); // only the background's

    loadWatermark(mark);
    const QString source = sourcePath("a.jpg", gradient({100, 80}));
    // Root writes through permission bits, so for root the folder becomes a read-only mount.
    bool mounted = false;
    if (::geteuid() == 0) {
        mounted = ::mount("zorvelta-test", QFile::encodeName(target.path()).constData(), "tmpfs",
                          MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k") == 0;
        if (!mounted)
            GTEST_SKIP() << "cannot mount a read-only folder here";
    } else {
        QFile::setPermissions(target.path(), QFile::ReadOwner | QFile::ExeOwner);
    }
    desktop.messages.clear();
    runBatch({source});
    if (mounted)
        ::umount2(QFile::encodeName(target.path()).constData(), MNT_DETACH);
    QFile::setPermissions(target.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_TRUE(desktop.messages[0].text.startsWith(
        QStringLiteral("保存文件夹“%1”无法写入").arg(target.path())))
        << desktop.messages[0].text.toStdString();
    EXPECT_TRUE(filesIn(target.path()).isEmpty());
}

// On the shown window: the button reads "停止" and the window shows "i / n" while a batch
// runs; a click on it stops the batch after the pictures under way, which are whole.
TEST_F(BatchWatermark, StopOnTheShownWindowLeavesOnlyWholeFiles) {
    compose(220, 140);
    QStringList files;
    for (int i = 0; i < 16; ++i)
        files << sourcePath(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')),
                            gradient({400, 300}));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* button = Control<QPushButton>("批量加水印");
    auto* progress = Control<QLabel>("批量进度");
    EXPECT_EQ(button->geometry(), QRect(8, 264, 128, 24));
    EXPECT_EQ(button->text(), QStringLiteral("批量加水印"));
    const auto click = [&] {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };

    QString captionDuring, progressDuring;
    bool progressShown = false;
    // The person clicks once the first picture is reported.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
        if (progress->text().startsWith("0 /") || !captionDuring.isEmpty())
            return;
        captionDuring = button->text();
        progressDuring = progress->text();
        progressShown = progress->isVisible();
        click();
    });
    watch.start(1);
    desktop.answerFileDialog(files);
    desktop.answerFolder(target.path());
    click();

    EXPECT_EQ(captionDuring, QStringLiteral("停止"));
    EXPECT_TRUE(progressDuring.endsWith(" / 16")) << progressDuring.toStdString();
    EXPECT_TRUE(progressShown);
    const QStringList written = filesIn(target.path());
    ASSERT_GE(written.size(), 1);
    EXPECT_LT(written.size(), files.size());
    for (const QString& name : written)
        EXPECT_EQ(read(target.filePath(name)).size(), QSize(400, 300)) << name.toStdString();
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].text,
              QStringLiteral("批量加水印已停止：%1 张图片已加水印，保存在 %2")
                  .arg(written.size())
                  .arg(target.path()));
    // Set back before the closing message, with no wait.
    EXPECT_EQ(button->text(), QStringLiteral("批量加水印"));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(progress->isVisible());
}

TEST_F(BatchWatermark, ClosingTheWindowStopsTheBatchQuietly) {
    compose(10, 10);
    QStringList files;
    for (int i = 0; i < 16; ++i)
        files << sourcePath(QStringLiteral("p%1.bmp").arg(i, 2, 10, QLatin1Char('0')),
                            gradient({1200, 900}));
    window.show();
    auto* progress = Control<QLabel>("批量进度");
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
        if (!progress->text().startsWith("0 /") && window.isVisible())
            window.close();
    });
    watch.start(1);
    runBatch(files);
    EXPECT_FALSE(window.isVisible());
    // The first picture was kept whole; nothing is left half-written or under a temporary name.
    const QStringList written = filesIn(target.path());
    ASSERT_GE(written.size(), 1);
    EXPECT_EQ(written.first(), "p00.bmp");
    EXPECT_LT(written.size(), files.size());
    for (const QString& name : written)
        EXPECT_EQ(read(target.filePath(name)).size(), QSize(1200, 900)) << name.toStdString();
    EXPECT_TRUE(desktop.messages.isEmpty());
}

// {拍摄日期} on pictures without an EXIF date takes their files' dates: the closing message
// says so once, naming how many.
TEST_F(BatchWatermark, AFileDateStandingForTheDateTakenIsSaidOnce) {
    LoadBackground(background);
    TextMarkStyle style;
    style.text = QStringLiteral("{拍摄日期}");
    window.applyTextMark(style);
    runBatch({sourcePath("a.png", gradient({100, 80})), sourcePath("b.png", gradient({80, 100}))});
    ASSERT_EQ(desktop.messages.size(), 1);
    const QString text = desktop.messages[0].text;
    EXPECT_EQ(text.count(QStringLiteral("没有 EXIF 拍摄日期")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2 张图片没有 EXIF 拍摄日期"))) << text.toStdString();
    EXPECT_EQ(filesIn(target.path()), QStringList({"a.png", "b.png"}));
}
