/*
 * Answers address queries from one of two sources: fixed hosts while the root is empty, or a path
 * under the root once one is set. Region codes are resolved by HostsFor in both cases, so the two
 * sources agree on what an unknown region means. A single process-wide table serves Current and is
 * overwritten in place by Configure, which is why configuration has to be over before other
 * threads read it.
 */
#include "service/ServiceAddresses.h"

#include "service/AddressEncoding.h"

#include <QtGlobal>

#include <array>

namespace {

struct RegionHosts {
    const char* code;
    const char* webApi;
    const char* profileSite;
    const char* pictureServer;
};

constexpr std::array<RegionHosts, 5> kRegionHosts{{
    {"us", "https://us.api.battle.net/", "http://us.battle.net",
     "http://render-us.worldofwarcraft.com"},
    {"eu", "https://eu.api.battle.net/", "http://eu.battle.net",
     "http://render-eu.worldofwarcraft.com"},
    {"kr", "https://kr.api.battle.net/", "http://kr.battle.net",
     "http://render-kr.worldofwarcraft.com"},
    {"tw", "https://tw.api.battle.net/", "http://tw.battle.net",
     "http://render-tw.worldofwarcraft.com"},
    {"cn", "https://api.battlenet.com.cn/", "http://www.battlenet.com.cn",
     "http://render.worldofwarcraft.com.cn"},
}};

// Matches the code exactly, case included, so "EU" is not found and takes the fallback.
const RegionHosts& HostsFor(QStringView regionCode) {
    for (const RegionHosts& hosts : kRegionHosts) {
        if (regionCode == QLatin1StringView(hosts.code)) {
            return hosts;
        }
    }
    // Index 2 is the kr entry; reordering the table would silently change the fallback.
    return kRegionHosts[2];
}

// UnderRoot adds its own slash, so trailing ones are removed here to avoid doubling. A root made
// of slashes alone becomes empty and thereby selects the real hosts.
QString NormalisedRoot(QString root) {
    while (root.endsWith(u'/')) {
        root.chop(1);
    }
    return root;
}

// Built on the first call with an empty root, so the real hosts apply until Configure runs.
ServiceAddresses& CurrentTable() {
    static ServiceAddresses table;
    return table;
}

}  // namespace

ServiceAddresses::ServiceAddresses(QString serviceRoot)
    : root_(NormalisedRoot(std::move(serviceRoot))) {}

const ServiceAddresses& ServiceAddresses::Current() {
    return CurrentTable();
}

void ServiceAddresses::Configure(const QString& serviceRoot) {
    CurrentTable() = ServiceAddresses(serviceRoot);
}

void ServiceAddresses::ConfigureFromEnvironment() {
    // An unset variable reads as an empty string, which selects the real hosts.
    Configure(qEnvironmentVariable("LUMENROOK_SERVICE_ROOT"));
}

QString ServiceAddresses::UnderRoot(const char* kind) const {
    return root_ + u'/' + QLatin1StringView(kind);
}

// Uses the code of the entry found, not the argument: region "xx" under root R gives R/api/kr for
// kind "api".
QString ServiceAddresses::UnderRoot(const char* kind, QStringView regionCode) const {
    return UnderRoot(kind) + u'/' + QLatin1StringView(HostsFor(regionCode).code);
}

QString ServiceAddresses::WebApiBase(QStringView regionCode) const {
    if (root_.isEmpty()) {
        return QString::fromLatin1(HostsFor(regionCode).webApi);
    }
    // The slash keeps the ending the same as in the table's webApi entries, since callers append a
    // path directly.
    return UnderRoot("api", regionCode) + u'/';
}

QString ServiceAddresses::ProfileSite(QStringView regionCode) const {
    return root_.isEmpty() ? QString::fromLatin1(HostsFor(regionCode).profileSite)
                           : UnderRoot("site", regionCode);
}

QString ServiceAddresses::CharacterPage(QStringView regionCode, const QString& language,
                                        const QString& realm, const QString& name) const {
    // Language, realm and name are encoded one by one; the slashes between them are added
    // afterwards and stay separators.
    return ProfileSite(regionCode) + QStringLiteral("/wow/") + PathSegment(language) +
           QStringLiteral("/character/") + PathSegment(realm) + u'/' + PathSegment(name) +
           QStringLiteral("/advanced");
}

QString ServiceAddresses::PictureServer(QStringView regionCode) const {
    return root_.isEmpty() ? QString::fromLatin1(HostsFor(regionCode).pictureServer)
                           : UnderRoot("render", regionCode);
}

QString ServiceAddresses::ProgressSite() const {
    return root_.isEmpty() ? QStringLiteral("http://www.wowprogress.com") : UnderRoot("progress");
}

QString ServiceAddresses::GearSite() const {
    return root_.isEmpty() ? QStringLiteral("http://www.askmrrobot.com") : UnderRoot("gear");
}

QString ServiceAddresses::CombatLogSite() const {
    return root_.isEmpty() ? QStringLiteral("https://www.warcraftlogs.com") : UnderRoot("logs");
}

QString ServiceAddresses::TalentCalculator() const {
    return root_.isEmpty() ? QStringLiteral("http://kr.battle.net/wow/ko/tool/talent-calculator")
                           : UnderRoot("talents");
}

QString ServiceAddresses::DeveloperPortal() const {
    return root_.isEmpty() ? QStringLiteral("https://dev.battle.net/") : UnderRoot("dev");
}

QString ServiceAddresses::ReleasePage() const {
    return root_.isEmpty() ? QStringLiteral("http://www.lumenrook.kr/release")
                           : UnderRoot("release");
}

QString ServiceAddresses::ReleaseNotice() const {
    return root_.isEmpty() ? QStringLiteral("http://www.lumenrook.kr/notice") : UnderRoot("notice");
}
