/*
 * Tests for the resize window, each built on the fixture's shared context so that every dialog
 * answer, message, opened file and opened URL goes to the scripted desktop and can be checked
 * afterwards. A test makes pictures in the source folder, fills the boxes with prepare, clicks
 * buttons by object name, then inspects the target folder, the globals and the desktop's records.
 * Tests that act during a run show the window and hook the progress bar's valueChanged signal,
 * doing their work when the value reaches 1, that is, after the first picture. Preview tests look
 * in the scratch folder instead of the target.
 */
#include "picture/picture_loader.h"
#include "picture/picture_metadata.h"
#include "app/runtime.h"
#include "made_pictures.h"
#include "platform/drawing_canvas.h"
#include "platform/hyperlink_box.h"
#include "resize_window_fixture.h"
#include "test_pictures.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QTest>
#include <QTimer>

// The initial layout: title, geometry, and each named control's position, visibility and text,
// then where the link box sends its click.
TEST_F(ResizeWindowTest, ShowsItsControlsWithTheirDefaults) {
    ResizeWindow window(context_);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("图片处理功能"));
    EXPECT_EQ(window.geometry(), QRect(50, 50, 526, 207));

    // Text is read only from line edits, labels and push buttons, so any other control yields an
    // empty string and fails any non-empty expected text.
    const struct {
        const char* name;
        QRect geometry;
        const char* text;
    } controls[] = {
        {"超级链接框2", {376, 0, 136, 24}, "如有漏洞,点击这里"},
        {"标签1", {16, 8, 72, 24}, "处理后宽度："},
        {"编辑框1", {96, 8, 48, 20}, "670"},
        {"标签2", {16, 32, 72, 24}, "处理后高度："},
        {"编辑框2", {96, 32, 48, 20}, "990"},
        {"按钮4", {208, 48, 80, 32}, "预览"},
        {"按钮1", {352, 48, 80, 32}, "批处理"},
        {"标签5", {16, 56, 80, 24}, "删除底部高度"},
        {"编辑框5", {96, 56, 48, 20}, "40"},
        {"标签3", {8, 96, 80, 24}, "源文件目录："},
        {"编辑框3", {88, 96, 376, 20}, ""},
        {"按钮2", {472, 96, 40, 24}, "选择"},
        {"标签4", {8, 128, 72, 24}, "处理后目录："},
        {"编辑框4", {88, 128, 376, 20}, ""},
        {"按钮3", {472, 128, 40, 24}, "选择"},
    };
    // ASSERT rather than EXPECT, because a missing control would be dereferenced on the next line.
    for (const auto& c : controls) {
        QWidget* control = window.findChild<QWidget*>(QString::fromUtf8(c.name));
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->geometry(), c.geometry) << c.name;
        EXPECT_FALSE(control->isHidden()) << c.name;
        QString text;
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            text = edit->text();
        else if (auto* label = qobject_cast<QLabel*>(control))
            text = label->text();
        else if (auto* button = qobject_cast<QPushButton*>(control))
            text = button->text();
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name;
    }
    // find already records a named failure; the ASSERT stops the test before a null canvas is
    // used.
    auto* canvas = find<DrawingCanvas>(window, "画板1");
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->geometry(), QRect(208, 24, 152, 16));
    EXPECT_TRUE(canvas->isHidden());
    auto* progress = find<QProgressBar>(window, "进度条1");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->geometry(), QRect(8, 160, 456, 16));

    // The link goes through the desktop, which records the exact URL from settings_ instead of
    // opening it.
    find<HyperlinkBox>(window, "超级链接框2")->activate();
    EXPECT_EQ(desktop_.openedUrls, QList<QUrl>{QUrl(settings_.chatContactUrl)});
}

TEST_F(ResizeWindowTest, FolderButtonsFillTheBoxesAndCancelEmptiesThem) {
    ResizeWindow window(context_);
    // A queued folder answers the next folder dialog.
    desktop_.answerFolder(source_.path());
    click(window, "按钮2");
    EXPECT_EQ(find<QLineEdit>(window, "编辑框3")->text(), source_.path());

    setText(window, "编辑框4", "typed by hand");
    // With no answer queued, the dialog counts as cancelled, and the box is emptied even though it
    // held hand-typed text.
    click(window, "按钮3"); // no answer queued: the person cancels
    EXPECT_EQ(find<QLineEdit>(window, "编辑框4")->text(), QString());
    // folderTitles lists each dialog's title in the order the dialogs were asked for.
    EXPECT_EQ(desktop_.folderTitles, (QStringList{"请选择源文件夹", "请选择处理后文件夹"}));
}

