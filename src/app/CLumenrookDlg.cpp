#include "app/CLumenrookDlg.h"

#include "app/BuildStamp.h"
#include "app/CAboutDlg.h"
#include "app/MainWindowTemplate.h"
#include "app/ReleaseNotice.h"
#include "app/ResizeRules.h"
#include "config/CConfigDlg.h"
#include "detail/CLinkedListControl.h"
#include "detail/PictureDownload.h"
#include "history/ChangeTips.h"
#include "history/HistoryClock.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "lists/ListColumns.h"
#include "platform/Clipboard.h"
#include "platform/DialogUnits.h"
#include "platform/FileDialogs.h"
#include "platform/FlatButton.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramFolder.h"
#include "platform/Shell.h"
#include "raid/CRaidProgressDlg.h"
#include "search/SearchEngine.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/SettingsFile.h"
#include "watch/CharacterListView.h"
#include "watch/ListLinks.h"
#include "watch/RefreshEngine.h"
#include "watch/WatchListFile.h"
#include "watch/WatchTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QEventLoop>
#include <QFrame>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QToolTip>
#include <QWheelEvent>

#include <chrono>
#include <optional>

namespace {

using MainWindowTemplate::Kind;

const char* const kIdleStatus = "대기중";
const char* const kAboutMenuText = "Lumenrook 정보(&A)...";
const char* const kQuickSearchTip =
    "간단한 캐릭터 정보만 확인합니다. (ONLY ko_KR)\n\n"
    "착용템랩 소수점 계산, 유물 레벨, 쐐기던전 클리어 횟수는 확인하지 않습니다.\n\n"
    "간단한 정보 확인, 대량의 공격대원 추가, 링크 확인을 위한 용도로 사용하면 좋습니다.\n\n"
    "공격대원 전체를 추가해서 확인하려는 경우에는 빠르게 검색해서 주시 대상으로 추가 후 주시 "
    "대상 갱신 기능을 이용하는 것이 좋습니다";
constexpr int kTooltipWidth = 300;
constexpr int kTooltipDisplayMs = 30000;

// The controls the busy state switches, in the order it switches them.
constexpr std::array<int, 7> kBusyControls{
    MainWindowTemplate::kFindButton,      MainWindowTemplate::kAddToWatchButton,
    MainWindowTemplate::kSaveWatchButton, MainWindowTemplate::kLoadRecentButton,
    MainWindowTemplate::kLoadOtherButton, MainWindowTemplate::kRefreshButton,
    MainWindowTemplate::kQuickSearchBox,
};

QFont TemplateFont() {
    QFont font;
    font.setFamilies({QStringLiteral("굴림체"), QStringLiteral("NanumGothicCoding")});
    font.setPointSize(9);
    return font;
}

// The scroll bar's actions as the panel's requests; the others ask for nothing.
std::optional<ScrollRequest> RequestFor(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return ScrollRequest::LineUp;
        case QAbstractSlider::SliderSingleStepAdd:
            return ScrollRequest::LineDown;
        case QAbstractSlider::SliderPageStepSub:
            return ScrollRequest::PageUp;
        case QAbstractSlider::SliderPageStepAdd:
            return ScrollRequest::PageDown;
        case QAbstractSlider::SliderMove:
            return ScrollRequest::ThumbTrack;
        case QAbstractSlider::SliderToMinimum:
            return ScrollRequest::Top;
        case QAbstractSlider::SliderToMaximum:
            return ScrollRequest::Bottom;
        default:
            return std::nullopt;
    }
}

bool IsEnterKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

// The icon sits in a static library's resources, which nothing registers on its own; the
// registration must not be made from inside a namespace.
static void RegisterResources() {
    Q_INIT_RESOURCE(lumenrook);
}

