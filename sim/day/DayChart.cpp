/*
 * Turns a DayRecord into a flat list of shapes, then writes that list as SVG or paints it with
 * cairo. `of` fixes a Scale for the plot and appends shapes from back to front: background, shaded
 * spans, grid and axes, the charge line, the bars' steps and marks, and the legend. `svg` and
 * `draw` walk the same list in the same order, so the order alone decides what covers what, and a
 * new kind of shape needs a case in both. `writePng` runs `draw` on an image surface.
 */
#include "DayChart.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

using Shape = DayChart::Shape;
using Point = DayChart::Point;
using Colour = DayChart::Colour;

// Room around the plot for the legend (top) and the axes' labels.
constexpr double marginLeft = 46, marginRight = 18, marginTop = 30, marginBottom = 30;

constexpr Colour white{1, 1, 1, 1};
constexpr Colour shade{0.20, 0.70, 0.35, 0.20};
// Both shades are translucent, so a charging span still shows through a locked one painted over
// it.
constexpr Colour lockedShade{0.15, 0.15, 0.25, 0.22};
constexpr Colour gridColour{0.88, 0.88, 0.88, 1};
constexpr Colour axisColour{0.40, 0.40, 0.40, 1};
constexpr Colour labelColour{0.25, 0.25, 0.25, 1};
constexpr Colour chargeColour{0.15, 0.40, 0.85, 1};
constexpr Colour failedColour{0.85, 0.10, 0.10, 1};
// One colour for each process's bar, in the order the record lists them.
constexpr std::array<Colour, 4> barColours = {{
    {0.93, 0.45, 0.10, 1},
    {0.55, 0.25, 0.70, 1},
    {0.00, 0.55, 0.55, 1},
    {0.55, 0.40, 0.20, 1},
}};

// Tick spacings for the time axis, the first that gives at most this many ticks.
constexpr std::array<double, 13> tickSteps = {60,   120,   300,   600,   900,   1800, 3600,
                                              7200, 10800, 14400, 21600, 43200, 86400};
// Compared with the day's length divided by the step: 24 hours at 3600 would give 24, at 7200 they
// give 12, so the ticks are two hours apart.
constexpr int mostTicks = 12;

// The two points are opposite corners in either order, since both writers take the smaller
// coordinate and the absolute difference.
Shape area(std::string role, Point from, Point to, Colour fill) {
    Shape shape;
    shape.kind = Shape::Kind::area;
    shape.role = std::move(role);
    shape.points = {from, to};
    shape.fill = fill;
    return shape;
}

// An open path through the points in their order. `of` leaves the shape out when a record has no
// points for it, so the path is not empty.
Shape line(std::string role, std::vector<Point> points, Colour stroke, double width) {
    Shape shape;
    shape.kind = Shape::Kind::line;
    shape.role = std::move(role);
    shape.points = std::move(points);
    shape.stroke = stroke;
    shape.lineWidth = width;
    return shape;
}

// A stroke with alpha 0 gives a plain dot without an outline, as the repaint marks use it.
Shape mark(std::string role, Point at, double radius, Colour fill, Colour stroke) {
    Shape shape;
    shape.kind = Shape::Kind::mark;
    shape.role = std::move(role);
    shape.points = {at};
    shape.radius = radius;
    shape.fill = fill;
    shape.stroke = stroke;
    shape.lineWidth = 1.5;
    return shape;
}

// `at` lies on the text's baseline, and `anchor` tells whether the text starts, centres or ends at
// its x. SVG has both notions built in; drawText works them out for cairo.
Shape label(std::string role, Point at, std::string text, Shape::Anchor anchor) {
    Shape shape;
    shape.kind = Shape::Kind::text;
    shape.role = std::move(role);
    shape.points = {at};
    shape.text = std::move(text);
    shape.anchor = anchor;
    shape.fill = labelColour;
    return shape;
}

// Maps device time and percent onto the plot.
struct Scale {
    // `end` must be greater than `begin`, because x divides by their difference; `of` sees to
    // that.
    double begin, end;
    double left, top, width, height;

