#pragma once

#include "detail/CharacterDetail.h"
#include "service/HttpClient.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

class SettingsStore;

// What a detail window's download needs of the main window. Called from the download's own
// thread: the main window's side must be safe to call from any thread.
class DetailHost {
public:
    virtual ~DetailHost() = default;

    virtual void ShowStatus(const QString& text) = 0;
    virtual void SetBusyState(bool enable, int exceptId) = 0;
};

// What the download tells its own window. Called on the user interface thread only.
class DetailView {
public:
    virtual ~DetailView() = default;

    // The status line of the window (progress, the completion text, verdicts).
    virtual void ShowDownloadStatus(const QString& text) = 0;
    // The transfer itself failed: the window's message box.
    virtual void ShowTransferFailure(const QString& text) = 0;
    // The worker has ended; on success the detail is filled from the profile document.
    virtual void DownloadEnded(bool succeeded, const CharacterDetail& detail) = 0;
};

// The download of one detail window: the character's whole profile document, requested and
// read on a thread of its own while every window stays usable. Lives on the user interface
// thread; the window owns it.
class DetailDownload : public QObject {
    Q_OBJECT

public:
    DetailDownload(HttpClient& http, const SettingsStore& settings, DetailHost& host,
                   DetailView& view);
    // Abandons a request under way and waits for the thread: nothing is told any more.
    ~DetailDownload() override;
    DetailDownload(const DetailDownload&) = delete;
    DetailDownload& operator=(const DetailDownload&) = delete;

    // Starts the download for the detail's locale, realm and name. Once only.
    void Start(const CharacterDetail& detail);
    bool Running() const { return running_.load(); }

private:
    void Work(CharacterDetail detail);
    void PostToView(std::function<void()> change);

    HttpClient& http_;
    const SettingsStore& settings_;
    DetailHost& host_;
    DetailView& view_;
    CancelFlag cancel_{0};
    std::atomic<bool> running_{false};
    std::thread thread_;
};
