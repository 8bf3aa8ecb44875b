// The skin library's entry points over the program's Skin.
#include "app/runtime.h"
#include "platform/skin.h"
#include "platform/win32/skin_library.h"
#include "platform/win32/window_handle.h"
#include "see_through.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsBlurEffect>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

// SkinH_Attach returns 1 in every case here and sets the application style sheet at once. Without
// a readable, non-empty text skin file it falls back to Skin::builtIn(), which must equal
// skinResource() and not be empty.
TEST(SkinLibrary, AttachTakesTheFolderSkinElseTheBuiltInOne) {
    Skin skin;
    const QByteArray builtIn = skinResource();
    ASSERT_FALSE(builtIn.isEmpty());
    ASSERT_EQ(Skin::builtIn(), builtIn);
    const QByteArray own = "QLabel { color: #123456; }";

    struct Case {
        const char* name;
        std::function<void(const QString& folder)> prepare;
        QByteArray expected;
    };
    const QString file = QString::fromLatin1(kSkinFileName);
    const Case cases[] = {
        {"no skin file", [](const QString&) {}, builtIn},
        {"a skin file of the user's",
         [&](const QString& folder) { WriteFile(folder + '/' + file, own); }, own},
        {"an empty skin file", [&](const QString& folder) { WriteFile(folder + '/' + file, ""); },
         builtIn},
        {"a skin file that is not text",
         [&](const QString& folder) {
             // Bytes that do not read as text, so the built-in sheet must be used.
             WriteFile(folder + '/' + file, QByteArray("MZ\x90\x00\x03\xff\xfe\xc3", 8));
         },
         builtIn},
        {"a folder in the skin file's place",
         [&](const QString& folder) { QDir(folder).mkdir(file); }, builtIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        c.prepare(dir.path());
        // Cleared each time, so the sheet read after attaching comes from this call alone.
        qApp->setStyleSheet(QString());
        EXPECT_EQ(SkinH_Attach(skin, dir.path()), 1);
        EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(c.expected));
    }

    // The skin reaches the program's widgets.
    QTemporaryDir dir;
    WriteFile(dir.filePath(file), own);
    ASSERT_EQ(SkinH_Attach(skin, dir.path()), 1);
    QLabel label(QStringLiteral("text"));
    // Polishing applies the style sheet, so the colour it sets shows in the label's palette.
    label.ensurePolished();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
    qApp->setStyleSheet(QString());
}

// SetAero with handle 0 returns 0. With a window's handle it gives every label of that window a
// QGraphicsDropShadowEffect, nested ones in a group box too. Labels with their own effect, and
// labels of other windows, are left as they are.
TEST(SkinLibrary, AeroGlowsTheLabelsOfItsWindowsOnly) {
    Skin skin;
    QWidget window, other;
    auto* plain = new QLabel(QStringLiteral("plain"), &window);
    auto* nested = new QLabel(QStringLiteral("nested"), new QGroupBox(&window));
    auto* ownEffect = new QLabel(QStringLiteral("own"), &window);
    auto* blur = new QGraphicsBlurEffect;
    ownEffect->setGraphicsEffect(blur);
    auto* elsewhere = new QLabel(QStringLiteral("elsewhere"), &other);

    EXPECT_EQ(SkinH_SetAero(skin, 0), 0);
    ASSERT_EQ(SkinH_SetAero(skin, GetWindowHandle(&window)), 1);
    auto glow = [](QLabel* label) {
        return qobject_cast<QGraphicsDropShadowEffect*>(label->graphicsEffect());
    };
    ASSERT_TRUE(glow(plain));
    ASSERT_TRUE(glow(nested));
    EXPECT_EQ(ownEffect->graphicsEffect(), blur);
    EXPECT_EQ(elsewhere->graphicsEffect(), nullptr);

    // Full strength, green-yellow, out-of-range blur and shift brought to their ends.
    SkinH_AdjustAero(skin, 10, 3, 99, 2, -40, 0, 0, 0, 0);
    // Strength 10 gives alpha 255 and hue value 2 gives 90 degrees. Blur 99 comes in as 32 and the
    // vertical shift -40 as -16, while the horizontal shift 3 is kept.
    EXPECT_EQ(glow(plain)->blurRadius(), 32);
    EXPECT_EQ(glow(nested)->offset(), QPointF(3, -16));
    EXPECT_EQ(glow(plain)->color().alpha(), 255);
    EXPECT_EQ(glow(plain)->color().hsvHue(), 90);

    // Strength 0 takes the glow away; the usual parameters bring it back, cyan at half.
    SkinH_AdjustAero(skin, 0, 0, 8, 4, 0, 0, 0, 0, 0);
    // Strength 0 removes the glow but not the label's own blur.
    EXPECT_EQ(plain->graphicsEffect(), nullptr);
    EXPECT_EQ(ownEffect->graphicsEffect(), blur);
    SkinH_AdjustAero(skin, 5, 0, 8, 4, 0, 0, 0, 0, 0);
    ASSERT_TRUE(glow(plain));
    // Hue value 4 gives 180 degrees. Strength 5 gives alpha 127, half of 255 taken down, and blur
    // 8 is kept as given.
    EXPECT_EQ(glow(plain)->color().hsvHue(), 180);
    EXPECT_EQ(glow(plain)->color().alpha(), 127);
    EXPECT_EQ(glow(plain)->blurRadius(), 8);
    // The other window's label stays without an effect through every adjustment.
    EXPECT_EQ(elsewhere->graphicsEffect(), nullptr);
}
