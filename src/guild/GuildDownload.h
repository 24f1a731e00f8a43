#pragma once

#include "guild/GuildMembers.h"
#include "guild/GuildRequest.h"
#include "guild/GuildRows.h"
#include "model/CharacterRow.h"
#include "service/HttpClient.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

class SettingsStore;

// A guild as a download read it: its members, and each member's row in the same order.
struct GuildDownloaded {
    GuildRoster roster;
    std::vector<CharacterRow> rows;
};

// What the guild download tells the window that started it. Called on the user interface
// thread only.
class GuildDownloadView {
public:
    virtual ~GuildDownloadView() = default;

    // The status line: progress, the completion text, verdicts.
    virtual void ShowGuildStatus(const QString& text) = 0;
    // The transfer itself failed.
    virtual void ShowTransferFailure(const QString& text) = 0;
    // The worker has ended; on success the guild holds every member the answer gave.
    virtual void DownloadEnded(bool succeeded, const GuildDownloaded& guild) = 0;
};

// One guild's members requested, read and turned into rows on a thread of its own, so that a
// guild of a thousand never holds up the window. Lives on the user interface thread; the
// window owns it.
class GuildDownload : public QObject {
    Q_OBJECT

public:
    GuildDownload(HttpClient& http, const SettingsStore& settings, GuildDownloadView& view);
    // Abandons a request under way and waits for the thread: nothing is told any more.
    ~GuildDownload() override;
    GuildDownload(const GuildDownload&) = delete;
    GuildDownload& operator=(const GuildDownload&) = delete;

    // Downloads the guild; its members' realms are looked up among the known ones (see
    // GuildRealms), and members on the guild's own realm that none names take the realm as it
    // was asked for as their slug. False, doing nothing, while a download still runs.
    bool Start(const GuildQuery& query, std::vector<KnownRealm> known);
    bool Running() const { return running_.load(); }
    // Abandons the request under way without a word; the view still hears the end, as a
    // failure, so that it knows when the next download may start.
    void Cancel() { cancel_ = 1; }

private:
    void Work(const GuildQuery& query, std::vector<KnownRealm> known);
    void PostToView(std::function<void()> change);

    HttpClient& http_;
    const SettingsStore& settings_;
    GuildDownloadView& view_;
    CancelFlag cancel_{0};
    std::atomic<bool> closing_{false};  // the window goes away: nothing is told any more
    std::atomic<bool> running_{false};
    std::thread thread_;
};
