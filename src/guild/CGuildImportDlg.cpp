/*
 * Lets a guild be looked up, shows its members with the kept ranks and levels checked, and adds
 * the checked ones to the watch list. The window moves through Idle, Running and Stopping:
 * FindOrStop starts or cancels the download, and DownloadEnded brings it back to Idle, filling
 * guild_, memberRows_ and lastImport_ only when the download was still wanted and succeeded.
 * ShowLeft and AddChecked then work from those three and the rows of the watch list. A change to
 * download_, guild_ or importEnabled_ has to be followed by UpdateButtons, which sets what Find
 * and Add allow.
 */
#include "guild/CGuildImportDlg.h"

#include "guild/GuildMemberModel.h"
#include "guild/GuildTexts.h"
#include "lists/CharacterList.h"
#include "lists/ListColumns.h"
#include "lists/ListLines.h"
#include "platform/DialogTexts.h"
#include "platform/DialogUnits.h"
#include "platform/FlatButton.h"
#include "platform/MessageBoxes.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <array>

namespace {

using GuildTexts::kCaption;

constexpr int kWidth = 640;  // pixels
constexpr int kHeight = 520;
constexpr int kLineHeight = 20;
constexpr int kLeftLines = 4;
// Far beyond the game's own limit on guild names.
constexpr int kLongestGuildName = 48;
constexpr int kLowestLevel = 1;
// Pixels, one width per model column: 525 in all, in a window 640 wide. The last column stretches
// over what is left, so its 90 is only a start.
constexpr std::array<int, GuildMemberModel::kColumnCount> kColumnWidths{60, 45, 130, 110, 90, 90};

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QLabel* PlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Names and verdicts come from outside: markup in them stays text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The range goes in before the value, as a spin box clamps a value to the range it has at that
// moment: with the default range of 0 to 99, a 100 set first would become 99.
QSpinBox* NumberBox(int lowest, int highest, int value, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(lowest, highest);
    box->setValue(value);
    return box;
}

// A check box keeps its black mark on white on the lines whose text is white.
class CheckBoxDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base class paints the whole cell first, in the line's own colours; the check mark is
    // then drawn once more on top with a palette of its own. Cells without a check box are left as
    // the base painted them.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionViewItem box = option;
        initStyleOption(&box, index);
        if (!box.features.testFlag(QStyleOptionViewItem::HasCheckIndicator)) {
            return;
        }
        QStyle* style = box.widget != nullptr ? box.widget->style() : QApplication::style();
        // Asked while box.rect is still the whole cell, then narrowed to the answer, because
        // drawPrimitive fills the rectangle it is given.
        box.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, box.widget);
        box.palette.setColor(QPalette::Text, Qt::black);
        box.palette.setColor(QPalette::Base, Qt::white);
        // The primitive takes its mark from State_On or State_Off and not from checkState, so the
        // one is translated into the other.
        box.state = (box.state & ~QStyle::State_HasFocus) |
                    (box.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, box.widget);
    }
};

// The view takes no ownership of the model or the delegate: the delegate is deleted as the view's
// child, the model by the parent its maker gave it.
QTableView* MemberView(GuildMemberModel* model, QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setItemDelegate(new CheckBoxDelegate(view));
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    // Fixed heights and widths: measuring a thousand lines would hold up the window.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(kLineHeight);
    for (int column = 0; column < GuildMemberModel::kColumnCount; ++column) {
        view->setColumnWidth(column, kColumnWidths[static_cast<size_t>(column)]);
    }
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

}  // namespace

CGuildImportDlg::CGuildImportDlg(HttpClient& http, const SettingsStore& settings,
                                 GuildImportList list, QWidget* owner)
    : QDialog(owner), settings_(settings), list_(std::move(list)) {
    setWindowTitle(Text(kCaption));
    // The main window's font and colours, as its own controls have them.
    setAttribute(Qt::WA_WindowPropagation);
    // First of the steps here, since UpdateButtons, ShowCounts and ShowLeft use the controls and
    // models it creates.
    CreateControls();
    resize(kWidth, kHeight);
    downloader_ = std::make_unique<GuildDownload>(http, settings_, *this);
    UpdateButtons();
    ShowCounts();
    ShowLeft();
}

CGuildImportDlg::~CGuildImportDlg() = default;