    // Times outside the day land on the nearest edge of the plot instead of in the margins.
    double x(double time) const { return left + width * (std::clamp(time, begin, end) - begin) / (end - begin); }
    // Runs downwards, as y does in SVG and cairo: with top 30 and height 200, 100% lies at 30, 25%
    // at 30 + 200 * 0.75 = 180, and 0% at 230.
    double y(double percent) const { return top + height * (1 - std::clamp(percent, 0.0, 100.0) / 100); }
    Point at(double time, double percent) const { return {x(time), y(percent)}; }
};

// The bar's levels: from each repaint to the next, and the last to the end of
// the day. Two vertices a level: where it begins and where it ends.
std::vector<Point> steps(const std::vector<DayRecord::Repaint>& repaints, const Scale& scale) {
    // Readings are fractions of 1. Repaints of 0.80 at 0 s and 0.79 at 600 s, in a day ending at
    // 3600 s, give (0, 80), (600, 80), (600, 79) and (3600, 79); the drop is the line between the
    // second and third vertex. The repaints have to be in order of time, or the line would run
    // backwards.
    std::vector<Point> points;
    for (std::size_t i = 0; i < repaints.size(); ++i) {
        const double until = i + 1 < repaints.size() ? repaints[i + 1].time : scale.end;
        points.push_back(scale.at(repaints[i].time, 100 * repaints[i].reading));
        points.push_back(scale.at(until, 100 * repaints[i].reading));
    }
    return points;
}

// Places the entries from left to right, starting at the plot's left edge. Sample and repaint
// appear only when there is a bar, and locked only when there is such a span; true charge and
// charging are listed for every record.
void addLegend(std::vector<Shape>& shapes, const DayRecord& record, double left) {
    constexpr double baseline = 18, sampleLength = 18, gap = 6, spacing = 18;
    // About the width of a label in the chart's font, for spacing the entries.
    auto textWidth = [](const std::string& text) { return 0.6 * DayChart::fontSize * double(text.size()); };
    double x = left;
    // The caller builds the sample shape from `x` before this runs, so the shape sits at the start
    // of its own entry. Only then does `x` move on, by 18 + 6 + 18 = 42 plus the estimated width
    // of the text.
    auto entry = [&](Shape sample, const std::string& text) {
        sample.role = "legend";
        shapes.push_back(std::move(sample));
        shapes.push_back(label("legend", {x + sampleLength + gap, baseline}, text, Shape::Anchor::start));
        x += sampleLength + gap + textWidth(text) + spacing;
    };
    // A third of the font size above the baseline is about half the height of the letters, which
    // lines the samples up with their words.
    const double middle = baseline - DayChart::fontSize / 3;
    entry(line("", {{x, middle}, {x + sampleLength, middle}}, chargeColour, 2), "true charge");
    for (std::size_t i = 0; i < record.bars.size(); ++i)
        entry(line("", {{x, middle}, {x + sampleLength, middle}}, barColours[i % barColours.size()], 2),
              "bar in " + record.bars[i].process);
    if (!record.bars.empty()) {
        // One entry stands for the marks of all bars, shown in the first bar's colour.
        const Colour first = barColours[0];
        entry(mark("", {x + sampleLength / 2, middle}, 4, white, first), "sample");
        entry(mark("", {x + sampleLength / 2, middle}, 2, first, Colour{0, 0, 0, 0}), "repaint");
    }
    entry(area("", {x, middle - 5}, {x + sampleLength, middle + 5}, shade), "charging");
    if (!record.locked.empty()) entry(area("", {x, middle - 5}, {x + sampleLength, middle + 5}, lockedShade), "locked");
}

// Numbers in SVG: at most two decimals, without trailing zeros, whatever the locale.
std::string number(double value) {
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    // A value too long for the buffer becomes 0, so the attribute still holds a number.
    if (error != std::errc()) return "0";
    // The point and two decimals are there each time, so stripping stops at the point and spares
    // the whole part: 12.50 becomes 12.5, and 100.00 becomes 100. A value such as -0.001 is first
    // -0.00, then -0, and is returned as 0.
    std::string shown(text, end);
    while (shown.back() == '0') shown.pop_back();
    if (shown.back() == '.') shown.pop_back();
    return shown == "-0" ? "0" : shown;
}

