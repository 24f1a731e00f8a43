#include "service/ServerKey.h"

#include <gmock/gmock.h>

namespace {

// One server however its address is written, so that the limit per server counts it once.
TEST(ServerKey, SchemeHostAndPortAsTheLimitCountsThem) {
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases{
        {"http://Example.COM/a?b=c", "http://example.com:80"},
        {"HTTPS://example.com:443/x", "https://example.com:443"},
        {"https://example.com/", "https://example.com:443"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"ftp://example.com/x", std::nullopt},
        {"file:///etc/hostname", std::nullopt},
        {"http:///no-host", std::nullopt},
        {"not an address", std::nullopt},
    };
    for (const auto& [address, key] : cases) {
        EXPECT_EQ(ServerKey(QString::fromUtf8(address)), key) << address;
    }
}

}  // namespace
