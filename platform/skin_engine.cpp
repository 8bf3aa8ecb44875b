#include "platform/skin_engine.h"

#include "app/window_handle.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QPainter>
#include <QPointer>
#include <QStringDecoder>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// A skin is a style sheet of a few kilobytes; anything far larger is not one of ours.
constexpr qsizetype kMaxSkinBytes = 1 << 20;
constexpr char kGlowName[] = "zorveltaSkinGlow";

struct Aero {
    int strength = 5;
    int offsetX = 0;
    int blur = 8;
    int hue = 4;
    int offsetY = 0;
};

struct EngineState {
    Aero aero;
    QList<QPointer<QWidget>> aeroWindows;
};

EngineState& State() {
    static EngineState state;
    return state;
}

// The file's bytes, or nothing when it cannot be read or is too large to be a skin.
QByteArray ReadSkinFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSkinBytes)
        return {};
    return file.read(kMaxSkinBytes + 1);
}

// The skin file's text, or a null string when the bytes are not usable as one.
QString SkinText(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > kMaxSkinBytes)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError() || text.trimmed().isEmpty())
        return {};
    return text;
}

// The glass plate behind a label's text: every pixel within reach of the text is filled
// with one opaque colour, the text is drawn over it. A see-through window drops only the
// pixels of exactly its key colour; a glow that faded out over the key would leave its
// near-black rim standing as a ragged dark shape, and text anti-aliased against the key
// would keep a dark fringe. On an opaque plate neither happens, whatever lies behind.
class GlowPlate : public QGraphicsDropShadowEffect {
public:
    GlowPlate() { setObjectName(QString::fromLatin1(kGlowName)); }

    // The glow of these parameters: its colour at the strength as opacity, its blur and
    // shift, as a drop shadow would carry them.
    void SetAero(const Aero& aero) {
        setColor(QColor::fromHsv((aero.hue * 45) % 360, 170, 255, aero.strength * 255 / 10));
        setOffset(aero.offsetX, aero.offsetY);
        // The plate reaches half the blur past the text, and always covers the text.
        reach_ =
            std::max(2, aero.blur / 2) + std::max(std::abs(aero.offsetX), std::abs(aero.offsetY));
        setBlurRadius(aero.blur); // also brings the bounding rectangle up to date
        update();
    }

    // The glow's colour laid at its opacity over the skin's deep navy: never the key black,
    // and dark enough for the light captions of a see-through window.
    QColor PlateColour() const {
        const QColor glow = color();
        const QColor navy(0x10, 0x26, 0x3c);
        const double mix = glow.alphaF() / 2;
        return QColor::fromRgbF(navy.redF() + (glow.redF() - navy.redF()) * mix,
                                navy.greenF() + (glow.greenF() - navy.greenF()) * mix,
                                navy.blueF() + (glow.blueF() - navy.blueF()) * mix);
    }

    QRectF boundingRectFor(const QRectF& rect) const override {
        return rect.adjusted(-reach_, -reach_, reach_, reach_);
    }

protected:
    void draw(QPainter* painter) override {
        QPoint at;
        const QPixmap text =
            sourcePixmap(Qt::LogicalCoordinates, &at, QGraphicsEffect::PadToEffectiveBoundingRect);
        if (text.isNull())
            return;
        QImage plate = Plate(text.toImage(), qRound(reach_ * text.devicePixelRatio()));
        plate.setDevicePixelRatio(text.devicePixelRatio());
        painter->drawImage(at + offset().toPoint(), plate);
        painter->drawPixmap(at, text);
    }

private:
    // The plate colour wherever a pixel of the text lies within r pixels (a square), clear
    // elsewhere.
    QImage Plate(const QImage& source, int r) const {
        const QImage alpha = source.convertToFormat(QImage::Format_Alpha8);
        const int w = alpha.width();
        const int h = alpha.height();
        // Two passes of a running count of inked pixels: along rows, then along columns.
        std::vector<int> rows(size_t(w) * h);
        for (int y = 0; y < h; ++y) {
            const uchar* line = alpha.constScanLine(y);
            int count = 0;
            for (int x = -r; x < w; ++x) {
                if (x + r < w && line[x + r] > 0)
                    ++count;
                if (x - r - 1 >= 0 && line[x - r - 1] > 0)
                    --count;
                if (x >= 0)
                    rows[size_t(y) * w + x] = count;
            }
        }
        QImage plate(w, h, QImage::Format_ARGB32_Premultiplied);
        plate.fill(Qt::transparent);
        const QRgb fill = PlateColour().rgb();
        for (int x = 0; x < w; ++x) {
            int count = 0;
            for (int y = -r; y < h; ++y) {
                if (y + r < h && rows[size_t(y + r) * w + x] > 0)
                    ++count;
                if (y - r - 1 >= 0 && rows[size_t(y - r - 1) * w + x] > 0)
                    --count;
                if (y >= 0 && count > 0)
                    reinterpret_cast<QRgb*>(plate.scanLine(y))[x] = fill;
            }
        }
        return plate;
    }

    int reach_ = 2;
};
void ApplyGlow(QWidget* window, const Aero& aero) {
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        QGraphicsEffect* effect = label->graphicsEffect();
        // A label with an effect of its own keeps it.
        if (effect && effect->objectName() != QLatin1String(kGlowName))
            continue;
        if (aero.strength == 0) {
            label->setGraphicsEffect(nullptr);
            continue;
        }
        auto* glow = static_cast<GlowPlate*>(effect);
        if (!glow) {
            glow = new GlowPlate;
            label->setGraphicsEffect(glow);
        }
        glow->SetAero(aero);
    }
}

} // namespace

QByteArray BuiltInSkin() {
    QFile resource(QStringLiteral(":/resources/SkinH.She"));
    return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}

int32_t SkinH_Attach(const QString& folder) {
    QString sheet =
        SkinText(ReadSkinFile(folder + QLatin1Char('/') + QLatin1String(kSkinFileName)));
    if (sheet.isNull())
        sheet = SkinText(BuiltInSkin());
    if (sheet.isNull() || !qApp)
        return 0;
    // Setting a style sheet polishes every widget again; the same skin twice is left alone.
    if (qApp->styleSheet() != sheet)
        qApp->setStyleSheet(sheet);
    return 1;
}

int32_t SkinH_SetAero(int32_t window) {
    QWidget* widget = WindowFromHandle(window);
    if (!widget)
        return 0;
    EngineState& state = State();
    state.aeroWindows.removeAll(nullptr);
    if (!state.aeroWindows.contains(widget))
        state.aeroWindows.append(widget);
    ApplyGlow(widget, state.aero);
    return 1;
}

int32_t SkinH_AdjustAero(int32_t strength, int32_t offsetX, int32_t blur, int32_t hue,
                         int32_t offsetY, int32_t, int32_t, int32_t, int32_t) {
    EngineState& state = State();
    state.aero.strength = std::clamp(strength, 0, 10);
    state.aero.offsetX = std::clamp(offsetX, -16, 16);
    state.aero.blur = std::clamp(blur, 0, 32);
    state.aero.hue = ((hue % 8) + 8) % 8;
    state.aero.offsetY = std::clamp(offsetY, -16, 16);
    state.aeroWindows.removeAll(nullptr);
    for (const QPointer<QWidget>& widget : std::as_const(state.aeroWindows))
        ApplyGlow(widget, state.aero);
    return 1;
}
