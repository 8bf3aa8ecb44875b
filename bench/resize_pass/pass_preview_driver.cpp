// Times what 选项…'s preview does after each change on a 24-megapixel photo (6000 x 4000):
// the whole pass into memory, encoded, read back and scaled for showing. Prints, in
// milliseconds, the median and the largest update after a change, and the median time a newly
// opened picture takes to show first (from a reduced decode) and in full. Usage: bench_pass_preview
// WORK_DIR ROUNDS
#include "resizer/pass_preview.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString photo = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/photo24.jpg");
    const int rounds = std::max(1, atoi(argv[2]));
    {
        // A photo with detail everywhere, so decoding and encoding cost what a photo's do.
        QImage image(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient ground(0, 0, 6000, 4000);
        ground.setColorAt(0, QColor(30, 80, 160));
        ground.setColorAt(1, QColor(220, 180, 90));
        painter.fillRect(image.rect(), ground);
        for (int i = 0; i < 4000; ++i)
            painter.fillRect((i * 7919) % 6000, (i * 104729) % 4000, 40, 25,
                             QColor::fromHsv(i % 360, 160, 200));
        painter.end();
        image.save(photo, "jpeg", 92);
    }
    // Option after option, as a person changes them: each update a different pass.
    ResizeOptions options;
    options.pass.longEdge = 1600;
    options.quality = 85;
    options.pass.mark.text = QStringLiteral("© 小林 {拍摄日期}");
    options.pass.frame = FrameKind::Exif;
    // Each round opens the picture anew: the first update shows a first look from a reduced
    // decode, then the picture in full; the next three changes start from that decode, as the
    // preview keeps it.
    const QSize shown(240, 180);
    QList<qint64> changes, firstLooks, firstFull;
    for (int round = 0; round < rounds; ++round) {
        std::shared_ptr<const DecodedSource> decoded;
        for (int i = 0; i < 4; ++i) {
            options.pass.border = i % 3 * 10;
            options.quality = 80 + i % 10;
            QElapsedTimer timer;
            timer.start();
            if (wantsFirstLook(photo, shown, decoded)) {
                const PassPreviewResult look =
                    previewPass(photo, QSize(1600, 1600), 0, options, shown, {}, {}, shown * 2);
                firstLooks << timer.elapsed();
                if (!look.error.isEmpty() || look.after.isNull())
                    return 1;
            }
            const PassPreviewResult result =
                previewPass(photo, QSize(1600, 1600), 0, options, shown, {}, decoded);
            (i == 0 ? firstFull : changes) << timer.elapsed();
            decoded = result.decoded;
            if (!result.error.isEmpty() || result.after.isNull())
                return 1;
        }
    }
    const auto median = [](QList<qint64> times) {
        std::sort(times.begin(), times.end());
        return times.isEmpty() ? -1 : times[times.size() / 2];
    };
    std::sort(changes.begin(), changes.end());
    std::printf("%lld %lld %lld %lld\n", median(changes), changes.last(), median(firstLooks),
                median(firstFull));
    return 0;
}
