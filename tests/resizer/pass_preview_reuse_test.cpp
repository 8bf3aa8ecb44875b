// The preview's later updates start from the picture an earlier one decoded: only while it is
// the same file, unchanged, and decoded large enough for what is asked now.
#include "resizer/pass_preview.h"
#include "test_pictures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

ResizeOptions byLongEdge(int edge) {
    ResizeOptions options;
    options.pass.longEdge = edge;
    return options;
}

const QSize kShown(240, 180);

} // namespace

TEST(PassPreviewReuse, AnEarlierDecodeServesOnlyTheSameUnchangedFileLargeEnough) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString photo =
        savePicture(solidPicture({2400, 1600}, QColor(kBlue)), dir.filePath("p.jpg"));

    const PassPreviewResult first = previewPass(photo, {}, 0, byLongEdge(300), kShown);
    ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    ASSERT_NE(first.decoded, nullptr);
    EXPECT_EQ(first.decoded->picture.image.size(), QSize(300, 200)) << "decoded at an eighth";
    EXPECT_TRUE(near(first.before.pixelColor(first.before.rect().center()), kBlue, 40));

    // A border only: the same decode and its sized picture.
    ResizeOptions bordered = byLongEdge(300);
    bordered.pass.border = 10;
    const PassPreviewResult border = previewPass(photo, {}, 0, bordered, kShown, {}, first.decoded);
    EXPECT_EQ(border.size, QSize(320, 220));
    EXPECT_EQ(border.decoded->picture.image.constBits(), first.decoded->picture.image.constBits());

    // A larger output than the decode holds: decoded again, larger.
    const PassPreviewResult larger =
        previewPass(photo, {}, 0, byLongEdge(1000), kShown, {}, first.decoded);
    EXPECT_EQ(larger.size, QSize(1000, 667));
    EXPECT_EQ(larger.decoded->picture.image.size(), QSize(1200, 800)) << "at a half";

    // The file replaced by another picture: what shows is the new one.
    savePicture(solidPicture({1800, 1200}, QColor(kRed)), photo);
    const PassPreviewResult replaced =
        previewPass(photo, {}, 0, byLongEdge(1000), kShown, {}, larger.decoded);
    ASSERT_TRUE(replaced.error.isEmpty());
    EXPECT_EQ(replaced.decoded->picture.fullSize, QSize(1800, 1200));
    EXPECT_TRUE(near(replaced.after.pixelColor(replaced.after.rect().center()), kRed, 40));
    EXPECT_TRUE(near(replaced.before.pixelColor(replaced.before.rect().center()), kRed, 40));

    // A first look is decoded small whatever the output needs, and serves no later update.
    const PassPreviewResult look =
        previewPass(photo, {}, 0, byLongEdge(1000), kShown, {}, replaced.decoded, kShown * 2);
    EXPECT_TRUE(look.firstLook);
    EXPECT_EQ(look.size, QSize(1000, 667));
    EXPECT_EQ(look.decoded->picture.image.size(), QSize(900, 600)) << "at a half, not below 480";
    const PassPreviewResult after =
        previewPass(photo, {}, 0, byLongEdge(1000), kShown, {}, look.decoded);
    EXPECT_FALSE(after.firstLook);
    EXPECT_EQ(after.decoded->picture.image.size(), QSize(1800, 1200));
}
