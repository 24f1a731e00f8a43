#include "search/SearchEngine.h"

#include "lists/CharacterList.h"
#include "lists/ListLines.h"
#include "lists/ProfileToRow.h"
#include "model/WorkState.h"
#include "page/ProfilePage.h"
#include "search/SearchTexts.h"
#include "search/SearchView.h"
#include "service/ReferenceTables.h"
#include "service/ServiceRequest.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

#include <QMetaObject>

#include <thread>

namespace {

const char* const kSearchingStatus = "플레이어를 찾고 있습니다.";
const char* const kEmptyNameText = "플레이어 이름을 입력하세요.";
const char* const kTimeoutStatus = "검색 Timeout (10000ms)";
const char* const kSummaryFormat = "%d개의 서버에서 총 %d (110레벨 %d)개의 캐릭터를 찾았습니다.";
const char* const kKoreanLocale = "ko_KR";
const char* const kKoreaRegion = "Korea";

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

CharacterRow Target(const QString& locale, const QString& slug, const QString& realm,
                    const QString& name) {
    CharacterRow target;
    target.locale = locale;
    target.realmSlug = slug;
    target.realmName = realm;
    target.characterName = name;
    return target;
}

}  // namespace

SearchEngine::SearchEngine(HttpClient& http, const SettingsStore& settings, WorkState& work,
                           CharacterList& searchList, ListLineModel& searchLines, SearchView& view,
                           Timing timing)
    : http_(http),
      settings_(settings),
      work_(work),
      searchList_(searchList),
      searchLines_(searchLines),
      view_(view),
      timing_(timing),
      threads_(work.liveWorkers) {}

SearchEngine::~SearchEngine() {
    // Workers call back into this object until they end.
    work_.abandon = 1;
    work_.stop = 1;
    threads_.JoinAll();
}

