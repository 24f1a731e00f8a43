#pragma once

#include "app/ControlLayout.h"

#include <QWidget>

class CharacterList;
class CharacterListView;
class ListLineModel;
struct WorkState;

// The top of the main window: the name box, the find and settings buttons, the quick search
// box, the progress bar and the search list with its links.
class SearchPane : public QWidget {
    Q_OBJECT

public:
    SearchPane(ListLineModel& lines, CharacterList& list, const WorkState& work, QWidget* owner);

    // A control of this pane by its template id; null for the others.
    QWidget* Control(int id) const;
    CharacterListView* List() const { return list_; }
    // After the window's client area has changed by delta since it was created.
    void Follow(QSize delta) const { layout_.Follow(delta); }

signals:
    // A double click on the search list asks for its selected lines to go to the watch list;
    // never while work runs.
    void MoveAsked();

private:
    void SetUpQuickSearchTip();

    ControlLayout layout_;
    CharacterListView* list_ = nullptr;
};
