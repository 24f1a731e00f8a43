// A character's profile document as a list row and the detail window read it. The first byte
// picks the settings and what the row already knows; the rest is the document.
#include "FuzzSupport.h"

#include "detail/CharacterDetail.h"
#include "detail/DetailReport.h"
#include "lists/ProfileToRow.h"
#include "service/JsonRead.h"
#include "service/JsonText.h"
#include "service/ProfileDocument.h"

#include <json/value.h>

#include <string_view>

namespace {

constexpr uint8_t kOnly1Realm = 0x01;
constexpr uint8_t kCheckKeystone = 0x02;
constexpr uint8_t kNamedByPage = 0x04;  // the row's class and race came from its page

// Every value of the document through the readers' conversions, as some member of a later
// answer may hold any of them. Depth is bounded by the parser.
void ReadEverything(const Json::Value& value) {
    JsonRead::Text(value);
    JsonRead::Integer(value);
    JsonRead::Flag(value);
    for (Json::ArrayIndex i = 0; i < JsonRead::Count(value); ++i) {
        ReadEverything(JsonRead::Element(value, i));
    }
    if (value.isObject()) {
        for (const std::string& name : value.getMemberNames()) {
            ReadEverything(JsonRead::Member(value, name));
        }
    }
}

void ReadDetail(std::string_view document) {
    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.realmName = QStringLiteral("아즈샤라");
    row.characterName = QStringLiteral("가로쉬");
    CharacterDetail detail;
    CopyFromRow(row, detail);
    if (!ParseProfile(document, detail)) {
        return;
    }
    // The template's places of the first line, the first talent button and the raid rows.
    const DetailReport::Geometry geometry{QRect(15, 15, 370, 18), QRect(405, 15, 180, 36),
                                          QRect(405, 120, 370, 18)};
    DetailReport::BuildReport(detail, geometry);
    const int raids = static_cast<int>(detail.raids.size());
    for (int n : {0, 1, raids, raids + 1}) {
        DetailReport::RaidRows(detail, n, geometry.raidRow);
    }
    for (const TalentEntry& entry : detail.talents) {
        DetailReport::TalentCalculatorAddress(entry);
    }
    DetailReport::PictureAddress(detail.thumbnail, detail.locale);
    DetailReport::WindowTitle(row);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t choice = data[0];
    const std::string_view document(reinterpret_cast<const char*>(data + 1), size - 1);

    Settings settings;
    settings.only1Realm = (choice & kOnly1Realm) != 0 ? 1 : 0;
    settings.checkKeystone = (choice & kCheckKeystone) != 0 ? 1 : 0;
    CharacterRow row;
    if ((choice & kNamedByPage) != 0) {
        row.className = QStringLiteral("전사");
        row.raceName = QStringLiteral("오크");
    }
    FillRowFromProfile(document, row, settings);

    ReadDetail(document);

    Json::Value root;
    if (ParseJson(document, root)) {
        ProfileDocument::LastModifiedText(root);
        ProfileDocument::HasOffHand(root);
        ProfileDocument::ArtifactLevelText(root);
        ProfileDocument::EquippedItemLevelText(root);
        ProfileDocument::KeystoneClearCounts(root);
        // The time conversion over every count of seconds, not only those a millisecond count
        // of 64 bits reaches.
        const Json::Value& modified = JsonRead::Member(root, "lastModified");
        if (modified.isUInt64()) {
            ProfileDocument::LocalTimeText(modified.asUInt64());
        }
        ReadEverything(root);
    }
    return 0;
}
