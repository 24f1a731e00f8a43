// The benchmark driver: starts the sandbox, runs each end-to-end scenario in a child process
// of its own at each latency, times curl against the same addresses, runs the micro
// benchmarks, and prints one table of figures against their floors, peers and targets; then the
// network table, over plain HTTP and TLS with round trips charged.
//
//   scripts/bench            (builds build-bench in Release and runs this under Xvfb)

#include "BenchPlan.h"
#include "Floors.h"
#include "Sandbox.h"
#include "SandboxCertificates.h"
#include "Scenario.h"
#include "detail/CharacterDetail.h"
#include "detail/DetailReport.h"
#include "page/ProfilePage.h"
#include "service/CurlHttpClient.h"
#include "service/ReferenceTables.h"
#include "service/ServiceAddresses.h"
#include "service/ServiceRequest.h"
#include "settings/SettingsFile.h"
#include "watch/WatchListFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::array<int, 3> kLatencies{50, 150, 500};
constexpr int kSearchRuns = 5;
constexpr int kDetailRuns = 3;
constexpr int kRepeatedSearches = 50;
// The heap is compared after this search and after the last: the first ones fill caches.
constexpr int kSettledSearch = 10;
constexpr int kStartups = 5;
constexpr double kSearchRatio = 1.05;
constexpr double kFrameMs = 16;
constexpr double kStartupMs = 150;
constexpr int kLargeListRuns = 3;
constexpr int kWeeklyRuns = 3;
constexpr double kWeeklyMs = 150;
constexpr double kLargeListMs = 1000;
// The roster report of five years of weekly runs, store to page.
constexpr double kReportMs = 200;
constexpr double kRefreshPeakMb = 100;
constexpr int kGuildRuns = 5;
constexpr double kGuildShownMs = 100;
constexpr double kGrowthKb = 512;
// The network table: round trips, and the targets of the pooled client.
constexpr std::array<int, 2> kRoundTrips{30, 100};
// A fresh process's search and refresh over TLS, against floors that count the handshakes
// their first connections need.
constexpr double kNetworkRatio = 1.10;
constexpr double kRefreshConnectionsPerSlot = 2;
constexpr int kRefreshSlots = 10;
constexpr double kCpuPerTlsRequestMs = 2;
// A fresh process's first search depends on which of its connections happen to be idle at the
// moment a realm starts: the median of a few such processes.
constexpr int kFreshSearches = 3;
// A server that writes an answer's headers and body apart with Nagle's algorithm on.
constexpr int kSplitWritesLatency = 150;

// Figures of one child process: key → value per run.
using Figures = std::map<std::string, std::vector<double>>;

double Median(std::vector<double> values) {
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class Table {
public:
    // A figure held against a floor or a peer (ratio shown) and a target on that ratio.
    void Ratio(const std::string& figure, double measured, const std::string& against, double base,
               double limit) {
        const double ratio = base > 0 ? measured / base : 0;
        Add(figure, Fmt(measured, "ms"), against + " " + Fmt(base, "ms"), Fixed(ratio, 3) + " x",
            limit > 0 ? "<= " + Fixed(limit, 2) + " x" : "",
            limit > 0 ? Verdict(ratio <= limit) : "");
    }

    // A figure held against an absolute bound.
    void Bound(const std::string& figure, double measured, const std::string& unit, double limit) {
        Add(figure, Fmt(measured, unit), "", "", limit > 0 ? "<= " + Fmt(limit, unit) : "",
            limit > 0 ? Verdict(measured >= 0 && measured <= limit) : "");
    }

    void Add(std::string figure, std::string measured, std::string against, std::string ratio,
             std::string target, std::string ok) {
        rows_.push_back({std::move(figure), std::move(measured), std::move(against),
                         std::move(ratio), std::move(target), std::move(ok)});
    }

    void Print() const {
        std::vector<Cells> all{{"figure", "measured", "floor or peer", "ratio", "target", "ok?"}};
        all.insert(all.end(), rows_.begin(), rows_.end());
        std::array<size_t, 6> widths{};
        for (const Cells& row : all) {
            for (size_t i = 0; i < row.size(); ++i) {
                widths[i] = std::max(widths[i], row[i].size());
            }
        }
        for (size_t r = 0; r < all.size(); ++r) {
            std::string line;
            for (size_t i = 0; i < all[r].size(); ++i) {
                line += (i == 0 ? "" : " | ") + all[r][i] +
                        std::string(widths[i] - all[r][i].size(), ' ');
            }
            std::printf("%s\n", line.c_str());
            if (r == 0) {
                std::string rule;
                for (size_t i = 0; i < widths.size(); ++i) {
                    rule += (i == 0 ? "" : "-+-") + std::string(widths[i], '-');
                }
                std::printf("%s\n", rule.c_str());
            }
        }
    }

    static std::string Fixed(double value, int decimals) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        return text;
    }

    static std::string Fmt(double value, const std::string& unit) {
        if (value < 0) {
            return "n/a";
        }
        return Fixed(value, value < 10 ? 2 : (value < 1000 ? 1 : 0)) + " " + unit;
    }

private:
    using Cells = std::array<std::string, 6>;
    static std::string Verdict(bool ok) { return ok ? "yes" : "NO"; }
    std::vector<Cells> rows_;
};

