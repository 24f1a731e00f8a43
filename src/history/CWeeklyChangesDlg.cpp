/*
 * Shows how a roster changed over a chosen period, as a summary, a sortable table and two charts.
 * ReadAgain gathers the roster and the controls' values into a request and remembers its number;
 * Show takes the answer that bears this number and drops others. Level edits, list changes and
 * history news pass through one timer first, while a new period is read at once. The reading held
 * by period_ feeds the table, the charts and the report, and the table's current row decides which
 * character's chart is shown.
 */
#include "history/CWeeklyChangesDlg.h"

#include "history/ChartView.h"
#include "history/HistoryClock.h"
#include "history/HistoryTexts.h"
#include "history/WeeklyReportPath.h"
#include "history/WeeklyTableModel.h"
#include "history/WeeklyTexts.h"
#include "platform/DialogTexts.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "settings/HistorySettingsFile.h"

#include <QAbstractItemModel>
#include <QBoxLayout>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Long enough for a typed level or a refresh's burst of line changes to settle.
constexpr int kSettleMs = 300;
// What the window would take on a screen large enough.
constexpr int kTableWidth = 900;
constexpr QSize kWindowSize{1560, 900};
// The average, gainers, losers, those who stayed, the unread, new kills, those below the
// minimum.
constexpr int kSummaryLines = 7;

// The roster's chart above the character's, both with their texts at one size: the
// character's layout is the smaller, so it gets the height its layout has at the roster
// chart's scale, and the roster's chart the rest.
class ChartColumn : public QWidget {
public:
    ChartColumn(ChartView* roster, ChartView* character, QWidget* parent)
        : QWidget(parent), roster_(roster), character_(character) {
        // The charts become children of this column, so that the positions resizeEvent gives them
        // count from its own corner.
        roster->setParent(this);
        character->setParent(this);
        setMinimumSize(kMinimumWidth, kMinimumWidth * 3 / 4);
    }

    QSize sizeHint() const override {
        return QSize(static_cast<int>(kRoster.width),
                     static_cast<int>(kRoster.height + kCharacter.height) + kGap);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // The tighter of width and height sets the scale. If both layouts were 600 wide, and 400
        // and 200 high, a column of 600 by 306 would get a scale of 0.5: 100 pixels for the lower
        // chart and, after the gap of 6, 200 for the upper. Where the width is the limit, the
        // spare height goes to the upper chart.
        const double scale = std::min(width() / kRoster.width,
                                      (height() - kGap) / (kRoster.height + kCharacter.height));
        const int lower = static_cast<int>(std::lround(kCharacter.height * scale));
        roster_->setGeometry(0, 0, width(), height() - kGap - lower);
        character_->setGeometry(0, height() - lower, width(), lower);
    }

private:
    static constexpr ChartSize kRoster = RosterPeriod::kRosterChartSize;
    static constexpr ChartSize kCharacter = RosterPeriod::kCharacterChartSize;
    static constexpr int kGap = 6;
    static constexpr int kMinimumWidth = 320;

    ChartView* roster_;
    ChartView* character_;
};

}  // namespace

CWeeklyChangesDlg::CWeeklyChangesDlg(WeeklyWork& work, Sources sources, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      work_(work),
      sources_(std::move(sources)) {
    setWindowTitle(Text(HistoryTexts::kTitle));
    setModal(false);
    BuildControls();
    QSize size = kWindowSize;
    // At most nine tenths of the free screen: 1366 by 728 gives 1229 by 655, while 1920 by 1040
    // leaves the full window size. Without any screen the size stays as it is.
    if (const QScreen* screen =
            parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    }
    resize(size);
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        // The timer also runs for list changes and history news; the flag keeps those from
        // rewriting the settings file.
        if (minimumEdited_) {
            SaveMinimum();
        }
        ReadAgain();
    });
    connect(&work_, &WeeklyWork::PeriodRead, this, &CWeeklyChangesDlg::Show);
    connect(&work_, &WeeklyWork::ReportSaved, this, &CWeeklyChangesDlg::ReportSaved);
    if (sources_.rosterLines != nullptr) {
        const QAbstractItemModel* lines = sources_.rosterLines;
        // Each signal starts the timer anew, so the read comes kSettleMs after the last change of
        // a burst.
        const auto settle = [this] { settle_.start(); };
        connect(lines, &QAbstractItemModel::rowsInserted, this, settle);
        connect(lines, &QAbstractItemModel::rowsRemoved, this, settle);
        connect(lines, &QAbstractItemModel::modelReset, this, settle);
        connect(lines, &QAbstractItemModel::layoutChanged, this, settle);
    }
    ReadAgain();
}

