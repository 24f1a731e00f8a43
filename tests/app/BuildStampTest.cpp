#include "app/BuildStamp.h"

#include "app/ReleaseNotice.h"
#include "platform/LocalTime.h"

#include <QDateTime>

#include <gmock/gmock.h>

#include <array>
#include <optional>

namespace {

TEST(BuildStamp, TitleCarriesTheStampAndTheStatusText) {
    EXPECT_EQ(BuildStamp::Title(QStringLiteral("Mar  6 2017"), QStringLiteral("11:20:02"),
                                QStringLiteral("대기중")),
              QStringLiteral("Lumenrook 검색 (Release : Mar  6 2017  11:20:02 )  -------  대기중"));
    EXPECT_EQ(BuildStamp::Title(QStringLiteral("대기중")),
              BuildStamp::Title(BuildStamp::Date(), BuildStamp::Time(), QStringLiteral("대기중")));
}

// The release check reads this build's own stamp as a time; written again in the form the
// title shows ("Mar  6 2017", "11:20:02"), that time must give the stamp back, and it lies
// between the first release and now.
TEST(BuildStamp, StampReadsBackAsTheTimeItNames) {
    constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    constexpr int64_t kFirstRelease = 1488766802;  // 2017-03-06 11:20:02 in Korea
    const int64_t built = ReleaseNotice::BuildTime(BuildStamp::Date(), BuildStamp::Time());
    EXPECT_GE(built, kFirstRelease) << BuildStamp::Date().toStdString();
    EXPECT_LE(built, QDateTime::currentSecsSinceEpoch());
    const std::optional<std::tm> local = LocalCalendarTime(built);
    ASSERT_TRUE(local.has_value());
    ASSERT_GE(local->tm_mon, 0);
    ASSERT_LT(local->tm_mon, 12);
    EXPECT_EQ(BuildStamp::Date(),
              QString::asprintf("%s %2d %d", kMonths[static_cast<size_t>(local->tm_mon)],
                                local->tm_mday, local->tm_year + 1900));
    EXPECT_EQ(BuildStamp::Time(),
              QString::asprintf("%02d:%02d:%02d", local->tm_hour, local->tm_min, local->tm_sec));
}

}  // namespace
