/*
 * Builds and runs the main window. It holds the web clients, the settings, the work state and both
 * character lists, and it is the view that the search and refresh engines report to. Clicks and
 * shortcuts go to an engine, a pane or a dialog; the rows the engines read also go to the session
 * history, which feeds the watch list's tips and the weekly changes. Closing takes several turns:
 * the first request hides the window and starts a waiting thread, and a later one, posted by that
 * thread, saves the settings and lets the window go.
 */
#include "app/CLumenrookDlg.h"

#include "app/BuildStamp.h"
#include "app/CAboutDlg.h"
#include "app/MainWindowInput.h"
#include "app/MainWindowTemplate.h"
#include "app/PanelScroller.h"
#include "app/SearchPane.h"
#include "app/SessionHistory.h"
#include "app/StartupNotice.h"
#include "app/WatchPane.h"
#include "app/WeeklyChangesOpener.h"
#include "config/CConfigDlg.h"
#include "detail/CLinkedListControl.h"
#include "detail/PictureDownload.h"
#include "guild/CGuildImportDlg.h"
#include "history/HistoryStore.h"
#include "platform/DialogTexts.h"
#include "platform/DialogUnits.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "raid/CRaidProgressDlg.h"
#include "search/SearchEngine.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/SettingsFile.h"
#include "watch/CharacterListView.h"
#include "watch/ListActions.h"
#include "watch/RefreshEngine.h"
#include "watch/WatchListFile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>

#include <chrono>

namespace {

using namespace MainWindowTemplate;

// Narrow UTF-8 literals, so they go through QString::fromUtf8 where they are used; the &A in the
// menu text makes A its access key.
const char* const kIdleStatus = "대기중";
const char* const kAboutMenuText = "Lumenrook 정보(&A)...";

// The controls the busy state switches, in the order it switches them.
constexpr std::array<int, 8> kBusyControls{
    kFindButton,      kAddToWatchButton, kSaveWatchButton, kLoadRecentButton,
    kLoadOtherButton, kRefreshButton,    kQuickSearchBox,  kGuildImportButton,
};

QFont TemplateFont() {
    QFont font;
    font.setFamilies(TemplateFontFamilies());
    font.setPointSize(9);
    return font;
}

}  // namespace

// The icon sits in a static library's resources, which nothing registers on its own; the
// registration must not be made from inside a namespace.
static void RegisterResources() {
    Q_INIT_RESOURCE(lumenrook);
}

