#pragma once

#include "guild/GuildMembers.h"
#include "watch/ListText.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// The exit statuses lumenrook-cli ends with, one per kind of failure.
namespace ExitStatus {
inline constexpr int kDone = 0;
inline constexpr int kUsage = 2;
inline constexpr int kListFile = 3;
inline constexpr int kUnreachable = 4;
inline constexpr int kOutput = 5;
inline constexpr int kHistoryStore = 6;
inline constexpr int kDetail = 7;
// A guild request fails as a detail request does.
inline constexpr int kGuild = kDetail;
inline constexpr int kReportFile = 8;
}  // namespace ExitStatus

struct CommandLine {
    enum class Command { Help, Search, Refresh, History, Detail, Report, Guild };

    Command command = Command::Help;
    // The character name of a search, the list file of a refresh (empty: the data folder's).
    QString argument;
    ListText::Format format = ListText::Format::Tsv;
    // --format json: one JSON document in place of the records.
    bool json = false;
    // --format list (guild): watch list file lines in place of the records.
    bool listLines = false;
    // history, report: the period, in local calendar days back from the newest run's date;
    // none (--days all) for everything stored.
    std::optional<int> days = 7;
    // detail, guild: the argument is the realm, this the character's or the guild's name, in
    // this locale.
    QString name;
    QString locale = QStringLiteral("ko_KR");
    // report: the page to write.
    QString output;
    // guild: the members kept.
    GuildFilter guildFilter;
};

// What is wrong with the arguments, as one line for standard error.
struct UsageError {
    QString text;
};

// The arguments after the program's name; options may stand before or after the command.
std::variant<CommandLine, UsageError> ParseCommandLine(const QStringList& arguments);

// What --help prints; the data folder is the one this run would use.
QString HelpText(const QString& dataFolder);
