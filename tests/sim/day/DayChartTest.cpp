// The picture of a day: its geometry, the SVG written from it, and the PNG read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "DayChart.h"
#include "support/PngImage.h"
#include "support/TemporaryDevice.h"

namespace {

using Shape = DayChart::Shape;

// 2024-03-12 08:00 UTC.
constexpr double eightOClock = 1710230400;

// The result points at shapes instead of copying them, so the chart must outlive it and must not
// be assigned anew while it is in use. A role has to match in full, so asking for "sample" leaves
// out "sample failed"; an empty process takes the shapes of every process.
std::vector<const Shape*> shapesOf(const DayChart& chart, const std::string& role, const std::string& process = "") {
    std::vector<const Shape*> found;
    for (const Shape& shape : chart.shapes())
        if (shape.role == role && (process.empty() || shape.process == process)) found.push_back(&shape);
    return found;
}

// Four hours of a discharge from 80 % at 10 % an hour, half an hour of it
// charging and half an hour locked, and the bar of two processes: SpringBoard's sampling every 300
// seconds from the start and accepting a reading that moved by more than one
// hundredth, and a Settings app that found no battery once.
class DayChartTest : public ::testing::Test {
protected:
    DayChartTest() {
        record.clock = {eightOClock, 0};
        record.begin = 0;
        record.end = 4 * 3600;
        record.recordBattery(BatteryModel::discharge({0, {80, 100, BatteryStatus::discharging}}, 10), record.begin, record.end);
        record.addCharging(3600, 5400);
        record.locked = {{7200, 9000}};
        auto& springBoard = record.bar("SpringBoard");
        double shown = 0;
        for (double time = 0; time < record.end; time += 300) {
            // The charge falls evenly and is rounded to a whole percent: at 1800 seconds it is 80
            // - 5 = 75, a reading of 0.75, and on a bar 320 wide a fill of 240.
            const double reading = std::round(80 - 10 * time / 3600) / 100;
            if (time == 0 || std::abs(shown - reading) > 0.01) {
                shown = reading;
                springBoard.repaints.push_back({time + 0.02, reading, 320 * reading});
            }
            // The sample holds the level on show, not the new reading, so a move too small to
            // accept repeats the old value. The loop stops short of the end, which makes 48
            // samples, the last at 14100 seconds.
            springBoard.samples.push_back({time, shown});
        }
        auto& preferences = record.bar("Preferences");
        // A reading of -1 stands for a failure, and its repaint has no width. It lies between two
        // good readings, so the bar has to drop and come back.
        preferences.samples = {{1000, 0.77}, {1300, -1}, {1600, 0.75}};
        preferences.repaints = {{1000, 0.77, 246.4}, {1300, -1, 0}, {1600, 0.75, 240}};
    }

    // Where the chart puts a time and a percent.
    double x(double time) const {
        // The plot's first point is its top left corner and the second its bottom right one. The
        // chart gives the corners and the record the span of time, so both must describe the same
        // day or the expected places are wrong. With the four hours above, 3600 seconds lies a
        // quarter of the way across.
        const auto& plot = chart.plot().points;
        return plot[0].x + (plot[1].x - plot[0].x) * (time - record.begin) / (record.end - record.begin);
    }
    double y(double percent) const {
        const auto& plot = chart.plot().points;
        return plot[1].y - (plot[1].y - plot[0].y) * percent / 100;
    }

