// CPU cost of the readers of outside input, each against the least that its input asks for:
// the profile page reading against a bare scan for the same markers, the profile fills against
// JsonCpp's own parse of the same document. The deliberate 10 ms pauses are left out. Also the
// roster history: a 400-row refresh recorded, history and report over five years of weekly
// snapshots of 40 characters (the report from the store read to the page written, over a week
// and over everything stored), and the charts of such a roster laid out and written as SVG;
// and a guild of 998 members read into rows, against the parse of its answer.
//
//   build-bench/bench/lumenrook_micro

#include "Sandbox.h"
#include "detail/CharacterDetail.h"
#include "guild/GuildMembers.h"
#include "guild/GuildRows.h"
#include "history/ChartLayout.h"
#include "history/ChartSvg.h"
#include "history/HistoryStore.h"
#include "history/RosterHistory.h"
#include "history/RosterPeriod.h"
#include "history/RosterReport.h"
#include "lists/CharacterList.h"
#include "lists/ListLineModel.h"
#include "lists/ProfileToRow.h"
#include "page/ProfilePage.h"
#include "raid/BossTable.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "watch/WatchListFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kPageBytes = 300 * 1024;
constexpr int kWatchListLines = 400;

const RequestPacing& NoPauses() {
    static const RequestPacing pacing{[](std::chrono::milliseconds) {},
                                      [] { return std::chrono::milliseconds(0); }};
    return pacing;
}

// A sandbox profile page grown to 300 KB by item markup ahead of its script, where a real
// page keeps the kill counts and item levels.
std::string LargePage() {
    Sandbox sandbox;
    sandbox.Start(0);
    ServiceAddresses::Configure(sandbox.Root());
    CurlHttpClient http;
    const std::unique_ptr<HttpResponse> response = http.Open(
        KoreanProfilePageAddress(QStringLiteral("가로나"), QStringLiteral("서리불꽃")), nullptr);
    std::string body;
    std::vector<char> buffer(1 << 16);
    for (int64_t count; response && (count = response->Read(buffer.data(), 1 << 16)) > 0;) {
        body.append(buffer.data(), static_cast<size_t>(count));
    }
    ServiceAddresses::Configure({});
    const size_t script = body.find("<script");
    std::string filler;
    for (int item = 0; body.size() + filler.size() < kPageBytes; ++item) {
        filler += "<div class=\"slot slot-" + std::to_string(item % 19) +
                  "\"><a href=\"/wow/ko/item/" + std::to_string(140000 + item) +
                  "\" class=\"item\" data-item=\"i=" + std::to_string(item) +
                  "\">아이템</a><span class=\"frame\"></span></div>\n";
    }
    body.insert(script == std::string::npos ? 0 : script, filler);
    return body;
}

// The page text as the download builds it: each body line, then "\r\n".
QString PageText(const std::string& body) {
    QString text;
    size_t from = 0;
    while (from < body.size()) {
        const size_t feed = body.find('\n', from);
        const size_t end = feed == std::string::npos ? body.size() : feed + 1;
        std::string line = body.substr(from, end - from);
        std::erase(line, '\r');
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
        from = end;
    }
    return text;
}

const std::string& Page() {
    static const std::string page = LargePage();
    return page;
}

void ReadProfilePage(benchmark::State& state) {
    const QString page = PageText(Page());
    const CharacterRow target;
    for (auto _ : state) {
        CharacterRow row = target;
        benchmark::DoNotOptimize(ReadPageFields(page, row));
    }
}

// The same markers found in the page's bytes, each from where the reading starts it.
void MarkerScan(benchmark::State& state) {
    const std::string_view page = Page();
    std::vector<std::pair<std::string, std::vector<std::string>>> markers{
        {"server-error", {}},
        {"마지막 업데이트: ", {"\n"}},
        {"<span class=\"level\"><strong>", {"</strong>"}},
        {"class=\"race\">", {"</a>"}},
        {"class=\"spec tip\">", {"</a>"}},
        {"class=\"class\">", {"</a>"}},
        {"\"averageItemLevelEquipped\"", {","}},
        {"\"averageItemLevelBest\"", {","}},
    };
    for (const BossTable::Boss& boss : BossTable::kBosses) {
        markers.push_back({"\"" + std::string(boss.searchedName) + "\", nLfrKills:",
                           {", nKills:", ", nHeroicKills:", ", nMythicKills:", " }"}});
    }
    for (auto _ : state) {
        size_t found = 0;
        for (const auto& [start, ends] : markers) {
            size_t at = page.find(start);
            for (const std::string& end : ends) {
                at = page.find(end, at == std::string_view::npos ? 0 : at);
            }
            found += at;
        }
        benchmark::DoNotOptimize(found);
    }
}

