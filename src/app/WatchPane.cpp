/*
 * Builds the watch list pane and gives its buttons their actions. The constructor places the
 * controls first, which also creates the list, because OnClick looks each button up by its name.
 * Saving and loading work on the same rows the list was made with; a save answers in a message
 * box, a load through StatusShown.
 */
#include "app/WatchPane.h"

#include "lists/ListLineModel.h"
#include "platform/DialogTexts.h"
#include "platform/DialogUnits.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramFolder.h"
#include "platform/Shell.h"
#include "watch/CharacterListView.h"
#include "watch/ListLinks.h"
#include "watch/WatchListFile.h"
#include "watch/WatchTexts.h"

#include <QDateTime>
#include <QPushButton>

namespace {

using namespace MainWindowTemplate;

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

WatchPane::WatchPane(ListLineModel& lines, CharacterList& list, const WorkState& work,
                     QWidget* owner)
    : QWidget(owner), lines_(lines), rows_(list), layout_(kWatchPane) {
    layout_.PlacePane(Pane::Watch, this,
                      [&] { return list_ = new CharacterListView(lines, list, work, this); });

    connect(list_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // The address depends on the row and the column; an empty one means that this cell opens
        // nothing.
        const QString address = ListLinks::WatchListLink(lines_, index.row(), index.column());
        if (!address.isEmpty()) {
            OpenAddress(address);
        }
    });
    OnClick(kSaveWatchButton, [this] { SaveWatchList(); });
    OnClick(kLoadRecentButton, [this] { LoadWatchList(QString(), true); });
    OnClick(kLoadOtherButton, [this] {
        // Cancel loads the list file, as the button beside it does.
        LoadWatchList(ChooseFileToOpen(window(), ProgramPath(QStringLiteral("DATA"))), true);
    });
}

QWidget* WatchPane::Control(int id) const {
    return findChild<QWidget*>(ControlName(id), Qt::FindDirectChildrenOnly);
}

void WatchPane::OnClick(int id, std::function<void()> action) {
    // The id must be that of a push button in this pane, or the cast gives null and nothing is
    // connected. Connections add up: a second action for the same id runs after the first and does
    // not replace it.
    connect(qobject_cast<QPushButton*>(Control(id)), &QPushButton::clicked, this,
            [action = std::move(action)] { action(); });
}

void WatchPane::SaveWatchList() {
    if (WatchListFile::SaveWatchList(rows_, QDateTime::currentDateTimeUtc())) {
        ShowMessageBox(window(), Text(WatchTexts::kSavedText));
    } else {
        ShowMessageBox(window(), Text(DialogTexts::kSaveFailed), MessageIcon::Warning);
    }
}

// An empty path is passed on as it is and stands for the list file; the recent button relies on
// that.
void WatchPane::LoadWatchList(const QString& path, bool withMessageBox) {
    if (WatchListFile::LoadWatchList(path, lines_, rows_)) {
        emit StatusShown(Text(WatchTexts::kLoadedStatus));
        return;
    }
    // The status tells of the failure with or without a box, so a caller that wants no box still
    // leaves a trace of it.
    emit StatusShown(Text(WatchTexts::kLoadFailedText));
    if (withMessageBox) {
        ShowMessageBox(window(), Text(WatchTexts::kLoadFailedText), MessageIcon::Warning);
    }
}
