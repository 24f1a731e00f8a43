#pragma once

#include "history/ChartLayout.h"

#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <optional>

class QPainter;

// Paints a chart layout stretched to the widget's rectangle, text at the layout's size times
// the smaller of the two scales, and shows the value and moment of the point under the
// pointer. Lay the chart out at the widget's size for undistorted lines.
class ChartView : public QWidget {
    Q_OBJECT

public:
    explicit ChartView(QWidget* parent = nullptr);

    void SetChart(ChartLayout layout);
    const ChartLayout& Chart() const { return layout_; }
    // A line drawn above the others, which fade; the average stays as it is.
    void SetHighlightedLine(std::optional<size_t> line);
    // What the hover shows now; empty when the pointer is near no point.
    QString HoverText() const { return hover_ ? hover_->text : QString(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double ScaleX() const { return width() / layout_.width; }
    double ScaleY() const { return height() / layout_.height; }
    double TextScale() const { return std::min(ScaleX(), ScaleY()); }
    QPointF Mapped(double x, double y) const { return {x * ScaleX(), y * ScaleY()}; }

    void PaintFrame(QPainter& painter) const;
    void PaintLabels(QPainter& painter) const;
    void PaintLine(QPainter& painter, const ChartLine& line, bool faded, bool highlighted) const;
    void PaintHover(QPainter& painter) const;

    ChartLayout layout_;
    std::optional<size_t> highlighted_;
    std::optional<ChartHover> hover_;
};
