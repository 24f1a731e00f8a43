#pragma once

#include "config/RealmDownload.h"
#include "config/RealmLists.h"
#include "service/HttpClient.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class SettingsStore;

// The settings dialog: the API key, the option boxes, the single-realm search's region,
// locale and realm with the realm list download, and the folder buttons. Modeless; its owner
// creates it hidden once and shows it on request. OK and Apply change the settings record in
// memory only.
class CConfigDlg : public QDialog, public RealmDownloadView {
    Q_OBJECT

public:
    // The folder buttons, wired by the owner.
    static constexpr int kProgramFolderButton = 1093;
    static constexpr int kInstallFolderButton = 1094;
    static constexpr int kLogFolderButton = 1095;
    static constexpr int kAddonFolderButton = 1096;

    // quickSearch reads the main window's quick search box, which the record takes on OK and
    // Apply.
    CConfigDlg(SettingsStore& settings, std::function<bool()> quickSearch, HttpClient& http,
               QWidget* owner);
    // Waits for a realm download, abandoned first.
    ~CConfigDlg() override;

    // Fills the controls from the settings record and shows the dialog.
    void Show();
    // The region, locale and realm lists and the Search Realm button.
    void EnableSingleRealmControls(bool enable);
    // What the main window's busy state switches: the key, the option boxes, OK and Apply.
    void EnableControls(bool enable);

    // Every control by its id; null for an id the dialog does not have.
    QWidget* Control(int id) const;

    void ShowRealmStatus(const QString& text) override;
    void ShowTransferFailure(const QString& text) override;
    void DownloadEnded(bool succeeded) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void RegionChanged();
    void LocaleChanged();
    void SingleRealmClicked();
    void CopyControls();
    void SearchRealm();

    QString TypedKey() const;
    QComboBox* Combo(int id) const;
    QCheckBox* Box(int id) const;

    SettingsStore& settings_;
    // What the realm download asks with: the record, but with the key as typed, so that a key
    // pasted a moment ago lists the realms before OK or Apply take it.
    SettingsStore downloadSettings_;
    std::function<bool()> quickSearch_;
    RealmLists lists_;
    // Last: its thread is joined before anything it touches goes away.
    std::unique_ptr<RealmDownload> download_;
};