// The order of the steps matters: the controls exist before Control() is asked for them, the
// settings are loaded before they are read, the engines exist before StartHistory hooks into them,
// and weekly_ exists before a shortcut is connected to it.
CLumenrookDlg::CLumenrookDlg(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      http_(std::make_unique<CurlHttpClient>()),
      pictures_(
          std::make_unique<CurlHttpClient>(PictureDownload::kTimeouts, PictureDownload::kProtocol)),
      layout_(kWindowArea) {
    setWindowTitle(QString::fromUtf8(kTemplateCaption));
    // The icon's :/ path resolves only once the resource is registered.
    RegisterResources();
    setWindowIcon(QIcon(QStringLiteral(":/lumenrook.png")));
    setFont(TemplateFont());
    setAutoFillBackground(true);
    // Black on white, the window's answer to every control's colour request; a disabled
    // control's text keeps the platform's grey.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        white.setColor(group, QPalette::WindowText, Qt::black);
        white.setColor(group, QPalette::Text, Qt::black);
    }
    setPalette(white);
    // The tip of the quick search box shows even while another window is active.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    const QRect client = DialogUnitsToPixels(0, 0, kWidth, kHeight);
    resize(client.size());
    setMinimumSize(client.size());
    // The size the controls are first placed for; resizeEvent measures every later size against
    // it.
    createdClientSize_ = client.size();
    CreateControls();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centre minus centre gives the top left corner: an available area of 1920 by 1040 at the
        // origin has its centre at (959, 519), a window of 800 by 600 at (399, 299), so the window
        // moves to (560, 220).
        move(screen->availableGeometry().center() - rect().center());
    }

    ShowStatus(QString::fromUtf8(kIdleStatus));
    auto* progress = qobject_cast<QProgressBar*>(Control(kProgressBar));
    progress->setRange(0, 100);
    progress->setValue(0);
    raidPanel_ = new CRaidProgressDlg(Control(kPanelFrame));
    raidPanel_->move(0, 0);
    raidPanel_->show();
    panelScroller_ = new PanelScroller(qobject_cast<QScrollBar*>(Control(kPanelScrollBar)),
                                       Control(kPanelFrame), raidPanel_);
    panelScroller_->FitRange();
    configDlg_ = new CConfigDlg(
        settings_,
        [this] { return qobject_cast<QCheckBox*>(Control(kQuickSearchBox))->isChecked(); }, *http_,
        this);
    configDlg_->hide();
    LoadSettings();
    configDlg_->EnableSingleRealmControls(settings_.Snapshot().only1Realm != 0);
    // loadList2 comes from the settings just read, so this cannot move above LoadSettings.
    if (settings_.Snapshot().loadList2 != 0) {
        watchPane_->LoadWatchList(QString(), false);
    }
    search_ =
        std::make_unique<SearchEngine>(*http_, settings_, work_, searchList_, searchLines_, *this);
    refresh_ =
        std::make_unique<RefreshEngine>(*http_, settings_, work_, watchList_, watchLines_, *this);
    StartHistory();
    detailWindows_ = std::make_unique<CLinkedListControl>(
        CAdvancedCharInfoDlg::Services{*http_, *pictures_, settings_, *this}, this);
    // The first function tells the notice whether the window is idle; SetBusyState prompts the
    // notice again when the controls are enabled.
    releaseNotice_ = std::make_unique<StartupNotice>(
        this, [this] { return work_.busy == 0 && controlsEnabled_; },
        [this](const QString& text) { ShowStatus(text); });
    ConnectControls();
    input_ = std::make_unique<MainWindowInput>(
        this, qobject_cast<QPushButton*>(Control(kFindButton)),
        std::vector<const QWidget*>{Control(kSearchList), Control(kWatchList)}, *panelScroller_);

    auto* about = new QShortcut(QKeySequence::HelpContents, this);
    connect(about, &QShortcut::activated, this, &CLumenrookDlg::ShowAboutBox);
    auto* weekly = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(weekly, &QShortcut::activated, weekly_.get(), &WeeklyChangesOpener::Open);
    Control(kNameEdit)->setFocus();
    // From here on resizeEvent may use the panes and the scroller.
    initialised_ = true;
    panelScroller_->Start();
}

// The engines hold references to the settings, the work state and the lists, so they go before the
// settings are saved and the lists are emptied.
CLumenrookDlg::~CLumenrookDlg() {
    // First: their downloads tell this window of their end until they are joined.
    detailWindows_.reset();
    input_.reset();
    // Destroying a thread object that is still joinable ends the program, so the last waiter is
    // joined here.
    if (closeWaiter_.joinable()) {
        closeWaiter_.join();
    }
    releaseNotice_.reset();
    refresh_.reset();
    search_.reset();
    // A window closed by its close protocol has saved them already, and said so if it failed.
    if (!closed_) {
        SettingsFile::SaveRecord(settings_);
    }
    // Before the web client goes: their downloads use it until joined.
    delete configDlg_;
    configDlg_ = nullptr;
    delete guildDlg_;
    guildDlg_ = nullptr;
    searchList_.ClearRows();
    watchList_.ClearRows();
}

// The panes come first, since Control() looks into both of them. Specs with id 0 and widgets that
// take no focus stay out of the tab chain; each other widget is linked to the focusable one before
// it, so an edit box, a progress bar without focus and a button give a chain from the edit box
// straight to the button.
void CLumenrookDlg::CreateControls() {
    searchPane_ = new SearchPane(searchLines_, searchList_, work_, this);
    watchPane_ = new WatchPane(watchLines_, watchList_, work_, this);
    layout_.Place(kSearchPane, searchPane_);
    layout_.Place(kWatchPane, watchPane_);
    connect(watchPane_, &WatchPane::StatusShown, this, &CLumenrookDlg::ShowStatus);
    QWidget* previous = nullptr;
    for (const MainWindowTemplate::Control& spec : kControls) {
        if (spec.pane == Pane::Window) {
            layout_.Place(spec, ControlLayout::Create(spec, this));
        }
        // The tab order follows the template across the panes.
        QWidget* widget = spec.id != 0 ? Control(spec.id) : nullptr;
        if (widget != nullptr && widget->focusPolicy() != Qt::NoFocus) {
            if (previous != nullptr) {
                setTabOrder(previous, widget);
            }
            previous = widget;
        }
    }
}