// A body fetched at once through the program's own client; -1 when it could not be.
int64_t BodyBytes(const QString& address) {
    CurlHttpClient http;
    const std::unique_ptr<HttpResponse> response = http.Open(address, nullptr);
    if (!response) {
        return -1;
    }
    std::vector<char> buffer(1 << 16);
    int64_t total = 0;
    for (int64_t count; (count = response->Read(buffer.data(), 1 << 16)) > 0;) {
        total += count;
    }
    return total;
}

bool PageFound(const CharacterRow& row) {
    CurlHttpClient http;
    QString page;
    CharacterRow read = row;
    return DownloadProfilePage(http, row.realmName, row.characterName, page, nullptr) &&
           ReadPageFields(page, read);
}

Settings BenchSettings() {
    Settings settings;
    BenchPlan::Configure(settings);
    return settings;
}

// The addresses a run asks, in the order it asks them, and what the floors need to know.
struct Plan {
    std::vector<QString> searchPages;
    std::vector<QString> searchDocuments;
    std::vector<Floors::Realm> realms;
    std::vector<QString> refreshAddresses;
    std::vector<Floors::Row> rows;
    int64_t detailBytes = 0;
};

Plan MakePlan() {
    Plan plan;
    const Settings settings = BenchSettings();
    for (const ReferenceTables::KoreanRealm& realm : ReferenceTables::kKoreanRealms) {
        CharacterRow row;
        row.locale = QStringLiteral("ko_KR");
        row.realmName = row.realmSlug = QString::fromUtf8(realm.name);
        row.characterName = BenchPlan::kSearchName;
        plan.searchPages.push_back(KoreanProfilePageAddress(row.realmName, row.characterName));
        Floors::Realm floor;
        floor.found = PageFound(row);
        if (floor.found) {
            plan.searchDocuments.push_back(ListRowProfileAddress(row, settings));
            floor.documentBytes = BodyBytes(plan.searchDocuments.back());
        }
        plan.realms.push_back(floor);
    }
    for (const CharacterRow& row : BenchPlan::WatchRows()) {
        Floors::Row floor;
        floor.korean = row.locale == QStringLiteral("ko_KR");
        if (floor.korean) {
            plan.refreshAddresses.push_back(
                KoreanProfilePageAddress(row.realmName, row.characterName));
            floor.found = PageFound(row);
        }
        plan.refreshAddresses.push_back(ListRowProfileAddress(row, settings));
        floor.documentBytes = BodyBytes(plan.refreshAddresses.back());
        plan.rows.push_back(floor);
    }
    const CharacterRow detail = BenchPlan::DetailRow();
    plan.detailBytes = BodyBytes(DetailProfileAddress(detail.locale, detail.realmName,
                                                      detail.characterName, settings.apiKey));
    return plan;
}

// Milliseconds for curl to fetch the addresses, at most parallel at a time; several lists are
// fetched one after the other, as the program asks for documents only after their pages. Each
// list counts from curl's start of its transfers to the end of the last one (curl's own
// start-up is left out: it is not the network's).
double CurlTime(const std::vector<std::vector<QString>>& lists, int parallel) {
    QTemporaryDir dir;
    double total = 0;
    for (size_t i = 0; i < lists.size(); ++i) {
        const QString config = dir.filePath(QStringLiteral("list%1").arg(i));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return -1;
        }
        for (const QString& address : lists[i]) {
            file.write("url = \"" + address.toUtf8() + "\"\noutput = \"/dev/null\"\n");
        }
        file.close();
        QStringList arguments{QStringLiteral("--parallel"),
                              QStringLiteral("--parallel-immediate"),
                              QStringLiteral("--parallel-max"),
                              QString::number(parallel),
                              QStringLiteral("-s"),
                              QStringLiteral("-w"),
                              QStringLiteral("%{time_total}\\n"),
                              QStringLiteral("-K"),
                              config};
        // The curl program reads its own variable for the bundle, not the TLS library's.
        if (const QString bundle = qEnvironmentVariable("SSL_CERT_FILE"); !bundle.isEmpty()) {
            arguments << QStringLiteral("--cacert") << bundle;
        }
        QProcess curl;
        curl.start(QStringLiteral("curl"), arguments);
        if (!curl.waitForFinished(120000) || curl.exitCode() != 0) {
            return -1;
        }
        // With every transfer started at once (at most parallel of them), the longest is the
        // list's time; beyond parallel, transfers queue and their times add up per lane.
        std::vector<double> times;
        for (const QByteArray& line : curl.readAllStandardOutput().split('\n')) {
            if (!line.isEmpty()) {
                times.push_back(line.toDouble() * 1000.0);
            }
        }
        std::sort(times.begin(), times.end(), std::greater<>());
        std::vector<double> lanes(static_cast<size_t>(parallel), 0.0);
        for (const double time : times) {
            *std::min_element(lanes.begin(), lanes.end()) += time;
        }
        total += *std::max_element(lanes.begin(), lanes.end());
    }
    return total;
}