std::string FileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

std::string Document(const std::string& name) {
    return FileText(QStringLiteral(LUMENROOK_REALDATA "/") + QString::fromStdString(name) +
                    QStringLiteral(".json"));
}

// JsonCpp's parse alone: the baseline a reader of the document stands against.
void ParseOnly(benchmark::State& state, const std::string& document) {
    const Json::CharReaderBuilder builder;
    for (auto _ : state) {
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value root;
        std::string errors;
        benchmark::DoNotOptimize(
            reader->parse(document.data(), document.data() + document.size(), &root, &errors));
    }
}

void JsonParse(benchmark::State& state, const std::string& name) {
    ParseOnly(state, Document(name));
}

// Every field group asked for: the fill's most work.
void FillRow(benchmark::State& state, const std::string& name) {
    const std::string document = Document(name);
    Settings settings;
    settings.only1Realm = 1;
    settings.checkKeystone = 1;
    for (auto _ : state) {
        CharacterRow row;
        benchmark::DoNotOptimize(FillRowFromProfile(document, row, settings, NoPauses()));
    }
}

void Parse(benchmark::State& state, const std::string& name) {
    const std::string document = Document(name);
    for (auto _ : state) {
        CharacterDetail detail;
        benchmark::DoNotOptimize(ParseProfile(document, detail));
    }
}

std::string GuildAnswer() {
    return FileText(
        QStringLiteral(LUMENROOK_REALDATA_GUILD "/guild-members-eu-archimonde-2016-legion.json"));
}

// What a guild import does with an answer on arrival: the members read, filtered in rank order
// and turned into rows on their realms.
void GuildMembersToRows(benchmark::State& state) {
    const std::string answer = GuildAnswer();
    const GuildRealms realms{QStringLiteral("en_GB"),
                             {{QStringLiteral("Archimonde"), QStringLiteral("archimonde")}}};
    for (auto _ : state) {
        const std::optional<GuildRoster> roster = ReadGuildMembers(answer);
        if (!roster || roster->members.size() != 998) {
            state.SkipWithError("cannot read the guild");
            return;
        }
        const std::vector<size_t> kept = KeptMembers(roster->members, {});
        benchmark::DoNotOptimize(MemberRows(roster->members, realms));
        benchmark::DoNotOptimize(kept);
    }
}

void GuildJsonParse(benchmark::State& state) {
    ParseOnly(state, GuildAnswer());
}

void LoadWatchList(benchmark::State& state) {
    std::vector<CharacterRow> rows;
    for (int i = 0; i < kWatchListLines; ++i) {
        CharacterRow row;
        row.locale = QStringLiteral("ko_KR");
        row.realmSlug = row.realmName = QStringLiteral("아즈샤라");
        row.characterName = QStringLiteral("캐릭터") + QString::number(i);
        rows.push_back(row);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(WatchListFile::Encode(rows)) < 0) {
        state.SkipWithError("cannot write the list");
        return;
    }
    file.close();
    for (auto _ : state) {
        ListLineModel lines;
        CharacterList list;
        benchmark::DoNotOptimize(WatchListFile::LoadWatchList(path, lines, list));
    }
}

CharacterRow RosterRow(int member, int week) {
    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.realmSlug = row.realmName = QStringLiteral("아즈샤라");
    row.characterName = QStringLiteral("캐릭터") + QString::number(member);
    row.level = QStringLiteral("110");
    row.className = QStringLiteral("전사");
    row.bestItemLevel = QString::asprintf("%.2f", 850.0 + week * 0.25);
    row.equippedItemLevel = QString::asprintf("%.2f", 848.0 + week * 0.25);
    row.artifactLevel = QString::number(week % 60);
    for (int boss = 0; boss < BossTable::kBossCount; ++boss) {
        KillsAt(row, boss) = {week, week / 2, week / 3, week / 4};
    }
    return row;
}

// One refresh of a 400-line watch list written to the store: one transaction.
void RecordRoster(benchmark::State& state) {
    std::vector<CharacterRow> rows;
    for (int member = 0; member < kWatchListLines; ++member) {
        rows.push_back(RosterRow(member, 0));
    }
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    int64_t day = 0;
    for (auto _ : state) {
        // A day apart, so that every run adds rather than replaces.
        if (!store.Record(rows, ++day * 86400)) {
            state.SkipWithError("cannot write the store");
            return;
        }
    }
}

// Five years of weekly refreshes of a 40-character roster.
constexpr int kRosterSize = 40;
constexpr int kWeeks = 5 * 52;

