/*
 * Runs one realm status request at a time on a worker thread and files the answer into the realm
 * lists. Start empties the lists and launches Work; what Work has to tell the view goes through
 * PostToView, which queues it onto the thread this object lives on. The cancel flag, raised only
 * by the destructor, ends the transfer and silences later posts.
 */
#include "config/RealmDownload.h"

#include "config/RealmLists.h"
#include "service/ServiceRequest.h"
#include "settings/Settings.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <memory>
#include <string>

namespace {

const char* const kAttemptText = "Realm 정보 다운로드 시도";

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Hands every request the download's own cancel flag, so that the dialog closing mid-download
// ends the transfer at once instead of after the client's time-outs.
class AbandonableClient : public HttpClient {
public:
    AbandonableClient(HttpClient& client, const CancelFlag& cancel)
        : client_(client), cancel_(cancel) {}

    std::unique_ptr<HttpResponse> Open(const QString& address, const CancelFlag*) override {
        return client_.Open(address, &cancel_);
    }

private:
    HttpClient& client_;
    const CancelFlag& cancel_;
};

}  // namespace

RealmDownload::RealmDownload(HttpClient& http, const SettingsStore& settings, RealmLists& lists,
                             RealmDownloadView& view)
    : http_(http), settings_(settings), lists_(lists), view_(view) {}

RealmDownload::~RealmDownload() {
    // Raised before the join, which would otherwise wait for the whole transfer. Calls still
    // queued are dropped by Qt along with this object, their receiver.
    cancel_ = 1;
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool RealmDownload::Start(const QString& locale, const QStringList& emptiedLocales) {
    if (running_.load()) {
        return false;
    }
    lists_.EmptyLocales(emptiedLocales);
    // The last download has told its end already; its thread is ending or has ended.
    if (thread_.joinable()) {
        // Assigning to a thread that is still joinable would terminate the program.
        thread_.join();
    }
    // Set before the thread exists: set afterwards, it could overwrite the false a quick Work has
    // already stored, and Start would refuse from then on.
    running_ = true;
    thread_ = std::thread([this, locale] { Work(locale); });
    return true;
}

void RealmDownload::PostToView(std::function<void()> change) {
    if (cancel_.load() != 0) {
        return;
    }
    QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

void RealmDownload::Work(QString locale) {
    // The label as the request last left it, read back for the parse's texts.
    QString shown = Text(kAttemptText);
    PostToView([this, shown] { view_.ShowRealmStatus(shown); });
    RequestWindowTexts texts;
    texts.showLabel = [this, &shown](const QString& text) {
        shown = text;
        // The queued call runs after this callback has returned, so it carries its own copy of the
        // text.
        PostToView([this, text] { view_.ShowRealmStatus(text); });
    };
    texts.showMessageBox = [this](const QString& text) {
        PostToView([this, text] { view_.ShowTransferFailure(text); });
    };

    AbandonableClient client(http_, cancel_);
    std::string answer;
    const bool succeeded = RequestRealmStatus(client, settings_, locale, texts, answer);
    if (succeeded) {
        const QString parsing = shown + Text(ServiceRequest::kParsingSuffix);
        PostToView([this, parsing] { view_.ShowRealmStatus(parsing); });
        QElapsedTimer timer;
        timer.start();
        lists_.FileRealmStatus(answer);
        // Built on shown again, not on parsing, so the parsed text replaces the suffix instead of
        // following it.
        const QString parsed = shown + QString::asprintf(ServiceRequest::kParsedFormat,
                                                         static_cast<int>(timer.elapsed()));
        PostToView([this, parsed] { view_.ShowRealmStatus(parsed); });
    }
    // Cleared before the end is posted, so that DownloadEnded finds Running false and may call
    // Start again.
    running_ = false;
    PostToView([this, succeeded] { view_.DownloadEnded(succeeded); });
}