// Runs a program of the build beside this one and collects its figures. Its data folder is
// the one given, or an empty one of its own.
Figures RunChild(const QString& program, const QStringList& arguments,
                 QProcessEnvironment environment, const QString& dataFolder = {}) {
    QTemporaryDir home;
    environment.insert(QStringLiteral("LUMENROOK_HOME"),
                       dataFolder.isEmpty() ? home.path() : dataFolder);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    environment.insert(
        QStringLiteral("LUMENROOK_BENCH_START"),
        QString::number(static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec),
                        'f', 0));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationDirPath() + u'/' + program, arguments);
    Figures figures;
    if (!child.waitForFinished(300000)) {
        child.kill();
        child.waitForFinished();
        return figures;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3) {
            figures[parts[0].toStdString()].push_back(parts[2].toDouble());
        }
    }
    return figures;
}

double PeakMb(const Figures& figures) {
    const auto found = figures.find("peak_kb");
    return found == figures.end() ? -1 : found->second.front() / 1024.0;
}

std::vector<double> Get(const Figures& figures, const std::string& key) {
    const auto found = figures.find(key);
    return found == figures.end() ? std::vector<double>{} : found->second;
}

// This program as a scenario process.
Figures RunScenarioChild(const QStringList& arguments, const QProcessEnvironment& environment) {
    return RunChild(QStringLiteral("lumenrook_bench"),
                    QStringList{QStringLiteral("--scenario")} + arguments, environment);
}

// The median start-up to the first paint, in processes of their own.
double Startup(const QProcessEnvironment& environment, const QStringList& arguments,
               const QString& dataFolder = {}) {
    std::vector<double> painted;
    for (int i = 0; i < kStartups; ++i) {
        const std::vector<double> run =
            Get(RunChild(QStringLiteral("lumenrook_startup"), arguments, environment, dataFolder),
                "startup.painted_ms");
        painted.insert(painted.end(), run.begin(), run.end());
    }
    return Median(painted);
}

// Google Benchmark's figures, nanoseconds per iteration by name: CPU time, or wall time for a
// benchmark that measures it.
std::map<std::string, double> RunMicro() {
    QProcess micro;
    micro.start(
        QCoreApplication::applicationDirPath() + QStringLiteral("/lumenrook_micro"),
        {QStringLiteral("--benchmark_format=json"), QStringLiteral("--benchmark_min_time=0.5"),
         QStringLiteral("--benchmark_repetitions=5"),
         // Repetitions of the readers and their baselines take turns, so a neighbour's burst
         // falls on both alike.
         QStringLiteral("--benchmark_enable_random_interleaving=true"),
         QStringLiteral("--benchmark_report_aggregates_only=true")});
    std::map<std::string, double> times;
    if (!micro.waitForFinished(300000)) {
        return times;
    }
    const QJsonArray benchmarks =
        QJsonDocument::fromJson(micro.readAllStandardOutput()).object()["benchmarks"].toArray();
    for (const QJsonValue& entry : benchmarks) {
        const QJsonObject object = entry.toObject();
        // The median of the repetitions: a neighbour's burst on a shared machine moves the
        // mean.
        if (object["aggregate_name"].toString() == QStringLiteral("median")) {
            // Nanoseconds whatever unit a benchmark reports in; wall time where it asks for it.
            const QString unit = object["time_unit"].toString();
            const double nanoseconds = unit == QStringLiteral("s")    ? 1e9
                                       : unit == QStringLiteral("ms") ? 1e6
                                       : unit == QStringLiteral("us") ? 1e3
                                                                      : 1;
            const QString name = object["run_name"].toString();
            const char* time =
                name.endsWith(QStringLiteral("/real_time")) ? "real_time" : "cpu_time";
            times[name.toStdString()] = object[QLatin1StringView(time)].toDouble() * nanoseconds;
        }
    }
    return times;
}

// The worst stall of the runs, with the user interface thread's own CPU time within it; the
// verdict is on the stall as the user sees it.
void Stalls(Table& table, const std::string& what, const Figures& figures, const std::string& key,
            double limit = kFrameMs) {
    const std::vector<double> walls = Get(figures, key + ".stall_ms");
    const std::vector<double> cpus = Get(figures, key + ".stall_cpu_ms");
    const auto worst = std::max_element(walls.begin(), walls.end());
    if (worst == walls.end() || cpus.size() != walls.size()) {
        table.Bound(what + ", UI stall, worst", -1, "ms", limit);
        return;
    }
    const double cpu = cpus[static_cast<size_t>(worst - walls.begin())];
    table.Add(what + ", UI stall, worst", Table::Fmt(*worst, "ms"),
              "own CPU " + Table::Fmt(cpu, "ms"), "",
              limit > 0 ? "<= " + Table::Fmt(limit, "ms") : "",
              limit > 0 ? (*worst <= limit ? "yes" : "NO") : "");
}

