/*
 * Shows the real main window and measures it from outside: control positions, the raid panel's
 * scrolling and the colours of grabbed pixels. The fixture builds a new home folder and dialog for
 * each test and records the size the window opens with, which the resize helpers count from.
 * Scrolling tests act on the bar through Trigger, mouse clicks or TurnWheel and then read
 * PanelPosition, which gives an offset only while panel and bar agree. Painting tests call
 * TurnOffSmoothing before they grab pixels, since they compare exact colours.
 */
#include "app/CLumenrookDlg.h"

#include "app/MainWindowTemplate.h"
#include "platform/DialogUnits.h"
#include "platform/FlatButton.h"
#include "raid/CRaidProgressDlg.h"
#include "support/TempHome.h"
#include "support/WidgetTestMain.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

using namespace MainWindowTemplate;

namespace {

// Both heights fit one and a half pixels to a dialog unit: 406 units give exactly 609, and 523
// give 784.5, kept here as 785.
constexpr int kPanelHeight = 785;  // 523 of the panel's dialog units
constexpr int kFrameHeight = 609;  // 406 dialog units

// Sums the differences of the three channels, so equal colours give 0 and black against white
// gives 765. Alpha plays no part.
int Distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

// The colour inside the rectangle that differs most from the background: the text's own
// colour wherever a glyph covers a whole pixel.
QRgb InkOf(const QImage& image, const QRect& area, QRgb background) {
    // Starting from the background means that an area without text, or an empty rectangle, gives
    // the background itself back. The strict comparison below keeps the first of several equally
    // distant colours, in row order.
    QRgb ink = background;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (Distance(image.pixel(x, y), background) > Distance(ink, background)) {
                ink = image.pixel(x, y);
            }
        }
    }
    return ink;
}

// Three colours compared exactly, with no tolerance. A shade that is off by one in a single
// channel makes two looks unequal.
struct ButtonLooks {
    QRgb fill;
    QRgb frame;
    QRgb text;

    bool operator==(const ButtonLooks&) const = default;
};

// QCOMPARE finds this overload by the argument's type and prints its text when two looks differ.
// It takes ownership of the string and frees it with delete[], so the copy has to come from
// qstrdup.
char* toString(const ButtonLooks& looks) {
    return qstrdup(qPrintable(QStringLiteral("fill %1 frame %2 text %3")
                                  .arg(looks.fill, 0, 16)
                                  .arg(looks.frame, 0, 16)
                                  .arg(looks.text, 0, 16)));
}

// The face just inside the edge, the edge at its top left corner (a long caption may run over
// the sides) and the caption.
ButtonLooks LooksOf(QWidget* button) {
    const QImage image = button->grab().toImage();
    const QRgb fill = image.pixel(1, 1);
    // The caption is searched one pixel inside the edge. With the edge included, a black frame on
    // a white face would pass for black text even if the button had no caption at all.
    return {fill, image.pixel(0, 0), InkOf(image, image.rect().adjusted(1, 1, -1, -1), fill)};
}

}  // namespace

class LayoutTest : public QObject {
    Q_OBJECT

private:
    // Declared before dialog_, so it is also destroyed after it. init and cleanup keep the same
    // order by hand: the dialog exists only while its home folder does.
    std::unique_ptr<TempHome> home_;
    std::unique_ptr<CLumenrookDlg> dialog_;
    // The size right after the first show, taken again for each test. Resizing counts from here
    // and not from the current size.
    QSize templateSize_;

    QScrollBar* Bar() const { return qobject_cast<QScrollBar*>(dialog_->Control(kPanelScrollBar)); }
    QWidget* Panel() const { return &dialog_->RaidPanel(); }
    QWidget* Frame() const { return dialog_->Control(kPanelFrame); }

