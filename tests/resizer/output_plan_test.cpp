/*
 * Tests for building the list of pictures to resize and the plan of where each output goes.
 * PictureTreeTest makes real files and folders, including a link back up the tree, under a
 * temporary root and checks which pictures collectPictureTree returns, in what order, and with
 * what subfolder. The planning test feeds a fixed list of collected pictures through planOutputs
 * for several naming, format and size choices. It compares the target paths, relative to the
 * target folder, and checks that each output's folder exists once planning returns.
 */
#include "resizer/output_plan.h"
#include "resizer/picture_collection.h"
#include "test_pictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Paths of a plan relative to root, picture by picture, target by target.
QStringList relative(const OutputPlan& plan, const QString& root) {
    // Flattened picture by picture, so with several sizes one picture's targets sit next to each
    // other, as in "100x50/1_1.png", "20x10/1_1.png", then the second picture.
    QStringList paths;
    for (const PlannedPicture& p : plan.pictures)
        for (const ResizeTarget& t : p.targets)
            paths << QDir(root).relativeFilePath(t.path);
    return paths;
}

} // namespace

class PictureTreeTest : public ::testing::Test {
protected:
    // Every test gets its own root; a root that could not be made stops the test here.
    void SetUp() override { ASSERT_TRUE(root_.isValid()); }
    QString path(const QString& name) const { return root_.filePath(name); }
    void make(const QStringList& files) {
        for (const QString& f : files) {
            // Makes the parent folders first, so nested names such as src/sub/deeper/y.jpg can be
            // created.
            QDir().mkpath(QFileInfo(path(f)).path());
            touch(path(f));
        }
    }
    // Renders each picture as "relative path @folder", so one list comparison checks order and
    // subfolder together; top-level pictures have an empty folder.
    QStringList collected(const QString& source, const QString& target, bool all, bool recursive) {
        QStringList found;
        for (const CollectedPicture& p : collectPictureTree(source, target, all, recursive))
            found << QDir(root_.path()).relativeFilePath(p.path) + " @" + p.folder;
        return found;
    }
    QTemporaryDir root_;
};

TEST_F(PictureTreeTest, CollectsByFormatGroupsThenSubfoldersSkippingTheTargetAndLoops) {
    make({"src/b.png", "src/a.jpg", "src/c.GIF", "src/d.heic", "src/e.tiff", "src/f.avif",
          "src/g.webp", "src/h.txt", "src/sub/x.bmp", "src/sub/deeper/y.jpg", "src/out/old.jpg",
          "src/.hidden/z.jpg"});
    // A link back up the tree: followed once, never round and round.
    ASSERT_TRUE(QFile::link(path("src"), path("src/sub/loop")));
    const QString source = path("src");

    // Without all formats and without recursion only a.jpg and c.GIF come; the upper-case
    // extension still counts.
    EXPECT_EQ(collected(source, path("src/out"), false, false),
              (QStringList{"src/a.jpg @", "src/c.GIF @"}));
    // With all formats the order is a, c, b, g, e, d, f: grouped by format, not by name.
    EXPECT_EQ(collected(source, path("src/out"), true, false),
              (QStringList{"src/a.jpg @", "src/c.GIF @", "src/b.png @", "src/g.webp @",
                           "src/e.tiff @", "src/d.heic @", "src/f.avif @"}));
    // Recursion adds sub and sub/deeper with their folders; the target src/out, .hidden and the
    // loop link add nothing.
    EXPECT_EQ(collected(source, path("src/out"), false, true),
              (QStringList{"src/a.jpg @", "src/c.GIF @", "src/sub/x.bmp @sub",
                           "src/sub/deeper/y.jpg @sub/deeper"}));
    // A target outside the source: its namesake inside is an ordinary subfolder.
    EXPECT_TRUE(collected(source, path("elsewhere"), false, true).contains("src/out/old.jpg @out"));
}

TEST_F(PictureTreeTest, NamesMirrorTheTreeSizesGetFoldersAndClashesGetNumbers) {
    const QList<CollectedPicture> pictures{
        {path("src/photo.jpg"), ""},
        {path("src/photo.png"), ""},        // the same name once both are WebP
        {path("src/sub/photo.jpg"), "sub"}, // another folder: no clash
        {path("src/anim.gif"), ""},
    };
    const QString target = path("dst");
    const struct {
        const char* what;
        OutputNames names;
        OutputFormat format;
        QList<QSize> sizes;
        QStringList expected;
    } cases[] = {
        {"numbered",
         OutputNames::Number,
         OutputFormat::Jpeg,
         {{670, 990}},
         {"1_1.jpg", "2_1.jpg", "sub/3_1.jpg", "4_1.jpg"}},
        {"kept names",
         OutputNames::Keep,
         OutputFormat::Webp,
         {{670, 990}},
         {"photo.webp", "photo (2).webp", "sub/photo.webp", "anim.webp"}},
        // Same format: GIF has no writer here, so it becomes PNG; and so clashes with nothing.
        {"same format",
         OutputNames::Keep,
         OutputFormat::Same,
         {{670, 990}},
         {"photo.jpg", "photo.png", "sub/photo.jpg", "anim.png"}},
        {"several sizes",
         OutputNames::Number,
         OutputFormat::Png,
         {{100, 50}, {20, 10}},
         {"100x50/1_1.png", "20x10/1_1.png", "100x50/2_1.png", "20x10/2_1.png",
          "100x50/sub/3_1.png", "20x10/sub/3_1.png", "100x50/4_1.png", "20x10/4_1.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResizeOptions options;
        options.names = c.names;
        options.format = c.format;
        // One size writes straight into the target folder; two sizes give each its own "WxH"
        // folder, with the same names repeated inside each.
        const OutputPlan plan = planOutputs(pictures, target, c.sizes, options);
        ASSERT_TRUE(plan.error.isEmpty());
        EXPECT_EQ(relative(plan, target), c.expected);
        // Every folder the outputs go to is there before the run starts.
        for (const PlannedPicture& p : plan.pictures)
            for (const ResizeTarget& t : p.targets)
                EXPECT_TRUE(QFileInfo(QFileInfo(t.path).path()).isDir()) << t.path.toStdString();
    }
}