// Starts the sandbox on a free port, or says why it could not.
bool Started(Sandbox& sandbox) {
    if (sandbox.Start(0) < 0) {
        std::fprintf(stderr, "sandbox: %s\n", sandbox.Error().c_str());
        return false;
    }
    return true;
}

// A child's environment: the system's, with the sandbox standing in for every service.
QProcessEnvironment AgainstSandbox(const Sandbox& sandbox) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMENROOK_SERVICE_ROOT"), sandbox.Root());
    return environment;
}

std::string At(int latency) {
    return " @" + std::to_string(latency) + "ms";
}

void EndToEnd(Sandbox& sandbox, const Plan& plan, Table& table) {
    const QProcessEnvironment environment = AgainstSandbox(sandbox);
    for (const int latency : kLatencies) {
        sandbox.SetLatency(latency);
        const std::string at = At(latency);

        const Figures search =
            RunScenarioChild({QStringLiteral("search"), QString::number(kSearchRuns)}, environment);
        const double searchFloor = Floors::SearchLastResult(plan.realms, latency);
        const double searchResult = Median(Get(search, "search.result_ms"));
        table.Ratio("search 18 realms, last result" + at, searchResult, "floor", searchFloor,
                    kSearchRatio);
        table.Ratio("search 18 realms, last result" + at, searchResult, "curl --parallel",
                    CurlTime({plan.searchPages, plan.searchDocuments}, 50), 0);
        table.Ratio("search 18 realms, controls back" + at,
                    Median(Get(search, "search.controls_ms")), "next look",
                    Floors::SearchControls(searchFloor, static_cast<int>(plan.realms.size())),
                    kSearchRatio);
        Stalls(table, "search" + at, search, "search");
        table.Bound("search peak memory" + at, PeakMb(search), "MB", 0);

        const Figures refresh = RunScenarioChild({QStringLiteral("refresh")}, environment);
        const Floors::Refresh refreshFloor = Floors::RefreshTimes(plan.rows, latency);
        const double refreshResult = Median(Get(refresh, "refresh.result_ms"));
        table.Ratio("refresh 100 rows, last result" + at, refreshResult, "floor",
                    refreshFloor.lastResult, kSearchRatio);
        table.Ratio("refresh 100 rows, last result" + at, refreshResult, "floor, 1 ms/request",
                    Floors::RefreshTimes(plan.rows, latency, 1).lastResult, kSearchRatio);
        table.Ratio("refresh 100 rows, last result" + at, refreshResult, "curl -Z max 10",
                    CurlTime({plan.refreshAddresses}, 10), 0);
        table.Ratio("refresh 100 rows, controls back" + at,
                    Median(Get(refresh, "refresh.controls_ms")), "next look", refreshFloor.controls,
                    kSearchRatio);
        Stalls(table, "refresh" + at, refresh, "refresh");
        table.Bound("refresh peak memory" + at, PeakMb(refresh), "MB", kRefreshPeakMb);

        const Figures detail =
            RunScenarioChild({QStringLiteral("detail"), QString::number(kDetailRuns)}, environment);
        table.Ratio("detail, right click to report" + at, Median(Get(detail, "detail.report_ms")),
                    "floor", Floors::DetailReport(plan.detailBytes, latency), 0);
        table.Ratio("detail, right click to picture" + at, Median(Get(detail, "detail.picture_ms")),
                    "floor", Floors::DetailPicture(plan.detailBytes, latency), 0);
        Stalls(table, "detail download" + at, detail, "detail");
        Stalls(table, "detail window opening" + at, detail, "detail.open", 0);
        table.Bound("detail peak memory" + at, PeakMb(detail), "MB", 0);
    }

    sandbox.SetLatency(0);
    const double program = Startup(environment, {});
    table.Ratio("start-up to main window painted (median of 5)", program, "empty Qt dialog",
                Startup(environment, {QStringLiteral("--bare")}), 0);
    table.Bound("start-up to main window painted (median of 5)", program, "ms", kStartupMs);

    // The longest list a file may hold, loaded at start-up as the settings ask.
    QTemporaryDir largeHome;
    QDir(largeHome.path()).mkpath(QStringLiteral("DATA"));
    Settings settings = BenchSettings();
    settings.loadList2 = 1;
    QFile list(largeHome.filePath(QStringLiteral("DATA/Lumenrook.txt")));
    if (SettingsFile::Save(largeHome.filePath(QStringLiteral("DATA/Lumenrook.ini")), settings) &&
        list.open(QIODevice::WriteOnly) &&
        list.write(WatchListFile::Encode(BenchPlan::LargeListRows())) > 0) {
        list.close();
        table.Bound("start-up with a 50000-row watch list (median of 5)",
                    Startup(environment, {}, largeHome.path()), "ms", kLargeListMs);
    }
    const Figures large = RunScenarioChild(
        {QStringLiteral("largelist"), QString::number(kLargeListRuns)}, environment);
    table.Bound("50000-row watch list, load button to painted (median of 3)",
                Median(Get(large, "largelist.load_ms")), "ms", kLargeListMs);
    table.Bound("50000-row watch list, Ctrl+A then Delete to painted (median of 3)",
                Median(Get(large, "largelist.delete_ms")), "ms", kLargeListMs);

    const Figures weekly =
        RunScenarioChild({QStringLiteral("weekly"), QString::number(kWeeklyRuns)}, environment);
    table.Bound("weekly changes window, Ctrl+H to its charts painted, 5 y of 40 (median of 3)",
                Median(Get(weekly, "weekly.open_ms")), "ms", kWeeklyMs);
    Stalls(table, "weekly changes window opening", weekly, "weekly.open");
    table.Bound("weekly changes window, whole history chosen to charts painted (median of 3)",
                Median(Get(weekly, "weekly.all_ms")), "ms", kWeeklyMs);
    Stalls(table, "weekly changes window, whole history", weekly, "weekly.all");

    // A guild of a thousand is shown as soon as its answer is in, and its list stays quick.
    const Figures guild =
        RunScenarioChild({QStringLiteral("guild"), QString::number(kGuildRuns)}, environment);
    table.Bound("guild of 998, answer's end to members painted (median of 5)",
                Median(Get(guild, "guild.shown_ms")), "ms", kGuildShownMs);
    table.Bound("  from its last bytes, the request's read pause included",
                Median(Get(guild, "guild.last_bytes_ms")), "ms", 0);
    table.Bound("guild of 998, header click to sorted and painted (median of 5)",
                Median(Get(guild, "guild.sort_ms")), "ms", kFrameMs);
    Stalls(table, "guild of 998 found", guild, "guild", 0);

    const Figures repeat = RunScenarioChild(
        {QStringLiteral("repeat"), QString::number(kRepeatedSearches)}, environment);
    const std::vector<double> heap = Get(repeat, "repeat.heap_kb");
    const std::vector<double> rss = Get(repeat, "repeat.rss_kb");
    if (heap.size() == static_cast<size_t>(kRepeatedSearches)) {
        // A heap that shrank between the two did not grow; a negative figure would read as none.
        table.Bound("50 searches @0ms, heap growth search 10 to 50",
                    std::max(0.0, heap.back() - heap[kSettledSearch - 1]), "KB", kGrowthKb);
        // It may shrink: the allocator gives pages back.
        table.Add("50 searches @0ms, resident growth search 10 to 50",
                  Table::Fixed(rss.back() - rss[kSettledSearch - 1], 0) + " KB", "", "", "", "");
    }
    Stalls(table, "50 searches @0ms", repeat, "search");
}

