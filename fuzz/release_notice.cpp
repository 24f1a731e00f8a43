// The release notice check with a scripted answer (FuzzSupport.h). Flag bits 0x10 and 0x20 of
// the header pick this build's time stamp, among them the extremes a stamp compares with.
#include "FuzzSupport.h"

#include "app/ReleaseNotice.h"

#include <array>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptedInput input = ReadScriptedInput(data, size);
    constexpr std::array<int64_t, 4> kBuildTimes{1489000000, 0, std::numeric_limits<int64_t>::min(),
                                                 std::numeric_limits<int64_t>::max()};
    const int64_t buildTime = kBuildTimes[static_cast<size_t>((input.flags >> 4) & 0x03)];
    ScriptedHttpClient client;
    client.Script({std::move(input.answer)});
    ReleaseNotice::CheckRelease(client, buildTime, nullptr);
    return 0;
}