CLumenrookDlg::CLumenrookDlg(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      http_(std::make_unique<CurlHttpClient>()),
      pictures_(std::make_unique<CurlHttpClient>(PictureDownload::kTimeouts,
                                                 PictureDownload::kProtocol)) {
    setWindowTitle(QString::fromUtf8(MainWindowTemplate::kTemplateCaption));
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

    const QRect client =
        DialogUnitsToPixels(0, 0, MainWindowTemplate::kWidth, MainWindowTemplate::kHeight);
    resize(client.size());
    setMinimumSize(client.size());
    createdClientSize_ = client.size();
    CreateControls();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    ShowStatus(QString::fromUtf8(kIdleStatus));
    if (auto* progress = qobject_cast<QProgressBar*>(Control(MainWindowTemplate::kProgressBar))) {
        progress->setRange(0, 100);
        progress->setValue(0);
    }
    raidPanel_ = new CRaidProgressDlg(Control(MainWindowTemplate::kPanelFrame));
    raidPanel_->move(0, 0);
    raidPanel_->show();
    SetUpPanelScroll();
    configDlg_ = new CConfigDlg(
        settings_,
        [this] {
            return qobject_cast<QCheckBox*>(Control(MainWindowTemplate::kQuickSearchBox))
                ->isChecked();
        },
        *http_, this);
    configDlg_->hide();
    LoadSettings();
    configDlg_->EnableSingleRealmControls(settings_.Snapshot().only1Realm != 0);
    if (settings_.Snapshot().loadList2 != 0) {
        LoadWatchList(QString(), false);
    }
    SetUpTooltip();
    search_ =
        std::make_unique<SearchEngine>(*http_, settings_, work_, searchList_, searchLines_, *this);
    refresh_ =
        std::make_unique<RefreshEngine>(*http_, settings_, work_, watchList_, watchLines_, *this);
    // The history is the window's extra: a store that fails changes nothing it shows.
    history_ = std::make_unique<HistoryRecorder>(work_.liveWorkers, HistoryStore::DefaultPath());
    changeTips_ = std::make_unique<ChangeTips>(work_.liveWorkers, HistoryStore::DefaultPath());
    changeTips_->Reload(HistoryNow());
    const auto record = [this](std::vector<CharacterRow> rows) {
        history_->Record(std::move(rows), {});
        // A day later, other snapshots may have become a week old.
        changeTips_->Reload(HistoryNow());
    };
    search_->OnRowsRead(record);
    refresh_->OnRowsRead(record);
    detailWindows_ = std::make_unique<CLinkedListControl>(
        CAdvancedCharInfoDlg::Services{*http_, *pictures_, settings_, *this}, this);
    connect(this, &CLumenrookDlg::DetailWindowRequested, this,
            [this](const CharacterRow& row) { detailWindows_->OpenDetailWindow(row); });

    // Enter anywhere in the window presses the find button; Escape never closes it; the wheel
    // scrolls the panel wherever it turns, whichever control is under it.
    qApp->installEventFilter(this);

    auto* about = new QShortcut(QKeySequence::HelpContents, this);
    connect(about, &QShortcut::activated, this, &CLumenrookDlg::ShowAboutBox);
    Control(MainWindowTemplate::kNameEdit)->setFocus();
    initialised_ = true;
}

CLumenrookDlg::~CLumenrookDlg() {
    // First: their downloads tell this window of their end until they are joined.
    detailWindows_.reset();
    qApp->removeEventFilter(this);
    if (closeWaiter_.joinable()) {
        closeWaiter_.join();
    }
    releaseCancel_ = 1;
    if (releaseCheck_.joinable()) {
        releaseCheck_.join();
    }
    refresh_.reset();
    search_.reset();
    SettingsFile::SaveRecord(settings_);
    // Before the web client goes: its realm download uses it until joined.
    delete configDlg_;
    configDlg_ = nullptr;
    searchList_.ClearRows();
    watchList_.ClearRows();
}

void CLumenrookDlg::CreateControls() {
    QWidget* previous = nullptr;
    for (const auto& spec : MainWindowTemplate::kControls) {
        const QString text = QString::fromUtf8(spec.text);
        QWidget* widget = nullptr;
        switch (spec.kind) {
            case Kind::Label:
                widget = new QLabel(text, this);
                break;
            case Kind::RightLabel: {
                auto* label = new QLabel(text, this);
                label->setAlignment(Qt::AlignRight | Qt::AlignTop);
                widget = label;
                break;
            }
            case Kind::Edit:
                widget = new QLineEdit(this);
                break;
            case Kind::Button: {
                auto* button = new FlatButton(text, this);
                button->setAutoDefault(false);
                widget = button;
                break;
            }
            case Kind::ProgressBar: {
                auto* progress = new QProgressBar(this);
                progress->setTextVisible(false);
                widget = progress;
                break;
            }
            case Kind::ScrollBar: {
                auto* bar = new QScrollBar(Qt::Vertical, this);
                // The bar has already moved its thumb by its own steps; the panel's request puts
                // it where the panel goes.
                connect(bar, &QAbstractSlider::actionTriggered, this, [this](int action) {
                    if (const std::optional<ScrollRequest> request = RequestFor(action)) {
                        ScrollPanel(*request);
                    }
                });
                // Any other move of the thumb is taken back: the requests that leave the panel
                // alone, and "scroll here" of the bar's menu, which asks for nothing.
                connect(bar, &QAbstractSlider::valueChanged, this, [this, bar](int value) {
                    if (value != panelScroll_.position) {
                        bar->setValue(panelScroll_.position);
                    }
                });
                widget = bar;
                break;
            }
            case Kind::ListView:
                widget = new CharacterListView(
                    spec.id == MainWindowTemplate::kSearchList ? &searchLines_ : &watchLines_,
                    this);
                // A right click on a list is the list's own (the detail window), never the
                // window's menu.
                widget->setContextMenuPolicy(Qt::CustomContextMenu);
                break;
            case Kind::Frame: {
                auto* frame = new QFrame(this);
                frame->setAutoFillBackground(true);
                widget = frame;
                break;
            }
            case Kind::CheckBox:
                widget = new QCheckBox(text, this);
                break;
        }
        if (spec.id != 0) {
            widget->setObjectName(ControlName(spec.id));
        }
        const QRect geometry = DialogUnitsToPixels(spec.x, spec.y, spec.width, spec.height);
        widget->setGeometry(geometry);
        widget->setVisible(!spec.hidden);
        createdGeometry_.emplace_back(widget, geometry);
        if (widget->focusPolicy() != Qt::NoFocus) {
            if (previous != nullptr) {
                setTabOrder(previous, widget);
            }
            previous = widget;
        }
    }

    ConnectButtons();
    ConnectList(MainWindowTemplate::kSearchList, searchList_);
    ConnectList(MainWindowTemplate::kWatchList, watchList_);
}

void CLumenrookDlg::ConnectButtons() {
    const auto onClick = [this](int id, auto action) {
        connect(qobject_cast<QPushButton*>(Control(id)), &QPushButton::clicked, this, action);
    };
    onClick(MainWindowTemplate::kFindButton, [this] {
        search_->StartSearch(
            qobject_cast<QLineEdit*>(Control(MainWindowTemplate::kNameEdit))->text());
    });
    onClick(MainWindowTemplate::kReleaseButton,
            [] { OpenAddress(ServiceAddresses::Current().ReleasePage()); });
    onClick(MainWindowTemplate::kApiKeyButton,
            [] { OpenAddress(ServiceAddresses::Current().DeveloperPortal()); });
    onClick(MainWindowTemplate::kSettingsButton, [this] { configDlg_->Show(); });
    onClick(MainWindowTemplate::kAddToWatchButton, [this] { MoveSelectionToWatchList(); });
    onClick(MainWindowTemplate::kSaveWatchButton, [this] { SaveWatchList(); });
    onClick(MainWindowTemplate::kLoadRecentButton, [this] { LoadWatchList(QString(), true); });
    onClick(MainWindowTemplate::kLoadOtherButton, [this] { LoadOtherWatchList(); });
    onClick(MainWindowTemplate::kRefreshButton, [this] { refresh_->ToggleRefresh(); });
    onClick(MainWindowTemplate::kLoadTestButton, [this] {
        WatchListFile::LoadWatchList(WatchListFile::TestFilePath(), watchLines_, watchList_);
    });
    connect(qobject_cast<QCheckBox*>(Control(MainWindowTemplate::kQuickSearchBox)),
            &QCheckBox::clicked, this, [this](bool checked) {
                settings_.Update([checked](Settings& s) { s.quickSearch = checked ? 1 : 0; });
            });
}

void CLumenrookDlg::ConnectList(int id, CharacterList& list) {
    auto* view = qobject_cast<QTableView*>(Control(id));
    connect(view, &QTableView::clicked, this, [this, id, &list](const QModelIndex& index) {
        ShowInPanel(list, index.row());
        OpenLink(id, index);
    });
    if (id == MainWindowTemplate::kSearchList) {
        connect(view, &QTableView::doubleClicked, this, [this] {
            if (work_.busy == 0) {
                MoveSelectionToWatchList();
            }
        });
    }
    connect(view, &QWidget::customContextMenuRequested, this, [this, view, &list](QPoint at) {
        const QModelIndex index = view->indexAt(at);
        if (index.isValid()) {
            // Posted, as the list's own notification would be.
            QMetaObject::invokeMethod(
                this, [this, &list, row = index.row()] { OpenDetailWindow(list, row); },
                Qt::QueuedConnection);
        }
    });
    connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this, id](int column) { SortByHeader(id, column); });
    // Any change of an item's state in a list with a selection shows that item's row.
    const auto changed = [this, &list, view](const QModelIndex& index) {
        if (index.isValid() && view->selectionModel()->hasSelection()) {
            ShowInPanel(list, index.row());
        }
    };
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [changed](const QModelIndex& current, const QModelIndex&) { changed(current); });
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [changed](const QItemSelection& selected, const QItemSelection&) {
                if (!selected.indexes().isEmpty()) {
                    changed(selected.indexes().constFirst());
                }
            });
}

