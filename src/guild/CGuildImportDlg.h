#pragma once

#include "guild/GuildDownload.h"
#include "guild/GuildImportRules.h"
#include "guild/GuildImports.h"
#include "model/CharacterRow.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CharacterList;
class GuildMemberModel;
class HttpClient;
class ListLineModel;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class SettingsStore;

// The watch list a guild is imported into: its lines and rows, and the removal of lines with
// their rows as the Delete key does it.
struct GuildImportList {
    ListLineModel& lines;
    CharacterList& rows;
    std::function<void(const std::vector<int>&)> deleteLines;
};

// The guild import window: a guild looked up on a realm, its members shown with the kept
// ranks and levels checked, and the checked ones added to the watch list; a guild imported
// before also shows who has left it since, and offers to remove them. Modeless, so the watch
// list stays in reach; its owner creates it once and shows it on request.
class CGuildImportDlg : public QDialog, public GuildDownloadView {
    Q_OBJECT

public:
    static constexpr int kRealmList = 1201;
    static constexpr int kGuildEdit = 1202;
    static constexpr int kFirstRankBox = 1203;
    static constexpr int kLastRankBox = 1204;
    static constexpr int kMinimumLevelBox = 1205;
    static constexpr int kFindButton = 1206;
    static constexpr int kMemberList = 1207;
    static constexpr int kCheckedLabel = 1208;
    static constexpr int kLeftLabel = 1209;
    static constexpr int kLeftList = 1210;
    static constexpr int kStatusLabel = 1211;
    static constexpr int kAddButton = 1212;
    static constexpr int kCloseButton = 1213;

    CGuildImportDlg(HttpClient& http, const SettingsStore& settings, GuildImportList list,
                    QWidget* owner);
    // Abandons a download under way and waits for its thread.
    ~CGuildImportDlg() override;

    // Offers the realms as the settings now stand and shows the window in front.
    void Show();
    // What the main window's busy state switches: no rows join the list while work runs.
    void EnableImport(bool enable);

    // Every control by its id; null for an id the window does not have.
    QWidget* Control(int id) const;

    void ShowGuildStatus(const QString& text) override;
    void ShowTransferFailure(const QString& text) override;
    void DownloadEnded(bool succeeded, const GuildDownloaded& guild) override;

    // Closing abandons a download under way without waiting for it.
    void done(int result) override;

private:
    enum class Download { Idle, Running, Stopping };

    void CreateControls();
    void FindOrStop();
    void ApplyFilter();
    void ShowCounts();
    void ShowLeft();
    void AddChecked();
    void UpdateButtons();
    GuildFilter CurrentFilter() const;

    const SettingsStore& settings_;
    GuildImportList list_;
    GuildImportRules::RealmChoices realms_;

    QComboBox* realmList_ = nullptr;
    QSpinBox* firstRank_ = nullptr;
    QSpinBox* lastRank_ = nullptr;
    QSpinBox* minimumLevel_ = nullptr;
    QPushButton* find_ = nullptr;
    QPushButton* add_ = nullptr;
    QLabel* checked_ = nullptr;
    QTableView* memberView_ = nullptr;
    QLabel* leftTitle_ = nullptr;
    QTableView* leftView_ = nullptr;
    QLabel* status_ = nullptr;
    GuildMemberModel* members_ = nullptr;
    GuildMemberModel* left_ = nullptr;

    Download download_ = Download::Idle;
    QString askedLocale_;
    bool importEnabled_ = true;
    // The guild the members belong to, as its answer names it, with every member's row and
    // the rows of its last import (none when the record could not be read).
    std::optional<GuildImports::Guild> guild_;
    std::vector<CharacterRow> memberRows_;
    int leftOut_ = 0;
    std::optional<std::vector<CharacterRow>> lastImport_;
    // Last: its thread is joined before anything it touches goes away.
    std::unique_ptr<GuildDownload> downloader_;
};