// The transports of the network table; a new connection costs the TCP handshake's round trip
// and TLS's own.
struct Transport {
    const char* name;
    bool tls;
    bool upTo12;
    int handshakeTrips;
};
constexpr std::array<Transport, 3> kTransports{Transport{"plain", false, false, 1},
                                               Transport{"TLS 1.3", true, false, 2},
                                               Transport{"TLS 1.2", true, true, 3}};

// What the sandbox and the finished children have counted so far.
struct Counters {
    int64_t connections = 0;
    SandboxHandshakes handshakes;
    double childCpuMs = 0;

    static Counters Of(const Sandbox& sandbox) {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        const auto ms = [](const timeval& time) {
            return static_cast<double>(time.tv_sec) * 1000.0 +
                   static_cast<double>(time.tv_usec) / 1000.0;
        };
        return {sandbox.Connections(), sandbox.Handshakes(),
                ms(usage.ru_utime) + ms(usage.ru_stime)};
    }

    Counters operator-(const Counters& before) const {
        return {connections - before.connections,
                {handshakes.full - before.handshakes.full,
                 handshakes.resumed - before.handshakes.resumed},
                childCpuMs - before.childCpuMs};
    }
};

std::string Costs(const Counters& spent) {
    return std::to_string(spent.connections) + " conn, " + std::to_string(spent.handshakes.full) +
           " full + " + std::to_string(spent.handshakes.resumed) + " resumed, CPU " +
           Table::Fmt(spent.childCpuMs, "ms");
}

// The plan's addresses under another sandbox's root.
std::vector<QString> Rebased(const std::vector<QString>& addresses, const QString& from,
                             const QString& to) {
    std::vector<QString> rebased;
    for (const QString& address : addresses) {
        rebased.push_back(to + address.mid(from.size()));
    }
    return rebased;
}

// The system's bundle and the throw-away authority in one file: loading it costs what the
// system's bundle costs, and the sandbox's certificate is trusted.
bool WriteBundle(const QString& authority, const QString& path) {
    QByteArray trusted;
    CURL* curl = curl_easy_init();
    const char* system = nullptr;
    if (curl != nullptr && curl_easy_getinfo(curl, CURLINFO_CAINFO, &system) == CURLE_OK &&
        system != nullptr) {
        QFile file(QString::fromLocal8Bit(system));
        if (file.open(QIODevice::ReadOnly)) {
            trusted = file.readAll();
        }
    }
    curl_easy_cleanup(curl);
    QFile own(authority);
    QFile out(path);
    if (!own.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        return false;
    }
    return out.write(trusted + '\n' + own.readAll()) > 0;
}