void CLumenrookDlg::ConnectControls() {
    // The id must name a push button that CreateControls has already made; the cast gives null for
    // anything else.
    const auto onClick = [this](int id, auto action) {
        connect(qobject_cast<QPushButton*>(Control(id)), &QPushButton::clicked, this, action);
    };
    onClick(kFindButton,
            [this] { search_->StartSearch(qobject_cast<QLineEdit*>(Control(kNameEdit))->text()); });
    onClick(kReleaseButton, [] { OpenAddress(ServiceAddresses::Current().ReleasePage()); });
    onClick(kApiKeyButton, [] { OpenAddress(ServiceAddresses::Current().DeveloperPortal()); });
    onClick(kSettingsButton, [this] { configDlg_->Show(); });
    onClick(kGuildImportButton, [this] { ShowGuildImport(); });
    onClick(kLoadTestButton, [this] {
        WatchListFile::LoadWatchList(WatchListFile::TestFilePath(), watchLines_, watchList_);
    });
    // clicked is not raised by setChecked, so the value LoadSettings puts into the box is not
    // written back to the settings.
    connect(qobject_cast<QCheckBox*>(Control(kQuickSearchBox)), &QCheckBox::clicked, this,
            [this](bool checked) {
                settings_.Update([checked](Settings& s) { s.quickSearch = checked ? 1 : 0; });
            });
    watchPane_->OnClick(kAddToWatchButton, [this] { MoveSelectionToWatchList(); });
    watchPane_->OnClick(kRefreshButton, [this] { refresh_->ToggleRefresh(); });
    watchPane_->OnClick(kWeeklyButton, [this] { weekly_->Open(); });
    connect(searchPane_, &SearchPane::MoveAsked, this, &CLumenrookDlg::MoveSelectionToWatchList);

    for (CharacterListView* view : {searchPane_->List(), watchPane_->List()}) {
        connect(view, &CharacterListView::RowShown, raidPanel_, &CRaidProgressDlg::ShowRow);
        connect(view, &CharacterListView::DetailAsked, this, &CLumenrookDlg::DetailWindowRequested);
        // watchList is worked out once for each view and captured by value, so the handler does
        // not depend on the loop variable.
        connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this, watchList = view == watchPane_->List()](int column) {
                    SortByHeader(watchList, column);
                });
    }
    connect(this, &CLumenrookDlg::DetailWindowRequested, this,
            [this](const CharacterRow& row) { detailWindows_->OpenDetailWindow(row); });
}

// Runs after both engines exist, since each gets a callback that passes on the rows it read. The
// history and the weekly opener are given the same liveWorkers count that closeEvent checks.
void CLumenrookDlg::StartHistory() {
    history_ = std::make_unique<SessionHistory>(work_.liveWorkers, HistoryStore::DefaultPath());
    // The tip's line number is an index into watchList_; a line without a row gets an empty tip.
    watchLines_.SetTipProvider([this](int line, int column) {
        const std::optional<CharacterRow> row = watchList_.RowAt(line);
        return row ? history_->TipFor(*row, column) : QString();
    });
    const auto record = [this](std::vector<CharacterRow> rows) {
        history_->Record(std::move(rows));
    };
    search_->OnRowsRead(record);
    refresh_->OnRowsRead(record);
    // The sources are functions, so each call gives the watch list's rows as they are at that
    // moment.
    weekly_ = std::make_unique<WeeklyChangesOpener>(
        this, work_.liveWorkers, HistoryStore::DefaultPath(),
        CWeeklyChangesDlg::Sources{[this] { return watchList_.Rows(); },
                                   [this] { return HistoryFailure(); }, &watchLines_});
    connect(history_.get(), &SessionHistory::Written, weekly_.get(),
            &WeeklyChangesOpener::HistoryWritten);
}

void CLumenrookDlg::CheckReleaseAtStartup() {
    releaseNotice_->Start();
}

// Flip is called for a click on either list's header, so both lists share sortDirections_, yet
// only the watch list is sorted. An empty answer from Flip leaves the rows alone, and while the
// controls are disabled a click changes neither direction nor order.
void CLumenrookDlg::SortByHeader(bool watchList, int column) {
    if (!controlsEnabled_) {
        return;
    }
    const std::optional<bool> ascending = sortDirections_.Flip(column);
    if (ascending && watchList) {
        ListActions::SortWatchList(column, *ascending, watchLines_, watchList_);
    }
}

void CLumenrookDlg::MoveSelectionToWatchList() {
    ListActions::MoveToWatchList(searchPane_->List()->SelectedLines(), searchLines_, searchList_,
                                 watchLines_, watchList_);
}

