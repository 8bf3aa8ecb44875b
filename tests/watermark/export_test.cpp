/*
 * Drives the composer's export through the fixture's scripted desktop, which answers the file
 * dialogs and overwrite questions and records the messages shown. Each test loads a background,
 * and sometimes a watermark, then clicks the save button and checks the file left on disk: its
 * name, its real format, its size and sample colours. It also checks the message shown, where
 * message style 0 marks success and 16 an error, and that the view's scale slider is back where it
 * was. One test calls chooseExportTarget directly, without the window.
 */
#include "composer_fixture.h"

#include "app/runtime.h"
#include "watermark/export_target.h"

#include <QComboBox>
#include <QDir>
#include <QImageReader>

namespace {

// Only the tail of the success message; tests prefix "文件 " and the full path written, extension
// included.
const QString kSuccess = QStringLiteral("  保持成功");

} // namespace

// A drag at half scale, then an export: the saved picture has the background's full size,
// the watermark sits at (gMovedX, gMovedY) in it, and the view returns to half scale with
// the watermark where the user left it.
TEST_F(Composer, ExportAtHalfScaleSavesTheFullSizePicture) {
    LoadBackground(picture(QStringLiteral("bg.png"), {800, 600}, Qt::green));
    loadWatermark(picture(QStringLiteral("mark.png"), {40, 40}, Qt::magenta));
    // Transparency 0 leaves the watermark opaque, so pixels inside it are expected to be pure
    // magenta.
    transparencySlider()->setValue(0);
    // Scale is in thousandths of full size, so 500 shows the 800 x 600 background as 400 x 300.
    scaleSlider()->setValue(500);
    window.BeginDrag(globals.gWatermarkObject);
    // The first track sets the drag origin; the second moves by (100, 50) in view pixels.
    window.TrackDrag(10, 10, 0);
    window.TrackDrag(110, 60, 0);
    window.EndDrag(globals.gWatermarkObject, 0);
    const QPoint shown = watermarkPosition();
    ASSERT_EQ(shown, QPoint(100, 50));
    // gMovedX and gMovedY hold the position on the full-size picture: (100, 50) at half scale
    // divided by 0.5 gives (200, 100).
    const QPoint moved(globals.gMovedX, globals.gMovedY);
    EXPECT_EQ(moved, QPoint(200, 100)) << "kept as a position on the full-size picture";

    const QString chosen = dir.filePath(QStringLiteral("composition"));
    desktop.answerFileDialog({chosen}, 0);
    click("保存图片");

    // Three dialogs: the two opens for the background and the watermark, then this save.
    ASSERT_EQ(desktop.fileDialogs.size(), 3);
    EXPECT_EQ(desktop.fileDialogs.last().mode, FileDialogRequest::Mode::Save);
    EXPECT_EQ(desktop.fileDialogs.last().filters,
              QStringList({QStringLiteral("BMP文件 (*.bmp)"), QStringLiteral("JPG文件 (*.jpg)")}));
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].text, QStringLiteral("文件 ") + chosen + ".bmp" + kSuccess);
    EXPECT_EQ(desktop.messages[0].style, 0);

    QImageReader reader(chosen + ".bmp");
    EXPECT_EQ(reader.format(), "bmp");
    const QImage saved = reader.read();
    ASSERT_EQ(saved.size(), QSize(800, 600));
    const QRect mark(moved, QSize(40, 40));
    for (QPoint inside : {mark.topLeft(), mark.bottomRight(), mark.center()})
        EXPECT_TRUE(near(saved.pixelColor(inside), Qt::magenta, kRoundingTolerance))
            << inside.x() << "," << inside.y();
    // One pixel beyond each corner of the 40 x 40 mark, at (199, 99) and (240, 140), plus the
    // picture's own corners, must still be background.
    for (QPoint outside : {mark.topLeft() - QPoint(1, 1), mark.bottomRight() + QPoint(1, 1),
                           QPoint(799, 599), QPoint(0, 0)})
        EXPECT_TRUE(near(saved.pixelColor(outside), Qt::green, kRoundingTolerance))
            << outside.x() << "," << outside.y();

    EXPECT_EQ(scaleSlider()->value(), 500);
    EXPECT_EQ(canvasSize(), QSize(400, 300));
    EXPECT_EQ(watermarkPosition(), shown);
    EXPECT_EQ(QPoint(globals.gWatermarkX, globals.gWatermarkY), moved);
}

