// The resizer against awkward pictures, long runs and disk faults: every picture of the shared
// corpus through the batch and the preview, a thousand pictures in one run, a read-only target
// folder and a target that fills up in the middle of a run.
#include "picture/picture_loader.h"
#include "app/runtime.h"
#include "resize_window_fixture.h"
#include "test_pictures.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define ZORVELTA_RESIZER_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVELTA_RESIZER_TEST_ASAN 1
#endif
#endif
#ifdef ZORVELTA_RESIZER_TEST_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// The memory this process holds, in kB: its resident size. AddressSanitizer keeps freed
// memory in quarantine, which the resident size would count; there, the bytes allocated and
// not freed are counted instead.
long memoryInUseKb() {
#ifdef ZORVELTA_RESIZER_TEST_ASAN
    return long(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
#endif
}

// What the resizer must make of the picture at path: stretched to width x (height + strip)
// by the program's loader, laid on white, the top width x height kept. Null when the loader
// refuses the picture.
QImage expectedOutput(const QString& path, int width, int height, int strip) {
    PictureLoadOptions options;
    options.stretchTo = QSize(width, height + strip);
    const PictureLoadResult loaded = loadPictureFile(path, options);
    if (!loaded.ok())
        return {};
    QImage expected(width, height, QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    painter.drawImage(0, 0, loaded.image);
    return expected;
}

// The picture as a quality-75 JPEG file holds it, as the resizer writes its outputs.
QByteArray jpeg75(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 75);
    return bytes;
}

// Mean difference per colour channel of two pictures of the same size.
double meanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull())
        return 255;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * x.width() * x.height());
}

// A file system of its own mounted on a folder for the length of a test, then unmounted.
class MountedFolder {
public:
    // Mounts a tmpfs with these options ("size=512k") on path; the reason when it cannot
    // (mounting needs the right to, which only root has), empty on success.
    QString mount(const QString& path, const char* options, unsigned long flags = 0) {
        const QByteArray where = QFile::encodeName(path);
        if (::mount("zorvelta-test", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV | flags,
                    options) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        where_ = where;
        return {};
    }
    ~MountedFolder() {
        if (!where_.isEmpty())
            ::umount2(where_.constData(), MNT_DETACH);
    }

private:
    QByteArray where_;
};

// A whole JPEG file: its bytes end with the end-of-picture marker and it decodes.
bool isWholeJpeg(const QString& path, QSize size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return bytes.startsWith("\xff\xd8") && bytes.endsWith("\xff\xd9") &&
           QImage::fromData(bytes, "JPEG").size() == size;
}

QString corpusImages() {
    return QStringLiteral(ZORVELTA_CORPUS_DIR "/images");
}

} // namespace

// The shared corpus of awkward and hostile pictures as a source folder: every picture that
// can be read comes out as itself at the asked size under its number, every other one is
// counted in the closing message and leaves no file; and memory stays where the first run
// left it over two more runs.
TEST_F(ResizeWindowTest, CorpusThroughTheBatchEachPictureWrittenOrReported) {
    if (!QDir(corpusImages()).exists())
        GTEST_SKIP() << "picture corpus not present (it lies beside the project, in shared/)";
    ResizeWindow window(context_);
    prepare(window, "64", "48", "8");
    setText(window, "编辑框3", corpusImages());
    click(window, "按钮1");
    const long afterFirstRun = memoryInUseKb();

    const QStringList& pictures = globals_.gPictureFiles;
    ASSERT_GT(pictures.size(), 40);
    int failed = 0;
    for (int i = 1; i <= pictures.size(); ++i) {
        const QString output = Target(QStringLiteral("%1_1.jpg").arg(i));
        SCOPED_TRACE(pictures[i - 1].toStdString());
        const QImage expected = expectedOutput(pictures[i - 1], 64, 48, 8);
        if (expected.isNull()) {
            ++failed;
            EXPECT_FALSE(QFile::exists(output));
            continue;
        }
        const QImage out = decode(output);
        ASSERT_EQ(out.size(), QSize(64, 48));
        EXPECT_LT(meanDifference(out, QImage::fromData(jpeg75(expected))), 0.5);
    }
    ASSERT_GT(failed, 0);
    ASSERT_EQ(desktop_.messages.size(), 1);
    EXPECT_TRUE(desktop_.messages[0].text.contains(QStringLiteral("%1 张").arg(failed)))
        << desktop_.messages[0].text.toStdString();
    EXPECT_EQ(desktop_.messages[0].style, 16);
    EXPECT_EQ(targetFiles().size(), pictures.size() - failed);

    click(window, "按钮1");
    click(window, "按钮1");
    EXPECT_EQ(desktop_.messages.size(), 3);
    EXPECT_LT(memoryInUseKb() - afterFirstRun, 16 * 1024)
        << afterFirstRun << " kB in use after the first run, " << memoryInUseKb()
        << " kB after the third";
}