// The search, a second search in the same window, the refresh and the detail window over
// plain HTTP and TLS, with every connection and flight of bytes charged a round trip R.
void Network(const Plan& plan, const QString& planRoot, Table& table) {
    const SandboxCertificates certificates;
    QTemporaryDir bundleDir;
    const QString bundle = bundleDir.filePath(QStringLiteral("trusted.pem"));
    if (!certificates.Ok() || !WriteBundle(certificates.Authority(), bundle)) {
        std::fprintf(stderr, "certificates: %s\n", qPrintable(certificates.Error()));
        return;
    }
    // The program, its scenario processes and curl all trust the throw-away authority.
    qputenv("SSL_CERT_FILE", bundle.toUtf8());
    const size_t refreshRequests = plan.refreshAddresses.size();
    for (const int roundTrip : kRoundTrips) {
        double plainRefreshCpu = -1;
        for (const Transport& transport : kTransports) {
            SandboxOptions options =
                transport.tls ? certificates.Serving("server", transport.upTo12) : SandboxOptions{};
            options.dataDir = Sandbox::BuiltInDataDir();
            options.keepRequests = false;
            options.roundTripMs = roundTrip;
            // Longer than any run: only the client's own choices close connections.
            options.idleCloseSeconds = 600;
            Sandbox sandbox(options);
            if (!Started(sandbox)) {
                return;
            }
            const QProcessEnvironment environment = AgainstSandbox(sandbox);
            const std::string at =
                ", " + std::string(transport.name) + " R=" + std::to_string(roundTrip) + "ms";
            // A bundle that cannot be loaded or a certificate not trusted would leave every row
            // empty: say why once, in the TLS library's words.
            if (CurlHttpClient probe;
                transport.tls &&
                probe.Open(sandbox.Root() + QStringLiteral("/notice"), nullptr) == nullptr) {
                std::fprintf(stderr, "network table%s: no answer over TLS: %s\n", at.c_str(),
                             qPrintable(probe.TlsFailure()));
                continue;
            }
            const double handshake = transport.handshakeTrips * roundTrip;
            // Each run is a fresh process: no request waits for another's handshake, so the
            // connections its first burst opens at once all make full ones (as many as the burst
            // is wide, at most); those opened once a session is stored resume it.
            const auto cpuRow = [&](const std::string& what, const Counters& spent, double burst) {
                table.Add("  " + what + at, Costs(spent), "", "", "", "");
                if (transport.tls) {
                    table.Bound("  " + what + ", full handshakes" + at,
                                static_cast<double>(spent.handshakes.full), "", burst);
                }
            };
            const double realms = static_cast<double>(plan.realms.size());
            const double tlsRatio = transport.tls ? kNetworkRatio : 0;

            const Counters start = Counters::Of(sandbox);
            const Figures one =
                RunScenarioChild({QStringLiteral("search"), QStringLiteral("1")}, environment);
            const Counters afterOne = Counters::Of(sandbox);
            const Figures two =
                RunScenarioChild({QStringLiteral("search"), QStringLiteral("2")}, environment);
            // Counted before curl's own connections come in.
            const std::vector<double> twoBegins = Get(two, "search.begin_ns");
            const double secondNew =
                twoBegins.size() == 2
                    ? static_cast<double>(
                          sandbox.ConnectionsSince(std::chrono::steady_clock::time_point(
                              std::chrono::nanoseconds(static_cast<int64_t>(twoBegins[1])))))
                    : -1;
            const double searchFloor = Floors::SearchLastResult(plan.realms, roundTrip);
            const double freshSearchFloor =
                Floors::SearchLastResult(plan.realms, roundTrip, handshake);
            std::vector<double> firstResult = Get(one, "search.result_ms");
            for (int run = 1; run < kFreshSearches; ++run) {
                const std::vector<double> again = Get(
                    RunScenarioChild({QStringLiteral("search"), QStringLiteral("1")}, environment),
                    "search.result_ms");
                firstResult.insert(firstResult.end(), again.begin(), again.end());
            }
            table.Ratio("search, last result" + at, Median(firstResult), "floor, handshakes",
                        freshSearchFloor, tlsRatio);
            table.Ratio("search, last result" + at, Median(firstResult), "curl --parallel",
                        CurlTime({Rebased(plan.searchPages, planRoot, sandbox.Root()),
                                  Rebased(plan.searchDocuments, planRoot, sandbox.Root())},
                                 50),
                        0);
            table.Ratio(
                "search, controls back" + at, Median(Get(one, "search.controls_ms")), "next look",
                Floors::SearchControls(freshSearchFloor, static_cast<int>(plan.realms.size())),
                kSearchRatio);
            cpuRow("search", afterOne - start, realms);
            const std::vector<double> twoResults = Get(two, "search.result_ms");
            table.Ratio("second search, last result" + at,
                        twoResults.size() == 2 ? twoResults[1] : -1, "floor", searchFloor, 0);
            table.Bound("  second search, new connections" + at, secondNew, "", 0.5);

            const Counters beforeRefresh = Counters::Of(sandbox);
            const Figures refresh = RunScenarioChild({QStringLiteral("refresh")}, environment);
            const Counters refreshSpent = Counters::Of(sandbox) - beforeRefresh;
            table.Ratio("refresh 100 rows, last result" + at,
                        Median(Get(refresh, "refresh.result_ms")), "floor, handshakes",
                        Floors::RefreshTimes(plan.rows, roundTrip, 0, handshake).lastResult,
                        tlsRatio);
            table.Ratio(
                "refresh 100 rows, last result" + at, Median(Get(refresh, "refresh.result_ms")),
                "curl -Z max 10",
                CurlTime({Rebased(plan.refreshAddresses, planRoot, sandbox.Root())}, kRefreshSlots),
                0);
            cpuRow("refresh", refreshSpent, kRefreshSlots);
            // The refresh asks most: what TLS adds to each of its requests, the bundle's one
            // load and the handshakes included.
            if (!transport.tls) {
                plainRefreshCpu = refreshSpent.childCpuMs;
            } else if (plainRefreshCpu >= 0) {
                table.Bound("  refresh, CPU per request over plain" + at,
                            std::max(0.0, refreshSpent.childCpuMs - plainRefreshCpu) /
                                static_cast<double>(refreshRequests),
                            "ms", kCpuPerTlsRequestMs);
            }
            table.Bound("  refresh connections" + at, static_cast<double>(refreshSpent.connections),
                        "", kRefreshConnectionsPerSlot * kRefreshSlots);

            const Counters beforeDetail = Counters::Of(sandbox);
            const Figures detail =
                RunScenarioChild({QStringLiteral("detail"), QStringLiteral("1")}, environment);
            table.Ratio("detail, right click to report" + at,
                        Median(Get(detail, "detail.report_ms")), "floor",
                        Floors::DetailReport(plan.detailBytes, roundTrip) + handshake, 0);
            cpuRow("detail", Counters::Of(sandbox) - beforeDetail, 1);
            sandbox.Stop();
        }
    }
    qunsetenv("SSL_CERT_FILE");
}

