#pragma once

#include "settings/Settings.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <mutex>
#include <string_view>
#include <vector>

// One realm of a realm status answer. Only name, slug and locale are read; the others are
// kept as the answer gave them.
struct RealmRecord {
    QString type;
    QString name;
    QString slug;
    QString battlegroup;
    QString locale;
    QString timezone;

    bool operator==(const RealmRecord&) const = default;
};

// The realms downloaded so far, one list per locale of the locale table, kept for the whole
// run. A download thread files realms while the settings dialog reads them, so every
// operation runs under the lists' own lock and realms only leave as copies.
class RealmLists {
public:
    static constexpr int kLocaleCount = 13;
    // A real region lists a few hundred realms per locale. Realms filed under another
    // region's locale are not emptied by that region's downloads, so without a bound
    // repeated downloads would grow those lists for as long as the program runs.
    static constexpr int kMostRealmsPerLocale = 1000;

    struct Entry {
        bool downloaded = false;
        std::vector<RealmRecord> realms;  // in download order
    };

    RealmLists() = default;
    RealmLists(const RealmLists&) = delete;
    RealmLists& operator=(const RealmLists&) = delete;

    // A copy of the entry of a locale code (see LocaleEntryIndex).
    Entry EntryOf(QStringView localeCode) const;
    QStringList RealmNames(QStringView localeCode) const;

    // Drops the realms of these locales before they are downloaded again; the downloaded
    // flags stay.
    void EmptyLocales(const QStringList& localeCodes);

    // Files every realm of a realm status answer under the locale its own "locale" member
    // names, and marks that locale downloaded. Texts are cut to a line's worth; a realm whose
    // name or slug would not fit one line of a file (see LineSafeText) is left out. An answer
    // that is not JSON, or has no "realms" array, files nothing.
    void FileRealmStatus(std::string_view answer);

private:
    mutable std::mutex mutex_;
    std::array<Entry, kLocaleCount> entries_;
};

// The region names in list order.
QStringList RegionNames();

// The locale codes a region offers, in list order; any index outside the regions (no region
// selected) offers all of them.
QStringList RegionLocales(int regionIndex);

// Index into the locale table of an exact code; a code not in it takes the last entry.
int LocaleEntryIndex(QStringView localeCode);

// A drop-down list's select-string: the first item, from the second item on and wrapping to
// the first, that begins with the text regardless of case. -1 when none does or the text is
// empty; the list then keeps its previous selection.
int SelectString(const QStringList& items, QStringView text);

// The locale to select when the region changes: the stored locale where the region offers
// it, else the region's first.
int LocaleSelection(const QStringList& offered, const QString& storedLocale);

// What OK and Apply read from the settings dialog's controls.
struct ConfigControls {
    QString apiKey;
    bool onlyMaxLevel = false;
    bool checkKeystone = false;
    bool loadList2 = false;
    bool only1Realm = false;
    bool quickSearch = false;  // the main window's box
    // Texts of the selected items; empty when nothing is selected.
    QString region;
    QString locale;
    QString realm;
    int realmIndex = -1;  // selected item of the realm list, -1 for none
};

// Copies the controls into the record. The slug comes from the realm list entry of the
// chosen locale when the selected item is one of its downloaded realms; otherwise (the stored
// realm added at the list's end, nothing downloaded) the record keeps its slug, and a record
// without a realm has no slug.
void CopyControlsToRecord(const ConfigControls& controls, const RealmLists::Entry& localeEntry,
                          Settings& record);
