// The settings file's bytes as the program loads them, and the settings saved and loaded again.
#include "FuzzSupport.h"

#include "settings/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Settings settings;
    if (!SettingsFile::Decode(Bytes(data, size), settings)) {
        return 0;
    }
    if (const std::optional<QByteArray> saved = SettingsFile::Encode(settings)) {
        Settings again;
        SettingsFile::Decode(*saved, again);
    }
    return 0;
}