// The search against a server that writes each answer's headers and body apart with Nagle's
// algorithm on, as many do: its body waits for the client's acknowledgement of the headers.
// From the second search on every request goes on a kept-alive connection.
void SplitWrites(const Plan& plan, Table& table) {
    SandboxOptions options;
    options.dataDir = Sandbox::BuiltInDataDir();
    options.keepRequests = false;
    options.latencyMs = kSplitWritesLatency;
    options.splitWrites = true;
    options.idleCloseSeconds = 600;
    Sandbox sandbox(options);
    if (!Started(sandbox)) {
        return;
    }
    const QProcessEnvironment environment = AgainstSandbox(sandbox);
    const std::vector<double> results =
        Get(RunScenarioChild({QStringLiteral("search"), QString::number(kSearchRuns)}, environment),
            "search.result_ms");
    const std::string at = ", headers and body apart" + At(kSplitWritesLatency);
    table.Ratio("search 18 realms, last result" + at, Median(results), "floor",
                Floors::SearchLastResult(plan.realms, kSplitWritesLatency), kSearchRatio);
    if (results.size() == static_cast<size_t>(kSearchRuns)) {
        table.Ratio("  searches 2 to 5, kept-alive, worst" + at,
                    *std::max_element(results.begin() + 1, results.end()),
                    "search 1, new connections", results.front(), 0);
    }
}

