#include "platform/CRuntimeText.h"

#include "support/CommaLocale.h"

#include <QString>

#include <gmock/gmock.h>

namespace {

TEST(CRuntimeText, ReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        int64_t value;
    };
    for (const Case& c :
         {Case{"", 0}, Case{"abc", 0}, Case{"42", 42}, Case{"  \t\r\n42x", 42}, Case{"+7", 7},
          Case{"-7", -7}, Case{"- 7", 0}, Case{"12 34", 12}, Case{" 871,", 871},
          Case{"1489564802000", 1489564802000}, Case{"9223372036854775807", INT64_MAX},
          Case{"9223372036854775808", INT64_MAX}, Case{"-9223372036854775808", INT64_MIN},
          Case{"-99999999999999999999", INT64_MIN}}) {
        EXPECT_EQ(LeadingInt64(QString::fromLatin1(c.text)), c.value) << c.text;
    }
}

TEST(CRuntimeText, ThirtyTwoBitReadingsAreClamped) {
    EXPECT_EQ(LeadingInt32(u"2147483647"), INT32_MAX);
    EXPECT_EQ(LeadingInt32(u"309486817343"), INT32_MAX);
    EXPECT_EQ(LeadingInt32(u"-2147483649"), INT32_MIN);
    EXPECT_EQ(LeadingInt32(u"-1"), -1);
}

// Exact binary ties round to the even digit, as the C runtime's printf does (Qt's own
// formatting would round them up).
TEST(CRuntimeText, FormatsLikePrintf) {
    EXPECT_EQ(CFormat("%.2f", 874.625), QStringLiteral("874.62"));
    EXPECT_EQ(CFormat("%.2f", 0.125), QStringLiteral("0.12"));
    EXPECT_EQ(CFormat("%.3f%%", 50.0), QStringLiteral("50.000%"));
    EXPECT_EQ(CFormat("└ 속도 : %.1f / %-5d|", 2.25, 12), QStringLiteral("└ 속도 : 2.2 / 12   |"));
    EXPECT_EQ(CFormat("%s", ""), QString());
}

// The user's locale is the application's locale: its decimal comma must reach neither what is
// written nor what is read.
TEST(CRuntimeText, NumbersIgnoreACommaLocale) {
    const CommaLocale comma;
    if (!comma.Set()) {
        GTEST_SKIP() << kCommaLocale << " is not installed (scripts/setup generates it)";
    }
    EXPECT_EQ(CFormat("%.2f / %.3f%% / %.1f", 905.3125, 31.3125, 13752.9),
              QStringLiteral("905.31 / 31.312% / 13752.9"));
    EXPECT_EQ(CFormat("%.2f", 874.625), QStringLiteral("874.62"));
    EXPECT_EQ(LeadingDouble(u"3.102"), 3.102);
    EXPECT_EQ(LeadingDouble(u"3,102"), 3.0);
}

}  // namespace