void CLumenrookDlg::CheckReleaseAtStartup() {
    if (releaseCheck_.joinable()) {
        return;
    }
    releaseCheck_ = std::thread([this] {
        ReleaseNotice::CheckResult result = ReleaseNotice::CheckRelease(&releaseCancel_);
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result)]() mutable {
                heldNotice_ = std::move(result);
                ShowHeldNotice();
            },
            Qt::QueuedConnection);
    });
}

void CLumenrookDlg::ShowHeldNotice() {
    // The controls stay off until the work's last word has been shown, a moment after the
    // busy flag drops.
    if (!heldNotice_ || work_.busy != 0 || !controlsEnabled_) {
        return;
    }
    const ReleaseNotice::CheckResult result = std::move(*heldNotice_);
    heldNotice_.reset();
    if (!result.statusText.isEmpty()) {
        ShowStatus(result.statusText);
    }
    if (!result.messageText.isEmpty()) {
        ShowMessageBox(this, result.messageText);
    }
    if (!result.questionText.isEmpty() && AskYesNo(this, result.questionText)) {
        OpenAddress(ServiceAddresses::Current().ReleasePage());
    }
}

void CLumenrookDlg::ShowInPanel(const CharacterList& list, int index) {
    if (const auto row = list.RowAt(index)) {
        raidPanel_->ShowRow(*row);
    }
}

