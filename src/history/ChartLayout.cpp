/*
 * Works out where the parts of a history chart go, as plain coordinates, without drawing anything.
 * Roster and Character settle the zone, the period and the value axis in the layout first; a Frame
 * then places the axes and turns samples into points, reading those values back from the layout.
 * RosterAverage condenses the series into one average per run, and HoverAt searches the finished
 * lines for the point nearest to a position.
 */
#include "history/ChartLayout.h"

#include "history/ChartTexts.h"
#include "lists/ListColumns.h"
#include "platform/ShownText.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;
// Periods end within some hundred thousand years of 1970, where dates and the sums of times
// stay exact; a garbage period is cut there.
constexpr int64_t kFarthestSeconds = 10'000'000'000'000;
// Guards the tick loop against a period of garbage times; a readable axis has a dozen.
constexpr size_t kMostDateTicks = 400;

// Core has no fonts: a text's width is estimated in ems, a Hangul syllable (or any other wide
// letter) a whole em, anything else a little over half.
double TextWidth(const QString& text, double fontSize) {
    double ems = 0;
    for (const QChar c : text) {
        // At font size 10, two Hangul syllables, a space and a digit make 1 + 1 + 0.62 + 0.62 =
        // 3.24 ems, so 32.4 wide.
        ems += c.unicode() >= 0x1100 ? 1.0 : 0.62;
    }
    return ems * fontSize;
}

int64_t Modulo(int64_t value, int64_t divisor) {
    // The remainder in C++ takes the sign of the value; this one lies from 0 to divisor - 1 for a
    // positive divisor. Modulo(-3, 7) is 4, the days from a count of 3 up to the next multiple of
    // 7.
    return ((value % divisor) + divisor) % divisor;
}

// An invalid zone would make the dates invalid and leave the chart without date ticks.
QTimeZone Valid(const QTimeZone& zone) {
    return zone.isValid() ? zone : QTimeZone::utc();
}

QDate LocalDate(int64_t utc, const QTimeZone& zone) {
    return QDateTime::fromSecsSinceEpoch(utc, zone).date();
}

ChartPeriod Drawn(ChartPeriod period, const QTimeZone& zone) {
    // Cut before anything is subtracted, so that the span cannot overflow.
    period.fromUtc = std::clamp(period.fromUtc, -kFarthestSeconds, kFarthestSeconds);
    period.toUtc = std::clamp(period.toUtc, -kFarthestSeconds, kFarthestSeconds);
    if (period.toUtc < period.fromUtc) {
        std::swap(period.fromUtc, period.toUtc);
    }
    // A shorter period is widened to whole local days, so the span X divides by is never zero.
    // From 09:00 to 15:00 becomes that whole day; from 23:00 to 01:00 becomes both days it
    // touches.
    if (period.toUtc - period.fromUtc >= kDay) {
        return period;
    }
    const QDateTime from = LocalDate(period.fromUtc, zone).startOfDay(zone);
    const QDateTime to = LocalDate(period.toUtc, zone).addDays(1).startOfDay(zone);
    if (!from.isValid() || !to.isValid()) {
        return {period.fromUtc, period.fromUtc + kDay};
    }
    return {from.toSecsSinceEpoch(), to.toSecsSinceEpoch()};
}

std::vector<ChartSample> InPeriod(const std::vector<ChartSample>& samples, ChartPeriod period) {
    std::vector<ChartSample> kept;
    for (const ChartSample& sample : samples) {
        // Both ends of the period belong to it, and values that IsChartValue turns down are
        // dropped before they can reach the axis.
        if (IsChartValue(sample.value) && sample.takenUtc >= period.fromUtc &&
            sample.takenUtc <= period.toUtc) {
            kept.push_back(sample);
        }
    }
    // Stable, so that samples of one moment keep the order in which they were given.
    std::stable_sort(kept.begin(), kept.end(), [](const ChartSample& a, const ChartSample& b) {
        return a.takenUtc < b.takenUtc;
    });
    return kept;
}

