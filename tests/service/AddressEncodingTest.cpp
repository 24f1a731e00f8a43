/*
 * Checks the percent-encoding that turns names into parts of a request address, comparing exact
 * results for reserved characters, Korean text written as its UTF-8 bytes, and path segments with
 * dots.
 */
#include "service/AddressEncoding.h"

#include <gmock/gmock.h>

namespace {

TEST(AddressEncoding, NamesCannotChangeTheRequest) {
    EXPECT_EQ(PercentEncoded(QStringLiteral("a/b?c#d&e f")),
              QStringLiteral("a%2Fb%3Fc%23d%26e%20f"));
    EXPECT_EQ(PercentEncoded(QStringLiteral("불타는 군단")),
              QStringLiteral("%EB%B6%88%ED%83%80%EB%8A%94%20%EA%B5%B0%EB%8B%A8"));
    EXPECT_EQ(PercentEncoded(QStringLiteral("ko_KR-1.2~")), QStringLiteral("ko_KR-1.2~"));
}

TEST(AddressEncoding, DotSegmentsStayNames) {
    // In a segment of dots alone each dot is encoded; a dot beside other characters stays, so ".a"
    // comes back unchanged.
    const std::vector<std::pair<const char*, const char*>> cases{
        {".", "%2E"},   {"..", "%2E%2E"}, {"...", "%2E%2E%2E"},
        {"a.b", "a.b"}, {".a", ".a"},     {"", ""},
    };
    for (const auto& [segment, encoded] : cases) {
        EXPECT_EQ(PathSegment(QString::fromUtf8(segment)), QString::fromUtf8(encoded)) << segment;
    }
}

}  // namespace
