#pragma once

#include "model/CharacterRow.h"

#include <QString>

#include <optional>
#include <vector>

// What each guild's last import put into the watch list, kept in DATA/GuildImports.json, so
// that the next import of the guild can tell who has left it since.
namespace GuildImports {

// Far beyond what a user's guilds fill: the file fails to read rather than grow without end.
inline constexpr qint64 kLongestFile = 8 * 1024 * 1024;
// The guilds remembered; a record beyond them, the one imported longest ago, is forgotten.
inline constexpr size_t kMostGuilds = 50;

// A guild as its answer names it; realm and guild compare regardless of case.
struct Guild {
    QString locale;
    QString realm;
    QString name;
};

// DATA/GuildImports.json in the program's folder.
QString FilePath();

// The rows (locale, slug, realm and name) of the guild's last import; an empty list when there
// was none. Nothing when the file cannot be read: an import then tells no one as having left.
std::optional<std::vector<CharacterRow>> LastImport(const QString& path, const Guild& guild);

// Keeps the rows as the guild's last import, in place of its earlier one. False, with the file
// as it was, when it could not be read or written.
bool Record(const QString& path, const Guild& guild, const std::vector<CharacterRow>& rows);

}  // namespace GuildImports