    DayRecord record;
    // This initialiser runs before the constructor's body fills the record, so it can only make a
    // placeholder. A test builds the real chart itself once its record is complete.
    DayChart chart = DayChart::of(DayRecord{});
};

TEST_F(DayChartTest, TheBarsStepsHaveALevelForEachRepaintFromItUntilTheNext) {
    chart = DayChart::of(record);
    for (const auto& bar : record.bars) {
        const auto steps = shapesOf(chart, "bar-steps", bar.process);
        ASSERT_EQ(steps.size(), 1u) << bar.process;
        const auto& points = steps[0]->points;
        // Each repaint gives two vertices, the start and the end of its level. The end of one
        // level and the start of the next share a time, which makes the upright step.
        ASSERT_EQ(points.size(), 2 * bar.repaints.size()) << bar.process;
        for (std::size_t i = 0; i < bar.repaints.size(); ++i) {
            const double until = i + 1 < bar.repaints.size() ? bar.repaints[i + 1].time : record.end;
            // The clamp puts the failed reading of -1 at 0 %, on the axis, instead of below the
            // plot.
            const double level = y(100 * std::clamp(bar.repaints[i].reading, 0.0, 1.0));
            EXPECT_NEAR(points[2 * i].x, x(bar.repaints[i].time), 1e-9);
            EXPECT_NEAR(points[2 * i + 1].x, x(until), 1e-9);
            EXPECT_NEAR(points[2 * i].y, level, 1e-9);
            EXPECT_NEAR(points[2 * i + 1].y, level, 1e-9);
        }
    }
    // Fewer steps than samples: that is the point of the picture.
    EXPECT_LT(record.bars[0].repaints.size(), record.bars[0].samples.size());
}

TEST_F(DayChartTest, MarksSitAtEachSampleAndRepaintAndTheChargingAndLockedSpansAreShaded) {
    chart = DayChart::of(record);
    const auto& springBoard = record.bars[0];
    const auto samples = shapesOf(chart, "sample", "SpringBoard");
    ASSERT_EQ(samples.size(), springBoard.samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_NEAR(samples[i]->points[0].x, x(springBoard.samples[i].time), 1e-9);
        EXPECT_NEAR(samples[i]->points[0].y, y(100 * springBoard.samples[i].reading), 1e-9);
    }
    EXPECT_EQ(shapesOf(chart, "repaint", "SpringBoard").size(), springBoard.repaints.size());
    EXPECT_EQ(shapesOf(chart, "sample", "Preferences").size(), 2u);
    const auto failed = shapesOf(chart, "sample failed", "Preferences");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NEAR(failed[0]->points[0].y, y(0), 1e-9) << "a failed reading sits on the axis";

    const auto charging = shapesOf(chart, "charging");
    ASSERT_EQ(charging.size(), 1u);
    EXPECT_NEAR(charging[0]->points[0].x, x(3600), 1e-9);
    EXPECT_NEAR(charging[0]->points[1].x, x(5400), 1e-9);
    EXPECT_NEAR(charging[0]->points[0].y, y(100), 1e-9);
    EXPECT_NEAR(charging[0]->points[1].y, y(0), 1e-9);
    const auto locked = shapesOf(chart, "locked");
    ASSERT_EQ(locked.size(), 1u);
    EXPECT_NEAR(locked[0]->points[0].x, x(7200), 1e-9);
    EXPECT_NEAR(locked[0]->points[1].x, x(9000), 1e-9);
    EXPECT_NEAR(locked[0]->points[1].y, y(0), 1e-9);

    const auto charge = shapesOf(chart, "charge");
    ASSERT_EQ(charge.size(), 1u);
    ASSERT_EQ(charge[0]->points.size(), record.charge.size());
    EXPECT_NEAR(charge[0]->points.front().y, y(80), 1e-9);
    EXPECT_NEAR(charge[0]->points.back().x, x(record.end), 1e-9);
    // Four hours at 10 % an hour take 80 % down to 40 %. The charging span was added by hand, so
    // it shades the chart but does not raise the line.
    EXPECT_NEAR(charge[0]->points.back().y, y(40), 1e-9);
}

TEST_F(DayChartTest, TheAxesShowTheTimeOfDayAndPercent) {
    auto labels = [](const DayChart& chart) {
        std::vector<std::string> texts;
        for (const Shape* shape : shapesOf(chart, "label")) texts.push_back(shape->text);
        return texts;
    };
    chart = DayChart::of(record);
    EXPECT_EQ(labels(chart), (std::vector<std::string>{"0%", "25%", "50%", "75%", "100%", "8:00", "8:30", "9:00",
                                                       "9:30", "10:00", "10:30", "11:00", "11:30", "12:00"}));
    // A day seen from Tokyo starts at 17:07 and gets its ticks on the hour there.
    record.clock = {eightOClock + 7 * 60, 9 * 3600};
    // At 20 hours the ticks are two hours apart. The day runs from 17:07 to 13:07 there, so the
    // first even hour is 18:00 and the last 12:00.
    record.end = 20 * 3600;
    const auto tokyo = labels(DayChart::of(record));
    EXPECT_EQ(std::vector<std::string>(tokyo.begin() + 5, tokyo.end()),
              (std::vector<std::string>{"18:00", "20:00", "22:00", "0:00", "2:00", "4:00", "6:00", "8:00", "10:00",
                                        "12:00"}));
    // A record with no time yet still gets its axes, over an hour.
    DayRecord empty;
    empty.clock = {eightOClock, 0};
    // Five percentages, and 13 times because an hour in steps of five minutes has 12 steps and a
    // tick at both ends.
    EXPECT_EQ(labels(DayChart::of(empty)).size(), 5u + 13u) << "every five minutes";
}

// Well-formed XML, checked the small way: every element closed in order, every
// attribute quoted, no bare '<' or '&' in text or values.
testing::AssertionResult wellFormed(const std::string& xml) {
    std::vector<std::string> open;
    // The groups are the slash of a closing tag, the name, the attributes and the slash of an
    // element that closes itself. A tag with an unquoted attribute does not match, so its '<' is
    // left over as text and fails the check there.
    const std::regex tag(R"(<(/?)([A-Za-z][\w-]*)((?:\s+[\w:-]+="[^"<]*")*)\s*(/?)>)");
    const std::regex entity(R"(&(amp|lt|gt|quot|apos);)");
    std::size_t at = 0;
    auto cleanText = [&](const std::string& text) {
        // The known entities are taken out first, so an '&' still there is a bare one: "A &amp; B"
        // passes and "A & B" does not.
        return std::regex_replace(text, entity, "").find_first_of("<&") == std::string::npos;
    };
    for (std::sregex_iterator match(xml.begin(), xml.end(), tag), end; match != end; ++match) {
        if (!cleanText(xml.substr(at, match->position() - at)))
            return testing::AssertionFailure() << "stray markup before offset " << match->position();
        if (!cleanText((*match)[3])) return testing::AssertionFailure() << "bad attribute in " << match->str();
        at = match->position() + match->length();
        const std::string name = (*match)[2];
        if ((*match)[1] == "/") {
            if (open.empty() || open.back() != name)
                return testing::AssertionFailure() << "</" << name << "> closes nothing";
            open.pop_back();
        } else if ((*match)[4] != "/") {
            open.push_back(name);
        }
        if (open.empty() && at < xml.size() && xml.find_first_not_of(" \n", at) != std::string::npos)
            return testing::AssertionFailure() << "content after the root element";
    }
    if (!open.empty()) return testing::AssertionFailure() << "<" << open.back() << "> is not closed";
    return testing::AssertionSuccess();
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(DayChartTest, TheSvgHasAnElementForEachShapeWithItsRoleAsClass) {
    // A name with three characters that need escaping. The bar has one repaint and no sample,
    // which the counts below take in.
    record.bar("A & <B>").repaints.push_back({60, 0.5, 160});
    chart = DayChart::of(record);
    const std::string svg = chart.svg();
    EXPECT_TRUE(wellFormed(svg)) << svg.substr(0, 2000);
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"day-chart\"", 0), 0u);
    EXPECT_EQ(count(svg, "<path class=\"bar-steps\""), 3u);
    // The closing quote in the pattern keeps "sample failed" out. That leaves SpringBoard's
    // samples and the two good ones of Preferences.
    EXPECT_EQ(count(svg, "class=\"sample\""), record.bars[0].samples.size() + 2);
    EXPECT_EQ(count(svg, "class=\"sample failed\""), 1u);
    EXPECT_EQ(count(svg, "class=\"repaint\""), record.bars[0].repaints.size() + 3 + 1);
    EXPECT_EQ(count(svg, "<rect class=\"charging\""), 1u);
    EXPECT_EQ(count(svg, "<rect class=\"locked\""), 1u);
    EXPECT_EQ(count(svg, "<path class=\"charge\""), 1u);
    EXPECT_NE(svg.find("data-process=\"A &amp; &lt;B&gt;\""), std::string::npos);
    // The 2 are the svg element's own opening and closing tags. A label has a closing tag as well,
    // so those are added; other shapes have one '<' each.
    EXPECT_EQ(count(svg, "<"), chart.shapes().size() + 2 + count(svg, "</text>")) << "one element a shape";

    // The steps' vertices as a browser counts them from the path: two a level.
    const std::regex steps("<path class=\"bar-steps\" data-process=\"SpringBoard\" d=\"([^\"]*)\"");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(svg, found, steps));
    const std::string path = found[1];
    EXPECT_EQ(count(path, "M") + count(path, "L"), 2 * record.bars[0].repaints.size());
    EXPECT_EQ(path.find(','), std::string::npos) << "numbers without a locale's decimal comma";
}