struct FiveYears {
    FiveYears() {
        HistoryStore writer(Path());
        for (int week = 0; week < kWeeks; ++week) {
            std::vector<CharacterRow> rows;
            for (int member = 0; member < kRosterSize; ++member) {
                rows.push_back(RosterRow(member, week));
            }
            writer.Record(rows, int64_t{week} * 7 * 86400);
        }
        for (int member = 0; member < kRosterSize; ++member) {
            roster.push_back(RosterRow(member, 0));
        }
    }
    QString Path() const { return dir.filePath(QStringLiteral("history.sqlite")); }

    QTemporaryDir dir;
    std::vector<CharacterRow> roster;
};

const FiveYears& FiveYearStore() {
    static const FiveYears store;
    return store;
}

PeriodRequest FiveYearRequest(const FiveYears& years, std::optional<int> days) {
    PeriodRequest request;
    request.roster = years.roster;
    request.days = days;
    request.nowUtc = int64_t{kWeeks} * 7 * 86400;
    return request;
}

void HistoryOfFiveYears(benchmark::State& state) {
    const FiveYears& years = FiveYearStore();
    for (auto _ : state) {
        HistoryStore store(years.Path());
        const auto period = RosterPeriod::Read(store, FiveYearRequest(years, 7));
        benchmark::DoNotOptimize(RosterHistory::Document(*period));
    }
}

// As lumenrook-cli report runs it: the store read, the period, the page written to its file.
void ReportOfFiveYears(benchmark::State& state, std::optional<int> days) {
    const FiveYears& years = FiveYearStore();
    const QString path = years.dir.filePath(QStringLiteral("report.html"));
    for (auto _ : state) {
        HistoryStore store(years.Path());
        const auto period = RosterPeriod::Read(store, FiveYearRequest(years, days));
        const QByteArray page = RosterReport::Build(*period).toUtf8();
        QSaveFile file(path);
        if (!period || !file.open(QIODevice::WriteOnly) || file.write(page) != page.size() ||
            !file.commit()) {
            state.SkipWithError("cannot write the report");
            return;
        }
    }
}

// The roster's chart series, five years of weekly values of 40 characters, as the window and
// the report hand them to the chart layout.
std::vector<ChartSeries> FiveYearSeries() {
    std::vector<ChartSeries> series;
    for (int member = 0; member < kRosterSize; ++member) {
        ChartSeries one{QStringLiteral("캐릭터") + QString::number(member), {196, 30, 59}, {}};
        for (int week = 0; week < kWeeks; ++week) {
            one.samples.push_back({int64_t{week} * 7 * 86400, 848.0 + member + week * 0.25});
        }
        series.push_back(std::move(one));
    }
    return series;
}

constexpr ChartPeriod kFiveYears{0, int64_t{kWeeks - 1} * 7 * 86400};

// What the window computes before painting: the roster chart and one character's.
void RosterChartOfFiveYears(benchmark::State& state) {
    const std::vector<ChartSeries> series = FiveYearSeries();
    for (auto _ : state) {
        const ChartLayout roster = ChartLayout::Roster(series, kFiveYears, {900, 360});
        benchmark::DoNotOptimize(
            ChartLayout::Character(series.front(), roster.axis, kFiveYears, {900, 200}));
    }
}

// What the report draws: the roster chart and a small chart per character, all as SVG.
void ChartSvgOfFiveYears(benchmark::State& state) {
    const std::vector<ChartSeries> series = FiveYearSeries();
    for (auto _ : state) {
        const ChartLayout roster = ChartLayout::Roster(series, kFiveYears, {900, 360});
        ChartSvg writer;
        QString svg = writer.Write(roster);
        for (const ChartSeries& one : series) {
            svg += writer.Write(ChartLayout::Character(one, roster.axis, kFiveYears, {420, 160}));
        }
        benchmark::DoNotOptimize(svg);
    }
}

BENCHMARK(ReadProfilePage);
BENCHMARK(MarkerScan);
BENCHMARK(LoadWatchList);
BENCHMARK(GuildJsonParse);
BENCHMARK(GuildMembersToRows);
BENCHMARK(RecordRoster)->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryOfFiveYears)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReportOfFiveYears, week, std::optional<int>(7))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ReportOfFiveYears, all, std::optional<int>())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(RosterChartOfFiveYears)->Unit(benchmark::kMillisecond);
BENCHMARK(ChartSvgOfFiveYears)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (const char* name : {"legion-hunter-raw", "legion-rogue-dual-wield",
                             "legion-warrior-trimmed", "earlier-expansion-full-achievements"}) {
        const std::string file(name);
        benchmark::RegisterBenchmark(("JsonParse/" + file).c_str(), JsonParse, file);
        benchmark::RegisterBenchmark(("FillRowFromProfile/" + file).c_str(), FillRow, file);
        benchmark::RegisterBenchmark(("ParseProfile/" + file).c_str(), Parse, file);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
