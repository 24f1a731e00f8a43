#pragma once

#include "history/WeeklyWork.h"
#include "model/CharacterRow.h"

#include <QDialog>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ChartView;
class QAbstractItemModel;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class WeeklyTableModel;

// The 주간 변화 window: the watch list's characters over a period of their history, as a
// summary a raid leader reads at a glance, a table and two charts, with the report of the
// period to save. It shows the period the work reads for it and decides nothing itself.
class CWeeklyChangesDlg : public QDialog {
    Q_OBJECT

public:
    // Where the window gets its roster and the history's state, all on the user interface
    // thread.
    struct Sources {
        // The watch list as it stands, saved or not.
        std::function<std::vector<CharacterRow>()> roster;
        // Why the history's latest write failed; empty while none has.
        std::function<QString()> historyFailure;
        // The watch list's lines: when lines come or go, the roster is read again.
        const QAbstractItemModel* rosterLines = nullptr;
    };

    CWeeklyChangesDlg(WeeklyWork& work, Sources sources, QWidget* parent = nullptr);
    ~CWeeklyChangesDlg() override;

    // The period shown last; none before the first read has come, or when it failed.
    std::shared_ptr<const RosterPeriod> Period() const { return period_; }
    // Whether a read asked for has not come yet.
    bool Reading() const { return asked_ != shown_; }
    // The history has taken a run, or failed to: the period is read again once such news
    // settles.
    void HistoryChanged() { settle_.start(); }

private:
    void BuildControls();
    // Reads the roster's period again, as the controls now ask.
    void ReadAgain();
    void Show(uint64_t number, const std::shared_ptr<const WeeklyWork::Reading>& reading);
    // Widens each column to its widest text, once the first period is in.
    void FitColumns();
    void ShowSelected();
    void ShowStatus();
    // Keeps the minimum item level with the user's history settings.
    void SaveMinimum();
    void SaveReport();
    void ReportSaved(const QString& path, bool saved);

    WeeklyWork& work_;
    const Sources sources_;
    QComboBox* periodBox_ = nullptr;
    QSpinBox* minimumBox_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QLabel* summary_ = nullptr;
    QTableView* table_ = nullptr;
    WeeklyTableModel* model_ = nullptr;
    ChartView* rosterChart_ = nullptr;
    ChartView* characterChart_ = nullptr;
    QLabel* status_ = nullptr;
    // Typing a level or a burst of list changes reads once, when they settle.
    QTimer settle_;

    uint64_t asked_ = 0;
    uint64_t shown_ = 0;
    std::shared_ptr<const RosterPeriod> period_;
    QString readError_;
    std::optional<CharacterKey> selected_;
    bool columnsFitted_ = false;
    bool minimumEdited_ = false;
    bool savingReport_ = false;
};
