#include "resizer/pass_steps.h"

#include "watermark/batch_watermark.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// The frame's ink: dark for the camera, a lighter grey for the numbers.
const QColor kFrameInk(0x22, 0x22, 0x22);
const QColor kFrameNumbers(0x66, 0x66, 0x66);

// The frame's words are filled as outlines, as the text mark's are. Glyphs rendered by the
// font engine leave hinting state in the face that thread shares with every size of the font,
// and marks drawn on that thread afterwards come out shifted by a fraction of a pixel: which
// photos a worker had framed before would show in the next one's mark, differently each run.
void fillText(QPainter& painter, const QRectF& area, Qt::Alignment alignment, const QFont& font,
              const QColor& colour, const QString& text) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QFontMetricsF metrics(font);
    const qreal x = alignment.testFlag(Qt::AlignRight)
                        ? area.right() - metrics.horizontalAdvance(text)
                        : area.left();
    const qreal baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    painter.fillPath(path.translated(x, baseline), colour);
}

QImage argbCanvas(QSize size, const QColor& colour) {
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(colour.isValid() ? colour : QColor(Qt::transparent));
    return canvas;
}

} // namespace

QSize edgeBox(QSize source, int longEdge, int shortEdge) {
    if (source.isEmpty())
        return source;
    const int longer = qMax(source.width(), source.height());
    const int shorter = qMin(source.width(), source.height());
    double factor = 0;
    if (longEdge > 0)
        factor = double(longEdge) / longer;
    if (shortEdge > 0) {
        const double byShort = double(shortEdge) / shorter;
        factor = factor > 0 ? qMin(factor, byShort) : byShort;
    }
    return {qMax(1, int(std::lround(source.width() * factor))),
            qMax(1, int(std::lround(source.height() * factor)))};
}

QImage padPicture(const QImage& picture, QSize box, const QColor& colour) {
    if (picture.size() == box && (colour.isValid() || picture.hasAlphaChannel()))
        return picture;
    const QSize canvasSize = picture.size().expandedTo(box);
    QImage canvas = argbCanvas(canvasSize, colour);
    QPainter painter(&canvas);
    painter.drawImage((canvasSize.width() - picture.width()) / 2,
                      (canvasSize.height() - picture.height()) / 2, picture);
    painter.end();
    // Opaque pictures stay opaque, which JPEG needs and every writer prefers.
    return colour.isValid() && colour.alpha() == 255 && !picture.hasAlphaChannel()
               ? canvas.convertToFormat(QImage::Format_RGB32)
               : canvas;
}

QImage addBorder(const QImage& picture, int px, const QColor& colour) {
    if (px <= 0)
        return picture;
    QImage canvas = argbCanvas(picture.size() + QSize(2 * px, 2 * px), colour);
    QPainter painter(&canvas);
    painter.drawImage(px, px, picture);
    painter.end();
    return picture.hasAlphaChannel() || colour.alpha() < 255
               ? canvas
               : canvas.convertToFormat(QImage::Format_RGB32);
}

int frameBarHeight(int height) {
    return qMax(16, int(std::lround(height * 0.08)));
}

QImage addFrame(const QImage& picture, const QString& left, const QString& right) {
    const int bar = frameBarHeight(picture.height());
    QImage canvas(picture.width(), picture.height() + bar,
                  picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                            : QImage::Format_RGB32);
    QPainter painter(&canvas);
    if (picture.hasAlphaChannel()) {
        canvas.fill(Qt::white); // what is transparent shows the frame's white
        painter.drawImage(0, 0, picture);
    } else {
        // The picture covers its part whole: only the bar is painted white.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, picture);
        painter.fillRect(0, picture.height(), picture.width(), bar, Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const int inset = qMax(4, int(std::lround(bar * 0.4)));
    const QRectF textArea(inset, picture.height(), picture.width() - 2 * inset, bar);
    QFont font = textMarkFont(QString(), left + right);
    font.setPixelSize(qMax(6, int(std::lround(bar * 0.36))));
    QFont bold = font;
    bold.setBold(true);
    // The camera and the numbers on one line with a gap between them: on a narrow picture (a
    // portrait) the words get smaller rather than run into each other.
    const qreal gap = left.isEmpty() || right.isEmpty() ? 0 : bar * 0.5;
    const qreal needed = QFontMetricsF(bold).horizontalAdvance(left) +
                         QFontMetricsF(font).horizontalAdvance(right) + gap;
    if (needed > textArea.width()) {
        font.setPixelSize(
            qMax(6, int(font.pixelSize() * (textArea.width() - gap) / (needed - gap))));
        bold.setPixelSize(font.pixelSize());
    }
    if (!right.isEmpty())
        fillText(painter, textArea, Qt::AlignRight, font, kFrameNumbers, right);
    if (!left.isEmpty())
        fillText(painter, textArea, Qt::AlignLeft, bold, kFrameInk, left);
    painter.end();
    return canvas;
}

QImage applyPass(QImage picture, const PassOptions& options, QSize box, const PassPicture& of) {
    if (options.pad)
        picture = padPicture(picture, box, options.padColour);
    if (of.stamp) {
        // The mark keeps the canvas's format: a padded transparent canvas stays transparent.
        const WatermarkStamp stamp = of.stamp(picture.size());
        picture = stampPicture(std::move(picture), stamp, of.values);
    }
    picture = addBorder(picture, options.border, options.borderColour);
    switch (options.frame) {
    case FrameKind::None:
        break;
    case FrameKind::Exif: {
        QString right = exposureLine(of.values.camera);
        if (!of.values.takenFromFileDate && of.values.taken.isValid())
            right += (right.isEmpty() ? QString() : QStringLiteral("  ")) +
                     of.values.taken.toString(QStringLiteral("yyyy.MM.dd"));
        picture = addFrame(picture, cameraLine(of.values.camera), right);
        break;
    }
    case FrameKind::Text:
        picture = addFrame(picture, expandPlaceholders(options.frameText, of.values), QString());
        break;
    }
    return picture;
}

QSize passedSize(QSize sized, const PassOptions& options, QSize box) {
    QSize size = options.pad ? sized.expandedTo(box) : sized;
    size += QSize(2 * qMax(0, options.border), 2 * qMax(0, options.border));
    if (options.frame != FrameKind::None)
        size.rheight() += frameBarHeight(size.height());
    return size;
}
