/*
 * Paints a finished chart layout into a widget and shows the value of the point nearest the
 * pointer. Painting maps layout units to widget pixels, and mouse positions go back the other way
 * before the layout is asked for a point. Three things decide the picture: the layout, the
 * highlighted line and the hovered point, the last two held as indices into the layout. The
 * setters and mouse handlers change them and request a repaint; paintEvent then draws back to
 * front, from background and grid through labels and lines to the hover text.
 */
#include "history/ChartView.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

// Lines other than the highlighted one stay visible behind it, at this opacity (0-255).
constexpr int kFadedAlpha = 70;
// Multiplies the line's own width: a line of the default 1 unit becomes 2.
constexpr double kHighlightWidening = 2;
constexpr double kThinnestWidePen = 1.5;

QColor Colour(ChartColour colour, int alpha = 255) {
    return QColor(colour.red, colour.green, colour.blue, alpha);
}

QFont ScaledFont(const QFont& base, double pixels, bool bold) {
    QFont font = base;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setBold(bold);
    return font;
}

}  // namespace

ChartView::ChartView(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
    // Qt no longer clears the widget before a paint, so paintEvent has to cover all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChartView::SetChart(ChartLayout layout) {
    layout_ = std::move(layout);
    // The old indices may not exist in the new layout, and PaintHover uses them unchecked.
    hover_.reset();
    // A highlight survives a new chart while its index exists: 5 is kept with six lines, dropped
    // with five.
    if (highlighted_ && *highlighted_ >= layout_.lines.size()) {
        highlighted_.reset();
    }
    update();
}

void ChartView::SetHighlightedLine(std::optional<size_t> line) {
    highlighted_ = line;
    update();
}

QSize ChartView::sizeHint() const {
    if (layout_.width <= 0 || layout_.height <= 0) {
        return QWidget::sizeHint();
    }
    return {static_cast<int>(std::lround(layout_.width)),
            static_cast<int>(std::lround(layout_.height))};
}

void ChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Colour(ChartStyle::kBackground));
    if (layout_.width <= 0 || layout_.height <= 0 || width() <= 0 || height() <= 0) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    PaintFrame(painter);
    PaintLabels(painter);
    for (size_t line = 0; line < layout_.lines.size(); ++line) {
        // An empty optional equals no index, so without a highlight every line is painted here;
        // otherwise the highlighted one waits, to end up on top.
        if (line != highlighted_) {
            const bool faded = highlighted_ && layout_.lines[line].role != ChartLine::Role::Average;
            PaintLine(painter, layout_.lines[line], faded, false);
        }
    }
    if (highlighted_) {
        PaintLine(painter, layout_.lines[*highlighted_], false, true);
    }
    PaintHover(painter);
}

void ChartView::PaintFrame(QPainter& painter) const {
    const ChartRect& plot = layout_.plot;
    painter.setPen(QPen(Colour(ChartStyle::kGrid), 1));
    for (const double y : layout_.valueGrid) {
        painter.drawLine(Mapped(plot.left, y), Mapped(plot.right, y));
    }
    for (const double x : layout_.timeGrid) {
        painter.drawLine(Mapped(x, plot.top), Mapped(x, plot.bottom));
    }
    painter.setPen(QPen(Colour(ChartStyle::kFrame), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(Mapped(plot.left, plot.top), Mapped(plot.right, plot.bottom)));
}

void ChartView::PaintLabels(QPainter& painter) const {
    for (const ChartLabel& label : layout_.labels) {
        const QFont font = ScaledFont(this->font(), layout_.fontSize * TextScale(), label.bold);
        const double advance = QFontMetricsF(font).horizontalAdvance(label.text);
        // drawText starts at the left end of the baseline, so other anchors move the text left by
        // its measured width: at 40 pixels, Middle by 20 and End by 40.
        const double shift = label.anchor == ChartLabel::Anchor::Start    ? 0
                             : label.anchor == ChartLabel::Anchor::Middle ? advance / 2
                                                                          : advance;
        painter.setFont(font);
        painter.setPen(Colour(label.colour));
        painter.drawText(Mapped(label.x, label.y) - QPointF(shift, 0), label.text);
    }
}

void ChartView::PaintLine(QPainter& painter, const ChartLine& line, bool faded,
                          bool highlighted) const {
    QPolygonF polyline;
    polyline.reserve(static_cast<qsizetype>(line.points.size()));
    for (const ChartPoint& point : line.points) {
        polyline << Mapped(point.x, point.y);
    }
    const double scale = TextScale();
    const auto pen = [&](ChartColour colour, double width) {
        QPen pen(Colour(colour, faded ? kFadedAlpha : 255), width * scale, Qt::SolidLine,
                 Qt::RoundCap, Qt::RoundJoin);
        // Forty wide antialiased polylines take the raster engine a tenth of a second; as
        // one-pixel cosmetic lines they take a few milliseconds and look the same.
        if (width * scale < kThinnestWidePen) {
            pen.setWidthF(1);
            pen.setCosmetic(true);
        }
        return pen;
    };
    // The rim goes underneath: a line of 3 units over its 6 leaves 1.5 showing on each side.
    if (line.role == ChartLine::Role::Average) {
        painter.setPen(pen(ChartStyle::kBackground, ChartStyle::kAverageRimWidth));
        painter.drawPolyline(polyline);
    }
    painter.setPen(pen(line.colour, highlighted ? line.width * kHighlightWidening : line.width));
    painter.drawPolyline(polyline);
    if (line.markerRadius > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Colour(line.colour, faded ? kFadedAlpha : 255));
        const double radius = line.markerRadius * scale;
        for (const QPointF& point : polyline) {
            painter.drawEllipse(point, radius, radius);
        }
    }
}

