#include "ip_data/ip_query.h"

#include <gtest/gtest.h>
#include <limits>

// Address texts of every form, not only what the address boxes make: short and long octet
// lists, signs and non-numbers must neither read past a list nor break the loops.
TEST(IpRange, ChecksOnlyPositionsWhereBothOctetsAreFilled) {
    const struct {
        const char* start;
        const char* end;
        RangeCheck check;
    } cases[] = {
        {"", "", RangeCheck::BothEmpty},
        {"1.2.3.4", "1.2.3.4", RangeCheck::Ok},
        {"1.2.3.4", "", RangeCheck::Ok}, // the end's octets are all missing
        {"", "1.2.3.4", RangeCheck::Ok}, // the start has no octets to check
        {"10", "9.9.9.9", RangeCheck::EndBelowStart},
        {"1.2.3.4", "1.2", RangeCheck::Ok}, // positions 3 and 4 missing at the end
        {"1.2.3.4.9", "1.2.3.4.1", RangeCheck::EndBelowStart}, // every start position counts
        {"1.2.3.4", "1.2.3.4.0", RangeCheck::Ok},
        {"5", "a", RangeCheck::EndBelowStart}, // a non-number is worth 0
        {"1..3.200", "0..3.20", RangeCheck::EndBelowStart},
        {"1..", "1...", RangeCheck::Ok},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkIpRange(c.start, c.end), c.check) << c.start << " to " << c.end;
}

TEST(IpRange, BoundsCountAndAddressesAgree) {
    const struct {
        const char* start;
        const char* end;
        uint64_t count;
        const char* first;
        const char* last;
    } cases[] = {
        {"1.2.3.4", "1.2.3.4", 1, "1.2.3.4", "1.2.3.4"},
        {"", "0.0.1.2", 6, "0.0.0.0", "0.0.1.2"},
        {"1.2.3.4", "", 0, nullptr, nullptr},
        {"0.0.0.7", "", 0, nullptr, nullptr},
        {"1.2.3.4.5", "1.2.3.5.0", 2, "1.2.3.4", "1.2.3.5"}, // a fifth octet is never looped
        {"-1.0.0.0", "0.0.0.0", 2, "-1.0.0.0", "0.0.0.0"},
        {"2.0.0.0", "1.0.0.5", 0, nullptr, nullptr}, // an empty outer loop ends the run
    };
    for (const auto& c : cases) {
        const IpRange range = rangeBounds(c.start, c.end);
        QList<QByteArray> seen;
        EXPECT_TRUE(forEachAddress(range, [&](const QByteArray& address) {
            seen.append(address);
            return true;
        }));
        EXPECT_EQ(countAddresses(range), c.count) << c.start << " to " << c.end;
        ASSERT_EQ(uint64_t(seen.size()), c.count) << c.start << " to " << c.end;
        if (c.count > 0) {
            EXPECT_EQ(seen.first(), c.first);
            EXPECT_EQ(seen.last(), c.last);
        }
    }
}

TEST(IpRange, LoopsStopOnRequestAndSurviveTheEdgesOf32Bits) {
    IpRange range;
    range.high = {0, 0, 0, 9};
    int visits = 0;
    EXPECT_FALSE(forEachAddress(range, [&](const QByteArray&) { return ++visits < 3; }));
    EXPECT_EQ(visits, 3);

    // A counter at the top of the 32-bit range must end its loop, not wrap around.
    constexpr int32_t top = std::numeric_limits<int32_t>::max();
    range.low = {top, 0, 0, top - 1};
    range.high = {top, 0, 0, top};
    QList<QByteArray> seen;
    forEachAddress(range, [&](const QByteArray& address) {
        seen.append(address);
        return seen.size() < 10;
    });
    EXPECT_EQ(seen, (QList<QByteArray>{"2147483647.0.0.2147483646", "2147483647.0.0.2147483647"}));

    constexpr int32_t bottom = std::numeric_limits<int32_t>::min();
    range.low = {bottom, bottom, bottom, bottom};
    range.high = {top, top, top, top};
    EXPECT_EQ(countAddresses(range), std::numeric_limits<uint64_t>::max());

    // Nothing to visit in the last octet: the whole spans of the others are not walked.
    range.low[3] = 5;
    range.high[3] = 4;
    int empty = 0;
    EXPECT_TRUE(forEachAddress(range, [&](const QByteArray&) { return ++empty > 0; }));
    EXPECT_EQ(empty, 0);
}
