// The codec floor of the batch watermark: every picture decoded and encoded again at full size
// in its own format (JPEG at quality 90, others as PNG or BMP) on two threads, with Qt's own
// codecs as the program uses them, and no blend. What is left of a batch once the watermark
// itself costs nothing.
//
//   bench_codec_floor TARGET PICTURE...
//
// Prints "seconds <s>".
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_codec_floor TARGET PICTURE...\n");
        return 2;
    }
    const QString target = args[0];
    const QStringList pictures = args.mid(1);
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    QElapsedTimer clock;
    clock.start();
    const auto work = [&] {
        for (int i = next++; i < pictures.size(); i = next++) {
            QImageReader reader(pictures[i]);
            reader.setAutoTransform(true);
            const QByteArray format = reader.format();
            const QImage image = reader.read();
            const QByteArray out = format == "jpeg" ? "jpeg" : format == "bmp" ? "bmp" : "png";
            QImageWriter writer(QDir(target).filePath(QFileInfo(pictures[i]).fileName()), out);
            if (out == "jpeg")
                writer.setQuality(90);
            if (image.isNull() || !writer.write(image))
                ++failed;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    std::printf("seconds %.3f\n", clock.nsecsElapsed() / 1e9);
    return failed ? 1 : 0;
}