// Every corpus file, whatever its name says, chosen for the preview: either the preview of
// the asked size showing the picture is opened, or a message names the file and nothing is
// opened.
TEST_F(ResizeWindowTest, CorpusThroughThePreviewEachPictureOpenedOrReported) {
    const QDir corpus(corpusImages());
    if (!corpus.exists())
        GTEST_SKIP() << "picture corpus not present (it lies beside the project, in shared/)";
    ResizeWindow window(context_);
    prepare(window, "50", "40", "10");
    const QString preview = getScratchFolder(scratch_) + QStringLiteral("/temp_1.jpg");
    long afterFirstPass = 0;
    for (int pass = 1; pass <= 2; ++pass) {
        for (const QString& name : corpus.entryList(QDir::Files, QDir::Name)) {
            SCOPED_TRACE(name.toStdString());
            const qsizetype messages = desktop_.messages.size();
            const qsizetype opened = desktop_.openedFiles.size();
            desktop_.answerFileDialog({corpus.filePath(name)});
            click(window, "按钮4");

            const QImage expected = expectedOutput(corpus.filePath(name), 50, 40, 10);
            if (expected.isNull()) {
                EXPECT_EQ(desktop_.openedFiles.size(), opened);
                ASSERT_EQ(desktop_.messages.size(), messages + 1);
                EXPECT_TRUE(desktop_.messages.last().text.contains(name))
                    << desktop_.messages.last().text.toStdString();
                EXPECT_EQ(desktop_.messages.last().style, 16);
            } else {
                EXPECT_EQ(desktop_.messages.size(), messages);
                ASSERT_EQ(desktop_.openedFiles.size(), opened + 1);
                EXPECT_EQ(desktop_.openedFiles.last(), preview);
                const QImage out = decode(preview);
                ASSERT_EQ(out.size(), QSize(50, 40));
                EXPECT_LT(meanDifference(out, QImage::fromData(jpeg75(expected))), 0.5);
            }
        }
        if (pass == 1)
            afterFirstPass = memoryInUseKb();
    }
    EXPECT_LT(memoryInUseKb() - afterFirstPass, 16 * 1024);
}

// A thousand small pictures: memory stays flat over the run, and closing the window in the
// middle of a second run stops it with every file whole and nothing beyond the pictures that
// were under way.
TEST_F(ResizeWindowTest, ThousandPicturesKeepMemoryFlatAndStopCleanlyOnClose) {
    constexpr int kPictures = 1000;
    QByteArray bmp;
    {
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(bands(16, 16, {kRed, kBlue}).save(&buffer, "BMP"));
    }
    for (int i = 0; i < kPictures; ++i)
        saveBytes(bmp, sourcePath(QStringLiteral("p%1.bmp").arg(i, 4, 10, QLatin1Char('0'))));

    ResizeWindow window(context_);
    prepare(window, "12", "10", "2");
    window.show();
    auto* progress = window.findChild<QProgressBar*>(QStringLiteral("进度条1"));
    ASSERT_NE(progress, nullptr);
    // Memory in use taken during the run (the run gives back what it kept when it ends).
    long atFifth = 0, atLast = 0;
    const auto watch = QObject::connect(progress, &QProgressBar::valueChanged, [&](int done) {
        if (done == kPictures / 5)
            atFifth = memoryInUseKb();
        if (done == kPictures)
            atLast = memoryInUseKb();
    });
    click(window, "按钮1");
    QObject::disconnect(watch);
    ASSERT_EQ(targetFiles().size(), kPictures);
    ASSERT_EQ(desktop_.messages.size(), 1);
    EXPECT_EQ(desktop_.messages[0].text,
              QStringLiteral("处理完成：%1 张图片已保存到 %2").arg(kPictures).arg(target_.path()));
    ASSERT_GT(atFifth, 0);
    EXPECT_LT(atLast - atFifth, 4 * 1024) << atFifth << " kB in use at picture " << kPictures / 5
                                          << ", " << atLast << " kB at the last";

    // The second run goes into a fresh folder and the window closes a third of the way in.
    QTemporaryDir second;
    ASSERT_TRUE(second.isValid());
    setText(window, "编辑框4", second.path());
    QObject::connect(progress, &QProgressBar::valueChanged, &window, [&](int done) {
        if (done == kPictures / 3)
            window.close();
    });
    click(window, "按钮1");
    EXPECT_FALSE(window.isVisible());
    const QStringList written = QDir(second.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_GE(written.size(), kPictures / 3);
    EXPECT_LT(written.size(), kPictures / 2);
    QStringList expected = numbered(int(written.size()));
    QStringList sorted = written;
    std::sort(expected.begin(), expected.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);
    for (const QString& name : written)
        ASSERT_TRUE(isWholeJpeg(second.filePath(name), QSize(12, 10))) << name.toStdString();
    EXPECT_EQ(desktop_.messages.size(), 1); // nothing said after the close
}

// A target folder that refuses to be written is named once, before the first picture.
TEST_F(ResizeWindowTest, ReadOnlyTargetFolderIsFoundBeforeTheFirstPicture) {
    for (const char* name : {"a.jpg", "b.gif", "c.bmp"})
        savePicture(bands(24, 24, {kRed}), sourcePath(name));
    // Root writes through permissions, so for root the folder becomes a read-only mount.
    MountedFolder readOnly;
    if (::geteuid() == 0) {
        const QString refused = readOnly.mount(target_.path(), "size=64k", MS_RDONLY);
        if (!refused.isEmpty())
            GTEST_SKIP() << "cannot mount a read-only folder here: " << refused.toStdString();
    } else {
        ASSERT_EQ(::chmod(QFile::encodeName(target_.path()).constData(), 0555), 0);
    }
    QFile probe(Target("probe"));
    ASSERT_FALSE(probe.open(QIODevice::WriteOnly)) << "the folder still takes new files";

    ResizeWindow window(context_);
    prepare(window, "20", "16", "4");
    click(window, "按钮1");
    ::chmod(QFile::encodeName(target_.path()).constData(), 0700);

    EXPECT_TRUE(targetFiles().isEmpty());
    EXPECT_TRUE(globals_.gPictureFiles.isEmpty()); // no picture was looked at
    ASSERT_EQ(desktop_.messages.size(), 1);
    const QString text = desktop_.messages[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("处理后目录“%1”无法写入").arg(target_.path())))
        << text.toStdString();
    EXPECT_EQ(desktop_.messages[0].style, 16);
}

