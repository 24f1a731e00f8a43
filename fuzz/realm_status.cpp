// The realm status answer as the settings dialog files it and then lists it.
#include "FuzzSupport.h"

#include "config/RealmLists.h"
#include "service/ReferenceTables.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    RealmLists lists;
    lists.FileRealmStatus(answer);
    // Once more, as a second download of the same region files its realms again.
    lists.FileRealmStatus(answer);

    for (const ReferenceTables::Locale& locale : ReferenceTables::kLocales) {
        const QString code = QString::fromLatin1(locale.code);
        const RealmLists::Entry entry = lists.EntryOf(code);
        const QStringList names = lists.RealmNames(code);
        if (!names.isEmpty()) {
            SelectString(names, names.first().left(1));
        }
        ConfigControls controls;
        controls.locale = code;
        controls.realmIndex = static_cast<int>(entry.realms.size()) - 1;
        controls.realm = names.value(controls.realmIndex);
        Settings record;
        CopyControlsToRecord(controls, entry, record);
    }
    lists.EmptyLocales(RegionLocales(-1));
    return 0;
}
