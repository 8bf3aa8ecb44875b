#pragma once

#include "platform/glow_plate.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

// The skin file's name in the program's folder.
inline constexpr char kSkinFileName[] = "SkinH.She";

// The program's skin: a Qt style sheet in UTF-8, read from a skin file, applied to the whole
// program, and a glass glow on the labels of the windows that ask for it. The program makes
// one (main() owns it); a test makes its own.
class Skin {
public:
    // The skin's own copy, used when a folder holds no usable skin file.
    static QByteArray builtIn();

    // Reads kSkinFileName from folder. A file that is missing, empty, not UTF-8 text or
    // unreasonably large is passed over for the built-in copy. False when neither is usable.
    bool load(const QString& folder);
    // The style sheet loaded; null before a load.
    QString styleSheet() const { return styleSheet_; }
    // Gives the whole program the loaded style sheet; the sheet already in use is left alone
    // (setting one polishes every widget again). False without a loaded sheet or application.
    bool apply() const;

    // Every label of window stands on a glass plate (GlowPlate) of the current parameters,
    // now and after every setGlow. A label with a graphics effect of its own keeps it.
    void addGlow(QWidget& window);
    // New glow parameters, brought into range, for every window that has the glow.
    void setGlow(const GlowParameters& glow);
    GlowParameters glow() const { return glow_; }

private:
    void applyGlow(QWidget& window) const;

    QString styleSheet_;
    GlowParameters glow_;
    QList<QPointer<QWidget>> glowWindows_;
};
