/*
 * Turns the command line into SandboxOptions, runs one Sandbox until SIGINT or SIGTERM arrives,
 * then prints connection and handshake counts. The options are checked before the Sandbox is made,
 * so a bad number, TLS setting or fault rule ends the program with 2 while nothing listens yet. A
 * failed start ends it with 1, a requested stop with 0. After the start the main thread only waits
 * for the signal flag, while the sandbox reports requests through the callback set for --log.
 */
#include "Sandbox.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

// Written by the signal handler and polled by main. A volatile sig_atomic_t is a type that a
// handler may portably write.
volatile std::sig_atomic_t stopRequested = 0;

// Does nothing but set the flag, because printing, locking or stopping the sandbox is not allowed
// inside a signal handler.
void RequestStop(int) {
    stopRequested = 1;
}

// The request log goes to the terminal; the API key stays out of it.
std::string WithoutApiKey(const std::string& query) {
    std::string shown;
    size_t from = 0;
    // Goes up to and including the size, so that the empty piece after a trailing "&" is kept too.
    // For "locale=ko&apikey=abc" the first piece ends at 9 and the second runs from 10 to 20; from
    // then becomes 21 and the loop ends with "locale=ko&apikey=***". The min turns npos into the
    // size, so end + 1 cannot wrap around to 0.
    while (from <= query.size()) {
        const size_t end = std::min(query.find('&', from), query.size());
        const std::string pair = query.substr(from, end - from);
        // Puts back the separator that the split removed, before each piece but the first.
        if (from > 0) {
            shown += '&';
        }
        shown += pair.starts_with("apikey=") ? std::string("apikey=***") : pair;
        from = end + 1;
    }
    return shown;
}

