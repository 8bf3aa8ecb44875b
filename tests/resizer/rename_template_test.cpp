#include "resizer/rename_template.h"

#include <gtest/gtest.h>

TEST(RenameTemplate, FillsCountersDatesSizesAndMakesAFileName) {
    RenameValues values;
    values.original = QStringLiteral("IMG_0001");
    values.number = 7;
    values.today = QDate(2026, 1, 2);
    values.taken = QDate(2019, 7, 1);
    values.size = QSize(1080, 1440);
    values.camera = QStringLiteral("Canon EOS R6");
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{原名}", "IMG_0001"},
        {"{序号}", "7"},
        {"商品_{序号:3}", "商品_007"},
        {"{序号:1}", "7"},
        {"{拍摄日期}_{序号:4}", "2019-07-01_0007"},
        {"{日期} {宽}x{高}", "2026-01-02 1080x1440"},
        {"{相机}-{原名}", "Canon EOS R6-IMG_0001"},
        // Characters a file name cannot hold, here or on a shared Windows disk.
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        // Ends that hide or vanish are trimmed; nothing left is "_".
        {"..{原名}. ", "IMG_0001"},
        {" . ", "_"},
        // A value is never read as a placeholder; unknown braces stay as text.
        {"{其他}{序号", "{其他}{序号"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expandRenameTemplate(QString::fromUtf8(c.text), values),
                  QString::fromUtf8(c.expected))
            << c.text;

    values.original = QStringLiteral("{序号}");
    EXPECT_EQ(expandRenameTemplate(QStringLiteral("{原名}"), values), "{序号}");
    // Wider numbers are not cut.
    values.number = 12345;
    EXPECT_EQ(expandRenameTemplate(QStringLiteral("{序号:3}"), values), "12345");
}

TEST(RenameTemplate, NamesUnknownPlaceholdersAndWhatItNeedsRead) {
    EXPECT_EQ(unknownRenamePlaceholders(QStringLiteral("{原名}{序号:3}{序号:0}{name}{序号:3")),
              QStringList({"{序号:0}", "{name}"}));
    EXPECT_TRUE(unknownRenamePlaceholders(QStringLiteral("{宽}x{高} {相机} {日期}")).isEmpty());
    EXPECT_TRUE(renameNeedsMetadata(QStringLiteral("{拍摄日期}")));
    EXPECT_FALSE(renameNeedsMetadata(QStringLiteral("{日期}{原名}")));
    EXPECT_TRUE(renameNeedsSize(QStringLiteral("{高}")));
    EXPECT_FALSE(renameNeedsSize(QStringLiteral("{序号}")));
}
