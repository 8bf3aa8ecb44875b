#include "platform/skin.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QStringDecoder>

namespace {

// A skin is a style sheet of a few kilobytes; anything far larger is not one of ours.
constexpr qsizetype kMaxSkinBytes = 1 << 20;

// The file's bytes, or nothing when it cannot be read or is too large to be a skin.
QByteArray readSkinFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSkinBytes)
        return {};
    return file.read(kMaxSkinBytes + 1);
}

// The skin file's text, or a null string when the bytes are not usable as one.
QString skinText(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > kMaxSkinBytes)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError() || text.trimmed().isEmpty())
        return {};
    return text;
}

} // namespace

QByteArray Skin::builtIn() {
    QFile resource(QStringLiteral(":/resources/SkinH.She"));
    return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}

bool Skin::load(const QString& folder) {
    QString sheet =
        skinText(readSkinFile(folder + QLatin1Char('/') + QLatin1String(kSkinFileName)));
    if (sheet.isNull())
        sheet = skinText(builtIn());
    if (sheet.isNull())
        return false;
    styleSheet_ = sheet;
    return true;
}

bool Skin::apply() const {
    if (styleSheet_.isNull() || !qApp)
        return false;
    if (qApp->styleSheet() != styleSheet_)
        qApp->setStyleSheet(styleSheet_);
    return true;
}

void Skin::addGlow(QWidget& window) {
    glowWindows_.removeAll(nullptr);
    if (!glowWindows_.contains(&window))
        glowWindows_.append(&window);
    applyGlow(window);
}

void Skin::setGlow(const GlowParameters& glow) {
    glow_ = glow.clamped();
    glowWindows_.removeAll(nullptr);
    for (const QPointer<QWidget>& window : std::as_const(glowWindows_))
        applyGlow(*window);
}

void Skin::applyGlow(QWidget& window) const {
    for (QLabel* label : window.findChildren<QLabel*>()) {
        QGraphicsEffect* effect = label->graphicsEffect();
        auto* plate = qobject_cast<GlowPlate*>(effect);
        if (effect && !plate)
            continue;
        if (glow_.strength == 0) {
            label->setGraphicsEffect(nullptr);
            continue;
        }
        if (!plate) {
            plate = new GlowPlate;
            label->setGraphicsEffect(plate);
        }
        plate->setParameters(glow_);
    }
}
