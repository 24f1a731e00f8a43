/*
 * Places the template's controls, then wires the search list: a click opens the web address its
 * cell yields, and a double click emits MoveAsked unless work runs. PlacePane has to come first,
 * because its callback sets list_ and the quick search box must exist before the tip is put on it.
 */
#include "app/SearchPane.h"

#include "lists/ListLineModel.h"
#include "model/WorkState.h"
#include "platform/DialogUnits.h"
#include "platform/Shell.h"
#include "watch/CharacterListView.h"
#include "watch/ListLinks.h"

namespace {

using namespace MainWindowTemplate;

const char* const kQuickSearchTip =
    "간단한 캐릭터 정보만 확인합니다. (ONLY ko_KR)\n\n"
    "착용템랩 소수점 계산, 유물 레벨, 쐐기던전 클리어 횟수는 확인하지 않습니다.\n\n"
    "간단한 정보 확인, 대량의 공격대원 추가, 링크 확인을 위한 용도로 사용하면 좋습니다.\n\n"
    "공격대원 전체를 추가해서 확인하려는 경우에는 빠르게 검색해서 주시 대상으로 추가 후 주시 "
    "대상 갱신 기능을 이용하는 것이 좋습니다";
constexpr int kTooltipWidth = 300;
constexpr int kTooltipDisplayMs = 30000;

}  // namespace

SearchPane::SearchPane(ListLineModel& lines, CharacterList& list, const WorkState& work,
                       QWidget* owner)
    : QWidget(owner), layout_(kSearchPane) {
    layout_.PlacePane(Pane::Search, this,
                      [&] { return list_ = new CharacterListView(lines, list, work, this); });
    SetUpQuickSearchTip();

    connect(list_, &QTableView::clicked, this, [&lines](const QModelIndex& index) {
        // An empty address means the cell is no link. The lambda holds lines by reference, so the
        // model must outlive this pane.
        const QString address = ListLinks::SearchListLink(lines, index.row(), index.column());
        if (!address.isEmpty()) {
            OpenAddress(address);
        }
    });
    connect(list_, &QTableView::doubleClicked, this, [this, &work] {
        // Read at each double click, not once at construction, so work must outlive the pane as
        // well.
        if (work.busy == 0) {
            emit MoveAsked();
        }
    });
}

QWidget* SearchPane::Control(int id) const {
    return findChild<QWidget*>(ControlName(id), Qt::FindDirectChildrenOnly);
}

void SearchPane::SetUpQuickSearchTip() {
    QWidget* box = Control(kQuickSearchBox);
    // A fixed-width rich text keeps long lines within the tip's width; the line feeds stay.
    QString tip = QString::fromUtf8(kQuickSearchTip).toHtmlEscaped();
    // Escaping has to come before this: a <br> already in the text would be escaped too and shown
    // as letters.
    tip.replace(u'\n', QStringLiteral("<br>"));
    box->setToolTip(
        QStringLiteral("<div style=\"width:%1px\">%2</div>").arg(kTooltipWidth).arg(tip));
    box->setToolTipDuration(kTooltipDisplayMs);
}