void Micro(Table& table) {
    const std::map<std::string, double> times = RunMicro();
    const auto time = [&times](const std::string& name) {
        const auto found = times.find(name);
        return found == times.end() ? -1.0 : found->second / 1000.0;
    };
    const auto ratio = [&](const std::string& figure, const std::string& name,
                           const std::string& against, const std::string& base, double limit) {
        const double measured = time(name);
        const double baseline = time(base);
        const double r = baseline > 0 ? measured / baseline : 0;
        table.Add(figure, Table::Fmt(measured, "us"), against + " " + Table::Fmt(baseline, "us"),
                  Table::Fixed(r, 2) + " x", "<= " + Table::Fixed(limit, 2) + " x",
                  r > 0 && r <= limit ? "yes" : "NO");
    };
    ratio("ReadProfilePage, 300 KB page, kill counts", "ReadProfilePage", "string_view::find pass",
          "MarkerScan", 2.0);
    for (const char* file : {"legion-hunter-raw", "legion-rogue-dual-wield",
                             "legion-warrior-trimmed", "earlier-expansion-full-achievements"}) {
        const std::string name(file);
        ratio("FillRowFromProfile " + name, "FillRowFromProfile/" + name, "JsonCpp parse",
              "JsonParse/" + name, 1.2);
        ratio("ParseProfile " + name, "ParseProfile/" + name, "JsonCpp parse", "JsonParse/" + name,
              1.2);
    }
    table.Bound("LoadWatchList, 400 lines", time("LoadWatchList"), "us", 0);
    // A guild import shows a guild of a thousand within 100 ms of its answer's arrival.
    ratio("Guild of 998 members read into rows", "GuildMembersToRows", "JsonCpp parse",
          "GuildJsonParse", 2.0);
    table.Bound("Guild of 998 members read into rows", time("GuildMembersToRows"), "us", 100000);
    // Five years of weekly runs of 40 characters, from the store read to the page written.
    for (const auto& [name, period] : {std::pair{"ReportOfFiveYears/week", "7 days"},
                                       std::pair{"ReportOfFiveYears/all", "everything stored"}}) {
        table.Bound(std::string("roster report, 5 years x 40 characters, ") + period,
                    time(std::string(name) + "/real_time") / 1000, "ms", kReportMs);
    }
}

// networkOnly: the network table alone, for runs that change only the client.
int Drive(bool networkOnly) {
    Table table;
    SandboxOptions options;
    options.dataDir = Sandbox::BuiltInDataDir();
    options.keepRequests = false;
    Sandbox sandbox(options);
    if (!Started(sandbox)) {
        return 1;
    }
    ServiceAddresses::Configure(sandbox.Root());
    const Plan plan = MakePlan();
    if (!networkOnly) {
        EndToEnd(sandbox, plan, table);
    }
    const QString planRoot = sandbox.Root();
    sandbox.Stop();
    if (!networkOnly) {
        Micro(table);
    }
    Table network;
    SplitWrites(plan, network);
    Network(plan, planRoot, network);

    if (!networkOnly) {
        table.Print();
    }
    std::printf(
        "\nNetwork: every new connection and every flight of bytes charged a round trip"
        " R (the sandbox's --rtt)\n\n");
    network.Print();
    std::printf(
        "\nFloors, from the press, for a server answering each request after the latency L:\n"
        "  search   max over realm i of 10*i + L, and for the %zu realms that have the name\n"
        "           + 10 (page read) + L + 50 per web API read (ceil(bytes/102400)+1 reads) + 10"
        " (fill)\n"
        "  controls the starter's look at 180 ms (18 starts) and every 1000 ms after it\n"
        "  refresh  the dispatcher played out: a free slot starts its row then waits 20 ms, each"
        " slot check\n"
        "           10 ms; a row takes L + 10 + L + reads + 10 (Korean) or L + reads + 10;"
        " controls: next 10 ms look;\n"
        "           with 1 ms/request a slot freed just after its check waits a round: the floor"
        " a real client can meet\n"
        "  detail   report L + reads; picture + L + 5 short reads x 50 ms\n"
        "Peers: curl --parallel --parallel-immediate on the same addresses (pages, then documents)"
        ", same sandbox and L,\n       from each transfer's time_total (curl's own start left out)"
        ".\n"
        "Stall: lateness of a 4 ms timer on the user interface thread; beside it that thread's"
        " own CPU time\n       within the worst one (the rest is waiting for a core or the"
        " disk). Memory: VmHWM of the run's process.\n"
        "Micro: CPU time per call (Google Benchmark); the 10 ms pauses of the reading and the"
        " fill are left out.\n"
        "Network: floors as above with each request costing R; a fresh process's first"
        " connections add their handshakes\n"
        "         (R for TCP, and R or 2 R for TLS 1.3 or 1.2): each realm's first request in"
        " the search, each slot's first\n"
        "         row in the refresh, the detail's request. The second search finds its"
        " connections open and counts none.\n"
        "         A fresh process's search: the median of 3 processes (which connections are"
        " idle when a realm starts\n"
        "         varies from run to run); its conn, handshakes and CPU are the first"
        " process's.\n"
        "         conn: connections the sandbox accepted; full and resumed TLS handshakes (no"
        " request waits for another's\n"
        "         handshake, so a first burst makes at most as many full ones as it opens"
        " connections at once; later ones\n"
        "         resume); CPU: the scenario process's user and system time, start-up included;"
        " per request over plain:\n"
        "         what TLS adds to each request of the refresh (bundle: the system's and the"
        " sandbox's authority).\n"
        "         Headers and body apart: the sandbox's --split-writes (Nagle's algorithm on,"
        " headers and body in two\n"
        "         writes) at L, no round trip charged; searches 2 to 5 go on kept-alive"
        " connections.\n",
        static_cast<size_t>(std::count_if(plan.realms.begin(), plan.realms.end(),
                                          [](const Floors::Realm& r) { return r.found; })));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--scenario") {
        return RunScenario(argc, argv);
    }
    QCoreApplication app(argc, argv);
    return Drive(argc > 1 && std::string(argv[1]) == "--network");
}
