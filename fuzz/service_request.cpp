// The web API requests' reading and checking of an answer, with a scripted answer. Two bytes
// come before the answer header (FuzzSupport.h):
//   [0] bits 0-1 the request: 0 a list row's profile, 1 the detail profile, 2 the realm status,
//       3 the realm status of a locale no region has; 0x04 no API key; 0x08 the stop flag
//       (cancel flag for the detail) is set before read [1]; bits 4-7 the locale, and for a
//       list row the settings' field groups
//   [1] the read before which the stop or cancel flag is set
#include "FuzzSupport.h"

#include "service/ReferenceTables.h"
#include "service/ServiceRequest.h"

#include <atomic>
#include <string>

namespace {

constexpr uint8_t kNoKey = 0x04;
constexpr uint8_t kStops = 0x08;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint8_t choice = data[0];
    const int stopAt = data[1];
    ScriptedInput input = ReadScriptedInput(data + 2, size - 2);

    std::atomic<int32_t> stop{0};
    ScriptedHttpClient client;
    client.Script({std::move(input.answer)});
    if ((choice & kStops) != 0) {
        client.OnRead([&stop, stopAt](int reads) {
            if (reads == stopAt) {
                stop = 1;
            }
        });
    }

    SettingsStore store;
    store.Update([choice](Settings& settings) {
        settings.apiKey = (choice & kNoKey) != 0 ? QString() : QStringLiteral("key");
        settings.checkKeystone = (choice & 0x10) != 0 ? 1 : 0;
        settings.only1Realm = (choice & 0x20) != 0 ? 1 : 0;
    });
    const QString locale =
        QString::fromLatin1(ReferenceTables::kLocales[static_cast<size_t>(choice >> 4) %
                                                      ReferenceTables::kLocales.size()]
                                .code);

    std::chrono::milliseconds clock{0};
    const RequestPacing pacing{[&clock](std::chrono::milliseconds pause) { clock += pause; },
                               [&clock] { return clock; }};
    QString shown;
    const auto show = [&shown](const QString& text) { shown = text; };
    const RequestWindowTexts texts{show, show, show};
    std::string answer;

    switch (choice & 0x03) {
        case 0: {
            CharacterRow row;
            row.locale = locale;
            row.realmName = QStringLiteral("아즈샤라");
            row.characterName = QStringLiteral("가로쉬");
            RequestListRowProfile(client, store, stop, row, show, answer, pacing);
            break;
        }
        case 1:
            RequestDetailProfile(client, store, locale, QStringLiteral("아즈샤라"),
                                 QStringLiteral("가로쉬"), texts, answer, pacing, &stop);
            break;
        case 2:
            RequestRealmStatus(client, store, locale, texts, answer, pacing);
            break;
        default:
            RequestRealmStatus(client, store, QStringLiteral("xx_XX"), texts, answer, pacing);
            break;
    }
    return 0;
}