void ChartView::PaintHover(QPainter& painter) const {
    if (!hover_) {
        return;
    }
    const ChartLine& line = layout_.lines[hover_->line];
    const ChartPoint& point = line.points[hover_->point];
    const QPointF at = Mapped(point.x, point.y);
    const double scale = TextScale();
    painter.setPen(QPen(Colour(ChartStyle::kText), 1.5));
    painter.setBrush(Colour(line.colour));
    painter.drawEllipse(at, ChartStyle::kMarkerRadius * 1.6 * scale,
                        ChartStyle::kMarkerRadius * 1.6 * scale);

    // The text beside the point, on whichever side keeps it inside the widget.
    const QFont font = ScaledFont(this->font(), layout_.fontSize * scale, false);
    const QFontMetricsF metrics(font);
    const double padding = layout_.fontSize * scale / 2;
    QRectF box(0, 0, metrics.horizontalAdvance(hover_->text) + 2 * padding,
               metrics.height() + 2 * padding);
    // Above and to the right of the point at first. In a widget 900 wide, a box of 200 for a point
    // at 880 would end past the edge, so it flips to the left.
    box.moveBottomLeft(at + QPointF(padding, -padding));
    if (box.right() > width()) {
        box.moveRight(at.x() - padding);
    }
    if (box.top() < 0) {
        box.moveTop(at.y() + padding);
    }
    // Comes last, so that a text too wide for either side keeps its beginning visible.
    box.moveLeft(std::max(0.0, box.left()));
    painter.setPen(QPen(Colour(ChartStyle::kFrame), 1));
    painter.setBrush(Colour(ChartStyle::kGrid));
    painter.drawRect(box);
    painter.setFont(font);
    painter.setPen(Colour(ChartStyle::kText));
    painter.drawText(box, Qt::AlignCenter, hover_->text);
}

void ChartView::mouseMoveEvent(QMouseEvent* event) {
    std::optional<ChartHover> hover;
    if (layout_.width > 0 && layout_.height > 0) {
        const QPointF at = event->position();
        // HoverAt measures in layout units, so its radius grows and shrinks with the chart on
        // screen.
        hover = layout_.HoverAt(at.x() / ScaleX(), at.y() / ScaleY());
    }
    const auto same = [](const std::optional<ChartHover>& a, const std::optional<ChartHover>& b) {
        return a.has_value() == b.has_value() &&
               (!a || (a->line == b->line && a->point == b->point));
    };
    // Moves that stay on the same point cause no repaint.
    if (!same(hover, hover_)) {
        hover_ = std::move(hover);
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void ChartView::leaveEvent(QEvent* event) {
    // No move event arrives from outside the widget, so the text would otherwise stay.
    if (hover_) {
        hover_.reset();
        update();
    }
    QWidget::leaveEvent(event);
}
