/*
 * Checks the chart widget by rendering it into an image and reading pixels, and by moving the
 * pointer over it and reading its hover text. Both tests take positions from the layout the view
 * holds and map them to the widget's present size, so the view needs its chart and its size before
 * a pixel is looked up. Colours are compared by distance and not for equality, since smoothed
 * edges blend a line with what lies behind it.
 */
#include "history/ChartView.h"
#include "support/WidgetTestMain.h"

#include <QDateTime>
#include <QImage>
#include <QTest>

#include <cmath>

namespace {

const int64_t kDay = QDateTime::fromString(QStringLiteral("2024-03-01T00:00:00+09:00"), Qt::ISODate)
                         .toSecsSinceEpoch();

ChartLayout Roster() {
    return ChartLayout::Roster(
        {{QStringLiteral("가람"), {0, 112, 222}, {{kDay + 86400, 850}, {kDay + 4 * 86400, 856}}},
         {QStringLiteral("나래"), {255, 125, 10}, {{kDay, 846}, {kDay + 9 * 86400, 848}}}},
        {kDay, kDay + 10 * 86400}, {900, 360}, QTimeZone("Asia/Seoul"));
}

// A new QImage starts with undefined pixels, so comparing two of these images for equality relies
// on the rendering filling them completely.
QImage Painted(ChartView& view) {
    QImage image(view.size(), QImage::Format_ARGB32);
    view.render(&image);
    return image;
}

// The sum of the differences of the three channels: 0 for the same colour, 765 between black and
// white.
int Distance(const QColor& a, ChartColour b) {
    return std::abs(a.red() - b.red) + std::abs(a.green() - b.green) + std::abs(a.blue() - b.blue);
}

// How close the column of pixels at x comes to the colour anywhere between the two heights.
int Nearest(const QImage& image, int x, int top, int bottom, ChartColour colour) {
    // Starts at the largest possible distance, so an empty range of heights reads as no match.
    int nearest = 3 * 255;
    for (int y = top; y <= bottom; ++y) {
        nearest = std::min(nearest, Distance(image.pixelColor(x, y), colour));
    }
    return nearest;
}

// Scales from layout units to pixels. At half size a point at 400,100 is found at pixel 200,50.
// The view's size is read at the time of the call, so a result from before a resize is out of
// date.
QPoint At(const ChartView& view, const ChartPoint& point) {
    return QPoint(static_cast<int>(std::lround(point.x * view.width() / view.Chart().width)),
                  static_cast<int>(std::lround(point.y * view.height() / view.Chart().height)));
}

}  // namespace

class ChartViewTest : public QObject {
    Q_OBJECT

private slots:
    void paintsEachLineInItsColourAndTheAverageOnTop() {
        ChartView view;
        view.SetChart(Roster());
        QCOMPARE(view.sizeHint(), QSize(900, 360));
        view.resize(900, 360);
        const QImage image = Painted(view);
        const ChartLayout& layout = view.Chart();

        // Between 가람's two points its line crosses the column in its class colour.
        const ChartLine& first = layout.lines[0];
        const int x = static_cast<int>((first.points[0].x + first.points[1].x) / 2);
        // The second point has the higher value and so the smaller y, which makes it the upper
        // end. Two pixels more on both sides allow for rounding.
        const int top = static_cast<int>(first.points[1].y) - 2;
        const int bottom = static_cast<int>(first.points[0].y) + 2;
        QVERIFY(Nearest(image, x, top, bottom, first.colour) < 60);
        // The average's points are white, drawn over the characters' lines.
        for (const ChartPoint& point : layout.lines.back().points) {
            const QPoint at = At(view, point);
            QVERIFY(Nearest(image, at.x(), at.y() - 1, at.y() + 1, ChartStyle::kAverage) < 30);
        }
        // Far from every line the plot is its background.
        QCOMPARE(Distance(image.pixelColor(static_cast<int>(layout.plot.right) - 8,
                                           static_cast<int>(layout.plot.top) + 8),
                          ChartStyle::kBackground),
                 0);

        // A highlighted line stays in full colour while the other fades.
        const ChartLine& second = layout.lines[1];
        const int secondX = static_cast<int>((second.points[0].x + second.points[1].x) / 2);
        const int secondY = static_cast<int>((second.points[0].y + second.points[1].y) / 2);
        // Measured before the highlight is set, so that fading is judged against the same pixels
        // in their normal state and not against a fixed number.
        const int before = Nearest(image, secondX, secondY - 3, secondY + 3, second.colour);
        view.SetHighlightedLine(0);
        const QImage highlighted = Painted(view);
        QVERIFY(Nearest(highlighted, x, top, bottom, first.colour) < 60);
        QVERIFY(Nearest(highlighted, secondX, secondY - 3, secondY + 3, second.colour) >
                before + 100);
    }

    void hoverShowsTheValueAndLocalTimeOfTheNearestPoint() {
        ChartView view;
        view.SetChart(Roster());
        // Half the layout's size: the pointer is mapped back into layout units.
        view.resize(450, 180);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage plain = Painted(view);

        const QPoint point = At(view, view.Chart().lines[0].points[1]);
        // Two pixels right and one down are 4 and 2 units in the layout, which is twice the
        // widget's size. The pointer need not hit a point exactly.
        QTest::mouseMove(&view, point + QPoint(2, 1));
        // Waits with the event loop running, because the move reaches the widget as an event and
        // the text may not have changed yet when mouseMove returns.
        QTRY_COMPARE(view.HoverText(), QStringLiteral("가람: 856.00 (2024-03-05 00:00 KST)"));
        QVERIFY(Painted(view) != plain);

        QTest::mouseMove(&view, QPoint(view.width() - 5, 5));
        QTRY_COMPARE(view.HoverText(), QString());
        // Leaving the point has to restore the picture exactly, with nothing of the hover display
        // left behind.
        QCOMPARE(Painted(view), plain);
    }
};

LUMENROOK_WIDGET_TEST(ChartViewTest)

#include "ChartViewTest.moc"