void SearchEngine::PostToView(std::function<void()> change) {
    QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

template <typename Change>
void SearchEngine::ForCurrentRun(const std::shared_ptr<Run>& run, Change change) {
    PostToView([this, run, change = std::move(change)]() mutable {
        if (IsCurrent(*run)) {
            change();
        }
    });
}

void SearchEngine::StartSearch(const QString& characterName) {
    if (work_.busy != 0) {
        work_.stop = 1;
        view_.SetFindCaption(Text(SearchTexts::kFindCaption));
        view_.SetFindEnabled(false);
        return;
    }
    threads_.JoinFinished();
    view_.SetBusyState(false, view_.FindButtonId());
    view_.SetFindCaption(Text(SearchTexts::kStopCaption));
    const Settings settings = settings_.Snapshot();
    // The save waits for the disk (QSaveFile syncs); the window must not.
    threads_.Start([this] { SettingsFile::SaveRecord(settings_); });

    // The search's opening steps run here, on the user interface thread, so that a second
    // press of Enter can never start a second search before the busy flag is up.
    view_.ShowStatus(Text(kSearchingStatus));
    if (characterName.isEmpty()) {
        view_.ShowStatus(Text(kEmptyNameText));
        view_.ShowMessage(Text(kEmptyNameText));
        view_.SetBusyState(true, 0);
        view_.SetFindCaption(Text(SearchTexts::kFindCaption));
        return;
    }

    auto run = std::make_shared<Run>();
    run->onlyMaxLevel = settings.onlyMaxLevel != 0;
    run->quickSearch = settings.quickSearch != 0;
    std::vector<CharacterRow> targets;
    bool pageWorkers = true;
    if (settings.only1Realm != 0) {
        targets.push_back(Target(settings.locale, settings.slug, settings.realm, characterName));
        pageWorkers = settings.region == QLatin1StringView(kKoreaRegion);
    } else {
        for (const auto& realm : ReferenceTables::kKoreanRealms) {
            const QString name = Text(realm.name);
            targets.push_back(Target(Text(kKoreanLocale), name, name, characterName));
        }
    }
    run->realmsStarted = static_cast<int32_t>(targets.size());

    work_.busy = 1;
    work_.stop = 0;
    {
        std::lock_guard lock(mutex_);
        run->generation = ++generation_;
        searchLines_.ClearLines();
        run->lineEpoch = searchLines_.Epoch();
        searchList_.ClearRows();
        run->listGeneration = searchList_.Generation();
    }
    view_.SetProgress(0);
    threads_.Start([this, run, targets = std::move(targets), pageWorkers]() mutable {
        RunSearch(std::move(run), std::move(targets), pageWorkers);
    });
}

void SearchEngine::RunSearch(std::shared_ptr<Run> run, std::vector<CharacterRow> targets,
                             bool pageWorkers) {
    // Starts are kept on a 10 ms beat from the first: pausing 10 ms after each start would
    // add every thread's creation time to all the realms after it.
    auto nextStart = std::chrono::steady_clock::now();
    for (const CharacterRow& target : targets) {
        threads_.Start([this, run, target, pageWorkers] {
            if (pageWorkers) {
                PageSearchWorker(run, target);
            } else {
                ApiSearchWorker(run, target);
            }
        });
        nextStart += timing_.workerStagger;
        std::this_thread::sleep_until(nextStart);
    }

    const auto started = std::chrono::steady_clock::now();
    while (run->realmsDone < run->realmsStarted) {
        if (std::chrono::steady_clock::now() - started > timing_.timeout) {
            ForCurrentRun(run, [this] { view_.ShowStatus(Text(kTimeoutStatus)); });
            break;
        }
        std::this_thread::sleep_for(timing_.poll);
    }

    std::vector<CharacterRow> read;
    {
        std::lock_guard lock(mutex_);
        read.swap(run->read);
    }
    // Rows of a search replaced by a newer one were read all the same.
    PostToView([this, read = std::move(read)]() mutable {
        if (rowsRead_) {
            rowsRead_(std::move(read));
        }
    });

    work_.busy = 0;
    ForCurrentRun(run, [this] {
        view_.SetBusyState(true, 0);
        view_.SetFindCaption(Text(SearchTexts::kFindCaption));
        view_.FocusNameBox();
    });
}

void SearchEngine::PageSearchWorker(const std::shared_ptr<Run>& run, const CharacterRow& target) {
    CharacterRow row;
    CopyRow(row, target);
    QString page;
    // A page already being read when the stop comes is read to its end and listed.
    if (work_.stop == 0 &&
        DownloadProfilePage(http_, row.realmName, row.characterName, page, &work_.abandon) &&
        ReadProfilePage(page, row, run->found) && (!run->onlyMaxLevel || IsMaxLevel(row))) {
        const int index = AddSearchLine(run, row);
        if (index >= 0 && !run->quickSearch) {
            const LineRef line{&searchLines_, index, run->lineEpoch, &searchList_,
                               run->listGeneration};
            ShowLineProgress(line, row, Text(kDownloadAttemptText));
            std::string answer;
            const auto progress = [&line, &row](const QString& text) {
                ShowLineProgress(line, row, text);
            };
            if (RequestListRowProfile(http_, settings_, work_.stop, row, progress, answer)) {
                if (FillRowFromProfile(answer, row, settings_.Snapshot())) {
                    KeepRead(run, row);
                }
                ReplaceRow(run, index, row);
            }
            UpdateListLine(line, row);
        }
    }
    Finish(run);
}

void SearchEngine::ApiSearchWorker(const std::shared_ptr<Run>& run, const CharacterRow& target) {
    CharacterRow row;
    CopyRow(row, target);
    std::string answer;
    if (RequestListRowProfile(http_, settings_, work_.stop, row, {}, answer)) {
        const bool documentRead = FillRowFromProfile(answer, row, settings_.Snapshot());
        CountFound(run->found, row);
        if ((!run->onlyMaxLevel || IsMaxLevel(row)) && AddSearchLine(run, row) >= 0 &&
            documentRead) {
            KeepRead(run, row);
        }
    }
    Finish(run);
}

void SearchEngine::Finish(const std::shared_ptr<Run>& run) {
    const int32_t done = ++run->realmsDone;
    const int percent = static_cast<int>(static_cast<float>(done) /
                                         static_cast<float>(run->realmsStarted) * 100.0f);
    // Read after this worker counted itself done: the worker that counts the last realm sees
    // every character found.
    const QString summary = QString::asprintf(kSummaryFormat, done, run->found.characters.load(),
                                              run->found.level110.load());
    ForCurrentRun(run, [this, run, done, percent, summary] {
        // Two workers finishing together may have their posts applied in either order; one
        // that counts fewer realms than the one shown is older and must not replace it.
        if (done <= run->shownDone) {
            return;
        }
        run->shownDone = done;
        view_.SetProgress(percent);
        view_.ShowStatus(summary);
    });
}

int SearchEngine::AddSearchLine(const std::shared_ptr<Run>& run, const CharacterRow& row) {
    std::lock_guard lock(mutex_);
    if (!IsCurrent(*run)) {
        return -1;
    }
    const int index = run->lineCounter++;
    searchList_.AppendRow(row);
    LineCells cells = LineCellsFor(row);
    cells[ListColumns::kNumber] = QString::number(index);
    // Posted under the lock, so the lines arrive in the order of their numbers.
    ListLineModel* lines = &searchLines_;
    QMetaObject::invokeMethod(
        lines,
        [lines, index, cells, epoch = run->lineEpoch] {
            if (lines->Epoch() == epoch) {
                lines->InsertLine(index, cells);
                lines->RevealLine(index);
            }
        },
        Qt::QueuedConnection);
    return index;
}

void SearchEngine::ReplaceRow(const std::shared_ptr<Run>& run, int index, const CharacterRow& row) {
    std::lock_guard lock(mutex_);
    if (IsCurrent(*run)) {
        // Rows taken out of the list since (a move or a delete after a time-out) moved the
        // others to other indexes.
        searchList_.ReplaceRowAtIf(index, row, run->listGeneration);
    }
}

void SearchEngine::KeepRead(const std::shared_ptr<Run>& run, const CharacterRow& row) {
    std::lock_guard lock(mutex_);
    run->read.push_back(row);
}
