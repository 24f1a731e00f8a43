#pragma once

#include "service/HttpClient.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>

class RealmLists;
class SettingsStore;

// What the realm download tells the settings dialog. Called on the user interface thread
// only.
class RealmDownloadView {
public:
    virtual ~RealmDownloadView() = default;

    // The download's status label: progress, the completion text, verdicts.
    virtual void ShowRealmStatus(const QString& text) = 0;
    // The transfer itself failed: the dialog's message box.
    virtual void ShowTransferFailure(const QString& text) = 0;
    // The worker has ended; on success the lists hold the region's realms.
    virtual void DownloadEnded(bool succeeded) = 0;
};

// The realm list download of the settings dialog: one region's realm status requested and
// filed into the realm lists on a thread of its own. Lives on the user interface thread; the
// dialog owns it.
class RealmDownload : public QObject {
    Q_OBJECT

public:
    RealmDownload(HttpClient& http, const SettingsStore& settings, RealmLists& lists,
                  RealmDownloadView& view);
    // Abandons a request under way and waits for the thread: nothing is told any more.
    ~RealmDownload() override;
    RealmDownload(const RealmDownload&) = delete;
    RealmDownload& operator=(const RealmDownload&) = delete;

    // Empties the lists of the given locales (the region's, with their downloaded flags kept)
    // and downloads the realm status of the locale's region. False, doing nothing, while a
    // download still runs.
    bool Start(const QString& locale, const QStringList& emptiedLocales);
    bool Running() const { return running_.load(); }

private:
    void Work(QString locale);
    void PostToView(std::function<void()> change);

    HttpClient& http_;
    const SettingsStore& settings_;
    RealmLists& lists_;
    RealmDownloadView& view_;
    CancelFlag cancel_{0};
    std::atomic<bool> running_{false};
    std::thread thread_;
};
