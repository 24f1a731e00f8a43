#include "cli/DetailCommand.h"

#include "cli/CommandRun.h"
#include "cli/JsonOutput.h"
#include "detail/DetailDownload.h"
#include "detail/DetailReport.h"
#include "lists/RowJson.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

#include <QEventLoop>

#include <array>
#include <cstdio>
#include <string>

namespace {

// The main window's side: a terminal has no status bar or buttons to grey out.
class SilentHost : public DetailHost {
public:
    void ShowStatus(const QString&) override {}
    void SetBusyState(bool, int) override {}
};

// The detail window's side: keeps the request's last word and ends the loop with the download.
class DetailOutcome : public DetailView {
public:
    explicit DetailOutcome(QEventLoop& loop) : loop_(loop) {}

    void ShowDownloadStatus(const QString& text) override { status = text; }
    void ShowTransferFailure(const QString& text) override { failure = text; }
    void DownloadEnded(bool succeeded, const CharacterDetail& read) override {
        ended = succeeded;
        detail = read;
        loop_.quit();
    }

    QString status;
    QString failure;
    bool ended = false;
    CharacterDetail detail;

private:
    QEventLoop& loop_;
};

// The report's texts as the window lays them out: the first line, the general block and both
// stat columns, the talent buttons, the keystone line, then every raid's name (its entry in
// the window's raid box) and rows.
QStringList ReportTexts(const CharacterDetail& detail) {
    const DetailReport::Report report = DetailReport::BuildReport(detail, {});
    QStringList texts{report.firstLine};
    for (const DetailReport::ReportLabel& label : report.labels) {
        texts.push_back(label.text);
    }
    for (const DetailReport::TalentButton& button : report.buttons) {
        texts.push_back(button.caption);
    }
    texts.push_back(report.keystoneLine);
    for (qsizetype raid = 1; raid <= report.raidNames.size(); ++raid) {
        texts.push_back(report.raidNames[raid - 1]);
        for (const DetailReport::RaidLabel& row :
             DetailReport::RaidRows(detail, static_cast<int>(raid), {})) {
            texts.push_back(row.text);
        }
    }
    return texts;
}

// "critRating" as the other documents name values: "crit_rating".
std::string SnakeCase(const char* member) {
    std::string name;
    for (const char* at = member; *at != '\0'; ++at) {
        if (*at >= 'A' && *at <= 'Z') {
            name += '_';
            name += static_cast<char>(*at - 'A' + 'a');
        } else {
            name += *at;
        }
    }
    return name;
}

// The stats of each column of the report: the first holds the attributes, the weapons and the
// spell values, the second the enhancements and the defence.
constexpr std::array kFirstColumnStats{
    Stat::Str,
    Stat::Agi,
    Stat::Int,
    Stat::Sta,
    Stat::Health,
    Stat::MainHandDmgMin,
    Stat::MainHandDmgMax,
    Stat::MainHandSpeed,
    Stat::MainHandDps,
    Stat::OffHandDmgMin,
    Stat::OffHandDmgMax,
    Stat::OffHandSpeed,
    Stat::OffHandDps,
    Stat::SpellCrit,
    Stat::SpellCritRating,
    Stat::Mana5,
    Stat::Mana5Combat,
};
constexpr std::array kSecondColumnStats{
    Stat::Crit,
    Stat::CritRating,
    Stat::HasteRating,
    Stat::HasteRatingPercent,
    Stat::Mastery,
    Stat::MasteryRating,
    Stat::Versatility,
    Stat::VersatilityDamageDoneBonus,
    Stat::VersatilityDamageTakenBonus,
    Stat::Leech,
    Stat::AvoidanceRating,
    Stat::AvoidanceRatingBonus,
    Stat::Armor,
    Stat::Dodge,
    Stat::DodgeRating,
    Stat::Parry,
    Stat::ParryRating,
    Stat::Block,
    Stat::BlockRating,
};
static_assert(kFirstColumnStats.size() + kSecondColumnStats.size() == kStatMembers.size());

template <size_t Count>
Json::Value StatGroup(const CharacterDetail& detail, const std::array<Stat, Count>& stats) {
    Json::Value group(Json::objectValue);
    for (Stat stat : stats) {
        group[SnakeCase(kStatMembers[static_cast<size_t>(stat)])] =
            RowJson::Number(detail.StatText(stat));
    }
    return group;
}

Json::Value String(const QString& text) {
    return Json::Value(text.toStdString());
}

// The detail's values by name, as numbers where they are numbers, in the words of the other
// documents: the general block, both stat columns, the talents, the clears and the raids.
Json::Value DetailJson(const CharacterDetail& detail) {
    Json::Value document(Json::objectValue);
    document["locale"] = String(detail.locale);
    document["realm"] = String(detail.realm);
    document["name"] = String(detail.name);
    document["level"] = RowJson::Number(detail.level);
    document["race"] = String(detail.raceName);
    document["class"] = String(detail.className);
    Json::Value spec;
    Json::Value talents(Json::arrayValue);
    for (const TalentEntry& entry : detail.talents) {
        if (entry.specName.isEmpty()) {
            continue;
        }
        Json::Value talent(Json::objectValue);
        talent["spec"] = String(entry.specName);
        talent["role"] = String(entry.specRole);
        talent["selected"] = entry.selected != 0;
        talent["talent_calculator"] = String(DetailReport::TalentCalculatorAddress(entry));
        talents.append(talent);
        if (entry.selected != 0) {
            spec = String(entry.specName);
        }
    }
    document["spec"] = spec;
    document["best_item_level"] = RowJson::Number(detail.averageItemLevel);
    document["equipped_item_level"] = RowJson::Number(detail.equippedItemLevel);
    document["artifact_level"] = RowJson::Number(detail.artifactLevel);
    document["achievement_points"] = RowJson::Number(detail.achievementPoints);
    document["honorable_kills"] = RowJson::Number(detail.honorableKills);
    document["battlegroup"] = String(detail.battlegroup);
    document["last_updated"] = RowJson::LastUpdated(detail.lastModified);
    document["attributes"] = StatGroup(detail, kFirstColumnStats);
    document["enhancements"] = StatGroup(detail, kSecondColumnStats);
    document["talents"] = talents;
    RowJson::AddKeystones(detail.keystoneClears, true, document);
    Json::Value raids(Json::arrayValue);
    for (const DetailRaid& raid : detail.raids) {
        Json::Value entry(Json::objectValue);
        entry["name"] = String(raid.name);
        Json::Value bosses(Json::arrayValue);
        for (const DetailBoss& boss : raid.bosses) {
            bosses.append(RowJson::Boss(boss.name, boss.kills, true));
        }
        entry["bosses"] = bosses;
        raids.append(entry);
    }
    document["raids"] = raids;
    return document;
}

}  // namespace

