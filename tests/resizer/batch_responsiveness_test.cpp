// The shown window during a batch of very large pictures: it paints and takes a click on 停止
// while the workers decode, not only between pictures.
#include "app/runtime.h"
#include "resize_window_fixture.h"
#include "test_pictures.h"

#include <QProgressBar>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Notes how many pictures the run had reported (its progress) when the window first painted
// after a mark.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(const QProgressBar& progress) : progress_(progress) {}
    std::atomic_bool marked{false};
    int paintedAtProgress = -1;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && marked && paintedAtProgress < 0)
            paintedAtProgress = progress_.value();
        return QObject::eventFilter(watched, event);
    }

private:
    const QProgressBar& progress_;
};

TEST_F(ResizeWindowTest, HundredMegapixelPicturesLeaveTheWindowPaintingAndStoppable) {
    // 10000 x 10000, decoded whole for an 8000 x 8000 output: seconds of work per picture.
    {
        QImage big(10000, 10000, QImage::Format_RGB32);
        ASSERT_FALSE(big.isNull());
        big.fill(QColor(30, 120, 200));
        QImageWriter writer(sourcePath("a.jpg"), "jpeg");
        writer.setQuality(50);
        ASSERT_TRUE(writer.write(big));
    }
    for (const char* copy : {"b.jpg", "c.jpg", "d.jpg"})
        ASSERT_TRUE(QFile::copy(sourcePath("a.jpg"), sourcePath(copy)));

    ResizeWindow window(context_);
    prepare(window, "8000", "8000", "0");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* button = find<QPushButton>(window, "按钮1");

    auto* progress = find<QProgressBar>(window, "进度条1");
    PaintWatch paints(*progress);
    window.installEventFilter(&paints);
    int clickedAtProgress = -1;
    // From another thread, as a person would act at any moment: 400 ms into the run (while the
    // first pictures decode, each for seconds) a repaint is asked for and 停止 is clicked on the
    // shown window. Both are taken before the first picture is done: a GUI thread that waited
    // on a worker would take them only between pictures, however fast or loaded the machine.
    std::thread person([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        paints.marked = true;
        QMetaObject::invokeMethod(
            &window, [&] { window.update(); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            &window,
            [&] {
                clickedAtProgress = progress->value();
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            },
            Qt::QueuedConnection);
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    person.join();

    ASSERT_GE(clickedAtProgress, 0) << "the click never arrived during the run";
    EXPECT_EQ(clickedAtProgress, 0) << "the click waited for a picture to be done";
    EXPECT_EQ(paints.paintedAtProgress, 0) << "the paint waited for a picture to be done";
    // The click stopped the run: not every picture was made, and what was made is whole.
    ASSERT_EQ(desktop_.messages.size(), 1);
    EXPECT_TRUE(desktop_.messages[0].text.startsWith(QStringLiteral("批处理已停止：")))
        << desktop_.messages[0].text.toStdString();
    const QStringList files = targetFiles();
    EXPECT_LT(files.size(), 4);
    for (const QString& name : files)
        EXPECT_EQ(QImageReader(Target(name)).size(), QSize(8000, 8000)) << name.toStdString();
}

} // namespace