// The dialog is made at first use and then kept. SetBusyState passes over it while it does not
// exist, so a new one is given the current controlsEnabled_ here.
void CLumenrookDlg::ShowGuildImport() {
    if (guildDlg_ == nullptr) {
        const auto deleteLines = [this](const std::vector<int>& lines) {
            ListActions::DeleteLines(lines, watchLines_, watchList_);
        };
        guildDlg_ =
            new CGuildImportDlg(*http_, settings_, {watchLines_, watchList_, deleteLines}, this);
        guildDlg_->EnableImport(controlsEnabled_);
    }
    guildDlg_->Show();
}

void CLumenrookDlg::LoadSettings() {
    SettingsFile::LoadRecord(settings_);
    qobject_cast<QCheckBox*>(Control(kQuickSearchBox))
        ->setChecked(settings_.Snapshot().quickSearch != 0);
}

// Looks among the direct children of the window, then of the search pane, then of the watch pane;
// both panes must exist. It goes no deeper, so equal control names inside child dialogs are not
// picked up. An unknown id gives null, and callers such as SetBusyState use the result unchecked,
// so ids must come from the template.
QWidget* CLumenrookDlg::Control(int id) const {
    const QString name = ControlName(id);
    for (const QObject* area :
         {static_cast<const QObject*>(this), static_cast<const QObject*>(searchPane_),
          static_cast<const QObject*>(watchPane_)}) {
        if (auto* control = area->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly)) {
            return control;
        }
    }
    return nullptr;
}

