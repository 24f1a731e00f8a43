#include "app/BuildStamp.h"

#include <QRegularExpression>

#include <gmock/gmock.h>

namespace {

TEST(BuildStamp, TitleCarriesTheStampAndTheStatusText) {
    EXPECT_EQ(BuildStamp::Title(QStringLiteral("Mar  6 2017"), QStringLiteral("11:20:02"),
                                QStringLiteral("대기중")),
              QStringLiteral("Lumenrook 검색 (Release : Mar  6 2017  11:20:02 )  -------  대기중"));
}

TEST(BuildStamp, StampHasTheCompilersForm) {
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}$"))
                    .match(BuildStamp::Date())
                    .hasMatch())
        << BuildStamp::Date().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]$"))
                    .match(BuildStamp::Time())
                    .hasMatch());
}

}  // namespace