// Date ticks step by whole local days, months or years, each step at least as wide as the
// labels need at its shortest (a day of 23 hours, a month of 28 days).
enum class DateUnit { Day, Month, Year };

struct DateStep {
    DateUnit unit;
    int count;
};

// Ordered from the shortest step to the longest, because PlaceDates takes the first one that fits.
constexpr std::array<DateStep, 21> kDateSteps{{
    {DateUnit::Day, 1},      {DateUnit::Day, 2},     {DateUnit::Day, 7},     {DateUnit::Day, 14},
    {DateUnit::Month, 1},    {DateUnit::Month, 2},   {DateUnit::Month, 3},   {DateUnit::Month, 6},
    {DateUnit::Year, 1},     {DateUnit::Year, 2},    {DateUnit::Year, 5},    {DateUnit::Year, 10},
    {DateUnit::Year, 20},    {DateUnit::Year, 50},   {DateUnit::Year, 100},  {DateUnit::Year, 200},
    {DateUnit::Year, 500},   {DateUnit::Year, 1000}, {DateUnit::Year, 2000}, {DateUnit::Year, 5000},
    {DateUnit::Year, 10000},
}};

double ShortestSeconds(DateStep step) {
    const double days = step.unit == DateUnit::Day     ? step.count
                        : step.unit == DateUnit::Month ? 28.0 * step.count
                                                       : 365.0 * step.count;
    // The hour taken off allows for a clock change: one day counts as 82,800 seconds and one month
    // as 2,415,600.
    return days * kDay - kHour;
}

QString DateFormat(DateStep step, QDate first, QDate last) {
    switch (step.unit) {
        case DateUnit::Day:
            return QString::fromLatin1(first.year() == last.year() ? ChartTexts::kDayFormat
                                                                   : ChartTexts::kDateFormat);
        case DateUnit::Month:
            return QString::fromLatin1(ChartTexts::kMonthFormat);
        case DateUnit::Year:
            break;
    }
    return QString::fromLatin1(ChartTexts::kYearFormat);
}

// The first date on or after `first` that the step lands on. Steps are aligned to the
// calendar (days to the Julian day count, so weeks start on Mondays; months and years to
// multiples of their count), so that ticks stay put as the period moves on.
QDate FirstTick(DateStep step, QDate first) {
    switch (step.unit) {
        case DateUnit::Day:
            // Adds the days missing to the next multiple of the step. Julian day 2461001 leaves 4
            // when divided by 7, so a weekly step moves on 3 days to 2461004; a day already on a
            // multiple stays.
            return first.addDays(Modulo(-first.toJulianDay(), step.count));
        case DateUnit::Month: {
            // Months are counted through from year 0, and any day after the first moves on to the
            // next month. For 15 November 2026 this gives 24323; a step of 3 raises it to 24324,
            // which is January 2027.
            int64_t month = int64_t{first.year()} * 12 + first.month() - 1 + (first.day() > 1);
            month += Modulo(-month, step.count);
            return QDate(static_cast<int>(month / 12), static_cast<int>(Modulo(month, 12)) + 1, 1);
        }
        case DateUnit::Year:
            break;
    }
    // Any day after 1 January counts as the next year: in March 2026 a step of 5 starts from 2027
    // and lands on 2030.
    int year = first.year() + (first.dayOfYear() > 1);
    year += static_cast<int>(Modulo(-year, step.count));
    return QDate(year, 1, 1);
}

QDate NextTick(DateStep step, QDate date) {
    switch (step.unit) {
        case DateUnit::Day:
            return date.addDays(step.count);
        case DateUnit::Month:
            // FirstTick returns the first of a month, so adding months does not run into a month
            // too short for the day.
            return date.addMonths(step.count);
        case DateUnit::Year:
            break;
    }
    return date.addYears(step.count);
}

