#pragma once
#include <cairo.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DayRecord.h"

// The picture of a day over device time: the true charge as a line, what each
// process's bar showed as steps (a level from each repaint to the next), a
// mark at each sample and each repaint, the spans in which it charged and in
// which the device was locked shaded, and axes with the time of day ("H:MM")
// and percent.
//
// Its geometry is worked out once, as a list of shapes in chart coordinates
// (points, y downwards), and written from that one list two ways: as SVG text
// for the page, and through Cairo for a PNG, so both show the same picture.
class DayChart {
public:
    struct Point {
        double x = 0, y = 0;
    };
    struct Colour {
        double r = 0, g = 0, b = 0, a = 1;
    };
    struct Shape {
        enum class Kind {
            area,  // a rectangle between two corners, filled
            line,  // a polyline through the points, stroked
            mark,  // a circle around one point, filled and/or stroked
            text,  // a label; its point is on the baseline, where `anchor` says
        };
        enum class Anchor { start, middle, end };

        Kind kind = Kind::line;
        // What the shape shows, the class of its SVG element: "background",
        // "charging", "locked", "grid", "axis", "label", "legend", "charge", "bar-steps",
        // "sample" ("sample failed" for a failed reading), "repaint".
        std::string role;
        std::string process;  // the process whose bar a shape shows; empty for the rest
        std::vector<Point> points;
        std::string text;
        Anchor anchor = Anchor::start;
        Colour fill{0, 0, 0, 0}, stroke{0, 0, 0, 0};
        double lineWidth = 1;
        double radius = 0;  // marks
    };

    static constexpr double defaultWidth = 960, defaultHeight = 360;
    static constexpr double fontSize = 11;  // points

    // A record with no span of time (end not after begin) is drawn over the hour from its begin.
    static DayChart of(const DayRecord& record, double width = defaultWidth, double height = defaultHeight);

    double width() const { return width_; }
    double height() const { return height_; }
    // Where the data is drawn; the axes' labels and the legend lie around it.
    const Shape& plot() const { return plot_; }
    // In drawing order, back to front.
    const std::vector<Shape>& shapes() const { return shapes_; }

    // A standalone SVG document, one element per shape, each with its role as
    // its class: `<path class="bar-steps" data-process="SpringBoard" d="M… L…"/>`
    // has two vertices for each level the bar showed.
    std::string svg() const;
    // Draws the shapes with Cairo, in chart coordinates.
    void draw(cairo_t* cairo) const;
    // A PNG at `scale` pixels a point; false when it could not be written.
    bool writePng(const std::filesystem::path& file, double scale = 1) const;

private:
    DayChart(double width, double height) : width_(width), height_(height) {}

    double width_, height_;
    Shape plot_;
    std::vector<Shape> shapes_;
};
