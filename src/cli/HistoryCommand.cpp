#include "cli/HistoryCommand.h"

#include "cli/CommandRun.h"
#include "cli/JsonOutput.h"
#include "history/HistoryClock.h"
#include "history/HistoryStore.h"
#include "history/RosterHistory.h"
#include "history/RosterPeriod.h"
#include "history/RosterReport.h"
#include "lists/CharacterList.h"
#include "lists/ListLineModel.h"
#include "settings/HistorySettingsFile.h"
#include "settings/SettingsFile.h"
#include "watch/ListText.h"
#include "watch/WatchListFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <variant>

namespace {

QString ListFileOf(const CommandLine& line) {
    return line.argument.isEmpty() ? WatchListFile::ListFilePath() : line.argument;
}

// Whether both paths name one existing file, through links and other names alike.
bool SameFile(const QString& one, const QString& other) {
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::path(one.toStdU16String()),
                                       std::filesystem::path(other.toStdU16String()), error);
}

// Why the report must not be written to the output, if it must not: like every save, only
// over a regular file or where nothing is, and never over a file the program keeps.
std::optional<QString> RefusedOutput(const CommandLine& line) {
    const QFileInfo output(line.output);
    if (output.exists() ? !output.isFile() : output.isSymLink()) {
        return QStringLiteral("not a regular file");
    }
    const QString store = HistoryStore::DefaultPath();
    const std::pair<QString, const char*> kept[] = {
        {store, "the history store"},
        {store + QStringLiteral("-wal"), "the history store's log"},
        {store + QStringLiteral("-shm"), "the history store's index"},
        {store + QStringLiteral("-journal"), "the history store's journal"},
        {SettingsFile::DefaultPath(), "the settings file"},
        {HistorySettingsFile::DefaultPath(), "the history's settings file"},
        {ListFileOf(line), "the watch list file being reported"},
    };
    for (const auto& [path, what] : kept) {
        if (SameFile(line.output, path)) {
            return QStringLiteral("it is %1").arg(QString::fromUtf8(what));
        }
    }
    return std::nullopt;
}

// The minimum item level the window keeps; a file that cannot be read is said and left out.
std::optional<double> MinimumItemLevel() {
    HistorySettings settings;
    const QString path = HistorySettingsFile::DefaultPath();
    if (HistorySettingsFile::Load(path, settings) == HistorySettingsFile::LoadResult::Unreadable) {
        std::fprintf(stderr, "lumenrook-cli: cannot read %s; no minimum item level\n",
                     path.toUtf8().constData());
    }
    return settings.minimumItemLevel;
}

// The roster's period for the command's list, or the exit status of its failure (told on
// standard error).
std::variant<RosterPeriod, int> ReadPeriod(const CommandLine& line) {
    ListLineModel lines;
    CharacterList list;
    if (!WatchListFile::LoadWatchList(line.argument, lines, list)) {
        std::fprintf(stderr, "lumenrook-cli: cannot read a watch list from %s\n",
                     ListFileOf(line).toUtf8().constData());
        return ExitStatus::kListFile;
    }
    PeriodRequest request;
    request.roster = list.Rows();
    request.days = line.days;
    request.nowUtc = HistoryNow();
    request.minimumItemLevel = MinimumItemLevel();
    HistoryStore store(HistoryStore::DefaultPath());
    auto period = RosterPeriod::Read(store, request);
    if (!period) {
        std::fprintf(stderr, "lumenrook-cli: cannot read the history: %s\n",
                     store.Error().toUtf8().constData());
        return ExitStatus::kHistoryStore;
    }
    return std::move(*period);
}

}  // namespace

int RunHistory(const CommandLine& line) {
    const auto read = ReadPeriod(line);
    if (const int* status = std::get_if<int>(&read)) {
        return *status;
    }
    const auto& period = std::get<RosterPeriod>(read);

    if (line.json) {
        return WriteOutput(JsonOutput(RosterHistory::Document(period)));
    }
    QString records = ListText::Record(RosterHistory::HeaderCells(), line.format);
    for (const PeriodCharacter& character : period.characters) {
        records += ListText::Record(RosterHistory::Cells(character), line.format);
    }
    return WriteOutput(records.toUtf8());
}

int RunReport(const CommandLine& line) {
    const auto fail = [&line](const QString& reason) {
        std::fprintf(stderr, "lumenrook-cli: cannot write the report to %s: %s\n",
                     line.output.toUtf8().constData(), reason.toUtf8().constData());
        return ExitStatus::kReportFile;
    };
    if (const auto refused = RefusedOutput(line)) {
        return fail(*refused);
    }
    const auto read = ReadPeriod(line);
    if (const int* status = std::get_if<int>(&read)) {
        return *status;
    }
    const QByteArray page = RosterReport::Build(std::get<RosterPeriod>(read)).toUtf8();
    // Replaced whole or not at all, so a page already shared is never left half written.
    QSaveFile file(line.output);
    if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size() || !file.commit()) {
        return fail(file.errorString());
    }
    return ExitStatus::kDone;
}
