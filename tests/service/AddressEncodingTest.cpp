#include "service/AddressEncoding.h"
#include "service/JsonText.h"

#include <gmock/gmock.h>

namespace {

TEST(AddressEncoding, NamesCannotChangeTheRequest) {
    EXPECT_EQ(PercentEncoded(QStringLiteral("a/b?c#d&e f")),
              QStringLiteral("a%2Fb%3Fc%23d%26e%20f"));
    EXPECT_EQ(PercentEncoded(QStringLiteral("불타는 군단")),
              QStringLiteral("%EB%B6%88%ED%83%80%EB%8A%94%20%EA%B5%B0%EB%8B%A8"));
    EXPECT_EQ(PercentEncoded(QStringLiteral("ko_KR-1.2~")), QStringLiteral("ko_KR-1.2~"));
}

TEST(JsonText, ParsesOneCompleteValueOnly) {
    Json::Value root;
    EXPECT_TRUE(ParseJson(R"({"status":"nok"})", root));
    EXPECT_EQ(root["status"].asString(), "nok");
    EXPECT_TRUE(ParseJson("[1,2]\r\n", root));
    EXPECT_TRUE(root.isArray());
    for (const char* bad :
         {"", "   ", "<html></html>", "{\"a\":1} trailing", "{\"a\":", "{\"a\":1} // comment"}) {
        EXPECT_FALSE(ParseJson(bad, root)) << bad;
        EXPECT_TRUE(root.isNull());
    }
}

}  // namespace
