#include "cli/HistoryCommand.h"

#include "cli/JsonOutput.h"
#include "history/HistoryStore.h"
#include "history/RosterHistory.h"
#include "lists/CharacterList.h"
#include "lists/ListLineModel.h"
#include "watch/ListText.h"
#include "watch/WatchListFile.h"

#include <cstdio>

int RunHistory(const CommandLine& line) {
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
    const auto roster = RosterHistory::Read(store, list.Rows(), line.days);
    if (!roster) {
        std::fprintf(stderr, "lumenrook-cli: cannot read the history: %s\n",
                     store.Error().toUtf8().constData());
        return ExitStatus::kHistoryStore;
    }

    QByteArray text;
    if (line.json) {
        text = JsonOutput(RosterHistory::Document(*roster, line.days));
    } else {
        QString records = ListText::Record(RosterHistory::HeaderCells(), line.format);
        for (const RosterHistory::Line& character : *roster) {
            records += ListText::Record(RosterHistory::Cells(character), line.format);
        }
        text = records.toUtf8();
    }
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    return ExitStatus::kDone;
}