// Filter index 0 is BMP and 1 is JPG. In these rows a .jpg or .jpeg extension, in any case, is
// kept and decides JPEG even under filter 0, and .bmp is kept under filter 0. Any other extension,
// or .bmp under filter 1, gets the filter's extension appended. Only the file name counts, so a
// ".jpg" in a folder name does not.
TEST(ExportTarget, FormatFollowsTheChoiceAndTheExtensionIsAddedOnce) {
    struct Case {
        const char* chosen;
        int filterIndex;
        const char* path;
        PictureFormat format;
    };
    const std::vector<Case> cases = {
        {"pic", 0, "pic.bmp", PictureFormat::Bmp},
        {"pic.bmp", 0, "pic.bmp", PictureFormat::Bmp},
        {"pic.BMP", 0, "pic.BMP", PictureFormat::Bmp},
        {"pic.png", 0, "pic.png.bmp", PictureFormat::Bmp},
        {"pic", 1, "pic.jpg", PictureFormat::Jpeg},
        {"pic.jpg", 1, "pic.jpg", PictureFormat::Jpeg},
        {"pic.jpg", 0, "pic.jpg", PictureFormat::Jpeg},
        {"pic.JPEG", 0, "pic.JPEG", PictureFormat::Jpeg},
        {"pic.bmp", 1, "pic.bmp.jpg", PictureFormat::Jpeg},
        {"a.jpg.d/pic", 0, "a.jpg.d/pic.bmp", PictureFormat::Bmp},
    };
    for (const Case& c : cases) {
        const ExportTarget target = chooseExportTarget(QString::fromUtf8(c.chosen), c.filterIndex);
        EXPECT_EQ(target.path, QString::fromUtf8(c.path)) << c.chosen << " " << c.filterIndex;
        EXPECT_EQ(target.format, c.format) << c.chosen << " " << c.filterIndex;
    }
}

// The whole export for each choice: exactly one file, under the expected name, in its format.
TEST_F(Composer, ExportWritesTheChosenFormatUnderOneName) {
    struct Case {
        const char* chosen;
        int filterIndex;
        const char* written;
        const char* format;
    };
    const std::vector<Case> cases = {
        {"pic", 0, "pic.bmp", "bmp"},          {"pic.bmp", 0, "pic.bmp", "bmp"},
        {"pic", 1, "pic.jpg", "jpeg"},         {"pic.jpeg", 0, "pic.jpeg", "jpeg"},
        {"pic.bmp", 1, "pic.bmp.jpg", "jpeg"},
    };
    // No watermark loaded: the background is saved alone.
    LoadBackground(picture(QStringLiteral("bg.png"), {200, 150}, QColor(200, 30, 30)));
    for (const Case& c : cases) {
        // A fresh folder for each case, so the listing shows only the file this export wrote.
        QTemporaryDir out;
        desktop.messages.clear();
        desktop.answerFileDialog({out.filePath(QString::fromUtf8(c.chosen))}, c.filterIndex);
        click("保存图片");
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files),
                  QStringList(QString::fromUtf8(c.written)))
            << c.chosen << " " << c.filterIndex;
        const QString path = out.filePath(QString::fromUtf8(c.written));
        QImageReader reader(path);
        // Reads the format from the bytes, not the extension, so a JPEG saved under a .bmp name
        // would fail.
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), QByteArray(c.format)) << c.written;
        const QImage saved = reader.read();
        EXPECT_EQ(saved.size(), QSize(200, 150));
        // Tolerance 8 allows for JPEG loss on a solid colour.
        EXPECT_TRUE(near(saved.pixelColor(150, 120), QColor(200, 30, 30), 8));
        EXPECT_TRUE(near(saved.pixelColor(50, 50), QColor(200, 30, 30), 8));
        ASSERT_EQ(desktop.messages.size(), 1);
        EXPECT_EQ(desktop.messages[0].text, QStringLiteral("文件 ") + path + kSuccess);
    }
}

TEST_F(Composer, AFailedWriteIsReportedAndTheScaleRestored) {
    LoadBackground(picture(QStringLiteral("bg.png"), {300, 200}, Qt::green));
    scaleSlider()->setValue(250);
    // The folder does not exist, so the write fails after the name has been chosen.
    const QString chosen = dir.filePath(QStringLiteral("no-such-folder/composition"));
    desktop.answerFileDialog({chosen}, 0);
    click("保存图片");
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].style, 16);
    EXPECT_TRUE(desktop.messages[0].text.contains(chosen + ".bmp"));
    EXPECT_FALSE(desktop.messages[0].text.contains(kSuccess));
    EXPECT_FALSE(QFileInfo::exists(chosen + ".bmp"));
    EXPECT_EQ(scaleSlider()->value(), 250);
    // The view is back at 250 thousandths: 300 x 200 becomes 75 x 50.
    EXPECT_EQ(canvasSize(), QSize(75, 50));
}