// A target that fills up in the middle of a run: the pictures that fitted are whole, the
// others are reported, and no part of a file is left under any name. Large outputs are cut
// off while they are written, small ones (below a file's write buffer) only when they are
// committed.
TEST_F(ResizeWindowTest, TargetFillingUpMidRunLeavesOnlyWholePictures) {
    constexpr int kPictures = 6;
    for (const int side : {300, 60}) {
        SCOPED_TRACE(side);
        // Noise compresses badly, so every output is about as large as the largest.
        QTemporaryDir source, target;
        ASSERT_TRUE(source.isValid() && target.isValid());
        QRandomGenerator random(side);
        qsizetype outputBytes = 0;
        for (int i = 0; i < kPictures; ++i) {
            QImage noise(side, side, QImage::Format_RGB32);
            for (int y = 0; y < noise.height(); ++y) {
                auto* row = reinterpret_cast<quint32*>(noise.scanLine(y));
                for (int x = 0; x < noise.width(); ++x)
                    row[x] = 0xff000000u | (random.generate() & 0xffffffu);
            }
            savePicture(noise, source.filePath(QStringLiteral("n%1.bmp").arg(i)));
            outputBytes = std::max(outputBytes, jpeg75(noise).size());
        }
        // Room for two and a half outputs.
        const QByteArray size =
            QByteArray("size=") + QByteArray::number(outputBytes * 5 / 2 / 1024) + "k";
        MountedFolder small;
        if (const QString refused = small.mount(target.path(), size.constData());
            !refused.isEmpty())
            GTEST_SKIP() << "cannot mount a small file system here: " << refused.toStdString();

        desktop_.messages.clear();
        ResizeWindow window(context_);
        prepare(window, QString::number(side), QString::number(side), "0");
        setText(window, "编辑框3", source.path());
        setText(window, "编辑框4", target.path());
        click(window, "按钮1");

        const QStringList files = QDir(target.path()).entryList(QDir::Files | QDir::Hidden);
        ASSERT_GE(files.size(), 1);
        ASSERT_LT(files.size(), kPictures) << "the folder did not fill up";
        const QRegularExpression output(QStringLiteral("^[1-6]_1\\.jpg$"));
        for (const QString& name : files) {
            EXPECT_TRUE(output.match(name).hasMatch()) << "left behind: " << name.toStdString();
            EXPECT_TRUE(isWholeJpeg(target.filePath(name), QSize(side, side)))
                << name.toStdString();
        }
        ASSERT_EQ(desktop_.messages.size(), 1);
        const QString text = desktop_.messages[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("处理完成"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("%1 张").arg(kPictures - files.size())))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("无法写入"))) << text.toStdString();
        EXPECT_EQ(desktop_.messages[0].style, 16);
    }
}