void CGuildImportDlg::CreateControls() {
    // The name is what Control finds a widget by. Widgets named here are made with the dialog as
    // parent, and the layouts leave them its direct children, which that search relies on.
    const auto named = [](QWidget* widget, int id) {
        widget->setObjectName(ControlName(id));
        return widget;
    };
    realmList_ = new QComboBox(this);
    named(realmList_, kRealmList);
    auto* guild = new QLineEdit(this);
    guild->setMaxLength(kLongestGuildName);
    named(guild, kGuildEdit);
    find_ = new FlatButton(Text(GuildTexts::kFindCaption), this);
    // Enter in the guild field presses this button. Add and Close give up autoDefault below, so
    // that neither becomes the default by taking the focus.
    find_->setDefault(true);
    named(find_, kFindButton);
    firstRank_ = NumberBox(0, GuildFilter::kLowestRank, 0, this);
    named(firstRank_, kFirstRankBox);
    lastRank_ = NumberBox(0, GuildFilter::kLowestRank, GuildFilter::kLowestRank, this);
    named(lastRank_, kLastRankBox);
    // The default is also the upper end: the box opens at its highest value and can only be
    // lowered.
    minimumLevel_ = NumberBox(kLowestLevel, GuildFilter::kDefaultMinimumLevel,
                              GuildFilter::kDefaultMinimumLevel, this);
    named(minimumLevel_, kMinimumLevelBox);
    checked_ = PlainLabel(QString(), this);
    named(checked_, kCheckedLabel);

    members_ = new GuildMemberModel(true, this);
    memberView_ = MemberView(members_, this);
    memberView_->setSortingEnabled(true);
    // Enabling sorting sorts at once by the header's current column; section -1 takes the arrow
    // away and asks for the model's own order.
    memberView_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    named(memberView_, kMemberList);
    leftTitle_ = PlainLabel(Text(GuildTexts::kLeftTitle), this);
    named(leftTitle_, kLeftLabel);
    left_ = new GuildMemberModel(false, this);
    leftView_ = MemberView(left_, this);
    // Room for four lines, one more line's height for the header, and 4 pixels over: 20 * 5 + 4 =
    // 104. Further lines are reached by scrolling.
    leftView_->setMaximumHeight(kLineHeight * (kLeftLines + 1) + 4);
    named(leftView_, kLeftList);
    status_ = PlainLabel(QString(), this);
    status_->setMinimumWidth(1);  // a long verdict must not widen the window
    named(status_, kStatusLabel);
    add_ = new FlatButton(Text(GuildTexts::kAddCaption), this);
    add_->setAutoDefault(false);
    named(add_, kAddButton);
    auto* close = new FlatButton(Text(GuildTexts::kCloseCaption), this);
    close->setAutoDefault(false);
    named(close, kCloseButton);

    auto* guildLine = new QHBoxLayout;
    guildLine->addWidget(PlainLabel(Text(GuildTexts::kRealmLabel), this));
    guildLine->addWidget(realmList_, 2);
    guildLine->addWidget(PlainLabel(Text(GuildTexts::kGuildLabel), this));
    guildLine->addWidget(guild, 3);
    guildLine->addWidget(find_);
    auto* filterLine = new QHBoxLayout;
    filterLine->addWidget(PlainLabel(Text(GuildTexts::kRanksLabel), this));
    filterLine->addWidget(firstRank_);
    filterLine->addWidget(PlainLabel(QStringLiteral("~"), this));
    filterLine->addWidget(lastRank_);
    filterLine->addWidget(PlainLabel(Text(GuildTexts::kRanksHint), this));
    filterLine->addSpacing(kLineHeight);
    filterLine->addWidget(PlainLabel(Text(GuildTexts::kMinimumLevelLabel), this));
    filterLine->addWidget(minimumLevel_);
    filterLine->addStretch();
    filterLine->addWidget(checked_);
    auto* buttonLine = new QHBoxLayout;
    buttonLine->addWidget(status_, 1);
    buttonLine->addWidget(add_);
    buttonLine->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(guildLine);
    layout->addLayout(filterLine);
    layout->addWidget(memberView_, 1);
    layout->addWidget(leftTitle_);
    layout->addWidget(leftView_);
    layout->addLayout(buttonLine);

    connect(find_, &QPushButton::clicked, this, &CGuildImportDlg::FindOrStop);
    connect(add_, &QPushButton::clicked, this, &CGuildImportDlg::AddChecked);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Connected after the boxes have their first values, so building the window does not run
    // ApplyFilter.
    for (QSpinBox* box : {firstRank_, lastRank_, minimumLevel_}) {
        connect(box, &QSpinBox::valueChanged, this, &CGuildImportDlg::ApplyFilter);
    }
    // Once the window is built, only this signal refreshes the counts. leftOut_ therefore has to
    // be up to date before a model call that may raise it.
    connect(members_, &GuildMemberModel::CheckedChanged, this, &CGuildImportDlg::ShowCounts);
}

QWidget* CGuildImportDlg::Control(int id) const {
    return findChild<QWidget*>(ControlName(id), Qt::FindDirectChildrenOnly);
}

