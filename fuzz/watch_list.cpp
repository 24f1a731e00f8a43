// A watch list file's bytes as the list loads them, in UTF-8 or the legacy code page, and the
// rows written back and read again as a save and the next load would.
#include "FuzzSupport.h"

#include "watch/WatchListFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = Bytes(data, size);
    const std::optional<std::vector<CharacterRow>> rows = WatchListFile::Decode(bytes);
    if (rows) {
        // Whatever a text holds, each row saved is one line loaded again.
        const std::optional<std::vector<CharacterRow>> again =
            WatchListFile::Decode(WatchListFile::Encode(*rows));
        if (!again || again->size() != rows->size()) {
            __builtin_trap();
        }
    }
    return 0;
}
