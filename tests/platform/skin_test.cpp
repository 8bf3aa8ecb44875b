// The skin on plain widgets: which style sheet it takes, and the glass glow on labels.
#include "app/runtime.h"
#include "platform/skin.h"
#include "see_through.h"

#include <QApplication>
#include <QGraphicsBlurEffect>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// A new Skin has a null style sheet, and apply() reports false while nothing is loaded. load()
// takes the folder's skin file when it reads as text and the built-in resource otherwise. Only
// apply() puts it on the application.
TEST(Skin, LoadsTheFolderSkinElseTheBuiltInOneAndAppliesIt) {
    Skin skin;
    EXPECT_TRUE(skin.styleSheet().isNull());
    EXPECT_FALSE(skin.apply());

    QTemporaryDir empty, own, notText;
    WriteFile(own.filePath(kSkinFileName), "QLabel { color: #123456; }");
    // Bytes that do not read as text, so load falls back to the built-in sheet.
    WriteFile(notText.filePath(kSkinFileName), QByteArray("MZ\x90\x00\xff\xfe\xc3", 7));
    const struct {
        const char* name;
        QString folder;
        QByteArray expected;
    } cases[] = {
        {"no skin file", empty.path(), skinResource()},
        {"a skin file of the user's", own.path(), "QLabel { color: #123456; }"},
        {"a skin file that is not text", notText.path(), skinResource()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each case, so the check after load shows that load alone left the
        // application's sheet as it was.
        qApp->setStyleSheet(QString());
        ASSERT_TRUE(skin.load(c.folder));
        EXPECT_EQ(skin.styleSheet(), QString::fromUtf8(c.expected));
        EXPECT_TRUE(qApp->styleSheet().isEmpty()) << "loading alone changes nothing";
        ASSERT_TRUE(skin.apply());
        EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(c.expected));
    }
    // Cleared so that later tests start with no application style sheet.
    qApp->setStyleSheet(QString());
}

// addGlow gives each label of the given window a GlowPlate effect. A label that already carries
// its own effect keeps it, and labels in other windows get nothing.
TEST(Skin, GlowPutsAPlateBehindTheLabelsOfItsWindowsOnly) {
    QWidget window, other;
    for (QWidget* w : {&window, &other}) {
        w->resize(160, 60);
        w->setAutoFillBackground(true);
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, Qt::black);
        palette.setColor(QPalette::WindowText, Qt::white);
        w->setPalette(palette);
    }
    auto* label = new QLabel(QStringLiteral("Zorvelta"), &window);
    label->setGeometry(20, 15, 100, 30);
    auto* blurred = new QLabel(QStringLiteral("own"), &window);
    auto* blur = new QGraphicsBlurEffect;
    blurred->setGraphicsEffect(blur);
    auto* elsewhere = new QLabel(QStringLiteral("Zorvelta"), &other);
    elsewhere->setGeometry(20, 15, 100, 30);
    window.show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Skin skin;
    skin.addGlow(window);
    auto* plate = qobject_cast<GlowPlate*>(label->graphicsEffect());
    ASSERT_TRUE(plate);
    EXPECT_EQ(blurred->graphicsEffect(), blur);
    EXPECT_EQ(elsewhere->graphicsEffect(), nullptr);

    // On screen the text stands on the plate colour; the other window's label on black.
    auto platePixels = [&](QWidget& w) {
        // Counts pixels of exactly the plate colour in a grab. The glowing window has more than
        // 100, and the other window, whose label stands on black, has none.
        const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                count += shot.pixel(x, y) == plate->plateColour().rgb();
        return count;
    };
    EXPECT_GT(platePixels(window), 100);
    EXPECT_EQ(platePixels(other), 0);

    // Parameters out of range come in; strength 0 takes the plate away, more brings it back.
    skin.setGlow({10, 3, 99, 10, -40});
    // The values come in clamped: blur 99 becomes 32, the fourth value 10 becomes 2, and the
    // vertical offset -40 becomes -16. The plate then sits at (3, -16).
    EXPECT_EQ(skin.glow().blur, 32);
    EXPECT_EQ(skin.glow().hue, 2);
    EXPECT_EQ(skin.glow().offsetY, -16);
    EXPECT_EQ(plate->offset(), QPointF(3, -16));
    // Strength 0 removes the plate but leaves the blur effect the label set for itself.
    skin.setGlow({0, 0, 8, 4, 0});
    EXPECT_EQ(label->graphicsEffect(), nullptr);
    EXPECT_EQ(blurred->graphicsEffect(), blur);
    skin.setGlow({5, 0, 8, 4, 0});
    EXPECT_TRUE(qobject_cast<GlowPlate*>(label->graphicsEffect()));

    // A second skin is a world of its own.
    Skin second;
    // With strength 0 on its own window only, the label in the first skin's window keeps its
    // plate. Each Skin changes only the windows it was given.
    second.addGlow(other);
    second.setGlow({0, 0, 8, 4, 0});
    EXPECT_TRUE(qobject_cast<GlowPlate*>(label->graphicsEffect()));
}