// The realm picked earlier is remembered by its label, because the choices are built anew and its
// index may have moved. When the label is gone, or on the first showing, the selection
// GuildImportRules suggests is taken. The box and realms_.choices keep the same order; FindOrStop
// uses the box's index in the vector.
void CGuildImportDlg::Show() {
    const QString chosen = realmList_->currentText();
    // From the lines' cells: no row is copied out of the list for this.
    std::vector<GuildImportRules::WatchedRealm> watched;
    watched.reserve(static_cast<size_t>(list_.lines.LineCount()));
    for (int line = 0; line < list_.lines.LineCount(); ++line) {
        watched.push_back({list_.lines.Cell(line, ListColumns::kLocale),
                           list_.lines.Cell(line, ListColumns::kRealm)});
    }
    realms_ = GuildImportRules::Realms(settings_.Snapshot(), watched);
    realmList_->clear();
    for (const GuildImportRules::RealmChoice& choice : realms_.choices) {
        realmList_->addItem(choice.label);
    }
    const int again = realmList_->findText(chosen);
    realmList_->setCurrentIndex(again >= 0 ? again : realms_.selected);
    show();
    raise();
    activateWindow();
    Control(kGuildEdit)->setFocus();
}

void CGuildImportDlg::EnableImport(bool enable) {
    importEnabled_ = enable;
    UpdateButtons();
}

// Idle offers Find, Running offers Stop, and Stopping shows Stop greyed until the worker's end
// arrives. Add also needs a guild on view and the main window's leave.
void CGuildImportDlg::UpdateButtons() {
    find_->setText(
        Text(download_ == Download::Idle ? GuildTexts::kFindCaption : GuildTexts::kStopCaption));
    find_->setEnabled(download_ != Download::Stopping);
    add_->setEnabled(importEnabled_ && download_ == Download::Idle && guild_.has_value());
}

GuildFilter CGuildImportDlg::CurrentFilter() const {
    return GuildImportRules::Filter(firstRank_->value(), lastRank_->value(),
                                    minimumLevel_->value());
}

// One button does both jobs. A stop only asks: the state stays Stopping until DownloadEnded, and
// texts the worker posts meanwhile are dropped, so the "stopped" text remains.
void CGuildImportDlg::FindOrStop() {
    if (download_ == Download::Running) {
        downloader_->Cancel();
        download_ = Download::Stopping;
        status_->setText(Text(GuildTexts::kStoppedText));
        UpdateButtons();
        return;
    }
    if (download_ != Download::Idle) {
        return;
    }
    const QString name = qobject_cast<QLineEdit*>(Control(kGuildEdit))->text().trimmed();
    const int chosen = realmList_->currentIndex();
    // A name of blanks alone is empty after trimming, and the index is -1 when no realm is
    // selected.
    if (name.isEmpty() || chosen < 0 || chosen >= static_cast<int>(realms_.choices.size())) {
        status_->setText(Text(GuildTexts::kEmptyGuildText));
        return;
    }
    const GuildImportRules::RealmChoice& realm = realms_.choices[static_cast<size_t>(chosen)];
    // The members on view always belong to the last guild asked for.
    guild_.reset();
    memberRows_.clear();
    lastImport_.reset();
    leftOut_ = 0;
    members_->SetEntries({});
    ShowLeft();
    // Kept for DownloadEnded, as the realm box may show another choice by the time the answer is
    // in.
    askedLocale_ = realm.locale;
    // The worker's reports are queued to this thread, so none is handled before download_ says
    // Running, however fast the worker is.
    if (downloader_->Start({realm.locale, realm.realm, name}, realm.known)) {
        download_ = Download::Running;
    }
    UpdateButtons();
}

void CGuildImportDlg::ShowGuildStatus(const QString& text) {
    if (download_ == Download::Running) {
        status_->setText(text);
    }
}

void CGuildImportDlg::ShowTransferFailure(const QString& text) {
    if (download_ == Download::Running) {
        status_->setText(text);
        ShowMessageBox(this, text, MessageIcon::Warning);
    }
}

// The state is read before it is reset: a download that was stopped but finished all the same must
// not fill the window. A failed one leaves the last status text standing.
void CGuildImportDlg::DownloadEnded(bool succeeded, const GuildDownloaded& guild) {
    const bool wanted = download_ == Download::Running;
    download_ = Download::Idle;
    if (wanted && succeeded) {
        guild_ = GuildImports::Guild{askedLocale_, guild.roster.realm, guild.roster.name};
        memberRows_ = guild.rows;
        leftOut_ = guild.roster.leftOut;
        lastImport_ = GuildImports::LastImport(GuildImports::FilePath(), *guild_);
        const GuildFilter filter = CurrentFilter();
        std::vector<GuildMemberModel::Entry> entries;
        entries.reserve(guild.rows.size());
        // The order holds indexes into the roster's members, and the same index picks the member's
        // row, so the two vectors have to run in step.
        for (const size_t index : GuildImportRules::ShownOrder(guild.roster.members)) {
            const GuildMember& member = guild.roster.members[index];
            entries.push_back(GuildMemberModel::MakeEntry(guild.rows[index], member.rank,
                                                          member.level, filter.Keeps(member)));
        }
        members_->SetEntries(std::move(entries));
        // The members come in their own order, which no header stands for.
        memberView_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        ShowLeft();
    }
    UpdateButtons();
}