TEST_F(DayChartTest, ThePngShowsTheShapesWhereTheGeometryPutsThem) {
    // Flat at 80 %, a bar showing 50 % all day, charging in the middle hour,
    // locked for half an hour after it.
    DayRecord flat;
    flat.clock = {eightOClock, 0};
    flat.end = 3 * 3600;
    flat.recordBattery(BatteryModel::hold({0, {80, 100, BatteryStatus::full}}), 0, flat.end);
    flat.addCharging(3600, 7200);
    flat.locked = {{8000, 9800}};
    flat.bar("SpringBoard").repaints.push_back({0, 0.5, 160});
    chart = DayChart::of(flat);
    record = flat;  // for x() and y()

    TemporaryDevice folder;
    const auto file = folder.root() / "day.png";
    const double scale = 2;
    ASSERT_TRUE(chart.writePng(file, scale));
    PngImage png(file);
    ASSERT_TRUE(png.valid());
    EXPECT_EQ(png.width(), 2 * DayChart::defaultWidth);
    EXPECT_EQ(png.height(), 2 * DayChart::defaultHeight);
    auto pixel = [&](double time, double percent) {
        return png.at(static_cast<int>(x(time) * scale), static_cast<int>(y(percent) * scale));
    };
    // Blends a colour with white by its opacity: a channel of 0 at an opacity of 0.25 gives 255 *
    // 0.75 = 191.25, so 191.
    auto colour = [](const DayChart::Colour& c) {
        // Over white, as the background is.
        auto channel = [&](double value) { return static_cast<int>(std::lround(255 * (1 - c.a + value * c.a))); };
        return Pixel{channel(c.r), channel(c.g), channel(c.b), 255};
    };
    // The references go to shapes inside the chart, not to the list shapesOf returns, so they
    // outlive that list, but the chart must not be built anew below.
    const auto& shade = shapesOf(chart, "charging")[0]->fill;
    const auto& lockedShade = shapesOf(chart, "locked")[0]->fill;
    const auto& barColour = shapesOf(chart, "bar-steps")[0]->stroke;
    const auto& chargeColour = shapesOf(chart, "charge")[0]->stroke;

    // Away from the grid, which has a line every quarter and every 15 minutes.
    EXPECT_TRUE(near(pixel(2500, 62.5), whitePixel));
    EXPECT_TRUE(near(pixel(5000, 62.5), colour(shade)));
    EXPECT_TRUE(near(pixel(2500, 50), colour(barColour)));
    EXPECT_TRUE(near(pixel(2500, 80), colour(chargeColour)));
    EXPECT_TRUE(near(pixel(5000, 30), colour(shade))) << "shaded below the bar's level too";
    EXPECT_TRUE(near(pixel(8500, 62.5), colour(lockedShade)));
    EXPECT_FALSE(near(colour(lockedShade), colour(shade))) << "a lock does not look like charging";

    // Across a row with nothing on it but the time axis's grid lines, nothing
    // else is drawn: no line strays from one shape to the next.
    std::vector<double> gridXs;
    for (const Shape* grid : shapesOf(chart, "grid"))
        if (grid->points[0].x == grid->points[1].x) gridXs.push_back(grid->points[0].x * scale);
    // 37.5 % is halfway between the grid heights of 25 and 50 %, and below both the bar and the
    // charge.
    const int row = static_cast<int>(y(37.5) * scale);
    std::vector<int> stray;
    for (int column = static_cast<int>(x(0) * scale) + 2; column < static_cast<int>(x(flat.end) * scale) - 2;
         ++column) {
        const bool onGrid =
            std::any_of(gridXs.begin(), gridXs.end(), [&](double at) { return std::abs(column - at) < 2; });
        auto within = [&](double from, double to) { return column > x(from) * scale && column < x(to) * scale; };
        // An edge can fall within a pixel and mix two colours there, so the pixels next to one are
        // not judged.
        auto beside = [&](double at) { return std::abs(column - x(at) * scale) <= 1; };
        if (onGrid || beside(3600) || beside(7200) || beside(8000) || beside(9800)) continue;
        const Pixel expected = within(3600, 7200)   ? colour(shade)
                               : within(8000, 9800) ? colour(lockedShade)
                                                    : whitePixel;
        if (!near(png.at(column, row), expected)) stray.push_back(column);
    }
    // The message is put together only if the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(stray.empty()) << stray.size() << " stray pixels on row " << row << ", the first at " << stray.front();
    // The same chart was written above, so it is the missing folder that makes this fail: writePng
    // reports it and does not create the folder.
    EXPECT_FALSE(chart.writePng(folder.root() / "no-folder" / "day.png"));
}

}  // namespace
