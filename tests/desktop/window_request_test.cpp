// How the windows read their arguments: which tool opens with which inputs, what is said of a
// path that cannot be used, and which arguments stay with the command line.
#include "app/window_request.h"
#include "app/window_start.h"
#include "test_pictures.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Tool = WindowRequest::Tool;

// Each test gets a fresh fixture and temporary directory holding two real pictures, an empty
// subfolder, a text file with a picture's extension, and a path that is never created.
class WindowRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the test when the temporary directory could not be made, so no case runs against
        // paths outside it.
        ASSERT_TRUE(dir_.isValid());
        // The space in this name is what the file: address case must encode. The second picture's
        // name starts with a dash, so it reads like an option unless it comes after "--".
        photo1_ = savePicture(solidPicture({40, 30}, Qt::red), dir_.filePath("a photo.jpg"));
        photo2_ = savePicture(solidPicture({40, 30}, Qt::blue), dir_.filePath("-b.png"));
        // The folder is created but left empty, so it holds no picture.
        folder_ = dir_.filePath("photos");
        ASSERT_TRUE(QDir().mkpath(folder_));
        text_ = dir_.filePath("notes.jpg"); // named like a picture, holds text
        saveBytes("not a picture", text_);
        // Only the name is kept; nothing is ever written at this path.
        missing_ = dir_.filePath("gone.jpg");
    }
    QTemporaryDir dir_;
    QString photo1_, photo2_, folder_, text_, missing_;
};

TEST_F(WindowRequestTest, ArgumentsChooseTheToolAndItsInputs) {
    struct Case {
        const char* what;
        QStringList arguments;
        Tool tool;
        QString folder;
        QStringList pictures;
        QString address;
        int problems;
    };
    const QString url = QStringLiteral("file://") + QString(photo1_).replace(' ', "%20");
    // Without an option, the first usable argument chooses the tool: a picture opens the Composer
    // and a folder opens the Resizer. Each later argument that does not fit adds one problem. With
    // --resizer, a picture gives its own folder. With --composer, a folder gives its readable
    // pictures by name, so "-b.png" comes before "a photo.jpg". --ip keeps only its first address.
    const QList<Case> cases{
        {"nothing", {}, Tool::None, {}, {}, {}, 0},
        {"one picture", {photo1_}, Tool::Composer, {}, {photo1_}, {}, 0},
        {"two pictures, one named like an option, after --",
         {"--", photo1_, photo2_},
         Tool::Composer,
         {},
         {photo1_, photo2_},
         {},
         0},
        {"a file: address", {url}, Tool::Composer, {}, {photo1_}, {}, 0},
        {"a folder", {folder_}, Tool::Resizer, folder_, {}, {}, 0},
        // A picture stands for its folder: another folder than the first.
        {"a folder first, then a picture", {folder_, photo1_}, Tool::Resizer, folder_, {}, {}, 1},
        // The folder holds no picture.
        {"a picture first, then a folder",
         {photo1_, folder_},
         Tool::Composer,
         {},
         {photo1_},
         {},
         1},
        {"a missing picture before a real one",
         {missing_, photo1_},
         Tool::Composer,
         {},
         {photo1_},
         {},
         1},
        {"only a missing picture", {missing_}, Tool::None, {}, {}, {}, 1},
        {"a text named .jpg", {text_}, Tool::Composer, {}, {}, {}, 1},
        {"--resizer alone", {"--resizer"}, Tool::Resizer, {}, {}, {}, 0},
        {"--resizer with a folder", {"--resizer", folder_}, Tool::Resizer, folder_, {}, {}, 0},
        {"--resizer with a picture: its folder",
         {"--resizer", photo1_},
         Tool::Resizer,
         dir_.path(),
         {},
         {},
         0},
        {"--resizer with a folder and a picture in it",
         {"--resizer", dir_.path(), photo2_},
         Tool::Resizer,
         dir_.path(),
         {},
         {},
         0},
        {"--resizer with a text named .jpg", {"--resizer", text_}, Tool::Resizer, {}, {}, {}, 1},
        {"--resizer with two folders",
         {"--resizer", folder_, dir_.path()},
         Tool::Resizer,
         folder_,
         {},
         {},
         1},
        {"--composer alone", {"--composer"}, Tool::Composer, {}, {}, {}, 0},
        {"--composer with a folder of no picture",
         {"--composer", folder_},
         Tool::Composer,
         {},
         {},
         {},
         1},
        // Its readable pictures by name; the text named .jpg and the subfolder are passed over.
        {"--composer with a folder of pictures",
         {"--composer", dir_.path()},
         Tool::Composer,
         {},
         {photo2_, photo1_},
         {},
         0},
        {"--ip alone", {"--ip"}, Tool::IpLookup, {}, {}, {}, 0},
        {"--ip with an address", {"--ip", "8.8.8.8"}, Tool::IpLookup, {}, {}, "8.8.8.8", 0},
        {"--ip with two", {"--ip", "8.8.8.8", "1.1.1.1"}, Tool::IpLookup, {}, {}, "8.8.8.8", 1},
        {"an unknown option after a tool",
         {"--composer", "--fast", photo1_},
         Tool::Composer,
         {},
         {photo1_},
         {},
         1},
    };
    // Every case must first count as a window request before its reading is compared field by
    // field. SCOPED_TRACE names the failing case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(isWindowRequest(c.arguments));
        const WindowRequest request = readWindowRequest(c.arguments);
        EXPECT_EQ(request.tool, c.tool);
        EXPECT_EQ(request.folder, c.folder);
        EXPECT_EQ(request.pictures, c.pictures);
        EXPECT_EQ(request.address, c.address);
        // When the count differs, the problems are printed one per line, so the unexpected message
        // shows.
        EXPECT_EQ(request.problems.size(), c.problems) << request.problems.join('\n').toStdString();
    }
}

// Problems keep argument order: the missing path first, then the unreadable text file. The
// readable photo adds none. Only the missing path's message is checked for a fixed phrase.
TEST_F(WindowRequestTest, ProblemsNameThePath) {
    const WindowRequest request = readWindowRequest({missing_, text_, photo1_});
    ASSERT_EQ(request.problems.size(), 2);
    EXPECT_TRUE(request.problems[0].contains(missing_));
    EXPECT_TRUE(request.problems[0].contains(QStringLiteral("找不到")));
    EXPECT_TRUE(request.problems[1].contains(text_));
}

// Command words, options and a word such as "reszie" belong to the command line. isWindowRequest
// must refuse each one, whatever follows it.
TEST_F(WindowRequestTest, CommandWordsAndOptionsStayWithTheCommandLine) {
    for (const QStringList& arguments : QList<QStringList>{{"resize", "a", "b"},
                                                           {"ip", "8.8.8.8"},
                                                           {"watermark"},
                                                           {"help"},
                                                           {"integrate"},
                                                           {"quick-resize", "x", photo1_},
                                                           {"--help"},
                                                           {"-h"},
                                                           {"--version"},
                                                           {"--frobnicate"},
                                                           {"-style", "fusion"},
                                                           {"reszie"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        EXPECT_FALSE(isWindowRequest(arguments));
    }
    // A missing path that cannot be a command word still goes to the windows, which say so.
    EXPECT_TRUE(isWindowRequest({missing_}));
    // A bare relative file name with non-ASCII letters is sent to the windows as well.
    EXPECT_TRUE(isWindowRequest({QStringLiteral("照片.jpg")}));
}

} // namespace
