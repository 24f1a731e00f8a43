/*
 * Keeps the downloaded realms per locale under one mutex, and holds the list logic around them:
 * which locales a region offers, which item a text selects, and what goes into the settings
 * record. LocaleEntryIndex turns a locale code into the array slot that reading, emptying and
 * filing share. CopyControlsToRecord works without the lock, on an entry handed to it, and so
 * checks the selection against that entry before taking a slug.
 */
#include "config/RealmLists.h"

#include "model/CharacterRow.h"
#include "service/JsonRead.h"
#include "service/JsonText.h"
#include "service/LineSafeText.h"
#include "service/ReferenceTables.h"

#include <json/value.h>

#include <algorithm>

namespace {

using ReferenceTables::kLocales;
using ReferenceTables::kRegions;

// Entries are addressed by position in the locale table; a table longer than the array would index
// past its end.
static_assert(RealmLists::kLocaleCount == static_cast<int>(kLocales.size()));

QString MemberText(const Json::Value& realm, std::string_view name) {
    return RowText(JsonRead::Text(JsonRead::Member(realm, name)));
}

}  // namespace

RealmLists::Entry RealmLists::EntryOf(QStringView localeCode) const {
    std::lock_guard lock(mutex_);
    // The copy is complete before the lock is released.
    return entries_[static_cast<size_t>(LocaleEntryIndex(localeCode))];
}

QStringList RealmLists::RealmNames(QStringView localeCode) const {
    std::lock_guard lock(mutex_);
    QStringList names;
    for (const RealmRecord& realm :
         entries_[static_cast<size_t>(LocaleEntryIndex(localeCode))].realms) {
        names << realm.name;
    }
    return names;
}

void RealmLists::EmptyLocales(const QStringList& localeCodes) {
    std::lock_guard lock(mutex_);
    for (const QString& code : localeCodes) {
        entries_[static_cast<size_t>(LocaleEntryIndex(code))].realms.clear();
    }
}

void RealmLists::FileRealmStatus(std::string_view answer) {
    // Parsed before the lock is taken: the dialog reads the lists meanwhile.
    Json::Value root;
    if (!ParseJson(answer, root)) {
        return;
    }
    const Json::Value& realms = JsonRead::Member(root, "realms");
    const Json::ArrayIndex count = JsonRead::Count(realms);
    // Held for the whole loop, so a reader sees either none of this answer's realms or all that
    // were filed.
    std::lock_guard lock(mutex_);
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        const Json::Value& realm = JsonRead::Element(realms, i);
        const QString locale = MemberText(realm, "locale");
        // A locale code outside the table lands in the last entry, while the record keeps the code
        // the answer gave.
        Entry& entry = entries_[static_cast<size_t>(LocaleEntryIndex(locale))];
        // Set before the checks below, so a locale counts as downloaded even when its realms are
        // all left out.
        entry.downloaded = true;
        // Skips this realm only: later ones may belong to a locale that still has room.
        if (entry.realms.size() >= static_cast<size_t>(kMostRealmsPerLocale)) {
            continue;
        }
        const QString name = MemberText(realm, "name");
        const QString slug = MemberText(realm, "slug");
        // The chosen realm goes into the settings file and into watch list lines.
        if (!LineSafeText::FitsALine(name) || !LineSafeText::FitsALine(slug)) {
            continue;
        }
        // The order must follow RealmRecord's fields; all are QString, so a swap would still
        // compile.
        entry.realms.push_back({MemberText(realm, "type"), name, slug,
                                MemberText(realm, "battlegroup"), locale,
                                MemberText(realm, "timezone")});
    }
}

QStringList RegionNames() {
    QStringList names;
    for (const ReferenceTables::Region& region : kRegions) {
        names << QString::fromLatin1(region.name);
    }
    return names;
}

QStringList RegionLocales(int regionIndex) {
    const bool anyRegion = regionIndex < 0 || regionIndex >= static_cast<int>(kRegions.size());
    QStringList codes;
    for (const ReferenceTables::Locale& locale : kLocales) {
        // anyRegion is tested first and keeps an index such as -1 from reaching kRegions.
        if (anyRegion ||
            qstrcmp(locale.regionCode, kRegions[static_cast<size_t>(regionIndex)].code) == 0) {
            codes << QString::fromLatin1(locale.code);
        }
    }
    return codes;
}

int LocaleEntryIndex(QStringView localeCode) {
    const auto found = std::find_if(kLocales.begin(), kLocales.end(),
                                    [localeCode](const ReferenceTables::Locale& entry) {
                                        return localeCode == QLatin1StringView(entry.code);
                                    });
    // The result is a valid index for any input, so callers use it unchecked.
    return found != kLocales.end() ? static_cast<int>(found - kLocales.begin())
                                   : RealmLists::kLocaleCount - 1;
}

int SelectString(const QStringList& items, QStringView text) {
    if (text.isEmpty()) {
        return -1;
    }
    const int count = static_cast<int>(items.size());
    // With three items the loop visits 1, 2, 0: for "en_US", "es_MX", "pt_BR" the text "e" selects
    // index 1, and index 0 is tried last. An empty list never enters the loop, so there is no
    // division by zero.
    for (int step = 1; step <= count; ++step) {
        const int index = step % count;
        if (items[index].startsWith(text, Qt::CaseInsensitive)) {
            return index;
        }
    }
    return -1;
}

int LocaleSelection(const QStringList& offered, const QString& storedLocale) {
    // SelectString's -1 becomes 0, also when nothing is offered.
    return std::max(SelectString(offered, storedLocale), 0);
}

void CopyControlsToRecord(const ConfigControls& controls, const RealmLists::Entry& localeEntry,
                          Settings& record) {
    record.apiKey = controls.apiKey;
    record.onlyMaxLevel = controls.onlyMaxLevel ? 1 : 0;
    record.checkKeystone = controls.checkKeystone ? 1 : 0;
    record.loadList2 = controls.loadList2 ? 1 : 0;
    record.only1Realm = controls.only1Realm ? 1 : 0;
    record.quickSearch = controls.quickSearch ? 1 : 0;
    record.region = controls.region;
    record.locale = controls.locale;
    record.realm = controls.realm;
    // The name must match too: a list that changed since the drop-down was filled must not
    // lend the selection another realm's slug.
    const bool downloadedRealm =
        localeEntry.downloaded && controls.realmIndex >= 0 &&
        controls.realmIndex < static_cast<int>(localeEntry.realms.size()) &&
        localeEntry.realms[static_cast<size_t>(controls.realmIndex)].name == controls.realm;
    // With three downloaded realms, a stored realm added at the end has index 3, fails the size
    // check and leaves the slug alone.
    if (downloadedRealm) {
        record.slug = localeEntry.realms[static_cast<size_t>(controls.realmIndex)].slug;
    }
    // Comes last, so it also clears a slug kept from an earlier realm.
    if (record.realm.isEmpty()) {
        record.slug.clear();
    }
}
