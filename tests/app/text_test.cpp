/*
 * Fixes the behaviour of the byte-text helpers: leading-number parsing with a zero fallback,
 * truncation to 32 bits, splitting that keeps empty pieces, one-based find and mid, and GBK round
 * trips.
 */
#include "app/text.h"

#include <gtest/gtest.h>
#include <limits>

TEST(ToNumber, ReadsTheLeadingNumberAndGivesZeroOtherwise) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"670", 670}, {"670.9", 670.9}, {"-5", -5},    {"  42", 42},  {"12abc", 12},
        {"abc", 0},   {"", 0},          {".5", 0.5},   {"1e3", 1000}, {"1e", 1},
        {"+7", 7},    {"-", 0},         {"255 ", 255}, {"0x10", 0},   {"3.", 3},
    };
    // Parsing stops at the first byte that cannot continue a decimal number. So "0x10" reads only
    // the 0, and "1e" keeps 1 because the exponent has no digits.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ToNumber(QByteArray(c.text)), c.expected) << c.text;
}

TEST(TruncateToInt32, TruncatesTowardZeroAndKeepsLow32Bits) {
    EXPECT_EQ(truncateToInt32(670.9), 670);
    // Truncation is toward zero, so -5.9 gives -5, not the floor -6.
    EXPECT_EQ(truncateToInt32(-5.9), -5);
    EXPECT_EQ(truncateToInt32(4294967296.0 + 7), 7);           // low 32 bits of 2^32 + 7
    EXPECT_EQ(truncateToInt32(2147483648.0), -2147483647 - 1); // wraps like the low bits do
    EXPECT_EQ(truncateToInt32(1e30), 0);                       // outside 64 bits
    EXPECT_EQ(truncateToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(SplitText, KeepsEmptyPiecesIncludingTrailingOnes) {
    EXPECT_EQ(SplitText("1.2.3.4", "."), (QList<QByteArray>{"1", "2", "3", "4"}));
    EXPECT_EQ(SplitText("1..3.", "."), (QList<QByteArray>{"1", "", "3", ""}));
    // Three separators give four empty pieces. Only an empty input gives no pieces at all.
    EXPECT_EQ(SplitText("...", "."), (QList<QByteArray>{"", "", "", ""}));
    EXPECT_EQ(SplitText("a\r\nb\r\n", "\r\n"), (QList<QByteArray>{"a", "b", ""}));
    // The separator matches only whole, so a lone \n stays inside its piece.
    EXPECT_EQ(SplitText("a\nb", "\r\n"), (QList<QByteArray>{"a\nb"}));
    EXPECT_TRUE(SplitText("", ".").isEmpty());
}

TEST(FindAndMidText, UseOneBasedBytePositions) {
    EXPECT_EQ(FindText("abcabc", "c"), 3);
    // The start position 4 is one-based too, so the search skips the first c and finds the second
    // at 6.
    EXPECT_EQ(FindText("abcabc", "c", 4), 6);
    EXPECT_EQ(FindText("abcabc", "x"), -1);
    EXPECT_EQ(FindText("ABC", "b"), -1); // case-sensitive
    EXPECT_EQ(FindText("", "a"), -1);
    EXPECT_EQ(MidText("abcdef", 2, 3), "bcd");
    // A length running past the end is clipped. A zero or negative length, or a start past the
    // end, gives empty text.
    EXPECT_EQ(MidText("abcdef", 5, 10), "ef");
    EXPECT_EQ(MidText("abcdef", 3, 0), "");
    EXPECT_EQ(MidText("abcdef", 3, -2), "");
    EXPECT_EQ(MidText("abcdef", 9, 2), "");
}

TEST(Gbk, RoundTripsChineseText) {
    const QByteArray gbk("\xb2\xe9\xd1\xaf"); // 查询
    EXPECT_EQ(fromGbk(gbk), QStringLiteral("查询"));
    EXPECT_EQ(toGbk(QStringLiteral("查询")), gbk);
    EXPECT_EQ(ToText(-12), "-12");
}
