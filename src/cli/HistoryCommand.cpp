#include "cli/HistoryCommand.h"

#include "cli/JsonOutput.h"
#include "history/HistoryClock.h"
#include "history/HistoryStore.h"
#include "history/RosterHistory.h"
#include "history/RosterReport.h"
#include "lists/CharacterList.h"
#include "lists/ListLineModel.h"
#include "watch/ListText.h"
#include "watch/WatchListFile.h"

#include <QSaveFile>

#include <cstdio>
#include <variant>

namespace {

// The roster history of the command's list, or the exit status of its failure (told on
// standard error).
std::variant<std::vector<RosterHistory::Line>, int> ReadRoster(const CommandLine& line) {
    ListLineModel lines;
    CharacterList list;
    if (!WatchListFile::LoadWatchList(line.argument, lines, list)) {
        std::fprintf(stderr, "lumenrook-cli: cannot read a watch list from %s\n",
                     (line.argument.isEmpty() ? WatchListFile::ListFilePath() : line.argument)
                         .toUtf8()
                         .constData());
        return ExitStatus::kListFile;
    }
    HistoryStore store(HistoryStore::DefaultPath());
    auto roster = RosterHistory::Read(store, list.Rows(), line.days);
    if (!roster) {
        std::fprintf(stderr, "lumenrook-cli: cannot read the history: %s\n",
                     store.Error().toUtf8().constData());
        return ExitStatus::kHistoryStore;
    }
    return std::move(*roster);
}

}  // namespace

int RunHistory(const CommandLine& line) {
    const auto read = ReadRoster(line);
    if (const int* status = std::get_if<int>(&read)) {
        return *status;
    }
    const auto& roster = std::get<std::vector<RosterHistory::Line>>(read);

    QByteArray text;
    if (line.json) {
        text = JsonOutput(RosterHistory::Document(roster, line.days));
    } else {
        QString records = ListText::Record(RosterHistory::HeaderCells(), line.format);
        for (const RosterHistory::Line& character : roster) {
            records += ListText::Record(RosterHistory::Cells(character), line.format);
        }
        text = records.toUtf8();
    }
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    return ExitStatus::kDone;
}

int RunReport(const CommandLine& line) {
    const auto read = ReadRoster(line);
    if (const int* status = std::get_if<int>(&read)) {
        return *status;
    }
    const QByteArray page = RosterReport::Build(std::get<std::vector<RosterHistory::Line>>(read),
                                                line.days, HistoryNow())
                                .toUtf8();
    // Replaced whole or not at all, so a page already shared is never left half written.
    QSaveFile file(line.output);
    if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size() || !file.commit()) {
        std::fprintf(stderr, "lumenrook-cli: cannot write the report to %s: %s\n",
                     line.output.toUtf8().constData(), file.errorString().toUtf8().constData());
        return ExitStatus::kReportFile;
    }
    return ExitStatus::kDone;
}
