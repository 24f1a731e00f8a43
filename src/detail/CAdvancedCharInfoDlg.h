#pragma once

#include "detail/CharacterDetail.h"
#include "detail/DetailDownload.h"
#include "detail/DetailReport.h"
#include "service/HttpClient.h"

#include <QDialog>
#include <QImage>

#include <memory>
#include <thread>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QScrollArea;
class SettingsStore;

// One character's detail window: the download's status line, the report of every statistic,
// the talent buttons, the keystone line, the raid rows and the character's picture. Modeless;
// any number can be open at once.
class CAdvancedCharInfoDlg : public QDialog, public DetailView {
    Q_OBJECT

public:
    struct Services {
        HttpClient& http;      // the web API
        HttpClient& pictures;  // the picture server
        const SettingsStore& settings;
        DetailHost& host;
    };

    CAdvancedCharInfoDlg(const CharacterRow& row, const Services& services, QWidget* owner);
    // Waits for its download and its picture, both abandoned first.
    ~CAdvancedCharInfoDlg() override;

    // Starts the download; the report follows when it succeeds.
    void StartDownload();

    QWidget* Control(int id) const;
    const QImage& Picture() const { return picture_; }

    void ShowDownloadStatus(const QString& text) override;
    void ShowTransferFailure(const QString& text) override;
    void DownloadEnded(bool succeeded, const CharacterDetail& detail) override;

signals:
    // The user closed the window; the owner's list lets go of it.
    void Closed(CAdvancedCharInfoDlg* window);
    // The picture has been downloaded and decoded, or given up (null image).
    void PictureSettled();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void CreateControls();
    void BuildReport();
    void ShowRaidProgress(int raid);
    void StartPicture();

    const Services services_;
    CharacterDetail detail_;
    DetailReport::Geometry geometry_;
    std::vector<QWidget*> reportControls_;
    QScrollArea* raidArea_ = nullptr;
    QImage picture_;
    CancelFlag pictureCancel_{0};
    std::thread pictureThread_;
    bool closing_ = false;
    // Last: its thread is joined before anything it touches goes away.
    std::unique_ptr<DetailDownload> download_;
};