void CLumenrookDlg::OpenLink(int listId, const QModelIndex& index) {
    const QString address =
        listId == MainWindowTemplate::kSearchList
            ? ListLinks::SearchListLink(searchLines_, index.row(), index.column())
            : ListLinks::WatchListLink(watchLines_, index.row(), index.column());
    if (!address.isEmpty()) {
        OpenAddress(address);
    }
}

void CLumenrookDlg::OpenDetailWindow(const CharacterList& list, int index) {
    if (const auto row = list.RowAt(index)) {
        emit DetailWindowRequested(*row);
    }
}

std::vector<int> CLumenrookDlg::SelectedLines(int listId) const {
    std::vector<int> lines;
    const auto* view = qobject_cast<QTableView*>(Control(listId));
    for (const QModelIndex& index : view->selectionModel()->selectedRows()) {
        lines.push_back(index.row());
    }
    return lines;
}

bool CLumenrookDlg::HandleListKey(QTableView* view, QKeyEvent* key) {
    const bool searchList = view == Control(MainWindowTemplate::kSearchList);
    const int listId =
        searchList ? MainWindowTemplate::kSearchList : MainWindowTemplate::kWatchList;
    ListLineModel& lines = searchList ? searchLines_ : watchLines_;
    CharacterList& list = searchList ? searchList_ : watchList_;
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool listKey = key->key() == Qt::Key_Delete ||
                         (control && (key->key() == Qt::Key_C || key->key() == Qt::Key_A));
    if (!listKey) {
        return false;
    }
    // The workers add and rewrite rows meanwhile.
    if (work_.busy != 0) {
        return true;
    }
    if (key->key() == Qt::Key_Delete) {
        ListActions::DeleteLines(SelectedLines(listId), lines, list);
    } else if (key->key() == Qt::Key_A) {
        view->selectAll();
    } else if (shift) {
        SetClipboardText(ListActions::CellText(lines, SelectedLines(listId)));
    } else {
        SetClipboardText(ListActions::SummaryText(list, SelectedLines(listId)));
    }
    return true;
}