// Escape, the close box and the Close button all end up here. The window is only hidden, so
// DownloadEnded still arrives and returns it to Idle; opened again before that, it shows Stop
// greyed.
void CGuildImportDlg::done(int result) {
    if (download_ == Download::Running) {
        downloader_->Cancel();
        download_ = Download::Stopping;
        status_->setText(Text(GuildTexts::kStoppedText));
        UpdateButtons();
    }
    QDialog::done(result);
}

// An entry carries only rank and level, so the filter sees a member with nothing else filled in. A
// filter looking at another field would decide differently here than in DownloadEnded, which
// passes the full member.
void CGuildImportDlg::ApplyFilter() {
    const GuildFilter filter = CurrentFilter();
    members_->CheckWhere([&filter](const GuildMemberModel::Entry& entry) {
        GuildMember member;
        member.rank = entry.rank;
        member.level = entry.level;
        return filter.Keeps(member);
    });
}

void CGuildImportDlg::ShowCounts() {
    QString text = QString::asprintf(GuildTexts::kCheckedFormat, members_->rowCount(),
                                     members_->CheckedCount());
    if (leftOut_ > 0) {
        text += QString::asprintf(GuildTexts::kLeftOutFormat, leftOut_);
    }
    checked_->setText(text);
}

// Without a last import there is nobody to show, and title and list are hidden. The lines reflect
// the watch list at the time of the call; AddChecked works the leavers out again rather than
// relying on them.
void CGuildImportDlg::ShowLeft() {
    std::vector<GuildMemberModel::Entry> entries;
    if (lastImport_) {
        // One copy serves the whole loop, because the indexes LeftTheGuild returns are places in
        // exactly these rows.
        const std::vector<CharacterRow> rows = list_.rows.Rows();
        for (const int index : LeftTheGuild(rows, *lastImport_, memberRows_)) {
            const CharacterRow& row = rows[static_cast<size_t>(index)];
            // A watched row knows no guild rank, and a level that is not a number becomes 0.
            entries.push_back(GuildMemberModel::MakeEntry(row, GuildMember::kUnknownRank,
                                                          row.level.toInt(), false));
        }
    }
    // Taken before the entries are moved away, after which their emptiness says nothing.
    const bool any = !entries.empty();
    left_->SetEntries(std::move(entries));
    leftTitle_->setVisible(any);
    leftView_->setVisible(any);
}

// Adds first, then offers the removal, then records the import, each step reading the list as the
// one before left it. The guard repeats the button's conditions, and guild_ is dereferenced
// further down.
void CGuildImportDlg::AddChecked() {
    if (!importEnabled_ || download_ != Download::Idle || !guild_) {
        return;
    }
    const std::vector<CharacterRow> checked = members_->CheckedRows();
    const GuildAddition addition = RowsToAdd(list_.rows.Rows(), checked);
    AddWatchLines(list_.lines, list_.rows, addition.added, true);
    QString said = QString::asprintf(
        GuildTexts::kAddedFormat, static_cast<int>(addition.added.size()), addition.alreadyThere);
    const std::vector<CharacterRow> earlier = lastImport_.value_or(std::vector<CharacterRow>{});
    // Serves only the question and its count. The indexes may be out of date once it is answered,
    // so they are not used for deleting.
    const std::vector<int> left = LeftTheGuild(list_.rows.Rows(), earlier, memberRows_);
    if (!left.empty() && AskYesNo(this, QString::asprintf(GuildTexts::kRemoveQuestionFormat,
                                                          static_cast<int>(left.size())))) {
        // The list as it stands once the question is answered.
        const std::vector<int> leaving = LeftTheGuild(list_.rows.Rows(), earlier, memberRows_);
        list_.deleteLines(leaving);
        said += QString::asprintf(GuildTexts::kRemovedFormat, static_cast<int>(leaving.size()));
    }
    const std::vector<CharacterRow> imported =
        GuildImportRules::ImportedRows(list_.rows.Rows(), earlier, checked, memberRows_);
    // lastImport_ follows the record only when it was written, so a failed save leaves the earlier
    // import as the basis. The lines already added or removed stay as they are.
    if (GuildImports::Record(GuildImports::FilePath(), *guild_, imported)) {
        lastImport_ = imported;
    } else {
        ShowMessageBox(this, Text(DialogTexts::kSaveFailed), MessageIcon::Warning);
    }
    status_->setText(said);
    ShowLeft();
}