    // The amounts are absolute, not cumulative: after ResizeBy(100, 50), ResizeBy(0, 0) returns to
    // the template size. The result is false if the window has not reached the wanted size before
    // the wait ends, for example because its minimum size forbids it.
    bool ResizeBy(int wider, int taller) {
        const QSize wanted = templateSize_ + QSize(wider, taller);
        dialog_->resize(wanted);
        return QTest::qWaitFor([&] { return dialog_->size() == wanted; });
    }

    // Lets the window shrink below its template size, to reach small frames.
    bool ResizeFrameTo(int frameHeight) {
        dialog_->setMinimumSize(0, 0);
        // The frame follows the window's height pixel for pixel, so the wanted frame height turns
        // into a difference: 601 asks for a window 8 pixels shorter, 50 for one 559 pixels
        // shorter.
        return ResizeBy(0, frameHeight - kFrameHeight);
    }

    // triggerAction makes the bar emit actionTriggered, as a user's key or click would. setValue
    // does not emit it, so the two routes can be told apart by the window. Queued reactions run
    // before the caller looks at the result.
    void Trigger(QAbstractSlider::SliderAction action) {
        Bar()->triggerAction(action);
        QCoreApplication::processEvents();
    }

    // The panel's place and the bar's thumb agree whenever the panel has moved.
    int PanelPosition() const {
        const int position = -Panel()->y();
        // A panel scrolled by 12 has y = -12 and position 12. If the bar still says 0 the result
        // is -1, a value that none of the tests expects, so a disagreement fails whichever
        // comparison comes next.
        return Bar()->value() == position ? position : -1;
    }

    QRect BarPart(QStyle::SubControl part) const {
        // The style option is filled by hand because QScrollBar keeps its own initStyleOption
        // protected. The rectangle is in the bar's coordinates and depends on the current slider
        // position, so it has to be asked for again after a scroll.
        QScrollBar* bar = Bar();
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.subControls = QStyle::SC_All;
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
    }

    // A point of the window's own background, where no control lies.
    QPoint BackgroundPoint() const {
        // Samples every fourth pixel in both directions, so a gap narrower than that can be
        // missed. Hidden controls do not count as cover. The first sample is (2, 2), which keeps a
        // found point distinct from the null point returned when nothing is free.
        for (int y = 2; y < dialog_->height(); y += 4) {
            for (int x = 2; x < dialog_->width(); x += 4) {
                if (dialog_->childAt(x, y) == nullptr) {
                    return QPoint(x, y);
                }
            }
        }
        return QPoint();
    }

    // A delta of 120 is one notch of a usual wheel, and negative values turn towards the user. The
    // event goes straight to the given widget; if that widget ignores it, Qt offers it to the
    // parents in turn, which is how it can reach the window from a child.
    void TurnWheel(QWidget* over, int delta) {
        const QPointF at =
            over == dialog_.get() ? QPointF(BackgroundPoint()) : QRectF(over->rect()).center();
        QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &wheel);
        QCoreApplication::processEvents();
    }

    // Whole pixels of the texts' colours, whatever the machine's font smoothing.
    void TurnOffSmoothing() {
        QFont crisp = dialog_->font();
        crisp.setStyleStrategy(QFont::NoAntialias);
        dialog_->setFont(crisp);
    }

    // Finds labels that have no id by their exact text. The result is null if no label matches,
    // and callers that pass a new text should expect that.
    QWidget* Label(const char* text) const {
        for (auto* label : dialog_->findChildren<QLabel*>()) {
            if (label->text() == QString::fromUtf8(text)) {
                return label;
            }
        }
        return nullptr;
    }