int RunDetail(const CommandLine& line) {
    ServiceAddresses::ConfigureFromEnvironment();
    SettingsStore settings;
    SettingsFile::LoadRecord(settings);
    settings.KeepFile();

    CharacterRow row;
    row.locale = line.locale;
    row.realmName = line.argument;
    row.characterName = line.name;
    CharacterDetail detail;
    CopyFromRow(row, detail);

    CurlHttpClient http;
    SilentHost host;
    QEventLoop loop;
    DetailOutcome outcome(loop);
    {
        DetailDownload download(http, settings, host, outcome);
        download.Start(detail);
        loop.exec();
    }
    if (!outcome.ended) {
        QString text = outcome.failure.isEmpty() ? outcome.status : outcome.failure;
        if (const QString tls = http.TlsFailure(); !tls.isEmpty()) {
            text += QStringLiteral(" (TLS: %1)").arg(tls);
        }
        std::fprintf(stderr, "lumenrook-cli: %s\n", text.toUtf8().constData());
        return ExitStatus::kDetail;
    }

    if (line.json) {
        return WriteOutput(JsonOutput(DetailJson(outcome.detail)));
    }
    QByteArray output;
    for (QString text : ReportTexts(outcome.detail)) {
        // A label's own line break is a line end of the terminal's kind here.
        output += text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8() + '\n';
    }
    return WriteOutput(output);
}