void CLumenrookDlg::SortByHeader(int listId, int column) {
    if (!controlsEnabled_) {
        return;
    }
    const std::optional<bool> ascending = sortDirections_.Flip(column);
    if (ascending && listId == MainWindowTemplate::kWatchList) {
        ListActions::SortWatchList(column, *ascending, watchLines_, watchList_);
    }
}

void CLumenrookDlg::MoveSelectionToWatchList() {
    ListActions::MoveToWatchList(SelectedLines(MainWindowTemplate::kSearchList), searchLines_,
                                 searchList_, watchLines_, watchList_);
}

void CLumenrookDlg::SaveWatchList() {
    if (WatchListFile::SaveWatchList(watchList_, QDateTime::currentDateTimeUtc())) {
        ShowMessageBox(this, Text(WatchTexts::kSavedText));
    } else {
        ShowMessageBox(this, Text(WatchTexts::kSaveFailedText), MessageIcon::Warning);
    }
}

void CLumenrookDlg::LoadWatchList(const QString& path, bool withMessageBox) {
    if (WatchListFile::LoadWatchList(path, watchLines_, watchList_)) {
        ShowStatus(Text(WatchTexts::kLoadedStatus));
        return;
    }
    ShowStatus(Text(WatchTexts::kLoadFailedText));
    if (withMessageBox) {
        ShowMessageBox(this, Text(WatchTexts::kLoadFailedText), MessageIcon::Warning);
    }
}

bool CLumenrookDlg::ShowChangeTip(QObject* watched, QHelpEvent* help) {
    auto* view = qobject_cast<QTableView*>(Control(MainWindowTemplate::kWatchList));
    if (view == nullptr || watched != view->viewport() || !changeTips_) {
        return false;
    }
    const QModelIndex index = view->indexAt(help->pos());
    const std::optional<CharacterRow> row =
        index.isValid() ? watchList_.RowAt(index.row()) : std::nullopt;
    const QString tip = row ? changeTips_->TipFor(*row, index.column()) : QString();
    if (tip.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(help->globalPos(), tip, view->viewport());
    }
    return true;
}

void CLumenrookDlg::LoadOtherWatchList() {
    // Cancel loads the list file, as the button beside it does.
    LoadWatchList(ChooseFileToOpen(this, ProgramPath(QStringLiteral("DATA"))), true);
}

void CLumenrookDlg::LoadSettings() {
    SettingsFile::LoadRecord(settings_);
    qobject_cast<QCheckBox*>(Control(MainWindowTemplate::kQuickSearchBox))
        ->setChecked(settings_.Snapshot().quickSearch != 0);
}

