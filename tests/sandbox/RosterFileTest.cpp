#include "Sandbox.h"
#include "SandboxData.h"

#include "service/ReferenceTables.h"
#include "support/TempHome.h"
#include "watch/WatchListFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gmock/gmock.h>

#include <algorithm>
#include <set>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

bool IsKoreanRealmName(const QString& name) {
    return std::any_of(ReferenceTables::kKoreanRealms.begin(), ReferenceTables::kKoreanRealms.end(),
                       [&](const ReferenceTables::KoreanRealm& realm) {
                           return name == QString::fromUtf8(realm.name);
                       });
}

// The demo starts with roster.txt as its watch list, so it must be a file the program itself
// would have saved, and every character on it must be one the sandbox serves: a line the
// sandbox does not know would show the demo's refresh failing.
TEST(RosterFile, IsATwentyCharacterWatchListOfTheSandbox) {
    const QString roster = QDir(Sandbox::BuiltInDataDir()).filePath(QStringLiteral("roster.txt"));
    TempHome home;
    ListLineModel lines;
    CharacterList list;
    ASSERT_TRUE(WatchListFile::LoadWatchList(roster, lines, list));
    const std::vector<CharacterRow> rows = list.Rows();
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(lines.rowCount(), 20);

    ASSERT_TRUE(WatchListFile::SaveWatchList(list, QDateTime::currentDateTimeUtc()));
    EXPECT_EQ(ReadAll(WatchListFile::ListFilePath()), ReadAll(roster));

    SandboxData data;
    std::string error;
    ASSERT_TRUE(data.Load(Sandbox::BuiltInDataDir(), error)) << error;
    std::set<int> classes;
    std::set<QString> names;
    for (const CharacterRow& row : rows) {
        const std::string where = (row.realmName + u'/' + row.characterName).toStdString();
        // Lines as a search of the Korean realms adds them.
        EXPECT_EQ(row.locale, QStringLiteral("ko_KR")) << where;
        EXPECT_EQ(row.realmSlug, row.realmName) << where;
        EXPECT_TRUE(IsKoreanRealmName(row.realmName)) << where;
        const SandboxData::Realm* realm = data.FindRealm("kr", row.realmSlug.toStdString());
        ASSERT_NE(realm, nullptr) << where;
        const SandboxData::Character* character =
            data.FindCharacter(*realm, row.characterName.toStdString());
        ASSERT_NE(character, nullptr) << where;
        EXPECT_EQ(character->entry["level"].asInt(), 110) << where;
        classes.insert(character->entry["class"].asInt());
        names.insert(row.characterName);
    }
    EXPECT_EQ(classes.size(), 12u);
    EXPECT_EQ(names.size(), rows.size());
}

}  // namespace