CWeeklyChangesDlg::~CWeeklyChangesDlg() = default;

void CWeeklyChangesDlg::BuildControls() {
    periodBox_ = new QComboBox(this);
    periodBox_->setObjectName(QStringLiteral("period"));
    for (const int days : WeeklyTexts::kPeriodDays) {
        periodBox_->addItem(RosterPeriod::NameOf(days), days);
    }
    // The entry without a day count carries 0, which ReadAgain turns back into no day count.
    periodBox_->addItem(RosterPeriod::NameOf(std::nullopt), 0);
    // Chosen before the signal is connected: ReadAgain uses minimumBox_, which does not exist yet
    // at this point.
    periodBox_->setCurrentIndex(WeeklyTexts::kFirstPeriod);
    connect(periodBox_, &QComboBox::currentIndexChanged, this, &CWeeklyChangesDlg::ReadAgain);

    minimumBox_ = new QSpinBox(this);
    minimumBox_->setObjectName(QStringLiteral("minimum"));
    minimumBox_->setRange(0, static_cast<int>(HistorySettingsFile::kHighestItemLevel) - 1);
    minimumBox_->setSpecialValueText(Text(WeeklyTexts::kNoMinimum));
    HistorySettings kept;
    HistorySettingsFile::Load(HistorySettingsFile::DefaultPath(), kept);
    // Set before the signal is connected, so that loading the kept level does not count as an edit
    // and write it back. A kept 249.5 shows as 250, and no kept level as 0, which the box displays
    // as its special text.
    minimumBox_->setValue(static_cast<int>(std::lround(kept.minimumItemLevel.value_or(0))));
    connect(minimumBox_, &QSpinBox::valueChanged, this, [this] {
        minimumEdited_ = true;
        settle_.start();
    });

    saveButton_ = new QPushButton(Text(WeeklyTexts::kSaveReport), this);
    saveButton_->setObjectName(QStringLiteral("saveReport"));
    // Push buttons in a dialog are auto-default, so Enter in the level box could otherwise press
    // this one.
    saveButton_->setAutoDefault(false);
    // Stays off until Show brings a period to save.
    saveButton_->setEnabled(false);
    connect(saveButton_, &QPushButton::clicked, this, &CWeeklyChangesDlg::SaveReport);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for every sentence the summary may hold, so that another period's summary does not
    // move the charts and the table, which would repaint them all.
    summary_->setMinimumHeight(summary_->fontMetrics().lineSpacing() * kSummaryLines);

    model_ = new WeeklyTableModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("table"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    // The list's own order until a header is clicked.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->horizontalHeader()->setSortIndicatorShown(true);
    // Turning sorting on sorts at once by the indicator's column, so the indicator has to be
    // cleared before this.
    table_->setSortingEnabled(true);
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &CWeeklyChangesDlg::ShowSelected);

    rosterChart_ = new ChartView(this);
    rosterChart_->setObjectName(QStringLiteral("rosterChart"));
    characterChart_ = new ChartView(this);
    characterChart_->setObjectName(QStringLiteral("characterChart"));

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setTextFormat(Qt::PlainText);
    // One line high even when empty, so that a status coming or going does not move what lies
    // above it.
    status_->setFixedHeight(status_->fontMetrics().lineSpacing());

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(Text(HistoryTexts::kPeriod), this));
    controls->addWidget(periodBox_);
    controls->addSpacing(16);
    controls->addWidget(new QLabel(Text(WeeklyTexts::kMinimumLabel), this));
    controls->addWidget(minimumBox_);
    controls->addStretch();
    controls->addWidget(saveButton_);

    auto* charts = new ChartColumn(rosterChart_, characterChart_, this);
    auto* middle = new QSplitter(Qt::Horizontal, this);
    middle->addWidget(charts);
    middle->addWidget(table_);
    // Width gained by enlarging the window goes to the table; the sizes below are only the
    // starting split.
    middle->setStretchFactor(1, 1);
    middle->setSizes({static_cast<int>(RosterPeriod::kRosterChartSize.width), kTableWidth});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(summary_);
    layout->addWidget(middle, 1);
    layout->addWidget(status_);
}