private slots:
    void init() {
        home_ = std::make_unique<TempHome>();
        dialog_ = std::make_unique<CLumenrookDlg>();
        dialog_->show();
        // Being shown is not enough: a widget has keyboard focus only in an active window, and the
        // button test checks hasFocus.
        QVERIFY(QTest::qWaitForWindowActive(dialog_.get()));
        templateSize_ = dialog_->size();
    }

    void cleanup() {
        dialog_.reset();
        home_.reset();
    }

    void theTemplateFontFallsBackToAKoreanMonospaceFont() {
        // QFontInfo describes the font that was really matched, while QFont would only repeat the
        // name asked for. Equal widths of the narrow i and the wide W show that the match is
        // monospaced.
        const QFont font = dialog_->Control(kFindButton)->font();
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("NanumGothicCoding"));
        QCOMPARE(QFontInfo(font).pixelSize(), 12);
        const QFontMetrics metrics(font);
        QCOMPARE(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'W'));
    }

    void widerAndTallerWindowMovesAndStretchesItsControls() {
        // One row holds the pixels expected for a window 100 wider and 50 taller. right and down
        // move the whole rectangle, wider and taller only its right and bottom edges. A row of
        // zeros is a check too: that control must stay where it is.
        struct Change {
            int id;
            const char* label;  // for the labels that have no id
            int right, down, wider, taller;
        };
        const Change changes[] = {
            {0, "캐릭명 :", 0, 0, 0, 0},
            {kNameEdit, nullptr, 0, 0, 0, 0},
            {kFindButton, nullptr, 0, 0, 0, 0},
            {kSettingsButton, nullptr, 0, 0, 0, 0},
            {1009, nullptr, 0, 0, 0, 0},
            {kLoadTestButton, nullptr, 0, 0, 0, 0},
            {0, "우클릭시 캐릭터 세부정보 팝업 (API KEY 필수)", 100, 0, 0, 0},
            {kApiKeyButton, nullptr, 100, 0, 0, 0},
            {kReleaseButton, nullptr, 100, 0, 0, 0},
            {kProgressBar, nullptr, 0, 0, 100, 0},
            {kAddToWatchButton, nullptr, 0, 0, 0, 0},
            {kSaveWatchButton, nullptr, 0, 0, 0, 0},
            {kLoadRecentButton, nullptr, 0, 0, 0, 0},
            {kRefreshButton, nullptr, 0, 0, 0, 0},
            {kPanelScrollBar, nullptr, 100, 0, 0, 50},
            {kSearchList, nullptr, 0, 0, 100, 0},
            {kPanelFrame, nullptr, 100, 0, 0, 50},
            {kWatchList, nullptr, 0, 0, 100, 50},
            {1007, nullptr, 0, 50, 0, 0},
            {kQuickSearchBox, nullptr, 0, 0, 0, 0},
            {kLoadOtherButton, nullptr, 0, 0, 0, 0},
            {1112, nullptr, 0, 0, 0, 0},
            {kWeeklyButton, nullptr, 0, 0, 0, 0},
            {kGuildImportButton, nullptr, 0, 0, 0, 0},
        };
        const auto find = [this](const Change& c) {
            return c.label != nullptr ? Label(c.label) : dialog_->Control(c.id);
        };
        // All rectangles are taken before the resize, in the order of the table, so the same index
        // serves both in the loop below.
        std::vector<QRect> before;
        for (const Change& c : changes) {
            QVERIFY(find(c) != nullptr);
            before.push_back(find(c)->geometry());
        }
        const QRect panel = Panel()->geometry();

        QVERIFY(ResizeBy(100, 50));
        for (size_t i = 0; i < std::size(changes); ++i) {
            const Change& c = changes[i];
            // For the panel's frame, with right 100 and taller 50, the rectangle first moves 100
            // to the right and then its bottom edge drops by 50 while the top stays.
            const QRect expected =
                before[i].translated(c.right, c.down).adjusted(0, 0, c.wider, c.taller);
            QVERIFY2(find(c)->geometry() == expected,
                     qPrintable(QStringLiteral("%1 %2").arg(c.id).arg(
                         QString::fromUtf8(c.label != nullptr ? c.label : ""))));
        }
        // The frame grew, the panel stays at its top.
        QCOMPARE(Panel()->geometry(), panel);
        // The page is the frame's height less one pixel: 609 + 50 - 1 = 658.
        QCOMPARE(Bar()->pageStep(), kFrameHeight + 50 - 1);
    }

    // The 주간 변화 button came after the others: it stands in the row's free gap, clear of
    // every control shown, and its caption fits whole at the template's font.
    void theWeeklyButtonTakesAFreePlaceInTheWatchListsRow() {
        QWidget* weekly = dialog_->Control(kWeeklyButton);
        // Some controls sit inside panes, so their own geometry() counts from the pane. Mapping to
        // the dialog puts them all in one coordinate system before they are compared.
        const auto place = [this](const QWidget* widget) {
            return QRect(widget->mapTo(dialog_.get(), QPoint(0, 0)), widget->size());
        };
        for (const Control& spec : kControls) {
            QWidget* other = spec.id != 0 ? dialog_->Control(spec.id) : nullptr;
            // The button itself is left out, as it would intersect its own rectangle, and so are
            // hidden controls, which may share a place with visible ones.
            if (other != nullptr && other != weekly && other->isVisible()) {
                QVERIFY2(!place(other).intersects(place(weekly)),
                         qPrintable(QString::number(spec.id)));
            }
        }
        const QRect row = place(dialog_->Control(kAddToWatchButton));
        QCOMPARE(place(weekly).top(), row.top());
        QCOMPARE(place(weekly).height(), row.height());
        auto* button = qobject_cast<QPushButton*>(weekly);
        QCOMPARE(button->text(), QStringLiteral("▼ 주간 변화"));
        // At least four pixels of the button's width have to stay free of text.
        QVERIFY(QFontMetrics(button->font()).horizontalAdvance(button->text()) <=
                button->width() - 4);
    }

    // Buttons added later take free places: no visible control covers another, at the
    // template's size or a larger one, and the guild button's caption fits it.
    void noVisibleControlOverlapsAnother() {
        QWidget* searchPane = dialog_->Control(kFindButton)->parentWidget();
        QWidget* watchPane = dialog_->Control(kWatchList)->parentWidget();
        std::vector<QWidget*> shown;
        // Only direct children are gathered, so the inner parts of a list or the panel are not
        // compared with their own container. The two panes are dropped for the same reason: they
        // enclose the controls gathered from them. Separate windows have no place in the layout.
        for (const QWidget* area : {static_cast<QWidget*>(dialog_.get()), searchPane, watchPane}) {
            for (QWidget* widget : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (widget != searchPane && widget != watchPane && widget->isVisible() &&
                    !widget->isWindow()) {
                    shown.push_back(widget);
                }
            }
        }
        // Guards the pair check below: if the guild button were hidden or had another parent, it
        // would be missing from the list and its overlaps would go unnoticed.
        QVERIFY(std::find(shown.begin(), shown.end(), dialog_->Control(kGuildImportButton)) !=
                shown.end());
        const auto place = [this](const QWidget* widget) {
            return QRect(widget->mapTo(dialog_.get(), QPoint(0, 0)), widget->size());
        };
        const auto name = [](const QWidget* widget) {
            const auto* label = qobject_cast<const QLabel*>(widget);
            // Labels are named by their text in a failure message, other widgets by their object
            // name.
            return label != nullptr ? label->text() : widget->objectName();
        };
        // Two passes, first at the template size and then at 100 by 50 pixels more. The list of
        // widgets is gathered once, and their places are read afresh in each pass.
        for (const int wider : {0, 100}) {
            QVERIFY(ResizeBy(wider, wider / 2));
            for (size_t a = 0; a < shown.size(); ++a) {
                // Starting after a visits each pair once and keeps a widget from being compared
                // with itself.
                for (size_t b = a + 1; b < shown.size(); ++b) {
                    // The template's own two load buttons share an edge a unit wide.
                    const bool loadButtons = QSet<QString>{name(shown[a]), name(shown[b])} ==
                                             QSet<QString>{ControlName(kLoadRecentButton),
                                                           ControlName(kLoadOtherButton)};
                    // The exemption compares sets of names, so the order of the two buttons does
                    // not matter, and any other pair involving just one of them is still checked.
                    QVERIFY2(loadButtons || !place(shown[a]).intersects(place(shown[b])),
                             qPrintable(name(shown[a]) + QStringLiteral(" / ") + name(shown[b])));
                }
            }
        }
        auto* button = qobject_cast<QPushButton*>(dialog_->Control(kGuildImportButton));
        QVERIFY(button->fontMetrics().horizontalAdvance(button->text()) < button->width() - 4);
    }

    void scrollRangeFitsThePanelToTheFrame() {
        QCOMPARE(Panel()->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(Panel()->height(), kPanelHeight);
        QCOMPARE(Frame()->height(), kFrameHeight);
        // In numbers: a page of 608 and a last position of 785 - 608 + 1 = 178. There the panel's
        // lower edge lies 785 - 178 = 607 pixels below the frame's top, two short of its 609.
        QCOMPARE(Bar()->pageStep(), kFrameHeight - 1);
        QCOMPARE(Bar()->minimum(), 0);
        // The platform's last position: maximum (the panel's height) - page + 1.
        QCOMPARE(Bar()->maximum(), kPanelHeight - (kFrameHeight - 1) + 1);
        QCOMPARE(Bar()->value(), 0);
    }

    void aLineIsAFiftiethOfThePage() {
        // A frame of 601 gives a page of 600, so a line is 600 / 50 = 12 pixels and the positions
        // below run 12, 24, 12, 24.
        QVERIFY(ResizeFrameTo(601));
        QCOMPARE(Bar()->pageStep(), 600);
        Trigger(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(PanelPosition(), 12);
        Trigger(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(PanelPosition(), 24);
        Trigger(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(PanelPosition(), 12);
        // The bar's own arrow goes the same way.
        QTest::mouseClick(Bar(), Qt::LeftButton, {}, BarPart(QStyle::SC_ScrollBarAddLine).center());
        QCOMPARE(PanelPosition(), 24);

        // With a page of 49 the division by 50 leaves nothing, so line steps in either direction
        // keep the position at 24, which also survived the shrinking. A page step still moves by
        // the full 49, to 73.
        QVERIFY(ResizeFrameTo(50));
        QCOMPARE(Bar()->pageStep(), 49);
        Trigger(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(PanelPosition(), 24);
        Trigger(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(PanelPosition(), 24);
        Trigger(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(PanelPosition(), 24 + 49);
    }

    void pagesStopAtTheEndsAndTopAndBottomDoNothing() {
        // A page of 608 from the top would overshoot, so the panel halts at 178; a page back from
        // there halts at 0. The jumps to minimum and maximum are tried from the opposite end,
        // where obeying them would be visible.
        Trigger(QAbstractSlider::SliderPageStepAdd);
        const int last = kPanelHeight - (kFrameHeight - 1) + 1;
        QCOMPARE(PanelPosition(), last);
        Trigger(QAbstractSlider::SliderToMinimum);
        QCOMPARE(PanelPosition(), last);
        Trigger(QAbstractSlider::SliderPageStepSub);
        QCOMPARE(PanelPosition(), 0);
        Trigger(QAbstractSlider::SliderToMaximum);
        QCOMPARE(PanelPosition(), 0);
        // "Scroll here" of the bar's menu sets the bar directly; the panel stays and so does the
        // thumb.
        Bar()->setValue(100);
        QCOMPARE(PanelPosition(), 0);
    }

    // The panel comes down by as much as its position lies past the new end. It then ends where
    // the page ends, which is a pixel above the frame's bottom: the page is one pixel shorter
    // than the frame.
    void enlargingAtTheEndPullsThePanelDown() {
        // Twenty lines of 12 pixels make 240, well past the last position of 178.
        for (int i = 0; i < 20; ++i) {
            Trigger(QAbstractSlider::SliderSingleStepAdd);
        }
        const int last = kPanelHeight - (kFrameHeight - 1) + 1;
        QCOMPARE(PanelPosition(), last);

        QVERIFY(ResizeBy(100, 50));
        // The page becomes 658 and the position 785 - 658 = 127, one less than the 128 that the
        // range formula used above would give.
        const int page = kFrameHeight + 50 - 1;
        QCOMPARE(PanelPosition(), kPanelHeight - page);
        // QRect::bottom() is the last row inside the rectangle, hence the added one: the panel
        // starts at -127 and ends at -127 + 785 = 658.
        QCOMPARE(Panel()->geometry().bottom() + 1, page);
        QCOMPARE(Panel()->x(), 0);

        // A smaller window again leaves the panel where it is.
        QVERIFY(ResizeBy(0, 0));
        QCOMPARE(PanelPosition(), kPanelHeight - page);
    }

    void draggingTheThumbScrollsAsItGoesAndReleaseChangesNothing() {
        // The grip point is taken once, before the press. Later moves are offsets from it, since
        // the thumb travels while it is dragged.
        const QPoint grip = BarPart(QStyle::SC_ScrollBarSlider).center();
        QTest::mousePress(Bar(), Qt::LeftButton, {}, grip);
        int previous = 0;
        for (int down = 10; down <= 40; down += 10) {
            QTest::mouseMove(Bar(), grip + QPoint(0, down));
            QVERIFY2(PanelPosition() > previous, qPrintable(QString::number(down)));
            // During a drag a bar without tracking would change its slider position but not its
            // value. PanelPosition checks the value, so together they show that the panel follows
            // each step.
            QCOMPARE(Bar()->sliderPosition(), PanelPosition());
            previous = PanelPosition();
        }
        // Released at the last point of the drag, so the release brings no movement of its own.
        QTest::mouseRelease(Bar(), Qt::LeftButton, {}, grip + QPoint(0, 40));
        QCOMPARE(PanelPosition(), previous);
    }

    void theWheelScrollsThePanelByLinesFromAnywhereButTheLists_data() {
        // Qt Test pairs this function with the test by its _data suffix and runs init and cleanup
        // around each row, so each row starts at position 0. One notch should move 12 pixels, a
        // line of the 608 pixel page; over the lists the panel should not move.
        QTest::addColumn<QString>("over");
        QTest::addColumn<int>("moved");
        QTest::newRow("panel") << "panel" << 12;
        QTest::newRow("frame") << "frame" << 12;
        QTest::newRow("background") << "background" << 12;
        QTest::newRow("button") << "button" << 12;
        QTest::newRow("name box") << "name box" << 12;
        QTest::newRow("scroll bar") << "scroll bar" << 12;
        QTest::newRow("search list") << "search list" << 0;
        QTest::newRow("watch list") << "watch list" << 0;
    }

    void theWheelScrollsThePanelByLinesFromAnywhereButTheLists() {
        QFETCH(QString, over);
        QFETCH(int, moved);
        // The panel row uses a label inside the panel, so the event has to climb through its
        // parents. The list rows aim at the viewport, the inner widget on which a Qt scroll area
        // receives the wheel; it is looked up by the object name Qt gives it.
        const QHash<QString, QWidget*> targets{
            {QStringLiteral("panel"), Panel()->findChild<QLabel*>()},
            {QStringLiteral("frame"), Frame()},
            {QStringLiteral("background"), dialog_.get()},
            {QStringLiteral("button"), dialog_->Control(kFindButton)},
            {QStringLiteral("name box"), dialog_->Control(kNameEdit)},
            {QStringLiteral("scroll bar"), Bar()},
            {QStringLiteral("search list"),
             dialog_->Control(kSearchList)
                 ->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"))},
            {QStringLiteral("watch list"),
             dialog_->Control(kWatchList)
                 ->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"))},
        };
        QWidget* target = targets.value(over);
        QVERIFY(target != nullptr);
        if (target == dialog_.get()) {
            QVERIFY(!BackgroundPoint().isNull());
        }

        // The positions run 12, 24, 12 and 24 where the panel scrolls. For the lists they stay 0
        // throughout, as twice nothing is still nothing.
        TurnWheel(target, -120);
        QCOMPARE(PanelPosition(), moved);
        TurnWheel(target, -120);
        QCOMPARE(PanelPosition(), 2 * moved);
        TurnWheel(target, 120);
        QCOMPARE(PanelPosition(), moved);
        // Less than a notch away from the user still goes down.
        TurnWheel(target, 60);
        QCOMPARE(PanelPosition(), 2 * moved);
    }

    void everyButtonIsDrawnFlatInEachState() {
        // Only the frame tells focus from normal, and only the face tells pressed from normal.
        // Disabled differs in all three, its frame vanishing into the grey face.
        const ButtonLooks normal{qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(0, 0, 0)};
        const ButtonLooks focus{qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 0, 0)};
        const ButtonLooks pressed{qRgb(157, 207, 255), qRgb(0, 0, 0), qRgb(0, 0, 0)};
        const ButtonLooks disabled{qRgb(200, 200, 200), qRgb(200, 200, 200), qRgb(100, 100, 100)};
        TurnOffSmoothing();
        for (int id : {1000, 1006, 1008, 1009, 1011, 1012, 1013, 1014, 1016, 1017, 1018,
                       kWeeklyButton, kGuildImportButton}) {
            // The cast also demands that the control is a FlatButton: an ordinary push button in
            // its place gives null and fails with its id.
            auto* button = qobject_cast<FlatButton*>(dialog_->Control(id));
            QVERIFY2(button != nullptr, qPrintable(QString::number(id)));
            QCOMPARE(LooksOf(button), normal);
            button->setEnabled(false);
            QCOMPARE(LooksOf(button), disabled);
            button->setEnabled(true);
            // setDown changes the look without emitting clicked, so the button's action does not
            // run.
            button->setDown(true);
            QCOMPARE(LooksOf(button), pressed);
            button->setDown(false);
            // A hidden button can be grabbed and compared in the other states, but it cannot take
            // the focus, so that state is skipped for it.
            if (button->isVisible()) {
                button->setFocus();
                QVERIFY(button->hasFocus());
                QCOMPARE(LooksOf(button), focus);
                // Focus returns to the name box, so no button wears the red focus frame when the
                // next round starts.
                dialog_->Control(kNameEdit)->setFocus();
            }
        }
    }

    void backgroundLabelsAndCheckBoxAreBlackOnWhite() {
        TurnOffSmoothing();
        const QImage window = dialog_->grab().toImage();
        const QRgb white = qRgb(255, 255, 255);
        QCOMPARE(window.pixel(BackgroundPoint()), white);
        for (QWidget* label :
             {Label("캐릭명 :"), Label("우클릭시 캐릭터 세부정보 팝업 (API KEY 필수)")}) {
            // The label is looked up in the picture of the whole window, so its rectangle has to
            // be in window coordinates. That way the check covers what is really painted behind
            // and over it.
            const QRect area(label->mapTo(dialog_.get(), QPoint(0, 0)), label->size());
            QCOMPARE(window.pixel(area.topLeft()), white);
            QCOMPARE(InkOf(window, area, white), qRgb(0, 0, 0));
        }
        auto* box = qobject_cast<QCheckBox*>(dialog_->Control(kQuickSearchBox));
        QStyleOptionButton option;
        option.initFrom(box);
        // Only the part for the caption is examined. The drawn square beside it has dark lines of
        // its own that would pass for text.
        const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        const QImage image = box->grab().toImage();
        QCOMPARE(image.pixel(text.topRight()), white);
        QCOMPARE(InkOf(image, text, white), qRgb(0, 0, 0));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
LUMENROOK_WIDGET_TEST(LayoutTest)
#include "LayoutTest.moc"
