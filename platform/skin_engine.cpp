#include "platform/skin_engine.h"

#include "app/window_handle.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStringDecoder>
#include <QWidget>

#include <algorithm>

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

void ApplyGlow(QWidget* window, const Aero& aero) {
    const QColor colour =
        QColor::fromHsv((aero.hue * 45) % 360, 170, 255, aero.strength * 255 / 10);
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
        auto* glow = static_cast<QGraphicsDropShadowEffect*>(effect);
        if (!glow) {
            glow = new QGraphicsDropShadowEffect;
            glow->setObjectName(QString::fromLatin1(kGlowName));
            label->setGraphicsEffect(glow);
        }
        glow->setColor(colour);
        glow->setBlurRadius(aero.blur);
        glow->setOffset(aero.offsetX, aero.offsetY);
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
