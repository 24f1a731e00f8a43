#pragma once

#include <QString>
#include <QStringView>

// Base address of every outside service the program talks to or opens in the browser.
// With a service root (LUMENROOK_SERVICE_ROOT) every host is replaced by a path under that
// root, so that the whole program can run against lumenrook-sandbox.
class ServiceAddresses {
public:
    // An empty root gives the real hosts.
    explicit ServiceAddresses(QString serviceRoot = {});

    // The process-wide table. Configure it before any worker starts.
    static const ServiceAddresses& Current();
    static void Configure(const QString& serviceRoot);
    static void ConfigureFromEnvironment();

    const QString& ServiceRoot() const { return root_; }

    // Region codes are those of ReferenceTables (us, eu, kr, tw, cn); others count as kr.
    QString WebApiBase(QStringView regionCode) const;   // ends with "/"
    QString ProfileSite(QStringView regionCode) const;  // "/wow/" follows
    // A character's profile page on the site of the region, in the language given (the first
    // letters of a locale), realm and name each one path segment.
    QString CharacterPage(QStringView regionCode, const QString& language, const QString& realm,
                          const QString& name) const;
    QString PictureServer(QStringView regionCode) const;  // "/character/" follows
    QString ProgressSite() const;                         // "/character/" follows
    QString GearSite() const;                             // "/wow/gear/" follows
    QString CombatLogSite() const;                        // "/search/?term=" follows
    QString TalentCalculator() const;                     // "#" follows
    QString DeveloperPortal() const;
    QString ReleasePage() const;
    QString ReleaseNotice() const;

private:
    QString UnderRoot(const char* kind) const;
    QString UnderRoot(const char* kind, QStringView regionCode) const;

    QString root_;
};