// The zone's name at a moment: its abbreviation, or its offset where the abbreviation is only
// a number ("+04").
QString ZoneName(const QTimeZone& zone, const QDateTime& moment) {
    const QString abbreviation = zone.abbreviation(moment);
    if (std::any_of(abbreviation.begin(), abbreviation.end(),
                    [](QChar c) { return c.isLetter(); })) {
        return abbreviation;
    }
    return zone.displayName(moment, QTimeZone::OffsetName);
}

// Named once per chart; a zone that changes its name within the period gets both names.
QString ZoneCaption(const QTimeZone& zone, ChartPeriod period) {
    const QDateTime from = QDateTime::fromSecsSinceEpoch(period.fromUtc, zone);
    const QString first = ZoneName(zone, from);
    // Only the first change after the period's start is looked at. A zone without further changes
    // gives an invalid time here, and then the one name is enough.
    const QTimeZone::OffsetData change = zone.nextTransition(from);
    if (!change.atUtc.isValid() || change.atUtc.toSecsSinceEpoch() > period.toUtc) {
        return first;
    }
    const QString second = ZoneName(zone, change.atUtc.toTimeZone(zone));
    return second == first ? first : QString::fromLatin1(ChartTexts::kZoneNames).arg(first, second);
}

// Works on a layout whose zone, period and axis are already set, and keeps a reference to it, so
// the layout has to outlive the frame. PlaceAxes must run before Line, because X and Y measure
// from the plot's edges that it sets.
class Frame {
public:
    Frame(ChartLayout& layout, ChartSize size) : layout_(layout) {
        layout_.width = size.width;
        layout_.height = size.height;
        layout_.fontSize = size.fontSize;
    }

    double X(int64_t utc) const {
        const ChartRect& plot = layout_.plot;
        // Drawn makes the period longer than zero. On a plot from 50 to 450, a sample 2.5 days
        // into a period of 10 days lies at 150.
        const double span = static_cast<double>(layout_.period.toUtc - layout_.period.fromUtc);
        return plot.left + static_cast<double>(utc - layout_.period.fromUtc) / span * plot.Width();
    }

    double Y(double value) const {
        const ChartRect& plot = layout_.plot;
        const ValueAxis& axis = layout_.axis;
        // Coordinates grow downwards, so the axis's low end is the plot's bottom. On an axis from
        // 600 to 650 and a plot 200 high with its bottom at 300, the value 625 lies at 200.
        // Nothing is clamped: a value off the axis lands outside the plot.
        return plot.bottom - (value - axis.low) / (axis.high - axis.low) * plot.Height();
    }

    // The plot inside the margins the labels need, and the ticks with their labels.
    void PlaceAxes(const ChartLabel& legend) {
        const double font = layout_.fontSize;
        const double gap = font / 2;
        // The left margin depends on the widest value label, so the texts are made first; the grid
        // has to wait until the plot is set, as Y reads it.
        double widest = 0;
        std::vector<QString> valueTexts;
        for (const double tick : layout_.axis.ticks) {
            valueTexts.push_back(QString::number(tick, 'f', 0));
            widest = std::max(widest, TextWidth(valueTexts.back(), font));
        }
        ChartRect& plot = layout_.plot;
        // At font size 10 a widest label of three digits takes 18.6, so the plot starts at 5 +
        // 18.6 + 5 = 28.6.
        plot.left = gap + widest + gap;
        plot.top = 2.2 * font;
        // However small the chart, the plot stays at least one unit wide and high, so the scales
        // do not collapse or turn round.
        plot.right = std::max(layout_.width - font, plot.left + 1);
        plot.bottom = std::max(layout_.height - 2.2 * font, plot.top + 1);

        for (size_t tick = 0; tick < valueTexts.size(); ++tick) {
            const double y = Y(layout_.axis.ticks[tick]);
            layout_.valueGrid.push_back(y);
            // The baseline lies a third of the font size below the grid line, so that the digits
            // stand about centred on it.
            layout_.labels.push_back(
                {valueTexts[tick], plot.left - gap, y + 0.35 * font, ChartLabel::Anchor::End});
        }
        PlaceDates();

        const double captionLine = gap + font;
        layout_.labels.push_back(
            {QString::fromUtf8(ListColumns::kColumns[ListColumns::kEquippedItemLevel].header), gap,
             captionLine});
        const QString zone = ZoneCaption(layout_.zone, layout_.period);
        const double zoneEnd = layout_.width - gap;
        layout_.labels.push_back({zone, zoneEnd, captionLine, ChartLabel::Anchor::End});
        // The caller gives only the legend's text and colour that count; its place, anchor and
        // weight are set here, ending one font size to the left of the zone's name.
        ChartLabel placed = legend;
        placed.x = zoneEnd - TextWidth(zone, font) - font;
        placed.y = captionLine;
        placed.anchor = ChartLabel::Anchor::End;
        placed.bold = true;
        layout_.labels.push_back(placed);
    }

