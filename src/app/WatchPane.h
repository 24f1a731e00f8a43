#pragma once

#include "app/ControlLayout.h"

#include <QString>
#include <QWidget>

#include <functional>

class CharacterList;
class CharacterListView;
class ListLineModel;
struct WorkState;

// The lower part of the main window: the watch list with its links, and the row of buttons
// above it. The row's buttons are the template's controls of this pane; a new one takes a
// free place of the row in the template, so that no other control moves, and its action is
// one OnClick.
class WatchPane : public QWidget {
    Q_OBJECT

public:
    WatchPane(ListLineModel& lines, CharacterList& list, const WorkState& work, QWidget* owner);

    // A control of this pane by its template id; null for the others.
    QWidget* Control(int id) const;
    CharacterListView* List() const { return list_; }
    // After the window's client area has changed by delta since it was created.
    void Follow(QSize delta) const { layout_.Follow(delta); }

    // What the button of the row with this id does.
    void OnClick(int id, std::function<void()> action);

    // Loads a watch list file (empty: the list file) and says how it went in the status; the
    // buttons also say a failure in a message box.
    void LoadWatchList(const QString& path, bool withMessageBox);

signals:
    void StatusShown(const QString& text);

private:
    void SaveWatchList();

    ListLineModel& lines_;
    CharacterList& rows_;
    ControlLayout layout_;
    CharacterListView* list_ = nullptr;
};
