// The profile page as the search downloads and reads it: a scripted answer (FuzzSupport.h),
// then the page readers and the kill counts. With flag kAsText the body is read as page text
// directly, lone carriage returns and all, as no download would hand it over.
#include "FuzzSupport.h"

#include "page/ProfilePage.h"
#include "raid/BossTable.h"
#include "search/FoundCounters.h"

namespace {

constexpr uint8_t kAsText = 0x10;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptedInput input = ReadScriptedInput(data, size);
    QString page = QStringLiteral("page before");
    if ((input.flags & kAsText) != 0) {
        page = QString::fromUtf8(input.body);
    } else {
        ScriptedHttpClient client;
        client.Script({std::move(input.answer)});
        if (!DownloadProfilePage(client, QStringLiteral("아즈샤라"), QStringLiteral("가로쉬"), page,
                                 nullptr)) {
            return 0;
        }
    }

    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.realmName = QStringLiteral("아즈샤라");
    row.characterName = QStringLiteral("가로쉬");
    FoundCounters counters;
    ReadProfilePage(page, row, counters);

    CharacterRow kills;
    BossTable::ReadKillCounts(page, kills);

    // The item level lines looked for from the middle of the page on, and from past its end.
    for (qsizetype position : {page.size() / 2, page.size() + 1}) {
        ReadPageValue(page, QStringLiteral("\"averageItemLevelBest\""), position);
    }
    return 0;
}