TEST_F(ResizeWindowTest, BatchNumbersOutputsByPositionAndSaysDone) {
    // Ten pictures whose names sort unlike their order of collection: JPEGs (red) first, then
    // GIFs (green), then the BMP (blue).
    for (const char* name : {"k1.jpg", "k2.JPG", "k3.jpeg", "k4.jpg", "k5.jpg", "k6.jpg", "k7.jpg"})
        savePicture(bands(24, 24, {kRed}), sourcePath(name));
    // Ten pictures in all: seven JPEG spellings, two GIFs and a BMP whose name would sort first.
    savePicture(bands(24, 24, {kGreen}), sourcePath("a1.gif"));
    savePicture(bands(24, 24, {kGreen}), sourcePath("a2.GIF"));
    savePicture(bands(24, 24, {kBlue}), sourcePath("0.bmp"));
    // A text file must not be collected, which keeps the count at ten.
    saveBytes("not collected", sourcePath("readme.txt"));

    ResizeWindow window(context_);
    // Strip 4 off height 16 gives the canvas 20 x 12, while the saved file is 20 x 16.
    prepare(window, "20.9", "16", "4"); // 20.9 is read as 20
    // A second run over the same folders must reuse the same names and report the overwrites.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        click(window, "按钮1");
        // The same names the second time, nothing else left in the folder.
        EXPECT_EQ(targetFiles(),
                  (QStringList{"10_1.jpg", "1_1.jpg", "2_1.jpg", "3_1.jpg", "4_1.jpg", "5_1.jpg",
                               "6_1.jpg", "7_1.jpg", "8_1.jpg", "9_1.jpg"}));
        EXPECT_EQ(globals_.gPictureFiles.size(), 10);
        // Index 2 is the third JPEG, so collection groups by extension kind (JPEG, GIF, BMP), not
        // by whole name.
        EXPECT_EQ(globals_.gPictureFiles[2], source_.path() + "/k3.jpeg");
        for (int i = 1; i <= 10; ++i) {
            const QImage out = decode(Target(QStringLiteral("%1_1.jpg").arg(i)));
            ASSERT_EQ(out.size(), QSize(20, 16)) << i;
            // Output number i follows collection position: 1–7 red JPEGs, 8–9 green GIFs, 10 the
            // blue BMP.
            const QRgb expected = i <= 7 ? kRed : i <= 9 ? kGreen : kBlue;
            // (10, 8) is the centre of a 20 x 16 output; the tolerance covers JPEG loss and
            // scaling.
            EXPECT_TRUE(near(out.pixel(10, 8), expected, kJpegScalingTolerance)) << i;
        }
        auto* progress = find<QProgressBar>(window, "进度条1");
        EXPECT_EQ(progress->maximum(), 10);
        EXPECT_EQ(progress->value(), 10);
        // One message per run, so the count equals the run number.
        ASSERT_EQ(desktop_.messages.size(), run);
        // The second run replaced the first run's files, and says how many.
        const QString replaced = run == 2 ? QStringLiteral("\n替换了 10 个已有文件") : QString();
        EXPECT_EQ(desktop_.messages.last().text,
                  QStringLiteral("处理完成：10 张图片已保存到 ") + target_.path() + replaced);
        // A clean finish uses style 0; refusals and failures below use 16.
        EXPECT_EQ(desktop_.messages.last().style, 0);
    }
    // The hidden canvas keeps the last rendering's size: W x (H - S).
    EXPECT_EQ(find<DrawingCanvas>(window, "画板1")->size(), QSize(20, 12));
    EXPECT_TRUE(find<DrawingCanvas>(window, "画板1")->isHidden());
}

TEST_F(ResizeWindowTest, FolderWithoutPicturesSaysSoAndWritesNothing) {
    saveBytes("no pictures here", sourcePath("notes.txt"));
    ResizeWindow window(context_);
    prepare(window, "670", "990", "40");
    click(window, "按钮1");
    EXPECT_TRUE(targetFiles().isEmpty());
    ASSERT_EQ(desktop_.messages.size(), 1);
    EXPECT_EQ(desktop_.messages[0].text,
              QStringLiteral("源文件目录“%1”中没有 JPEG、GIF 或 BMP 图片。").arg(source_.path()));
    EXPECT_EQ(find<QPushButton>(window, "按钮1")->text(), QStringLiteral("批处理"));
}