void CLumenrookDlg::RunModal() {
    exec();
    // Hiding the window during the close protocol ends the modal loop early; the program
    // goes on until the work has ended and the window is closed for good.
    if (!closed_) {
        // closeEvent sets closed_ on this same thread before it emits Closed, so the signal cannot
        // slip by between the test above and the connection.
        QEventLoop loop;
        connect(this, &CLumenrookDlg::Closed, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Works from any thread: on the window's own the title changes at once, from another the change is
// queued. With the stamp "Mar  6 2017" and "11:20:02", the text 대기중 gives "Lumenrook 검색 (Release :
// Mar  6 2017  11:20:02 )  -------  대기중".
void CLumenrookDlg::ShowStatus(const QString& text) {
    QMetaObject::invokeMethod(
        this, [this, title = BuildStamp::Title(text)] { setWindowTitle(title); },
        Qt::AutoConnection);
}

// Changes threads as ShowStatus does. The control named by exceptId keeps its state in both
// directions: SetBusyState(false, kRefreshButton) disables the other seven of kBusyControls and
// leaves the refresh button as it was, so that a click can still reach ToggleRefresh.
void CLumenrookDlg::SetBusyState(bool enable, int exceptId) {
    QMetaObject::invokeMethod(
        this,
        [this, enable, exceptId] {
            // Once closing has hidden the window nothing changes here, controlsEnabled_ included,
            // and the release notice is not prompted.
            if (!isVisible()) {
                return;
            }
            controlsEnabled_ = enable;
            for (int id : kBusyControls) {
                if (id != exceptId) {
                    Control(id)->setEnabled(enable);
                }
            }
            configDlg_->EnableControls(enable);
            // Enabling is not enough for these controls; they also need only1Realm to be set.
            configDlg_->EnableSingleRealmControls(enable && settings_.Snapshot().only1Realm != 0);
            if (guildDlg_ != nullptr) {
                guildDlg_->EnableImport(enable);
            }
            if (enable) {
                // Queued: the work's own last changes, posted with this one, come first.
                QMetaObject::invokeMethod(
                    releaseNotice_.get(), [this] { releaseNotice_->ShowWhenIdle(); },
                    Qt::QueuedConnection);
            }
        },
        Qt::AutoConnection);
}

int CLumenrookDlg::FindButtonId() const {
    return kFindButton;
}

int CLumenrookDlg::RefreshButtonId() const {
    return kRefreshButton;
}

// This method and the view methods after it, down to FocusNameBox, touch widgets without the
// thread change of ShowStatus and SetBusyState, so they must be called on the window's own thread.
void CLumenrookDlg::SetRefreshCaption(const QString& caption) {
    qobject_cast<QPushButton*>(Control(kRefreshButton))->setText(caption);
}

void CLumenrookDlg::SetFindCaption(const QString& caption) {
    qobject_cast<QPushButton*>(Control(kFindButton))->setText(caption);
}

void CLumenrookDlg::SetFindEnabled(bool enabled) {
    Control(kFindButton)->setEnabled(enabled);
}

void CLumenrookDlg::SetProgress(int percent) {
    auto* progress = qobject_cast<QProgressBar*>(Control(kProgressBar));
    // The bar would repaint at once on every step of a search or a refresh; with updates held
    // while the value changes, the steps of one event loop turn share the next paint.
    progress->setUpdatesEnabled(false);
    progress->setValue(percent);
    progress->setUpdatesEnabled(true);
}

void CLumenrookDlg::ShowMessage(const QString& text) {
    ShowMessageBox(this, text);
}

void CLumenrookDlg::FocusNameBox() {
    auto* name = qobject_cast<QLineEdit*>(Control(kNameEdit));
    // With a mouse reason the line edit does not select its whole text, as it does when tabbed
    // into.
    name->setFocus(Qt::MouseFocusReason);
    name->setCursorPosition(0);
}

// Closing goes in turns, told apart by closing and liveWorkers. The first request is refused,
// hides the window and starts a waiter; further ones are refused while it runs. When the work has
// ended, the waiter sets closing and posts close(). If liveWorkers has gone up to 1 by then,
// closing returns to 0 and a second waiter starts; if it is 0, the settings are saved and the
// close goes through.
void CLumenrookDlg::closeEvent(QCloseEvent* event) {
    if (work_.closing.load() != 0 && work_.liveWorkers.load() != 0) {
        // The work's end handed its rows to the history just before: wait for that write too.
        event->ignore();
        // The waiter posts close() as its last act, so this join is brief. It is needed because
        // assigning to a joinable thread object ends the program.
        closeWaiter_.join();
        // Until the new waiter sets it again, further close requests get as far as the joinable
        // test below and are ignored.
        work_.closing.store(0);
        closeWaiter_ = std::thread([this] { WaitForWorkToEnd(); });
        return;
    }
    if (work_.closing.load() != 0) {
        SaveSettingsAtClose();
        QDialog::closeEvent(event);
        // Set before the signal: RunModal then skips or leaves its wait, and the destructor does
        // not save a second time.
        closed_ = true;
        emit Closed();
        return;
    }
    event->ignore();
    if (closeWaiter_.joinable()) {
        return;  // the waiter already runs
    }
    weekly_->CloseWindow();
    if (guildDlg_ != nullptr) {
        guildDlg_->close();
    }
    hide();
    closeWaiter_ = std::thread([this] { WaitForWorkToEnd(); });
}

// Runs on closeWaiter_'s thread, so it touches only the atomic work state and leaves the close
// itself to the window's thread.
void CLumenrookDlg::WaitForWorkToEnd() {
    // Unlike the user's own stop, closing does not wait for the pages under way.
    work_.abandon.store(1);
    // abandon is stored first, so a worker that sees stop can already see abandon too.
    work_.stop.store(1);
    while (work_.busy.load() != 0 || work_.liveWorkers.load() != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Must come before the close is posted: with closing still 0, closeEvent would take the
    // request for a repeated one and ignore it, as the waiter is still joinable.
    work_.closing.store(1);
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

// A failed save brings up a warning but does not hold the window back; closeEvent goes on to
// finish the close.
void CLumenrookDlg::SaveSettingsAtClose() {
    if (!SettingsFile::SaveRecord(settings_)) {
        ShowMessageBox(this, QString::fromUtf8(DialogTexts::kSaveFailed), MessageIcon::Warning);
    }
}

void CLumenrookDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!initialised_) {
        return;
    }
    // Measured from the created size, not from the last event, so steps do not add up: 800 by 600
    // grown to 900 by 650 gives (100, 50), and shrunk back it gives (0, 0). The minimum size keeps
    // both parts from falling below zero.
    const QSize delta = size() - createdClientSize_;
    layout_.Follow(delta);
    searchPane_->Follow(delta);
    watchPane_->Follow(delta);
    // Comes last, because the frame and its scroll bar have their new places only after the
    // layouts have followed.
    panelScroller_->FitRange();
}

void CLumenrookDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QString::fromUtf8(kAboutMenuText), this, &CLumenrookDlg::ShowAboutBox);
    menu.exec(event->globalPos());
}

// exec() returns only when the box has been closed, so the box can live on the stack.
void CLumenrookDlg::ShowAboutBox() {
    CAboutDlg about(this);
    about.exec();
}
