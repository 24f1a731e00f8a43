#include "history/ChartSvg.h"

#include "history/XmlText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>
#include <unordered_map>

namespace {

// Points are at least this large to the pointer, marked or not.
constexpr double kTitleRadius = 3;

const char* Anchor(ChartLabel::Anchor anchor) {
    switch (anchor) {
        case ChartLabel::Anchor::Start:
            return "start";
        case ChartLabel::Anchor::Middle:
            return "middle";
        case ChartLabel::Anchor::End:
            break;
    }
    return "end";
}

// Written straight into the text: a roster of five years has ten thousand points, each with
// its own title.
class Writer {
public:
    Writer(const ChartLayout& layout, std::unordered_map<int64_t, QString>& minutes)
        : layout_(layout), minutes_(minutes) {}

    QString Write() {
        // Styles inline rather than as attributes, so that a page's own rules for text
        // cannot restyle the chart.
        Add("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ");
        Number(layout_.width);
        Add(" ");
        Number(layout_.height);
        Add("\" width=\"100%\" preserveAspectRatio=\"xMidYMid meet\" "
            "style=\"display:block;width:100%;height:auto;"
            "font-family:NanumGothic,'Malgun Gothic',sans-serif\">\n<rect width=\"");
        Number(layout_.width);
        Add("\" height=\"");
        Number(layout_.height);
        Add("\" fill=\"");
        Colour(ChartStyle::kBackground);
        Add("\"/>\n");
        Grid();
        Labels();
        for (const ChartLine& line : layout_.lines) {
            if (line.role == ChartLine::Role::Average) {
                Polyline(line, ChartStyle::kBackground, ChartStyle::kAverageRimWidth);
            }
            Polyline(line, line.colour, line.width);
            Points(line);
        }
        Add("</svg>");
        return std::move(svg_);
    }

private:
    void Add(const char* text) { svg_ += QLatin1StringView(text); }

    void Number(double value) {
        std::array<char, 32> digits{};
        const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                                std::chars_format::fixed, 1);
        // Only a chart laid out for an absurd size has a coordinate this long.
        svg_ +=
            error == std::errc() ? QLatin1StringView(digits.data(), end) : QLatin1StringView("0");
    }

    void Colour(ChartColour colour) {
        constexpr char kHex[] = "0123456789abcdef";
        const std::array<char, 7> text{'#',
                                       kHex[colour.red >> 4],
                                       kHex[colour.red & 15],
                                       kHex[colour.green >> 4],
                                       kHex[colour.green & 15],
                                       kHex[colour.blue >> 4],
                                       kHex[colour.blue & 15]};
        svg_ += QLatin1StringView(text.data(), text.size());
    }

    void Line(double x1, double y1, double x2, double y2) {
        Add("<line x1=\"");
        Number(x1);
        Add("\" y1=\"");
        Number(y1);
        Add("\" x2=\"");
        Number(x2);
        Add("\" y2=\"");
        Number(y2);
        Add("\"/>\n");
    }

    void Grid() {
        const ChartRect& plot = layout_.plot;
        Add("<g stroke=\"");
        Colour(ChartStyle::kGrid);
        Add("\" stroke-width=\"1\">\n");
        for (const double y : layout_.valueGrid) {
            Line(plot.left, y, plot.right, y);
        }
        for (const double x : layout_.timeGrid) {
            Line(x, plot.top, x, plot.bottom);
        }
        Add("</g>\n<rect x=\"");
        Number(plot.left);
        Add("\" y=\"");
        Number(plot.top);
        Add("\" width=\"");
        Number(plot.Width());
        Add("\" height=\"");
        Number(plot.Height());
        Add("\" fill=\"none\" stroke=\"");
        Colour(ChartStyle::kFrame);
        Add("\" stroke-width=\"1\"/>\n");
    }

    void Labels() {
        for (const ChartLabel& label : layout_.labels) {
            Add("<text x=\"");
            Number(label.x);
            Add("\" y=\"");
            Number(label.y);
            Add("\" text-anchor=\"");
            Add(Anchor(label.anchor));
            Add("\" style=\"fill:");
            Colour(label.colour);
            Add(";font-size:");
            Number(layout_.fontSize);
            Add(label.bold ? "px;font-weight:bold\">" : "px\">");
            svg_ += XmlText::Escaped(label.text);
            Add("</text>\n");
        }
    }

    void Polyline(const ChartLine& line, ChartColour colour, double width) {
        Add("<polyline fill=\"none\" stroke=\"");
        Colour(colour);
        Add("\" stroke-width=\"");
        Number(width);
        Add("\" stroke-linejoin=\"round\" stroke-linecap=\"round\" points=\"");
        for (const ChartPoint& point : line.points) {
            if (&point != line.points.data()) {
                Add(" ");
            }
            Number(point.x);
            Add(",");
            Number(point.y);
        }
        Add("\"/>\n");
    }

    // Each point a circle with its title: seen where the line marks its points, else there
    // only for the pointer.
    void Points(const ChartLine& line) {
        const QString name = XmlText::Escaped(line.name);
        Add("<g fill=\"");
        Colour(line.colour);
        Add(line.markerRadius > 0 ? "\">\n" : "\" fill-opacity=\"0\">\n");
        const double radius = std::max(line.markerRadius, kTitleRadius);
        for (const ChartPoint& point : line.points) {
            Add("<circle cx=\"");
            Number(point.x);
            Add("\" cy=\"");
            Number(point.y);
            Add("\" r=\"");
            Number(radius);
            Add("\"><title>");
            svg_ += ChartLayout::PointText(name, point.value, When(point.takenUtc));
            Add("</title></circle>\n");
        }
        Add("</g>\n");
    }

    // A run reads its roster within a minute or two, and the moment is written to the
    // minute, so each minute is written once however many points and charts stand in it.
    // Zones change their offsets on whole minutes, so a minute's points share their local
    // text too.
    const QString& When(int64_t utc) {
        const int64_t minute = utc / 60 - (utc % 60 < 0);
        auto found = minutes_.find(minute);
        if (found == minutes_.end()) {
            found = minutes_.emplace(minute, XmlText::Escaped(layout_.TimeText(utc))).first;
        }
        return found->second;
    }

    const ChartLayout& layout_;
    std::unordered_map<int64_t, QString>& minutes_;
    QString svg_;
};

}  // namespace

QString ChartSvg::Write(const ChartLayout& layout) {
    if (layout.zone != zone_) {
        zone_ = layout.zone;
        minutes_.clear();
    }
    return Writer(layout, minutes_).Write();
}