// Each case has exactly one bad folder, so the message alone shows which check refused the run.
TEST_F(ResizeWindowTest, FoldersThatCannotServeAreNamedBeforeAnythingIsWritten) {
    savePicture(bands(24, 24, {kRed}), sourcePath("a.jpg"));
    // This plain file makes the "not a folder" case and doubles as the marker that nothing else
    // gets written.
    saveBytes("a file, not a folder", Target("file"));
    // The missing target lies inside the real one; the check after each case shows the run never
    // creates it.
    const QString missing = target_.filePath("missing");
    const struct {
        QString source, target, message;
    } cases[] = {
        {"", target_.path(), "请先选择源文件目录。"},
        {source_.filePath("missing"), target_.path(),
         QStringLiteral("源文件目录“%1”不存在。").arg(source_.filePath("missing"))},
        {sourcePath("a.jpg"), target_.path(),
         QStringLiteral("源文件目录“%1”不是文件夹。").arg(sourcePath("a.jpg"))},
        {source_.path(), "", "请先选择处理后目录。"},
        {source_.path(), missing, QStringLiteral("处理后目录“%1”不存在。").arg(missing)},
        {source_.path(), Target("file"),
         QStringLiteral("处理后目录“%1”不是文件夹。").arg(Target("file"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // The desktop is shared across cases, so its messages are cleared and a new window is
        // built for each case.
        desktop_.messages.clear();
        ResizeWindow window(context_);
        prepare(window, "20", "16", "4");
        setText(window, "编辑框3", c.source);
        setText(window, "编辑框4", c.target);
        click(window, "按钮1");
        ASSERT_EQ(desktop_.messages.size(), 1);
        EXPECT_EQ(desktop_.messages[0].text, c.message);
        EXPECT_EQ(desktop_.messages[0].style, 16);
        EXPECT_EQ(targetFiles(), QStringList{"file"});
        EXPECT_FALSE(QFile::exists(missing));
    }
}

// A run takes its sizes and folders when it starts: typing into the shown window while it runs
// changes nothing (the boxes are read-only and look it), and the boxes come back afterwards.
TEST_F(ResizeWindowTest, BoxesAreReadOnlyWhileARunTakesItsSettingsOnce) {
    // Twelve zero-padded BMP names (p00 … p11) give the run several steps, so the hook at value 1
    // fires mid-run.
    constexpr int kPictures = 12;
    for (int i = 0; i < kPictures; ++i)
        savePicture(bands(24, 24, {kRed}),
                    sourcePath(QStringLiteral("p%1.bmp").arg(i, 2, 10, QLatin1Char('0'))));
    ResizeWindow window(context_);
    prepare(window, "20", "10", "0");
    // Shown and exposed, so real key and mouse events reach the boxes and grab renders what a
    // person sees.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* width = find<QLineEdit>(window, "编辑框1");
    auto* target = find<QLineEdit>(window, "编辑框4");
    const QImage idleLook = window.grab(width->geometry()).toImage();
    QImage busyLook;
    bool chooseEnabled = true;
    QString typedDuring;
    auto* progress = find<QProgressBar>(window, "进度条1");
    // The window is the connection's context; the lambda runs synchronously inside the run, since
    // the checks after the click expect the run finished.
    QObject::connect(progress, &QProgressBar::valueChanged, &window, [&](int value) {
        if (value != 1)
            return;
        // Select all and type a new width, as a person would.
        QTest::mouseDClick(width, Qt::LeftButton, {}, width->rect().center());
        QTest::keyClick(width, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(width, "3");
        QTest::keyClick(width, Qt::Key_Backspace);
        QTest::keyClicks(width, "30");
        // Typing into the target box must likewise leave the path prepare put there.
        QTest::keyClicks(target, "/elsewhere");
        typedDuring = width->text() + "|" + target->text();
        chooseEnabled = find<QPushButton>(window, "按钮3")->isEnabled();
        busyLook = window.grab(width->geometry()).toImage();
    });
    click(window, "按钮1");

    EXPECT_EQ(typedDuring, "20|" + target_.path());
    EXPECT_FALSE(chooseEnabled);
    // Comparing grabs shows the read-only state is visible, not just enforced.
    EXPECT_NE(busyLook, idleLook) << "a held box looks like an editable one";
    // Every output is 20 x 10 (strip 0), so the width typed mid-run never reached the run.
    for (int i = 1; i <= kPictures; ++i)
        EXPECT_EQ(decode(Target(QStringLiteral("%1_1.jpg").arg(i))).size(), QSize(20, 10))
            << "picture " << i;
    EXPECT_EQ(targetFiles().size(), kPictures);
    ASSERT_EQ(desktop_.messages.size(), 1);
    EXPECT_EQ(desktop_.messages[0].text,
              QStringLiteral("处理完成：%1 张图片已保存到 %2").arg(kPictures).arg(target_.path()));

    // After the run the boxes take typing again.
    QTest::keyClick(width, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(width, "30");
    EXPECT_EQ(width->text(), "30");
    EXPECT_TRUE(find<QPushButton>(window, "按钮3")->isEnabled());
}

TEST_F(ResizeWindowTest, StopButtonOnTheShownWindowEndsTheRun) {
    constexpr int kPictures = 12;
    for (int i = 0; i < kPictures; ++i)
        savePicture(bands(300, 300, {kRed, kGreen}),
                    sourcePath(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
    ResizeWindow window(context_);
    prepare(window, "200", "150", "10");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* button = find<QPushButton>(window, "按钮1");
    auto* progress = find<QProgressBar>(window, "进度条1");
    // A real mouse click on the shown button, not QAbstractButton::click.
    const auto clickRun = [&] {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };

    // A first run to the end leaves the bar full.
    clickRun();
    ASSERT_EQ(desktop_.messages.size(), 1);
    EXPECT_EQ(progress->value(), kPictures);

    // The second run writes into a folder of its own and is stopped after its first picture.
    ASSERT_TRUE(QDir(target_.path()).mkdir("second"));
    const QString second = target_.filePath("second");
    setText(window, "编辑框4", second);
    QList<int> barValues;
    QObject::connect(progress, &QProgressBar::valueChanged, &window,
                     [&](int value) { barValues << value; });
    QString captionDuring, barTextDuring;
    // Connected after the recorder, so barValues has already taken the 1; the repeat click on the
    // button, now captioned 停止, stops the run.
    QObject::connect(progress, &QProgressBar::valueChanged, &window, [&](int value) {
        if (value != 1)
            return;
        captionDuring = button->text();
        barTextDuring = progress->text();
        clickRun();
    });
    clickRun();

    EXPECT_EQ(captionDuring, QStringLiteral("停止"));
    // The bar's text reads value / maximum, here "1 / 12".
    EXPECT_EQ(barTextDuring, QStringLiteral("1 / %1").arg(kPictures));
    ASSERT_FALSE(barValues.isEmpty());
    // A first value of 0 shows the bar was reset before the first picture, not left at 12.
    EXPECT_EQ(barValues.first(), 0); // the bar starts empty, not full from the last run
    // The first picture was kept; what was under way was left whole or not at all, and
    // nothing more started.
    const QStringList written = QDir(second).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_GE(written.size(), 1);
    EXPECT_LT(written.size(), kPictures);
    // Names must run 1_1.jpg … n_1.jpg with no gap and nothing under another name.
    EXPECT_EQ(written, numbered(int(written.size())));
    for (const QString& name : written)
        EXPECT_EQ(decode(second + "/" + name).size(), QSize(200, 150)) << name.toStdString();
    ASSERT_EQ(desktop_.messages.size(), 2);
    EXPECT_EQ(desktop_.messages[1].text,
              QStringLiteral("批处理已停止：%1 张图片已保存到 %2").arg(written.size()).arg(second));
    EXPECT_EQ(desktop_.messages[1].style, 0);

    // The window reads as before a run, and the button starts the next one.
    QTest::qWait(20);
    EXPECT_EQ(button->text(), QStringLiteral("批处理"));
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(ResizeWindowTest, UnreadablePictureIsSkippedAndReported) {
    savePicture(bands(24, 24, {kRed}), sourcePath("a.jpg"));
    saveBytes("broken bytes, not a JPEG", sourcePath("b.jpg"));
    savePicture(bands(24, 24, {kBlue}), sourcePath("c.jpg"));
    ResizeWindow window(context_);
    prepare(window, "20", "16", "4");
    click(window, "按钮1");

    // Its number is used up; the others keep theirs.
    EXPECT_EQ(targetFiles(), (QStringList{"1_1.jpg", "3_1.jpg"}));
    EXPECT_TRUE(near(decode(Target("3_1.jpg")).pixel(10, 8), kBlue, kJpegScalingTolerance));
    ASSERT_EQ(desktop_.messages.size(), 1);
    // One message carries the saved count, the failed count and the failing name, with style 16
    // though two files were saved.
    const ScriptedDesktop::Message& message = desktop_.messages[0];
    EXPECT_TRUE(
        message.text.startsWith(QStringLiteral("处理完成：2 张图片已保存到 ") + target_.path()))
        << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(QStringLiteral("1 张图片处理失败")))
        << message.text.toStdString();
    EXPECT_TRUE(message.text.contains("b.jpg"));
    EXPECT_FALSE(message.text.contains("a.jpg"));
    EXPECT_EQ(message.style, 16);
}

TEST_F(ResizeWindowTest, SizesThatCannotMakeAPictureAreRefusedBeforeAnythingIsWritten) {
    savePicture(bands(24, 24, {kRed}), sourcePath("a.jpg"));
    // A queued answer means a preview that asked would get a file; the empty fileDialogs check
    // shows none was asked for.
    desktop_.answerFileDialog({sourcePath("a.jpg")});
    const struct {
        const char *width, *height, *strip;
    } cases[] = {
        {"0", "990", "40"},   {"abc", "990", "40"}, {"670", "-5", "40"},
        {"670", "990", "-1"}, {"16385", "10", "0"}, {"100", "16000", "400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " " + c.height + " " + c.strip);
        desktop_.messages.clear();
        ResizeWindow window(context_);
        prepare(window, c.width, c.height, c.strip);
        click(window, "按钮1");
        click(window, "按钮4");
        // One refusal from the batch button and one from the preview button, neither claiming
        // success.
        ASSERT_EQ(desktop_.messages.size(), 2);
        for (const auto& message : desktop_.messages) {
            EXPECT_EQ(message.style, 16);
            EXPECT_FALSE(message.text.contains(QStringLiteral("处理完成")));
        }
        EXPECT_TRUE(targetFiles().isEmpty());
        EXPECT_TRUE(desktop_.fileDialogs.isEmpty()); // the preview asks for no file
        EXPECT_TRUE(desktop_.openedFiles.isEmpty());
    }
}

TEST_F(ResizeWindowTest, ClosingTheWindowStopsTheRunLeavingOnlyWholeFiles) {
    constexpr int kPictures = 12;
    for (int i = 0; i < kPictures; ++i)
        savePicture(bands(24, 24, {kRed}),
                    sourcePath(QStringLiteral("p%1.bmp").arg(i, 2, 10, QLatin1Char('0'))));
    ResizeWindow window(context_);
    prepare(window, "20", "16", "4");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    bool stayed = false;
    // At value 1, Escape is sent to the shown window, as a person would close it.
    QObject::connect(find<QProgressBar>(window, "进度条1"), &QProgressBar::valueChanged, &window,
                     [&](int value) {
                         if (value != 1)
                             return;
                         // Escape on the shown window, as a person closes it.
                         QTest::keyClick(&window, Qt::Key_Escape);
                         // It stays, and the main window stays blocked, until the run stops:
                         // nothing can open a second tool inside this run's loop.
                         stayed = window.isVisible();
                     });
    click(window, "按钮1");

    // Still visible right after Escape, but hidden once the click returns, so the close waits for
    // the run to stop.
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(window.isVisible());
    // The first picture was kept whole, no other starts, and nothing is left half-written or
    // under a temporary name.
    const QStringList files = targetFiles();
    ASSERT_GE(files.size(), 1);
    EXPECT_LT(files.size(), kPictures);
    // targetFiles includes hidden files, so a leftover temporary name would break this match.
    EXPECT_EQ(files, numbered(int(files.size())));
    for (const QString& name : files)
        EXPECT_EQ(decode(Target(name)).size(), QSize(20, 16)) << name.toStdString();
    // A run ended by closing shows no message at all.
    EXPECT_TRUE(desktop_.messages.isEmpty());
}

TEST_F(ResizeWindowTest, PreviewRendersTheChosenPictureAndOpensExactlyThatFile) {
    savePicture(bands(60, 60, {kRed, kGreen, kBlue}), sourcePath("chosen.gif"));
    ResizeWindow window(context_);
    // The picture is stretched to 30 x 60 (40 + 20), and rows 40–59 are removed; red covers rows
    // 0–19, green 20–39.
    prepare(window, "30", "40", "20"); // stretched to 60: the blue third is cut off
    desktop_.answerFileDialog({sourcePath("chosen.gif")});
    click(window, "按钮4");

    ASSERT_EQ(desktop_.fileDialogs.size(), 1);
    // An Open dialog starting in the source folder, with the picture filter chosen first.
    EXPECT_EQ(desktop_.fileDialogs[0].mode, FileDialogRequest::Mode::Open);
    // It starts in the source folder, pictures first, every file second.
    EXPECT_EQ(desktop_.fileDialogs[0].initialDir, source_.path());
    EXPECT_EQ(desktop_.fileDialogs[0].filters,
              (QStringList{"图片文件 (*.jpg *.jpeg *.gif *.bmp)", "所有文件 (*)"}));
    EXPECT_EQ(desktop_.fileDialogs[0].filterIndex, 0);
    // The chosen file is copied byte for byte to temp.jpg even though it is a GIF; the render goes
    // to temp_1.jpg, which alone is opened.
    const QString scratch = getScratchFolder(scratch_);
    EXPECT_EQ(ReadFile(scratch + "/temp.jpg"), ReadFile(sourcePath("chosen.gif")));
    EXPECT_EQ(desktop_.openedFiles, QStringList{scratch + "/temp_1.jpg"});
    const QImage preview = decode(scratch + "/temp_1.jpg");
    ASSERT_EQ(preview.size(), QSize(30, 40));
    EXPECT_TRUE(near(preview.pixel(15, 10), kRed, kJpegScalingTolerance));
    EXPECT_TRUE(near(preview.pixel(15, 38), kGreen, kJpegScalingTolerance));
    EXPECT_TRUE(desktop_.messages.isEmpty());
}

TEST_F(ResizeWindowTest, PreviewThatNoProgramOpensIsReported) {
    savePicture(bands(60, 60, {kRed}), sourcePath("chosen.jpg"));
    ResizeWindow window(context_);
    prepare(window, "30", "40", "0");
    // The open is still recorded, but the desktop reports failure, and a style 16 message names
    // the preview path.
    desktop_.openFileSucceeds = false;
    desktop_.answerFileDialog({sourcePath("chosen.jpg")});
    click(window, "按钮4");

    const QString preview = getScratchFolder(scratch_) + "/temp_1.jpg";
    EXPECT_EQ(desktop_.openedFiles, QStringList{preview});
    ASSERT_EQ(desktop_.messages.size(), 1);
    EXPECT_EQ(desktop_.messages[0].text,
              QStringLiteral("无法打开预览图片“%1”：没有能打开它的程序。").arg(preview));
    EXPECT_EQ(desktop_.messages[0].style, 16);
}

TEST_F(ResizeWindowTest, PreviewOpensNothingWhenCancelledOrUnreadable) {
    saveBytes("not a picture", sourcePath("broken.jpg"));
    ResizeWindow window(context_);
    prepare(window, "30", "40", "0");
    // A cancelled dialog is silent; the two bad picks below each get a message naming the file.
    desktop_.cancelFileDialog();
    click(window, "按钮4");
    EXPECT_TRUE(desktop_.messages.isEmpty());

    desktop_.answerFileDialog({sourcePath("broken.jpg")});
    click(window, "按钮4");
    desktop_.answerFileDialog({sourcePath("missing.jpg")});
    click(window, "按钮4");

    EXPECT_EQ(desktop_.fileDialogs.size(), 3);
    EXPECT_TRUE(desktop_.openedFiles.isEmpty());
    ASSERT_EQ(desktop_.messages.size(), 2);
    EXPECT_TRUE(desktop_.messages[0].text.contains("broken.jpg"));
    EXPECT_TRUE(desktop_.messages[1].text.contains("missing.jpg"));
    EXPECT_EQ(desktop_.messages[0].style, 16);
}

// The preview's scratch files never hold where a photo was taken, and the program's end takes
// them away (the viewer has had the file by then).
TEST_F(ResizeWindowTest, PreviewCopiesCarryNoLocationAndGoWhenTheProgramEnds) {
    const QString photo = sourcePath("gps.jpg");
    saveBytes(withMetadata(encodedPicture(bands(80, 60, {kRed, kBlue}), "jpeg"),
                           {{"Exif.Photo.DateTimeOriginal", "2020:01:02 03:04:05"},
                            {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                            {"Exif.GPSInfo.GPSLatitude", "35/1 40/1 0/1"}}),
              photo);
    // The source really carries GPS, so the later checks are meaningful.
    ASSERT_TRUE(readPictureMetadata(photo).hasGps());
    QStringList made;
    {
        // The scratch folder lives only in this block; its destruction must remove every file
        // made, as checked after the block.
        auto scratch = std::make_unique<ScratchFolder>();
        // The designed preview, then one with the photo's metadata kept through 选项….
        for (MetadataMode metadata : {MetadataMode::Strip, MetadataMode::Keep}) {
            QTemporaryDir config;
            QSettings store(config.filePath("zorvelta.conf"), QSettings::IniFormat);
            ResizeOptions options;
            options.metadata = metadata;
            // Options are stored before the window is built; the window reads the metadata mode
            // through context.remembered.
            saveResizeOptions(store, options);
            AppContext context{globals_, desktop_, settings_, *scratch};
            context.remembered = &store;
            ResizeWindow window(context);
            prepare(window, "40", "30", "0");
            desktop_.answerFileDialog({photo});
            click(window, "按钮4");
        }
        ASSERT_EQ(desktop_.openedFiles.size(), 2) << desktop_.messages.value(0).text.toStdString();
        const QString folder = getScratchFolder(*scratch);
        // The first run's copy is temp.jpg and the second's temp1.jpg, followed by the two
        // rendered files the desktop opened.
        made = {folder + "/temp.jpg", folder + "/temp1.jpg", desktop_.openedFiles[0],
                desktop_.openedFiles[1]};
        for (const QString& file : made) {
            SCOPED_TRACE(file.toStdString());
            ASSERT_TRUE(QFileInfo::exists(file));
            // No copy or render holds GPS, not even the one made with metadata kept.
            EXPECT_FALSE(readPictureMetadata(file).hasGps());
        }
        // The copy keeps the rest of what the photo says; so does the output kept with metadata.
        EXPECT_TRUE(readPictureMetadata(made[0]).exif.contains("Exif.Photo.DateTimeOriginal"));
        // The copy and the render kept with metadata keep the original date tag; the stripped
        // render (made[2]) is not checked for it.
        EXPECT_TRUE(readPictureMetadata(made[3]).exif.contains("Exif.Photo.DateTimeOriginal"));
    }
    for (const QString& file : made)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
}

TEST_F(ResizeWindowTest, APictureCutShortIsWrittenAndTheClosingMessageNamesIt) {
    // A linear congruential sequence (top bits via >> 8) fills every pixel with noise, so the JPEG
    // is large and 20 KiB cuts it short.
    QImage noise(400, 300, QImage::Format_RGB32);
    quint32 seed = 3;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
    saveBytes(encodedPicture(noise, "jpeg", 90).left(20 * 1024), sourcePath("cut.jpg"));
    savePicture(bands(40, 40, {kRed}), sourcePath("whole.jpg"));
    ResizeWindow window(context_);
    prepare(window, "40", "30", "0");
    click(window, "按钮1");
    // Unlike an unreadable picture, the truncated one is still written, taking number 1 before
    // whole.jpg.
    EXPECT_EQ(targetFiles(), (QStringList{"1_1.jpg", "2_1.jpg"}));
    ASSERT_EQ(desktop_.messages.size(), 1);
    // The closing message counts the incomplete picture, names it, and uses style 16.
    EXPECT_TRUE(desktop_.messages[0].text.contains("1 张图片数据不完整"))
        << desktop_.messages[0].text.toStdString();
    EXPECT_TRUE(desktop_.messages[0].text.contains("cut.jpg"));
    EXPECT_EQ(desktop_.messages[0].style, 16);
}