    ChartLine Line(QString name, ChartColour colour, const std::vector<ChartSample>& samples,
                   ChartLine::Role role, double width) const {
        ChartLine line{ShownText(std::move(name)), colour, role, width, 0, {}};
        for (const ChartSample& sample : samples) {
            line.points.push_back(
                {X(sample.takenUtc), Y(sample.value), sample.takenUtc, sample.value});
        }
        // The spacing is the plot's width over the number of points, not the real gaps: 20 points
        // on a plot 400 wide count as 20 apart, even if they crowd together in one corner. An
        // empty line gets no markers.
        const bool apart = !line.points.empty() &&
                           layout_.plot.Width() / static_cast<double>(line.points.size()) >=
                               ChartStyle::kMarkedSpacing;
        line.markerRadius = apart ? ChartStyle::kMarkerRadius : 0;
        return line;
    }

private:
    void PlaceDates() {
        const ChartPeriod period = layout_.period;
        const QDate first = LocalDate(period.fromUtc, layout_.zone);
        const QDate last = LocalDate(period.toUtc, layout_.zone);
        if (!first.isValid() || !last.isValid()) {
            return;
        }
        const double font = layout_.fontSize;
        const double span = static_cast<double>(period.toUtc - period.fromUtc);
        // Compares the step at its shortest with a label plus one font size. For 30 days on a plot
        // 600 wide, font size 10 and a label of five digits or signs, 41 is needed: one day gives
        // about 19, two days 39 and seven days 139, so the ticks are weekly.
        const auto fits = [&](DateStep step) {
            const double labelWidth =
                TextWidth(first.toString(DateFormat(step, first, last)), font);
            return layout_.plot.Width() * ShortestSeconds(step) / span >= labelWidth + font;
        };
        const auto step = std::find_if(kDateSteps.begin(), kDateSteps.end(), fits);
        // When even the longest step is too narrow, the chart goes without date ticks; the value
        // grid is already in place.
        if (step == kDateSteps.end()) {
            return;
        }
        const QString format = DateFormat(*step, first, last);
        const double baseline = layout_.plot.bottom + 1.4 * font;
        // Lower than any position, so the first label passes the test for room.
        double lastLabelEnd = -std::numeric_limits<double>::infinity();
        for (QDate date = FirstTick(*step, first);
             date.isValid() && date <= last && layout_.timeGrid.size() < kMostDateTicks;
             date = NextTick(*step, date)) {
            // startOfDay gives the day's first moment, which is later than 00:00 where the clocks
            // jump forward at midnight.
            const QDateTime midnight = date.startOfDay(layout_.zone);
            const int64_t utc = midnight.toSecsSinceEpoch();
            // The first date usually began before the period did. Its tick is passed over and the
            // loop goes on to the next.
            if (!midnight.isValid() || utc < period.fromUtc || utc > period.toUtc) {
                continue;
            }
            const double x = X(utc);
            layout_.timeGrid.push_back(x);
            // A label at either end moves inwards rather than leave the chart, and gives way
            // where it would then run into its neighbour.
            const QString text = date.toString(format);
            const double half = TextWidth(text, font) / 2;
            // On a chart 600 wide, a label 40 wide for a tick at 595 is centred at 580. The inner
            // maximum keeps the upper bound from falling below the lower one, which std::clamp
            // does not allow, when the label is wider than the chart.
            const double centre = std::clamp(x, half, std::max(half, layout_.width - half));
            // Only the label gives way; its grid line has already been added.
            if (centre - half >= lastLabelEnd + font / 2) {
                layout_.labels.push_back({text, centre, baseline, ChartLabel::Anchor::Middle});
                lastLabelEnd = centre + half;
            }
        }
    }