// Copies into a new string in one pass, so the ampersand of an entity just written is not escaped
// again. Double quotes are replaced because the result also goes into attributes enclosed in them.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// fill="#rrggbb" fill-opacity="0.2", or fill="none".
std::string paint(const char* name, const Colour& colour) {
    if (colour.a <= 0) return std::string(" ") + name + "=\"none\"";
    // Room for the hash, six digits and the closing zero. The clamp in `channel` keeps each part
    // to two digits: axisColour's 0.40 gives 102, hence #666666.
    char hex[8];
    auto channel = [](double value) { return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", channel(colour.r), channel(colour.g), channel(colour.b));
    std::string attributes = std::string(" ") + name + "=\"" + hex + "\"";
    // The hex form carries no alpha, so a translucent colour needs this second attribute; an
    // opaque one does without, as SVG's default is 1.
    if (colour.a < 1) attributes += std::string(" ") + name + "-opacity=\"" + number(colour.a) + "\"";
    return attributes;
}

void setSource(cairo_t* cairo, const Colour& colour) {
    cairo_set_source_rgba(cairo, colour.r, colour.g, colour.b, colour.a);
}

void drawText(cairo_t* cairo, const Shape& shape) {
    PangoLayout* layout = pango_cairo_create_layout(cairo);
    PangoFontDescription* font = pango_font_description_from_string("sans-serif");
    // An absolute size is in the units of the drawing, like the font-size in the SVG. Pango's
    // ordinary size is in points and would depend on the resolution.
    pango_font_description_set_absolute_size(font, DayChart::fontSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    // The layout has taken its own copy, so the description can go already.
    pango_font_description_free(font);
    pango_layout_set_text(layout, shape.text.c_str(), -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double width = double(logical.width) / PANGO_SCALE;
    const double shift = shape.anchor == Shape::Anchor::middle ? width / 2
                         : shape.anchor == Shape::Anchor::end  ? width
                                                               : 0;
    const double baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    // Pango places a layout by its top left corner, whereas the shape gives a point on the
    // baseline. The text is therefore moved up by the baseline's depth and left by the anchor's
    // shift.
    cairo_move_to(cairo, shape.points[0].x - shift, shape.points[0].y - baseline);
    setSource(cairo, shape.fill);
    pango_cairo_show_layout(cairo, layout);
    g_object_unref(layout);
}

}  // namespace

DayChart DayChart::of(const DayRecord& record, double width, double height) {
    DayChart chart(width, height);
    // An empty or reversed day is drawn as one hour, which keeps Scale::x from dividing by zero.
    const double end = record.end > record.begin ? record.end : record.begin + 3600;
    // A chart smaller than its margins still gets a plot of 1 by 1, not one of negative size.
    const Scale scale{record.begin,
                      end,
                      marginLeft,
                      marginTop,
                      std::max(width - marginLeft - marginRight, 1.0),
                      std::max(height - marginTop - marginBottom, 1.0)};
    const double right = scale.left + scale.width, bottom = scale.top + scale.height;
    // Kept beside the list, not in it, so neither `svg` nor `draw` paints it.
    chart.plot_ = area("plot", {scale.left, scale.top}, {right, bottom}, white);
    auto& shapes = chart.shapes_;

    shapes.push_back(area("background", {0, 0}, {width, height}, white));
    // A span wholly outside the day is skipped, because clamping would leave a rectangle without
    // width on the edge. One that is partly inside is cut at the edge by Scale::x.
    for (const DayRecord::Span& span : record.charging)
        if (span.end > scale.begin && span.begin < scale.end)
            shapes.push_back(area("charging", {scale.x(span.begin), scale.top}, {scale.x(span.end), bottom}, shade));
    for (const DayRecord::Span& span : record.locked)
        if (span.end > scale.begin && span.begin < scale.end)
            shapes.push_back(
                area("locked", {scale.x(span.begin), scale.top}, {scale.x(span.end), bottom}, lockedShade));

    // The percent axis: a line every quarter.
    for (int percent = 0; percent <= 100; percent += 25) {
        const double y = scale.y(percent);
        shapes.push_back(line("grid", {{scale.left, y}, {right, y}}, gridColour, 1));
        shapes.push_back(
            label("label", {scale.left - 6, y + fontSize / 3}, std::to_string(percent) + "%", Shape::Anchor::end));
    }
    // The time axis: on whole steps of the time of day.
    const double span = scale.end - scale.begin;
    // The search leaves out the last step, so when no other is long enough the result is that
    // step, 86400, and not the end of the array, which must not be read.
    const double step = *std::find_if(tickSteps.begin(), std::prev(tickSteps.end()),
                                      [&](double candidate) { return span / candidate <= mostTicks; });
    // Local seconds at the plot's left edge, so that ticks fall on round local times. With 50000
    // here and a step of 7200, rounding up gives 7 steps or 50400, and the first tick comes 400
    // seconds after the beginning.
    const double local = record.clock.unixTime(scale.begin) + record.clock.utcOffset;
    for (double tick = scale.begin + (std::ceil(local / step) * step - local); tick <= scale.end; tick += step) {
        const double x = scale.x(tick);
        shapes.push_back(line("grid", {{x, scale.top}, {x, bottom}}, gridColour, 1));
        shapes.push_back(label("label", {x, bottom + fontSize + 6}, record.clock.text(tick), Shape::Anchor::middle));
    }
    shapes.push_back(line("axis", {{scale.left, scale.top}, {scale.left, bottom}, {right, bottom}}, axisColour, 1));

    std::vector<Point> charge;
    for (const DayRecord::ChargePoint& point : record.charge) charge.push_back(scale.at(point.time, point.percent));
    if (!charge.empty()) shapes.push_back(line("charge", std::move(charge), chargeColour, 2));

    for (std::size_t i = 0; i < record.bars.size(); ++i) {
        const DayRecord::BarLife& bar = record.bars[i];
        // The same index and remainder as in addLegend, so a bar matches its entry; a fifth bar
        // gets the first colour again.
        const Colour colour = barColours[i % barColours.size()];
        // Notes the process on each shape of the bar, which `svg` writes as data-process to tell
        // the bars apart.
        auto own = [&](Shape shape) {
            shape.process = bar.process;
            shapes.push_back(std::move(shape));
        };
        if (!bar.repaints.empty()) own(line("bar-steps", steps(bar.repaints, scale), colour, 2));
        for (const DayRecord::Sample& sample : bar.samples) {
            // A negative reading stands for a failed sample. Its mark lies on the 0% line because
            // Scale::y clamps it, and its role becomes two SVG classes, so a selector for "sample"
            // finds it as well.
            const bool failed = sample.reading < 0;
            own(mark(failed ? "sample failed" : "sample", scale.at(sample.time, 100 * sample.reading), 4, white,
                     failed ? failedColour : colour));
        }
        // Painted after the samples: the dot of radius 2 fits inside the ring of radius 4, so both
        // can be seen where a repaint coincides with a sample.
        for (const DayRecord::Repaint& repaint : bar.repaints)
            own(mark("repaint", scale.at(repaint.time, 100 * repaint.reading), 2, colour, Colour{0, 0, 0, 0}));
    }
    addLegend(shapes, record, scale.left);
    return chart;
}

std::string DayChart::svg() const {
    // The view box has the same numbers as the size, so the shapes' coordinates need no
    // conversion.
    const std::string w = number(width_), h = number(height_);
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"day-chart\" width=\"" + w + "\" height=\"" +
                      h + "\" viewBox=\"0 0 " + w + " " + h + "\" font-family=\"sans-serif\" font-size=\"" +
                      number(fontSize) + "\">\n";
    for (const Shape& shape : shapes_) {
        std::string common = " class=\"" + escaped(shape.role) + "\"";
        if (!shape.process.empty()) common += " data-process=\"" + escaped(shape.process) + "\"";
        switch (shape.kind) {
        case Shape::Kind::area: {
            const Point& a = shape.points[0];
            const Point& b = shape.points[1];
            out += "<rect" + common + " x=\"" + number(std::min(a.x, b.x)) + "\" y=\"" + number(std::min(a.y, b.y)) +
                   "\" width=\"" + number(std::abs(b.x - a.x)) + "\" height=\"" + number(std::abs(b.y - a.y)) + "\"" +
                   paint("fill", shape.fill) + "/>\n";
            break;
        }
        case Shape::Kind::line: {
            // Still empty at the first point, which therefore gets the M; the others get an L, as
            // in "M46 30 L46 200".
            std::string path;
            for (const Point& point : shape.points)
                path += (path.empty() ? "M" : " L") + number(point.x) + " " + number(point.y);
            out += "<path" + common + " d=\"" + path + "\" fill=\"none\"" + paint("stroke", shape.stroke) +
                   " stroke-width=\"" + number(shape.lineWidth) + "\"/>\n";
            break;
        }
        case Shape::Kind::mark:
            out += "<circle" + common + " cx=\"" + number(shape.points[0].x) + "\" cy=\"" + number(shape.points[0].y) +
                   "\" r=\"" + number(shape.radius) + "\"" + paint("fill", shape.fill) + paint("stroke", shape.stroke) +
                   " stroke-width=\"" + number(shape.lineWidth) + "\"/>\n";
            break;
        case Shape::Kind::text: {
            const char* anchor = shape.anchor == Shape::Anchor::middle ? "middle"
                                 : shape.anchor == Shape::Anchor::end  ? "end"
                                                                       : "start";
            out += "<text" + common + " x=\"" + number(shape.points[0].x) + "\" y=\"" + number(shape.points[0].y) +
                   "\" text-anchor=\"" + anchor + "\"" + paint("fill", shape.fill) + ">" + escaped(shape.text) +
                   "</text>\n";
            break;
        }
        }
    }
    return out + "</svg>\n";
}

void DayChart::draw(cairo_t* cairo) const {
    // Gives the caller back its source colour and line width at the end. The path is not part of
    // what cairo saves, so one the caller had begun is lost.
    cairo_save(cairo);
    for (const Shape& shape : shapes_) {
        // Each shape on its own: a label leaves the current point where its text ended.
        cairo_new_path(cairo);
        switch (shape.kind) {
        case Shape::Kind::area: {
            const Point& a = shape.points[0];
            const Point& b = shape.points[1];
            cairo_rectangle(cairo, std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
            setSource(cairo, shape.fill);
            cairo_fill(cairo);
            break;
        }
        case Shape::Kind::line:
            // With no current point after cairo_new_path, the first cairo_line_to only moves
            // there.
            for (const Point& point : shape.points) cairo_line_to(cairo, point.x, point.y);
            setSource(cairo, shape.stroke);
            cairo_set_line_width(cairo, shape.lineWidth);
            cairo_stroke(cairo);
            break;
        case Shape::Kind::mark:
            cairo_arc(cairo, shape.points[0].x, shape.points[0].y, shape.radius, 0, 2 * std::numbers::pi);
            setSource(cairo, shape.fill);
            // Keeps the circle in the path for the stroke below; a plain cairo_fill would clear it
            // and leave no outline.
            cairo_fill_preserve(cairo);
            setSource(cairo, shape.stroke);
            cairo_set_line_width(cairo, shape.lineWidth);
            cairo_stroke(cairo);
            break;
        case Shape::Kind::text:
            drawText(cairo, shape);
            break;
        }
    }
    cairo_restore(cairo);
}

bool DayChart::writePng(const std::filesystem::path& file, double scale) const {
    // Written as a negation so that NaN is refused along with zero, negative and too large scales.
    if (!(scale > 0 && scale <= 8)) return false;
    // Rounded up so that a fraction of a pixel is not cut off: a width of 300.5 at scale 1 makes
    // 301 pixels.
    cairo_surface_t* image = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(width_ * scale)), static_cast<int>(std::ceil(height_ * scale)));
    cairo_t* cairo = cairo_create(image);
    // Enlarges positions, line widths and text alike, so `draw` can keep to the chart's own units.
    cairo_scale(cairo, scale, scale);
    draw(cairo);
    cairo_destroy(cairo);
    // Cairo keeps an error in its objects instead of throwing, so a surface that could not be made
    // also ends here as false.
    const bool written = cairo_surface_write_to_png(image, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(image);
    return written;
}