void CWeeklyChangesDlg::ReadAgain() {
    settle_.stop();
    WeeklyWork::Request request;
    // Called without a test, so the owner has to supply this function; historyFailure and
    // rosterLines may be left out.
    request.roster = sources_.roster();
    const int days = periodBox_->currentData().toInt();
    request.days = days > 0 ? std::optional<int>(days) : std::nullopt;
    if (minimumBox_->value() > 0) {
        request.minimumItemLevel = minimumBox_->value();
    }
    request.nowUtc = HistoryNow();
    // Show compares against this number, so the answer must not be delivered before Read has
    // returned, or it would be taken for an old one.
    asked_ = work_.Read(std::move(request));
    ShowStatus();
}

void CWeeklyChangesDlg::Show(uint64_t number,
                             const std::shared_ptr<const WeeklyWork::Reading>& reading) {
    // With requests 4 and 5 both out, the answer to 4 is dropped and Reading() stays true until 5
    // comes. Should another window share the work object, its answers fall away here too.
    if (number != asked_) {
        return;
    }
    shown_ = number;
    readError_ = reading->error;
    if (reading->period) {
        // The pointer leads to the period inside the reading but shares ownership of the whole
        // reading, so the period lives as long as any copy of this pointer.
        period_ = std::shared_ptr<const RosterPeriod>(reading, &*reading->period);
    } else {
        period_.reset();
    }
    summary_->setText(period_ ? period_->summary.join(QLatin1Char('\n')) : QString());
    model_->SetPeriod(period_.get());
    // Done for the first period only, so that widths the user has set since survive later reads.
    if (!columnsFitted_ && period_) {
        FitColumns();
        columnsFitted_ = true;
    }
    rosterChart_->SetChart(period_ ? period_->rosterChart : ChartLayout{});
    // The character chosen before stays chosen, wherever the new period lists it.
    int row = 0;
    // The choice is kept as a character's key, since both the index in the period and the row
    // under the current sorting may differ after a read. RowOf turns the index into a row; a
    // character no longer listed, or one without a row, leaves the first row chosen.
    if (period_ && selected_) {
        for (size_t at = 0; at < period_->characters.size(); ++at) {
            if (KeyOf(period_->characters[at].listed) == *selected_) {
                row = std::max(0, model_->RowOf(at));
            }
        }
    }
    table_->selectionModel()->setCurrentIndex(
        model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Called here as well because currentRowChanged stays silent when the row is the same, while
    // the charts now belong to another period.
    ShowSelected();
    // A report still being saved keeps the button off; ReportSaved turns it on again.
    saveButton_->setEnabled(period_ != nullptr && !savingReport_);
    ShowStatus();
}

void CWeeklyChangesDlg::FitColumns() {
    // The widest text of each column, measured as text: asking the view for every cell's size
    // hint takes several times as long, and the window would stall on it.
    const QFontMetrics cells(table_->font());
    const QFontMetrics headers(table_->horizontalHeader()->font());
    const int padding = 2 * cells.averageCharWidth();
    // The header font's height stands in for the width of the sort indicator, so that sorting a
    // column does not cover its heading.
    const int indicator = headers.height();
    for (int column = 0; column < model_->columnCount(); ++column) {
        int widest = 0;
        // A heading may have several lines, and its widest one counts. A line of 60 with an
        // indicator of 16 needs 76; over cells of at most 70 and a padding of 14, the column
        // becomes 90 wide.
        for (const QString& line :
             model_->headerData(column, Qt::Horizontal).toString().split(u'\n')) {
            widest = std::max(widest, headers.horizontalAdvance(line) + indicator);
        }
        for (int row = 0; row < model_->rowCount(); ++row) {
            widest = std::max(
                widest, cells.horizontalAdvance(model_->index(row, column).data().toString()));
        }
        table_->setColumnWidth(column, widest + padding);
    }
}

void CWeeklyChangesDlg::ShowSelected() {
    // Rows follow the sorting, so the row is translated into the character's index in the period.
    // That one index serves the characters, their charts and the lines of the roster's chart,
    // which therefore have to run in the same order.
    std::optional<size_t> character =
        model_->CharacterAt(table_->selectionModel()->currentIndex().row());
    if (!period_ || (character && *character >= period_->characterCharts.size())) {
        character.reset();
    }
    // Without a character the earlier choice is left alone, so it outlasts a failed read and is
    // found again by the next good one.
    if (character) {
        selected_ = KeyOf(period_->characters[*character].listed);
    }
    rosterChart_->SetHighlightedLine(character);
    characterChart_->SetChart(character ? period_->characterCharts[*character] : ChartLayout{});
}

void CWeeklyChangesDlg::ShowStatus() {
    QStringList parts;
    if (Reading()) {
        parts << Text(WeeklyTexts::kReading);
    }
    if (!readError_.isEmpty()) {
        parts << Text(WeeklyTexts::kReadFailed).arg(readError_);
    }
    const QString failure = sources_.historyFailure ? sources_.historyFailure() : QString();
    if (!failure.isEmpty()) {
        parts << Text(WeeklyTexts::kWriteFailed).arg(failure);
    }
    // The newest run is shown only when there is no read under way and no failure to tell of.
    if (parts.isEmpty() && period_ && period_->newestRunUtc) {
        parts << Text(WeeklyTexts::kNewestRun).arg(period_->TimeText(*period_->newestRunUtc));
    }
    status_->setText(parts.join(QStringLiteral("  ·  ")));
}

void CWeeklyChangesDlg::SaveMinimum() {
    // Cleared before the save is tried, so a failure is reported once and not again at each later
    // settling, until the level is edited anew.
    minimumEdited_ = false;
    const QString path = HistorySettingsFile::DefaultPath();
    HistorySettings kept;
    // Loaded afresh, so that the other settings in the file are written back as they now are and
    // not as they were when the window opened.
    HistorySettingsFile::Load(path, kept);
    // No minimum is kept as an absent value, which BuildControls reads back as 0.
    kept.minimumItemLevel.reset();
    if (minimumBox_->value() > 0) {
        kept.minimumItemLevel = minimumBox_->value();
    }
    if (!HistorySettingsFile::Save(path, kept)) {
        ShowMessageBox(this, Text(DialogTexts::kSaveFailed), MessageIcon::Warning);
    }
}

void CWeeklyChangesDlg::SaveReport() {
    if (!period_) {
        return;
    }
    const QString path = ChooseFileToSave(this, WeeklyReportPath::Proposed(HistoryNow()));
    if (path.isEmpty()) {
        return;
    }
    // Set before the work starts: Show looks at it to keep the button off when a new period
    // arrives meanwhile, and ReportSaved to know that the answer is this window's.
    savingReport_ = true;
    saveButton_->setEnabled(false);
    work_.SaveReport(period_, WeeklyReportPath::Chosen(path));
}

void CWeeklyChangesDlg::ReportSaved(const QString& path, bool saved) {
    // Another window's, closed while it saved.
    if (!savingReport_) {
        return;
    }
    // Reset before the message boxes, so that the window is ready for another report whatever the
    // user answers.
    savingReport_ = false;
    // A read may have failed during the save, so the button depends on the period held now.
    saveButton_->setEnabled(period_ != nullptr);
    if (!saved) {
        ShowMessageBox(this, Text(DialogTexts::kSaveFailed), MessageIcon::Warning);
        return;
    }
    if (AskYesNo(this, Text(WeeklyTexts::kOpenReport))) {
        OpenPage(path);
    }
}