    ChartLayout& layout_;
};

}  // namespace

ChartLayout ChartLayout::Roster(const std::vector<ChartSeries>& series, ChartPeriod period,
                                ChartSize size, const QTimeZone& zone) {
    ChartLayout layout;
    layout.zone = Valid(zone);
    layout.period = Drawn(period, layout.zone);
    std::vector<std::vector<ChartSample>> shown;
    for (const ChartSeries& one : series) {
        // A series without samples in the period still gets an entry, so that shown, series and
        // the lines made from them share one index.
        shown.push_back(InPeriod(one.samples, layout.period));
    }
    // Averaged over the full series and cut to the period afterwards, so a character last read
    // before the period still counts with that value.
    const std::vector<ChartSample> average = InPeriod(RosterAverage(series), layout.period);

    double lowest = std::numeric_limits<double>::infinity();
    // Without any value the lowest stays above the highest, and the test below then leaves the
    // layout's default axis in place.
    double highest = -lowest;
    for (const auto& samples : shown) {
        for (const ChartSample& sample : samples) {
            lowest = std::min(lowest, sample.value);
            highest = std::max(highest, sample.value);
        }
    }
    // The average of the newest values can lie outside those read within the period.
    for (const ChartSample& sample : average) {
        lowest = std::min(lowest, sample.value);
        highest = std::max(highest, sample.value);
    }
    if (lowest <= highest) {
        layout.axis = ValueAxis::Around(lowest, highest);
    }

    Frame frame(layout, size);
    frame.PlaceAxes({QString::fromUtf8(ChartTexts::kAverage), 0, 0, ChartLabel::Anchor::End,
                     ChartStyle::kAverage});
    for (size_t index = 0; index < series.size(); ++index) {
        layout.lines.push_back(frame.Line(series[index].name, series[index].colour, shown[index],
                                          ChartLine::Role::Character, ChartStyle::kCharacterWidth));
    }
    ChartLine averageLine =
        frame.Line(QString::fromUtf8(ChartTexts::kAverage), ChartStyle::kAverage, average,
                   ChartLine::Role::Average, ChartStyle::kAverageWidth);
    // Added after the characters, so that a line's index remains the index of its series.
    layout.lines.push_back(std::move(averageLine));
    return layout;
}

ChartLayout ChartLayout::Character(const ChartSeries& series, const ValueAxis& axis,
                                   ChartPeriod period, ChartSize size, const QTimeZone& zone) {
    ChartLayout layout;
    layout.zone = Valid(zone);
    layout.period = Drawn(period, layout.zone);
    // Taken from the caller instead of fitted to the samples, so that charts given the same axis
    // can be compared by height.
    layout.axis = axis;
    Frame frame(layout, size);
    // PlaceAxes uses the legend's text as it comes, so the name goes through ShownText here; Line
    // does the same for its own copy.
    frame.PlaceAxes({ShownText(series.name), 0, 0, ChartLabel::Anchor::End, series.colour});
    layout.lines.push_back(
        frame.Line(series.name, series.colour, InPeriod(series.samples, layout.period),
                   ChartLine::Role::Character, ChartStyle::kCharacterChartWidth));
    return layout;
}