void CLumenrookDlg::SetUpTooltip() {
    QWidget* box = Control(MainWindowTemplate::kQuickSearchBox);
    // A fixed-width rich text keeps long lines within the tip's width; the line feeds stay.
    QString tip = QString::fromUtf8(kQuickSearchTip).toHtmlEscaped();
    tip.replace(u'\n', QStringLiteral("<br>"));
    box->setToolTip(
        QStringLiteral("<div style=\"width:%1px\">%2</div>").arg(kTooltipWidth).arg(tip));
    box->setToolTipDuration(kTooltipDisplayMs);
}

QWidget* CLumenrookDlg::Control(int id) const {
    return findChild<QWidget*>(ControlName(id), Qt::FindDirectChildrenOnly);
}

void CLumenrookDlg::RunModal() {
    exec();
    // Hiding the window during the close protocol ends the modal loop early; the program
    // goes on until the work has ended and the window is closed for good.
    if (!closed_) {
        QEventLoop loop;
        connect(this, &CLumenrookDlg::Closed, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void CLumenrookDlg::ShowStatus(const QString& text) {
    QMetaObject::invokeMethod(
        this, [this, title = BuildStamp::Title(text)] { setWindowTitle(title); },
        Qt::AutoConnection);
}

void CLumenrookDlg::SetBusyState(bool enable, int exceptId) {
    QMetaObject::invokeMethod(
        this,
        [this, enable, exceptId] {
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
            configDlg_->EnableSingleRealmControls(enable && settings_.Snapshot().only1Realm != 0);
            if (enable) {
                // Queued: the work's own last changes, posted with this one, come first.
                QMetaObject::invokeMethod(
                    this, [this] { ShowHeldNotice(); }, Qt::QueuedConnection);
            }
        },
        Qt::AutoConnection);
}

int CLumenrookDlg::FindButtonId() const {
    return MainWindowTemplate::kFindButton;
}

int CLumenrookDlg::RefreshButtonId() const {
    return MainWindowTemplate::kRefreshButton;
}

void CLumenrookDlg::SetRefreshCaption(const QString& caption) {
    qobject_cast<QPushButton*>(Control(MainWindowTemplate::kRefreshButton))->setText(caption);
}

void CLumenrookDlg::SetFindCaption(const QString& caption) {
    qobject_cast<QPushButton*>(Control(MainWindowTemplate::kFindButton))->setText(caption);
}

void CLumenrookDlg::SetFindEnabled(bool enabled) {
    Control(MainWindowTemplate::kFindButton)->setEnabled(enabled);
}

void CLumenrookDlg::SetProgress(int percent) {
    auto* progress = qobject_cast<QProgressBar*>(Control(MainWindowTemplate::kProgressBar));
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
    auto* name = qobject_cast<QLineEdit*>(Control(MainWindowTemplate::kNameEdit));
    name->setFocus(Qt::MouseFocusReason);
    name->setCursorPosition(0);
}

void CLumenrookDlg::closeEvent(QCloseEvent* event) {
    if (work_.closing.load() != 0 && work_.liveWorkers.load() != 0) {
        // The work's end handed its rows to the history just before: wait for that write too.
        event->ignore();
        closeWaiter_.join();
        work_.closing.store(0);
        closeWaiter_ = std::thread([this] { WaitForWorkToEnd(); });
        return;
    }
    if (work_.closing.load() != 0) {
        QDialog::closeEvent(event);
        closed_ = true;
        emit Closed();
        return;
    }
    event->ignore();
    if (closeWaiter_.joinable()) {
        return;  // the waiter already runs
    }
    hide();
    closeWaiter_ = std::thread([this] { WaitForWorkToEnd(); });
}

void CLumenrookDlg::WaitForWorkToEnd() {
    // Unlike the user's own stop, closing does not wait for the pages under way.
    work_.abandon.store(1);
    work_.stop.store(1);
    while (work_.busy.load() != 0 || work_.liveWorkers.load() != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    work_.closing.store(1);
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

bool CLumenrookDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        return ShowChangeTip(watched, static_cast<QHelpEvent*>(event));
    }
    if (event->type() == QEvent::Wheel) {
        return TakePanelWheel(qobject_cast<QWidget*>(watched), static_cast<QWheelEvent*>(event));
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) {
        return false;
    }
    // The keys of a list act on the list that has the focus, before the view's own handling
    // (which would copy one cell or select all while the workers fill the list).
    if (auto* list = qobject_cast<QTableView*>(widget);
        list != nullptr && HandleListKey(list, static_cast<QKeyEvent*>(event))) {
        return true;
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        return true;
    }
    if (IsEnterKey(key)) {
        // Posted, like a click of the mouse: a disabled button takes no notice of it.
        auto* find = qobject_cast<QPushButton*>(Control(MainWindowTemplate::kFindButton));
        QMetaObject::invokeMethod(
            find,
            [find] {
                if (find->isEnabled()) {
                    find->click();
                }
            },
            Qt::QueuedConnection);
        return true;
    }
    return false;
}

void CLumenrookDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!initialised_) {
        return;
    }
    const QSize delta = size() - createdClientSize_;
    for (size_t i = 0; i < createdGeometry_.size(); ++i) {
        auto& [widget, created] = createdGeometry_[i];
        widget->setGeometry(ApplyResizeRule(created, delta, MainWindowTemplate::kControls[i].rule));
    }
    SetUpPanelScroll();
}

bool CLumenrookDlg::TakePanelWheel(QWidget* widget, QWheelEvent* wheel) {
    const int delta = wheel->angleDelta().y();
    // Only the wheel's turn scrolls the panel; a sideways tilt goes on to the control.
    if (widget == nullptr || widget->window() != this || delta == 0) {
        return false;
    }
    // A list keeps its wheel to itself, even when it has nothing to scroll.
    const QWidget* under = childAt(widget->mapTo(this, wheel->position().toPoint()));
    for (int list : {MainWindowTemplate::kSearchList, MainWindowTemplate::kWatchList}) {
        if (under != nullptr && Control(list)->isAncestorOf(under)) {
            return false;
        }
    }
    // Posted, as the platform posts its scroll message: the panel moves after the event.
    QMetaObject::invokeMethod(
        this, [this, request = WheelRequest(delta)] { ScrollPanel(request); },
        Qt::QueuedConnection);
    return true;
}

QScrollBar* CLumenrookDlg::PanelScrollBar() const {
    return qobject_cast<QScrollBar*>(Control(MainWindowTemplate::kPanelScrollBar));
}

void CLumenrookDlg::SetUpPanelScroll() {
    const int viewHeight = Control(MainWindowTemplate::kPanelFrame)->contentsRect().height();
    ShowPanelScroll(panelScroll_.WithRange(raidPanel_->height(), viewHeight));
}

void CLumenrookDlg::ScrollPanel(ScrollRequest request) {
    if (!initialised_) {
        return;
    }
    PanelScroll read = panelScroll_;
    read.trackPosition = PanelScrollBar()->sliderPosition();
    if (const std::optional<PanelScroll> scrolled = read.Scrolled(request)) {
        ShowPanelScroll(*scrolled);
    }
}

void CLumenrookDlg::ShowPanelScroll(const PanelScroll& state) {
    panelScroll_ = state;
    QScrollBar* bar = PanelScrollBar();
    bar->setRange(state.minimum, state.LargestPosition());
    bar->setPageStep(state.page);
    bar->setSingleStep(LineStep(state.page));
    bar->setValue(state.position);
    raidPanel_->move(0, -state.position);
}

void CLumenrookDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QString::fromUtf8(kAboutMenuText), this, &CLumenrookDlg::ShowAboutBox);
    menu.exec(event->globalPos());
}

void CLumenrookDlg::ShowAboutBox() {
    CAboutDlg about(this);
    about.exec();
}