TEST_F(Composer, ExportWithoutABackgroundSavesNothing) {
    // A handle kept from an earlier opening of the window names nothing on this canvas.
    globals.gBackgroundObject = 12345678;
    desktop.answerFileDialog({dir.filePath(QStringLiteral("composition"))}, 0);
    click("保存图片");
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].style, 16);
    EXPECT_FALSE(desktop.messages[0].text.contains(kSuccess));
    EXPECT_TRUE(desktop.fileDialogs.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    // Scale untouched at its starting 1000, so no half-scale switch happened.
    EXPECT_EQ(scaleSlider()->value(), 1000);
}

// The file asked about is the one that will be written, its extension included: "scene" saved
// as WebP over the background scene.webp itself asks about scene.webp. 否 goes back to the
// dialog and leaves the file as it was; 是 replaces it. A name that is free is not asked about.
TEST_F(Composer, SavingOverAFileAsksAboutTheNameWritten) {
    struct Case {
        const char* name;
        const char* background; // in the output folder
        int saveFormat;         // 保存格式: 0 the designed BMP/JPG dialog, 4 WebP
        const char* typed;
        const char* written;
        bool replace; // the answer to the question, when there is one
        bool asked;
    };
    const Case cases[] = {
        {"WebP over the background, kept", "scene.webp", 4, "scene", "scene.webp", false, true},
        {"WebP over the background, replaced", "scene.webp", 4, "scene", "scene.webp", true, true},
        {"BMP over an earlier save, kept", "bg.png", 0, "old", "old.bmp", false, true},
        {"BMP over an earlier save, replaced", "bg.png", 0, "old", "old.bmp", true, true},
        {"a free name", "bg.png", 0, "new", "new.bmp", false, false},
    };
    const QColor earlier(200, 30, 30);
    const QColor background(20, 160, 40);
    // All three files are rewritten in each case's fresh folder, so every case starts from the
    // same old.bmp, scene.webp and bg.png.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir out;
        savePicture(solidPicture({120, 90}, earlier), out.filePath(QStringLiteral("old.bmp")));
        saveBytes(encodedPicture(solidPicture({120, 90}, background), "webp", 100),
                  out.filePath(QStringLiteral("scene.webp")));
        savePicture(solidPicture({120, 90}, background), out.filePath(QStringLiteral("bg.png")));
        const QString target = out.filePath(QString::fromUtf8(c.written));
        // Captured before loading and saving, to prove a declined overwrite leaves the bytes
        // unchanged.
        const QByteArray existing = ReadFile(target);
        LoadBackground(out.filePath(QString::fromUtf8(c.background)));
        // Index 4 picks WebP, so the typed "scene" gains .webp and lands on the background file
        // itself.
        Control<QComboBox>("保存格式")->setCurrentIndex(c.saveFormat);
        desktop.fileDialogs.clear();
        desktop.overwriteQuestions.clear();
        desktop.messages.clear();
        desktop.answerFileDialog({out.filePath(QString::fromUtf8(c.typed))});
        // Without this the scripted question is answered 否.
        if (c.replace)
            desktop.allowOverwrite();
        click("保存图片"); // after a 否 the dialog comes again, and the person cancels it

        EXPECT_EQ(desktop.overwriteQuestions, c.asked ? QStringList{target} : QStringList())
            << "asked about the name written";
        // The dialog must not prompt on its own; only the program's question, made after the
        // extension is added, names the real target.
        for (const FileDialogRequest& shown : desktop.fileDialogs)
            EXPECT_FALSE(shown.overwritePrompt) << "the dialog would ask about another name";
        const bool written = !c.asked || c.replace;
        // A 否 reopens the dialog once, and with no answer queued the second opening is cancelled,
        // hence two dialogs and no message.
        EXPECT_EQ(desktop.fileDialogs.size(), written ? 1 : 2);
        if (written) {
            // (60, 45) is the centre of the 120 x 90 picture; the written file must hold the
            // loaded background's colour, not the earlier red.
            EXPECT_TRUE(near(decode(target).pixelColor(60, 45), background, 8));
            ASSERT_EQ(desktop.messages.size(), 1);
            EXPECT_EQ(desktop.messages[0].text, QStringLiteral("文件 ") + target + kSuccess);
        } else {
            EXPECT_EQ(ReadFile(target), existing) << "left as it was";
            EXPECT_TRUE(desktop.messages.isEmpty());
        }
    }
}
