/*
 * Runs one profile download on its own thread. Start hands a copy of the detail to Work, which
 * requests the document, parses it into that copy and sends the result back. The host is called
 * straight from the worker, while every call to the view is queued to this object's thread.
 */
#include "detail/DetailDownload.h"

#include "service/ServiceRequest.h"
#include "settings/Settings.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <string>

namespace {

const char* const kCollectingStatus = "캐릭터 상세정보 수집중입니다...";
const char* const kCollectedStatus = "캐릭터 상세정보 수집완료";
const char* const kAttemptText = "캐릭터 정보 다운로드 시도";

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

DetailDownload::DetailDownload(HttpClient& http, const SettingsStore& settings, DetailHost& host,
                               DetailView& view)
    : http_(http), settings_(settings), host_(host), view_(view) {}

DetailDownload::~DetailDownload() {
    // Set before the join, which would otherwise wait for the whole request. Calls still queued
    // for this object are dropped by Qt when it is destroyed.
    cancel_ = 1;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void DetailDownload::Start(const CharacterDetail& detail) {
    // A finished thread stays joinable until it is joined, so a second Start does nothing even
    // after the first download has ended.
    if (thread_.joinable()) {
        return;
    }
    // Raised before the thread starts, so that a close at any moment sees the work.
    running_ = true;
    thread_ = std::thread([this, detail] { Work(detail); });
}

void DetailDownload::PostToView(std::function<void()> change) {
    QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

void DetailDownload::Work(CharacterDetail detail) {
    host_.SetBusyState(false, 0);
    host_.ShowStatus(Text(kCollectingStatus));
    PostToView([this] { view_.ShowDownloadStatus(Text(kAttemptText)); });

    // The status line as the request last left it, read back for the parse's texts.
    QString shown = Text(kAttemptText);
    RequestWindowTexts texts;
    // These callbacks refer to locals of Work, so they are valid only while it runs.
    texts.showLabel = [this, &shown](const QString& text) {
        shown = text;
        PostToView([this, text] { view_.ShowDownloadStatus(text); });
    };
    texts.showMessageBox = [this](const QString& text) {
        PostToView([this, text] { view_.ShowTransferFailure(text); });
    };
    // The marker goes into the worker's copy; a successful parse overwrites it with the real
    // artifact level.
    texts.setMarker = [&detail](const QString& marker) { detail.artifactLevel = marker; };

    std::string answer;
    const bool succeeded =
        RequestDetailProfile(http_, settings_, detail.locale, detail.realm, detail.name, texts,
                             answer, SystemPacing(), &cancel_);
    if (succeeded) {
        const QString parsing = shown + Text(ServiceRequest::kParsingSuffix);
        PostToView([this, parsing] { view_.ShowDownloadStatus(parsing); });
        QElapsedTimer timer;
        timer.start();
        // The text has passed the request's own parse already.
        ParseProfile(answer, detail);
        const QString parsed = shown + QString::asprintf(ServiceRequest::kParsedFormat,
                                                         static_cast<int>(timer.elapsed()));
        PostToView([this, parsed] { view_.ShowDownloadStatus(parsed); });
    }

    // Whatever the outcome, and even while another window still downloads.
    host_.ShowStatus(Text(kCollectedStatus));
    host_.SetBusyState(true, 0);
    // Cleared before the last call is queued, so Running() is already false when the view receives
    // DownloadEnded.
    running_ = false;
    PostToView([this, succeeded, detail] { view_.DownloadEnded(succeeded, detail); });
}