// Accepts whole decimal numbers with both bounds included. Empty text, other characters and
// numbers too large for 64 bits clear ok and are refused like those out of range. On failure it
// names the option on stderr and leaves value untouched. An option that was not given passes
// through here with its default text.
bool ReadNumber(const QCommandLineParser& parser, const QCommandLineOption& option, int64_t lowest,
                int64_t highest, int64_t& value) {
    bool ok = false;
    const qint64 read = parser.value(option).toLongLong(&ok);
    if (!ok || read < lowest || read > highest) {
        std::fprintf(stderr, "lumenrook-sandbox: --%s needs a number from %lld to %lld\n",
                     qPrintable(option.names().constFirst()), static_cast<long long>(lowest),
                     static_cast<long long>(highest));
        return false;
    }
    value = read;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Set first: a shell starts background jobs with Ctrl+C ignored until a handler replaces it.
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumenrook-sandbox"));

    // Supplies the numbers for help texts and default values below, so that both follow the
    // defaults of SandboxOptions.
    const SandboxOptions defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral(
            "Local stand-in for the outside services of Lumenrook. Listens on 127.0.0.1 only; "
            "point the program at it with LUMENROOK_SERVICE_ROOT=http://127.0.0.1:<port>. Stop "
            "it with Ctrl+C.\n\n"
            "Serves:\n"
            "  /api/<region>/wow/character/<realm>/<name>?fields=...&locale=...&apikey=...\n"
            "                      profile documents (JSON)\n"
            "  /api/<region>/wow/realm/status?locale=...&apikey=...   realm lists (JSON)\n"
            "  /site/<region>/wow/<language>/character/<realm>/<name>/advanced\n"
            "                      Korean profile pages (unknown characters: error page, 404)\n"
            "  /render/<region>/character/<thumbnail path>-profilemain.jpg   pictures\n"
            "  /notice             release notice (\"LV:[<stamp>]\")\n"
            "  /progress, /gear, /logs, /talents, /dev, /release   pages naming the address\n\n") +
        QString::fromUtf8(FaultRuleHelp()).trimmed());
    parser.addHelpOption();
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Port to listen on (default 8080); 0 picks a free one. The address is "
                       "printed on start; a port that another program listens on is an error."),
        QStringLiteral("N"), QStringLiteral("8080"));
    const QCommandLineOption data(
        QStringLiteral("data"),
        QStringLiteral("Folder with the population and page templates (default: the "
                       "tests/data/sandbox folder of the source tree)."),
        QStringLiteral("DIR"), Sandbox::BuiltInDataDir());
    const QCommandLineOption latency(
        QStringLiteral("latency"),
        QStringLiteral("Delay before every answer (default %1).").arg(defaults.latencyMs),
        QStringLiteral("MS"), QString::number(defaults.latencyMs));
    const QCommandLineOption fault(QStringLiteral("fault"),
                                   QStringLiteral("A fault rule (see above); repeatable."),
                                   QStringLiteral("RULE"));
    const QCommandLineOption stall(
        QStringLiteral("stall-ms"),
        QStringLiteral("How long a stalled body stays silent before the connection closes "
                       "(default %1).")
            .arg(defaults.stallMs),
        QStringLiteral("MS"), QString::number(defaults.stallMs));
    const QCommandLineOption oversize(
        QStringLiteral("oversize-bytes"),
        QStringLiteral("Size of an oversized body (default %1); the program's answer buffer "
                       "holds 819200.")
            .arg(defaults.oversizeBytes),
        QStringLiteral("N"), QString::number(defaults.oversizeBytes));
    const QCommandLineOption notice(
        QStringLiteral("notice-stamp"),
        QStringLiteral("Release stamp (seconds since 1970) that the notice page announces "
                       "(default %1).")
            .arg(defaults.noticeStamp),
        QStringLiteral("N"), QString::number(defaults.noticeStamp));
    const QCommandLineOption gain(
        QStringLiteral("item-level-gain"),
        QStringLiteral("Item levels added to every character's items and averages (default 0): "
                       "a roster that has moved on since the last run."),
        QStringLiteral("N"), QString::number(defaults.itemLevelGain));
    const QCommandLineOption week(
        QStringLiteral("week"),
        QStringLiteral("The roster N weeks on (default 0), each character at a pace of its own: "
                       "item levels up a few a week, stalled or going down, and more bosses "
                       "defeated on mythic. Adds to --item-level-gain."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Print every request (without the API key)."));
    const QCommandLineOption tls(
        QStringLiteral("tls"),
        QStringLiteral("Serve HTTPS (TLS 1.2 and 1.3) with this certificate chain and private "
                       "key, both PEM files. Clients trust it through SSL_CERT_FILE, say."),
        QStringLiteral("CERT,KEY"));
    const QCommandLineOption tlsMax(QStringLiteral("tls-max"),
                                    QStringLiteral("Highest TLS version offered: 1.2 or 1.3 "
                                                   "(default)."),
                                    QStringLiteral("VERSION"), QStringLiteral("1.3"));
    const QCommandLineOption idleClose(
        QStringLiteral("idle-close"),
        QStringLiteral("Seconds a kept-alive connection may sit idle before it is closed "
                       "(default %1).")
            .arg(defaults.idleCloseSeconds),
        QStringLiteral("S"), QString::number(defaults.idleCloseSeconds));
    const QCommandLineOption rtt(
        QStringLiteral("rtt"),
        QStringLiteral("Charge a network's round trip: R for each new connection, and every "
                       "flight of bytes either way delivered R/2 later (default 0: none). "
                       "Adds to --latency."),
        QStringLiteral("MS"), QStringLiteral("0"));
    // An option must be added here before process runs; otherwise the parser rejects it as
    // unknown.
    parser.addOptions({port, data, latency, fault, stall, oversize, notice, gain, week, log, tls,
                       tlsMax, idleClose, rtt});
    // Handles --help and unknown options itself by printing and ending the program, so the code
    // below sees only options declared above.
    parser.process(app);

    // Milliseconds in an hour, the upper bound for the delays. Divided by 1000 it bounds
    // --idle-close at 3600, which is in seconds.
    constexpr int64_t kHour = 3600 * 1000;
    SandboxOptions options;
    int64_t portNumber = 0;
    int64_t latencyMs = 0;
    int64_t stallMs = 0;
    int64_t itemLevelGain = 0;
    int64_t weeks = 0;
    int64_t idleSeconds = 0;
    int64_t roundTripMs = 0;
    // Stops at the first bad number, so one message is printed per run. ReadNumber writes 64-bit
    // values: oversizeBytes and noticeStamp take them directly, while the others wait in locals to
    // be narrowed afterwards.
    if (!ReadNumber(parser, gain, -100, 100, itemLevelGain) ||
        !ReadNumber(parser, week, 0, 100, weeks) ||
        !ReadNumber(parser, port, 0, 65535, portNumber) ||
        !ReadNumber(parser, rtt, 0, kHour, roundTripMs) ||
        !ReadNumber(parser, idleClose, 0, kHour / 1000, idleSeconds) ||
        !ReadNumber(parser, latency, 0, kHour, latencyMs) ||
        !ReadNumber(parser, stall, 0, kHour, stallMs) ||
        !ReadNumber(parser, oversize, 0, int64_t{1} << 30, options.oversizeBytes) ||
        !ReadNumber(parser, notice, std::numeric_limits<int64_t>::min(),
                    std::numeric_limits<int64_t>::max(), options.noticeStamp)) {
        return 2;
    }
    // These casts lose nothing, because the ranges above keep the values far inside an int; the
    // largest is 3600000.
    options.latencyMs = static_cast<int>(latencyMs);
    options.stallMs = static_cast<int>(stallMs);
    options.itemLevelGain = static_cast<int>(itemLevelGain);
    options.weeks = static_cast<int>(weeks);
    options.dataDir = parser.value(data);
    options.keepRequests = false;
    options.idleCloseSeconds = static_cast<int>(idleSeconds);
    options.roundTripMs = static_cast<int>(roundTripMs);
    if (parser.isSet(tls)) {
        // Exactly two parts, neither of them empty, so a path that contains a comma cannot be
        // given: "a,b.pem,key.pem" splits into three and is refused. Only the form is checked
        // here, not whether the files can be read.
        const QStringList files = parser.value(tls).split(u',');
        if (files.size() != 2 || files[0].isEmpty() || files[1].isEmpty()) {
            std::fprintf(stderr, "lumenrook-sandbox: --tls needs CERT,KEY\n");
            return 2;
        }
        options.tlsCertificate = files[0].toStdString();
        options.tlsKey = files[1].toStdString();
    }
    // Checked even without --tls. The comparison is by text, so "1.20" is refused, and the default
    // "1.3" passes and leaves tlsUpTo12 false.
    const QString version = parser.value(tlsMax);
    if (version != u"1.2" && version != u"1.3") {
        std::fprintf(stderr, "lumenrook-sandbox: --tls-max needs 1.2 or 1.3\n");
        return 2;
    }
    options.tlsUpTo12 = version == u"1.2";
    // Rules are added in the order of the command line. The first text that is no rule ends the
    // program and prints the syntax.
    for (const QString& text : parser.values(fault)) {
        std::optional<SandboxFaultRule> rule = ParseFaultRule(text.toStdString());
        if (!rule) {
            std::fprintf(stderr, "lumenrook-sandbox: not a fault rule: %s\n%s", qPrintable(text),
                         FaultRuleHelp());
            return 2;
        }
        options.faults.push_back(std::move(*rule));
    }
    if (parser.isSet(log)) {
        options.onRequest = [](const SandboxRequest& request) {
            // Static, so that every call shares one lock: requests may be reported from several
            // server threads, and each line must be written and flushed before the next.
            static std::mutex printing;
            const std::lock_guard lock(printing);
            std::printf("%s %s%s%s\n", request.method.c_str(), request.path.c_str(),
                        request.query.empty() ? "" : "?", WithoutApiKey(request.query).c_str());
            // Output to a pipe or file is buffered in blocks, so without this a reader would see
            // requests late.
            std::fflush(stdout);
        };
    }

    // The options are moved from here and must not be read afterwards.
    Sandbox sandbox(std::move(options));
    // A negative result means that nothing is being served and Error() holds the reason.
    if (sandbox.Start(static_cast<int>(portNumber)) < 0) {
        std::fprintf(stderr, "lumenrook-sandbox: %s\n", sandbox.Error().c_str());
        return 1;
    }
    // Printed after Start, because with --port 0 the port is not known earlier. The flush lets a
    // script that waits for this line through a pipe go on at once.
    std::printf("lumenrook-sandbox: serving %s\n", qPrintable(sandbox.Root()));
    std::fflush(stdout);

    // Polls because a signal handler may not wake a condition variable; a stop is noticed within
    // about a tenth of a second.
    while (stopRequested == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // What a benchmark reads after the run: how many connections and handshakes it cost.
    const SandboxHandshakes handshakes = sandbox.Handshakes();
    // The casts make the arguments match %lld whatever integer type the counters have. The numbers
    // are taken before Stop, while the sandbox is still running.
    std::printf("lumenrook-sandbox: %lld connections, %lld full and %lld resumed TLS handshakes\n",
                static_cast<long long>(sandbox.Connections()),
                static_cast<long long>(handshakes.full),
                static_cast<long long>(handshakes.resumed));
    std::fflush(stdout);
    sandbox.Stop();
    return 0;
}
