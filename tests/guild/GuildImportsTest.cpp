/*
 * Checks the store that remembers, for each guild, the characters its last import brought. Rows go
 * in through Record and come back through LastImport, both working on one JSON file whose path is
 * taken once a TempHome is in place. The tests keep three answers of LastImport apart: the
 * recorded rows, an empty list when nothing is recorded for the guild, and no value when the file
 * cannot be understood.
 */
#include "guild/GuildImports.h"

#include "support/QStringPrinter.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>

#include <gmock/gmock.h>

namespace {

using testing::IsEmpty;

// The locale is ko_KR even for a row recorded under an en_GB guild, where only the number of rows
// is checked.
CharacterRow Row(const char* slug, const char* realm, const char* name) {
    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.realmSlug = QString::fromUtf8(slug);
    row.realmName = QString::fromUtf8(realm);
    row.characterName = QString::fromUtf8(name);
    return row;
}

const GuildImports::Guild kDemo{QStringLiteral("ko_KR"), QStringLiteral("아즈샤라"),
                                QStringLiteral("은빛 여명")};

TEST(GuildImportsTest, EachGuildKeepsItsLastImport) {
    TempHome home;
    const QString path = GuildImports::FilePath();
    EXPECT_EQ(path, home.FilePath(QStringLiteral("DATA/GuildImports.json")));
    EXPECT_THAT(GuildImports::LastImport(path, kDemo).value(), IsEmpty()) << "no file yet";

    const std::vector<CharacterRow> first{Row("아즈샤라", "아즈샤라", "강철방벽"),
                                          Row("불타는-군단", "불타는-군단", "천둥소리")};
    ASSERT_TRUE(GuildImports::Record(path, kDemo, first));
    const GuildImports::Guild other{QStringLiteral("en_GB"), QStringLiteral("Sanguino"),
                                    QStringLiteral("Hermandad del Ñandú")};
    ASSERT_TRUE(GuildImports::Record(path, other, {Row("sanguino", "Sanguino", "Dëdÿ")}));
    EXPECT_EQ(GuildImports::LastImport(path, kDemo).value(), first);

    // A new import of the guild takes the place of the last.
    const std::vector<CharacterRow> second{Row("아즈샤라", "아즈샤라", "새싹전사")};
    // The guild is spelled out again instead of passing kDemo, so the match rests on its texts.
    // Appending would give three rows; replacing leaves the one.
    ASSERT_TRUE(GuildImports::Record(
        path, {QStringLiteral("ko_KR"), QStringLiteral("아즈샤라"), QStringLiteral("은빛 여명")},
        second));
    EXPECT_EQ(GuildImports::LastImport(path, kDemo).value(), second);
    // A guild is the same whatever the case of its realm and name; another locale's is not.
    EXPECT_EQ(GuildImports::LastImport(path, {QStringLiteral("en_GB"), QStringLiteral("SANGUINO"),
                                              QStringLiteral("hermandad del ñandú")})
                  ->size(),
              1u);
    EXPECT_THAT(GuildImports::LastImport(path, {QStringLiteral("en_US"), QStringLiteral("아즈샤라"),
                                                QStringLiteral("은빛 여명")})
                    .value(),
                IsEmpty());
}

TEST(GuildImportsTest, TheOldestGuildsAreForgotten) {
    TempHome home;
    const QString path = GuildImports::FilePath();
    // Runs from 0 through kMostGuilds, one guild more than the limit. The last Record pushes out
    // guild 0, the earliest, and guild 1 has to stay.
    for (size_t guild = 0; guild <= GuildImports::kMostGuilds; ++guild) {
        ASSERT_TRUE(GuildImports::Record(
            path, {QStringLiteral("ko_KR"), QStringLiteral("굴단"), QString::number(guild)},
            {Row("굴단", "굴단", "이름")}));
    }
    EXPECT_THAT(GuildImports::LastImport(
                    path, {QStringLiteral("ko_KR"), QStringLiteral("굴단"), QStringLiteral("0")})
                    .value(),
                IsEmpty());
    EXPECT_EQ(GuildImports::LastImport(
                  path, {QStringLiteral("ko_KR"), QStringLiteral("굴단"), QStringLiteral("1")})
                  ->size(),
              1u);
}

TEST(GuildImportsTest, AFileThatCannotBeReadIsNeverSavedOver) {
    TempHome home;
    const QString path = GuildImports::FilePath();
    // QFile does not create missing folders, and no Record call has made DATA yet.
    ASSERT_TRUE(QDir(home.Path()).mkpath(QStringLiteral("DATA")));
    // Three kinds of damage: JSON cut short, a list as the root, and guilds given as an object.
    for (const QByteArray& bytes : {QByteArray("{\"guilds\":[{\"locale\":"), QByteArray("[]"),
                                    QByteArray("{\"guilds\":{}}")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        EXPECT_FALSE(GuildImports::LastImport(path, kDemo).has_value()) << bytes.constData();
        // Record has to refuse, since saving one new guild would wipe out whatever the unread file
        // held. The bytes are compared afterwards to prove it.
        EXPECT_FALSE(GuildImports::Record(path, kDemo, {Row("굴단", "굴단", "이름")}));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes);
    }
}

}  // namespace
