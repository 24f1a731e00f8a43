/*
 * Runs one guild lookup at a time on a thread of its own. Start launches Work, which requests the
 * members, turns the answer into a roster and rows, and reports through PostToView, so the view is
 * called only on the thread this object lives in. The flags cancel_, running_ and closing_ are
 * what the two threads share meanwhile.
 */
#include "guild/GuildDownload.h"

#include "guild/GuildTexts.h"
#include "service/ServiceRequest.h"
#include "settings/Settings.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <memory>
#include <string>

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

GuildDownload::GuildDownload(HttpClient& http, const SettingsStore& settings,
                             GuildDownloadView& view)
    : http_(http), settings_(settings), view_(view) {}

// closing_ comes first so that the worker posts nothing more while the join waits for it.
GuildDownload::~GuildDownload() {
    closing_ = true;
    cancel_ = 1;
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool GuildDownload::Start(const GuildQuery& query, std::vector<KnownRealm> known) {
    if (running_.load()) {
        return false;
    }
    // The last download has told its end already; its thread is ending or has ended.
    if (thread_.joinable()) {
        thread_.join();
    }
    cancel_ = 0;
    // Set here and not in Work, so that a second Start is refused even before the thread gets
    // going.
    running_ = true;
    thread_ = std::thread(
        [this, query, known = std::move(known)]() mutable { Work(query, std::move(known)); });
    return true;
}

// This object is the call's context: calls still queued when it is destroyed are dropped and never
// reach the view.
void GuildDownload::PostToView(std::function<void()> change) {
    if (closing_.load()) {
        return;
    }
    QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

void GuildDownload::Work(const GuildQuery& query, std::vector<KnownRealm> known) {
    // The status as the request last left it, read back for the reading's texts.
    QString shown = Text(GuildTexts::kAttemptText);
    const auto show = [this, &shown](const QString& text) {
        shown = text;
        PostToView([this, text] { view_.ShowGuildStatus(text); });
    };
    show(shown);
    RequestWindowTexts texts;
    texts.showLabel = show;
    texts.showMessageBox = [this](const QString& text) {
        PostToView([this, text] { view_.ShowTransferFailure(text); });
    };

    std::string answer;
    auto guild = std::make_shared<GuildDownloaded>();
    bool succeeded =
        RequestGuildMembers(http_, settings_, query, texts, answer, SystemPacing(), &cancel_);
    if (succeeded) {
        const QString before = shown;
        show(before + Text(ServiceRequest::kParsingSuffix));
        QElapsedTimer timer;
        timer.start();
        std::optional<GuildRoster> roster = ReadGuildMembers(answer);
        succeeded = roster.has_value();
        if (succeeded) {
            // Added before the list is moved into MemberRows; the roster itself is moved only
            // after its members have been read.
            known.push_back({roster->realm, query.realm});
            guild->rows = MemberRows(roster->members, {query.locale, std::move(known)});
            guild->roster = std::move(*roster);
            show(before + QString::asprintf(ServiceRequest::kParsedFormat,
                                            static_cast<int>(timer.elapsed())));
        } else {
            show(Text(ServiceRequest::kNotJsonText));
        }
    }
    // Cleared before the end is posted, or a Start made in answer to it could be refused.
    running_ = false;
    PostToView([this, succeeded, guild] { view_.DownloadEnded(succeeded, *guild); });
}
