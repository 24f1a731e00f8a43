#include "cli/CommandRun.h"

#include "cli/ConsoleView.h"
#include "cli/CountingHttpClient.h"
#include "cli/DetailCommand.h"
#include "cli/GuildCommand.h"
#include "cli/HistoryCommand.h"
#include "cli/JsonOutput.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "lists/CharacterList.h"
#include "lists/ListColumns.h"
#include "lists/ListLineModel.h"
#include "lists/RowJson.h"
#include "model/WorkState.h"
#include "search/SearchEngine.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "watch/RefreshEngine.h"
#include "watch/WatchListFile.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr std::chrono::milliseconds kWorkerPoll{10};

int Fail(int status, const QString& text) {
    std::fprintf(stderr, "lumenrook-cli: %s\n", text.toUtf8().constData());
    return status;
}

QString ListFileError(const QString& path) {
    if (!QFileInfo::exists(path)) {
        return QStringLiteral("no watch list file at %1").arg(path);
    }
    return QStringLiteral(
               "cannot read a watch list from %1 (unreadable, empty, too long or in an unknown "
               "encoding)")
        .arg(path);
}

QString UnreachableError(const QString& tlsFailure) {
    const QString root = ServiceAddresses::Current().ServiceRoot();
    return QStringLiteral("the service is unreachable: no request got an answer from %1%2")
        .arg(root.isEmpty() ? QStringLiteral("the game's web services") : root,
             tlsFailure.isEmpty() ? QString() : QStringLiteral(" (TLS: %1)").arg(tlsFailure));
}

// The rows of the run's list, as read. A request that failed marked the row's line only, and
// the mark the line shows is the row's.
Json::Value RunDocument(const CommandLine& line, const CharacterList& list,
                        const ListLineModel& lines) {
    Json::Value document(Json::objectValue);
    document["command"] = line.command == CommandLine::Command::Search ? "search" : "refresh";
    Json::Value characters(Json::arrayValue);
    std::vector<CharacterRow> rows = list.Rows();
    for (size_t at = 0; at < rows.size(); ++at) {
        const QString shown = lines.Cell(static_cast<int>(at), ListColumns::kArtifactLevel);
        if (!shown.trimmed().isEmpty() && !FiniteNumber(shown)) {
            rows[at].artifactLevel = shown;
        }
        characters.append(RowJson::Row(rows[at]));
    }
    document["characters"] = characters;
    return document;
}

}  // namespace

int RunCommand(const CommandLine& line) {
    if (line.command == CommandLine::Command::History) {
        return RunHistory(line);
    }
    if (line.command == CommandLine::Command::Report) {
        return RunReport(line);
    }
    if (line.command == CommandLine::Command::Detail) {
        return RunDetail(line);
    }
    if (line.command == CommandLine::Command::Guild) {
        return RunGuild(line);
    }
    ServiceAddresses::ConfigureFromEnvironment();
    SettingsStore settings;
    SettingsFile::LoadRecord(settings);
    // The search saves the settings as the window's find button does; this front end has no
    // way to change them and leaves the file as the window last wrote it.
    settings.KeepFile();

    CurlHttpClient curl;
    CountingHttpClient http(curl);
    WorkState work;
    CharacterList list;
    ListLineModel lines;
    QEventLoop loop;
    QTimer workersEnded;
    workersEnded.setInterval(kWorkerPoll);
    QObject::connect(&workersEnded, &QTimer::timeout, &loop, [&work, &loop, &workersEnded] {
        // A worker's last line change is posted before it ends: queued behind it, the quit
        // comes after every change.
        if (work.liveWorkers.load() == 0) {
            workersEnded.stop();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        }
    });
    ConsoleView view([&work, &workersEnded] {
        // After the search's time-out, workers still waiting for an answer give up.
        work.abandon = 1;
        work.stop = 1;
        workersEnded.start();
    });

    // Its own count, so that the run's lines are printed before the history is written; its
    // write is waited for on the way out.
    std::atomic<int32_t> historyWrites{0};
    HistoryRecorder history(historyWrites, HistoryStore::DefaultPath());
    // Gone before the recorder waits for its write: the lines printed reach their reader
    // first, however long another writer holds the store.
    struct FlushFirst {
        ~FlushFirst() { std::fflush(stdout); }
    } flushFirst;
    const auto record = [&history](std::vector<CharacterRow> rows) {
        history.Record(std::move(rows), [](const QString& reason) {
            std::fprintf(stderr, "lumenrook-cli: history not saved: %s\n",
                         reason.toUtf8().constData());
        });
    };
    std::unique_ptr<SearchEngine> search;
    std::unique_ptr<RefreshEngine> refresh;
    if (line.command == CommandLine::Command::Search) {
        search = std::make_unique<SearchEngine>(http, settings, work, list, lines, view);
        search->OnRowsRead(record);
        search->StartSearch(line.argument);
    } else {
        if (!WatchListFile::LoadWatchList(line.argument, lines, list)) {
            return Fail(ExitStatus::kListFile,
                        ListFileError(line.argument.isEmpty() ? WatchListFile::ListFilePath()
                                                              : line.argument));
        }
        refresh = std::make_unique<RefreshEngine>(http, settings, work, list, lines, view);
        refresh->OnRowsRead(record);
        refresh->ToggleRefresh();
    }
    loop.exec();
    search.reset();
    refresh.reset();

    if (http.Unreachable()) {
        return Fail(ExitStatus::kUnreachable, UnreachableError(curl.TlsFailure()));
    }
    if (line.json) {
        return WriteOutput(JsonOutput(RunDocument(line, list, lines)));
    }
    const ListText::Links links = line.command == CommandLine::Command::Search
                                      ? ListText::Links::Search
                                      : ListText::Links::Watch;
    return WriteOutput(ListText::Document(lines, links, line.format).toUtf8());
}

int WriteOutput(const QByteArray& bytes) {
    const size_t size = static_cast<size_t>(bytes.size());
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size, stdout) == size && std::fflush(stdout) == 0) {
        return ExitStatus::kDone;
    }
    const int error = errno;
    return Fail(ExitStatus::kOutput,
                QStringLiteral("cannot write to standard output: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO))));
}