std::vector<ChartSample> ChartLayout::RosterAverage(const std::vector<ChartSeries>& series) {
    struct Reading {
        int64_t takenUtc;
        size_t series;
        double value;
    };
    std::vector<Reading> readings;
    for (size_t index = 0; index < series.size(); ++index) {
        for (const ChartSample& sample : series[index].samples) {
            if (IsChartValue(sample.value)) {
                // The readings of the series go into one list, each with its series' index, so
                // that a single pass in order of time can follow them.
                readings.push_back({sample.takenUtc, index, sample.value});
            }
        }
    }
    // The average is taken once a run's last character is in. Stable, so that of two samples of one
    // character at one moment the later given counts.
    std::stable_sort(readings.begin(), readings.end(),
                     [](const Reading& a, const Reading& b) { return a.takenUtc < b.takenUtc; });

    // The latest value of each series so far; one not yet read is left out of the average. With
    // 600 and 620 in the first run the average is 610; if the next run brings only 610 for the
    // first character, the second keeps 620 and the average is 615.
    std::vector<std::optional<double>> newest(series.size());
    std::vector<ChartSample> average;
    for (size_t from = 0; from < readings.size();) {
        // A run is measured from its first reading, not from one reading to the next, so a long
        // chain of close readings cannot grow into one run without end.
        size_t to = from;
        for (; to < readings.size() &&
               readings[to].takenUtc - readings[from].takenUtc <= kSameRunSeconds;
             ++to) {
            newest[readings[to].series] = readings[to].value;
        }
        // Summed afresh for every run, so that no rounding gathers over years of runs.
        double sum = 0;
        int count = 0;
        for (const std::optional<double>& value : newest) {
            if (value) {
                sum += *value;
                ++count;
            }
        }
        // The run's first reading always falls within it, so count is at least 1. The average
        // bears the time of the run's last reading.
        average.push_back({readings[to - 1].takenUtc, sum / count});
        from = to;
    }
    return average;
}

std::optional<ChartHover> ChartLayout::HoverAt(double x, double y, double radius) const {
    std::optional<ChartHover> nearest;
    // Squared distances are compared, which orders the points just the same and needs no roots.
    double nearestDistance = radius * radius;
    for (size_t line = 0; line < lines.size(); ++line) {
        const std::vector<ChartPoint>& points = lines[line].points;
        for (size_t point = 0; point < points.size(); ++point) {
            const double dx = points[point].x - x;
            const double dy = points[point].y - y;
            const double distance = dx * dx + dy * dy;
            // A point exactly on the radius counts, and of two equally near the later wins; in a
            // roster's chart the average comes last and so goes before a character's point at the
            // same place.
            if (distance <= nearestDistance) {
                nearestDistance = distance;
                nearest = ChartHover{line, point, {}};
            }
        }
    }
    // The text is made once the search is over, so that no formatting is spent on points that a
    // nearer one replaces.
    if (nearest) {
        const ChartLine& line = lines[nearest->line];
        const ChartPoint& point = line.points[nearest->point];
        nearest->text = PointText(line.name, point.value, TimeText(point.takenUtc));
    }
    return nearest;
}

QString ChartLayout::TimeText(int64_t utc) const {
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(utc, zone);
    return moment.toString(QString::fromLatin1(ChartTexts::kTimeFormat)) + u' ' +
           ZoneName(zone, moment);
}

QString ChartLayout::PointText(const QString& name, double value, const QString& when) {
    // A report writes one for each of its thousands of points.
    static const QString format = QString::fromUtf8(ChartTexts::kPoint);
    // The three texts go in with one call, so a name that contains "%2" is shown as it is and not
    // filled in.
    return format.arg(name, QString::number(value, 'f', 2), when);
}
