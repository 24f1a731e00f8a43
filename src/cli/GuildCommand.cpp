/*
 * Runs one guild download to its end on a local event loop and prints the members the command line
 * keeps. The download reports into GuildOutcome, whose last callback stores the result and quits
 * the loop, and RunGuild then decides from that object alone. A failed download becomes a message
 * on standard error and an exit status; a successful one is filtered by KeptMembers and goes out
 * as JSON, watch list lines or records. The kept indexes address both roster.members and rows, so
 * the two lists must stay parallel.
 */
#include "cli/GuildCommand.h"

#include "cli/CommandRun.h"
#include "cli/JsonOutput.h"
#include "guild/GuildDownload.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "watch/WatchListFile.h"

#include <QEventLoop>

#include <cstdio>

namespace {

// The window's side of the download: keeps its last word and ends the loop with it.
class GuildOutcome : public GuildDownloadView {
public:
    explicit GuildOutcome(QEventLoop& loop) : loop_(loop) {}

    void ShowGuildStatus(const QString& text) override { status = text; }
    void ShowTransferFailure(const QString& text) override { failure = text; }
    // Copies the result before quitting, because RunGuild reads it after the download object is
    // gone.
    void DownloadEnded(bool succeeded, const GuildDownloaded& read) override {
        ended = succeeded;
        guild = read;
        loop_.quit();
    }

    QString status;
    QString failure;
    bool ended = false;
    GuildDownloaded guild;

private:
    QEventLoop& loop_;
};

// The order must match the cells that Records builds for each member.
QStringList HeaderCells() {
    return {QStringLiteral("rank"),       QStringLiteral("level"), QStringLiteral("class"),
            QStringLiteral("race"),       QStringLiteral("spec"),  QStringLiteral("locale"),
            QStringLiteral("realm_slug"), QStringLiteral("realm"), QStringLiteral("name")};
}

// An unknown rank becomes an empty cell here; MembersJson writes null for it instead.
QString RankText(const GuildMember& member) {
    return member.rank == GuildMember::kUnknownRank ? QString() : QString::number(member.rank);
}

Json::Value Text(const QString& text) {
    return text.toStdString();
}

Json::Value MembersJson(const CommandLine& line, const GuildDownloaded& guild,
                        const std::vector<size_t>& kept) {
    Json::Value document(Json::objectValue);
    document["locale"] = Text(line.locale);
    document["realm"] = Text(guild.roster.realm);
    document["guild"] = Text(guild.roster.name);
    Json::Value members(Json::arrayValue);
    for (const size_t index : kept) {
        const GuildMember& member = guild.roster.members[index];
        const CharacterRow& row = guild.rows[index];
        Json::Value entry(Json::objectValue);
        entry["rank"] =
            member.rank == GuildMember::kUnknownRank ? Json::Value() : Json::Value(member.rank);
        entry["level"] = member.level;
        entry["class"] = Text(row.className);
        entry["race"] = Text(row.raceName);
        // A member without a spec gets null, so the key is present in each entry.
        entry["spec"] = member.specName.isEmpty() ? Json::Value() : Text(member.specName);
        entry["locale"] = Text(row.locale);
        entry["realm_slug"] = Text(row.realmSlug);
        entry["realm"] = Text(row.realmName);
        entry["name"] = Text(row.characterName);
        members.append(std::move(entry));
    }
    document["members"] = std::move(members);
    return document;
}

QByteArray Records(const CommandLine& line, const GuildDownloaded& guild,
                   const std::vector<size_t>& kept) {
    // The header comes first even when no member is kept, so an empty result is still one record.
    QString text = ListText::Record(HeaderCells(), line.format);
    for (const size_t index : kept) {
        const GuildMember& member = guild.roster.members[index];
        const CharacterRow& row = guild.rows[index];
        text += ListText::Record(
            {RankText(member), QString::number(member.level), row.className, row.raceName,
             member.specName, row.locale, row.realmSlug, row.realmName, row.characterName},
            line.format);
    }
    return text.toUtf8();
}

}  // namespace

int RunGuild(const CommandLine& line) {
    ServiceAddresses::ConfigureFromEnvironment();
    SettingsStore settings;
    SettingsFile::LoadRecord(settings);
    settings.KeepFile();

    CurlHttpClient http;
    QEventLoop loop;
    GuildOutcome outcome(loop);
    {
        // The inner scope destroys the download before its outcome is read, while the client,
        // settings and view it was given still exist.
        GuildDownload download(http, settings, outcome);
        download.Start({line.locale, line.argument, line.name}, {});
        loop.exec();
    }
    if (!outcome.ended) {
        // A transfer failure takes precedence; without one, the last status text shown is the
        // reason for the failure.
        const QString text = outcome.failure.isEmpty() ? outcome.status : outcome.failure;
        std::fprintf(stderr, "lumenrook-cli: %s\n", text.toUtf8().constData());
        return ExitStatus::kGuild;
    }
    const GuildDownloaded& guild = outcome.guild;
    // Told on standard error so that standard output holds just the data; the exit status does not
    // change for it.
    if (guild.roster.leftOut > 0) {
        std::fprintf(stderr,
                     "lumenrook-cli: %d members left out: a name or realm that a watch list line "
                     "cannot hold\n",
                     guild.roster.leftOut);
    }
    // These are positions, not members: kept {0, 2} prints members[0] with rows[0] and members[2]
    // with rows[2].
    const std::vector<size_t> kept = KeptMembers(guild.roster.members, line.guildFilter);
    if (line.json) {
        return WriteOutput(JsonOutput(MembersJson(line, guild, kept)));
    }
    if (line.listLines) {
        std::vector<CharacterRow> rows;
        rows.reserve(kept.size());
        for (const size_t index : kept) {
            rows.push_back(guild.rows[index]);
        }
        return WriteOutput(WatchListFile::Encode(rows));
    }
    return WriteOutput(Records(line, guild, kept));
}
