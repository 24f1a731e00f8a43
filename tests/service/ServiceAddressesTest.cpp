/*
 * Checks the addresses of the services in two modes: the real hosts of a default table, and a
 * single service root under which each kind gets its own path. Callers append to these texts, so
 * their scheme and the presence or absence of a final slash are part of the contract. The last
 * test covers the process-wide table, which takes its root from an environment variable.
 */
#include "service/ServiceAddresses.h"

#include <gmock/gmock.h>

namespace {

TEST(ServiceAddresses, RealHostsHaveTheFormsTheCallersAppendTo) {
    const ServiceAddresses real;
    // WebApiBase ends in a slash and the site and picture addresses do not, so a change to either
    // would double or drop the slash in what callers build.
    EXPECT_EQ(real.WebApiBase(u"kr"), QStringLiteral("https://kr.api.battle.net/"));
    EXPECT_EQ(real.WebApiBase(u"eu"), QStringLiteral("https://eu.api.battle.net/"));
    EXPECT_TRUE(real.ProfileSite(u"kr").startsWith(QStringLiteral("http://")));
    EXPECT_FALSE(real.ProfileSite(u"kr").endsWith(u'/'));
    EXPECT_FALSE(real.PictureServer(u"us").endsWith(u'/'));
    EXPECT_TRUE(real.CombatLogSite().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(real.DeveloperPortal().startsWith(QStringLiteral("https://")));
    for (const QString& plain :
         {real.ProgressSite(), real.GearSite(), real.ReleasePage(), real.ReleaseNotice()}) {
        EXPECT_TRUE(plain.startsWith(QStringLiteral("http://"))) << plain.toStdString();
    }
    // Unknown region codes count as Korea.
    EXPECT_EQ(real.WebApiBase(u"xx"), real.WebApiBase(u"kr"));
}

TEST(ServiceAddresses, ServiceRootMapsEveryKindUnderOnePath) {
    // The root is given with a final slash, yet the results contain no double slash; the
    // environment test below gives one without it and gets the same form.
    const ServiceAddresses sandbox(QStringLiteral("http://127.0.0.1:8080/"));
    EXPECT_EQ(sandbox.WebApiBase(u"us"), QStringLiteral("http://127.0.0.1:8080/api/us/"));
    EXPECT_EQ(sandbox.WebApiBase(u"cn"), QStringLiteral("http://127.0.0.1:8080/api/cn/"));
    EXPECT_EQ(sandbox.ProfileSite(u"kr"), QStringLiteral("http://127.0.0.1:8080/site/kr"));
    EXPECT_EQ(sandbox.PictureServer(u"tw"), QStringLiteral("http://127.0.0.1:8080/render/tw"));
    EXPECT_EQ(sandbox.ProgressSite(), QStringLiteral("http://127.0.0.1:8080/progress"));
    EXPECT_EQ(sandbox.GearSite(), QStringLiteral("http://127.0.0.1:8080/gear"));
    EXPECT_EQ(sandbox.CombatLogSite(), QStringLiteral("http://127.0.0.1:8080/logs"));
    EXPECT_EQ(sandbox.TalentCalculator(), QStringLiteral("http://127.0.0.1:8080/talents"));
    EXPECT_EQ(sandbox.DeveloperPortal(), QStringLiteral("http://127.0.0.1:8080/dev"));
    EXPECT_EQ(sandbox.ReleasePage(), QStringLiteral("http://127.0.0.1:8080/release"));
    EXPECT_EQ(sandbox.ReleaseNotice(), QStringLiteral("http://127.0.0.1:8080/notice"));
}

TEST(ServiceAddresses, ProcessTableFollowsTheEnvironment) {
    // Nothing connects to this address; only the text built from it matters.
    qputenv("LUMENROOK_SERVICE_ROOT", "http://127.0.0.1:9");
    ServiceAddresses::ConfigureFromEnvironment();
    EXPECT_EQ(ServiceAddresses::Current().WebApiBase(u"kr"),
              QStringLiteral("http://127.0.0.1:9/api/kr/"));
    qunsetenv("LUMENROOK_SERVICE_ROOT");
    // The variable is read only when this is called, so unsetting it is not enough. The call also
    // returns the shared table to the real hosts for the tests that follow.
    ServiceAddresses::ConfigureFromEnvironment();
    EXPECT_EQ(ServiceAddresses::Current().WebApiBase(u"kr"),
              QStringLiteral("https://kr.api.battle.net/"));
}

}  // namespace
