/*
 * Checks CGContext drawing on top of Cairo by reading back the pixels it leaves. The first tests
 * compare single canvases with known colours, including after NaN, infinite, huge and null input.
 * The later ones describe a drawing as a list of Steps, which drawThroughContext replays on two
 * contexts of an ImagePair. One of the two has its Cairo context taken before the first step,
 * which makes it hand every clip and save to Cairo at once, and it serves as the reference for the
 * other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Canvas.h"
#include "ImagePair.h"
#include "coregraphics/CGContext.h"

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

}  // namespace

// Fills a 40 x 10 canvas red inside the clip and reports which columns took it.
TEST(CGContext, ClipsToTheStandardisedRectangle) {
    struct Case {
        CGRect clip;
        int paintedFrom, paintedTo;  // columns; equal when nothing is painted
    };
    // A negative width or height stands for the same rectangle measured from its other edge. With
    // x 30 and width -20 the clip covers columns 10 to 29, while x 0 and width -40 covers -40 to
    // 0, all of it left of the canvas.
    const Case cases[] = {
        {CGRectMake(-40, 0, 40, 10), 0, 0},
        {CGRectMake(0, 0, -40, 10), 0, 0},
        {CGRectMake(30, 0, -20, 10), 10, 30},
        {CGRectMake(10, 10, 20, -10), 10, 30},
        {CGRectMake(40, 10, -40, -10), 0, 40},
        {CGRectMake(20, 0, 0, 10), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clip (" << c.clip.origin.x << ", " << c.clip.origin.y << ", "
                                        << c.clip.size.width << ", " << c.clip.size.height << ")");
        // A new canvas for each case, since clips only ever narrow and one case's clip would
        // otherwise carry over into the next.
        Canvas canvas(40, 10);
        ColorHolder red = rgbColor(1, 0, 0);
        CGContextClipToRect(canvas.context(), c.clip);
        CGContextSetFillColorWithColor(canvas.context(), red.get());
        CGContextFillRect(canvas.context(), CGRectMake(0, 0, 40, 10));
        auto image = canvas.read();
        for (int x = 0; x < 40; ++x) {
            const bool painted = x >= c.paintedFrom && x < c.paintedTo;
            EXPECT_EQ(image->at(x, 5), painted ? redPixel : transparentPixel) << "column " << x;
        }
    }
}

TEST(CGContext, PaintsGreyAndRGBColoursLimitedToTheirRange) {
    struct Case {
        const char* name;
        ColorHolder color;
        Pixel expected;
    };
    // Components are limited to 0 to 1 before painting, so (2, -1, 0.5) becomes (255, 0, 128). The
    // half-transparent blue is expected as 255 with alpha 128, not 128 with alpha 128: the pixels
    // read back are not premultiplied.
    Case cases[] = {
        {"grey", greyColor(0.5), {128, 128, 128, 255}},
        {"grey above white", greyColor(2, 1), whitePixel},
        {"grey with alpha above 1", greyColor(-1, 3), blackPixel},
        {"RGB beyond its range", rgbColor(2, -1, 0.5), {255, 0, 128, 255}},
        {"RGB half transparent", rgbColor(0, 0, 1, 0.5), {0, 0, 255, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(4, 4);
        CGContextSetFillColorWithColor(canvas.context(), c.color.get());
        CGContextFillRect(canvas.context(), CGRectMake(0, 0, 4, 4));
        // One step of tolerance, because 0.5 * 255 = 127.5 may round either way.
        EXPECT_TRUE(near(canvas.read()->at(2, 2), c.expected, 1));
    }
}

TEST(CGContext, RestoresClipAndFillColour) {
    Canvas canvas(40, 10);
    ColorHolder red = rgbColor(1, 0, 0), green = rgbColor(0, 1, 0);
    CGContextSetFillColorWithColor(canvas.context(), red.get());
    CGContextSaveGState(canvas.context());
    CGContextSetFillColorWithColor(canvas.context(), green.get());
    CGContextClipToRect(canvas.context(), CGRectMake(0, 0, 10, 10));
    CGContextRestoreGState(canvas.context());
    CGContextFillRect(canvas.context(), CGRectMake(0, 0, 40, 10));
    auto image = canvas.read();
    // Column 5 lies inside the clip set after the save, so it shows whether the colour came back:
    // it would be green otherwise. Column 30 lies outside that clip and would be transparent if
    // the clip had stayed.
    EXPECT_EQ(image->at(5, 5), redPixel);
    EXPECT_EQ(image->at(30, 5), redPixel);
}

// Each operation runs inside a saved state; afterwards the context must still
// draw where it is told.
TEST(CGContext, SkipsHostileValuesAndKeepsDrawing) {
    ColorHolder red = rgbColor(1, 0, 0), green = rgbColor(0, 1, 0);
    const CGFloat badComponents[] = {notANumber, 0, 0, 1};
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    ColorHolder badColor(CGColorCreate(space, badComponents));
    CGColorSpaceRelease(space);
    CGColorRef redGreen[] = {red.get(), green.get()};
    // Both gradients are shared by several cases through plain pointers, so they may be released
    // only after the loop has run.
    CGGradientRef gradient = CGGradientCreateWithColors(nullptr, {redGreen[0], redGreen[1]}, nullptr);
    const CGFloat badLocations[] = {0, notANumber};
    CGGradientRef badGradient = CGGradientCreateWithColors(nullptr, {redGreen[0], redGreen[1]}, badLocations);

    struct Case {
        const char* name;
        std::function<void(CGContextRef)> operation;
    };
    auto fill = [&](CGRect rect) {
        // The rectangle is copied because it is a parameter that is gone once fill returns. The
        // colour can stay a reference, since it outlives the cases.
        return [&, rect](CGContextRef c) {
            CGContextSetFillColorWithColor(c, red.get());
            CGContextFillRect(c, rect);
        };
    };
    auto clip = [](CGRect rect) { return [rect](CGContextRef c) { CGContextClipToRect(c, rect); }; };
    auto draw = [&](CGGradientRef g, CGPoint start, CGPoint end) {
        // The options value 3 joins Core Graphics' two extension flags, so the gradient also has
        // to paint before its start and after its end, without bound where there is no clip.
        return [=](CGContextRef c) { CGContextDrawLinearGradient(c, g, start, end, 3); };
    };
    // Some values turn bad only in the arithmetic. 1e308 + 1e308 exceeds the largest double, so
    // that rectangle's right edge is infinite although its origin and width are finite. 5 + 1e-300
    // rounds to 5, so that gradient has no length either.
    const Case cases[] = {
        {"fill at NaN", fill(CGRectMake(notANumber, 0, 10, 10))},
        {"fill of infinite width", fill(CGRectMake(0, 0, infinity, 10))},
        {"fill from minus infinity", fill(CGRectMake(-infinity, -infinity, infinity, infinity))},
        {"fill of 1e300", fill(CGRectMake(-1e300, -1e300, 2e300, 2e300))},
        {"fill overflowing to infinity", fill(CGRectMake(1e308, 0, 1e308, 10))},
        {"clip to NaN", clip(CGRectMake(0, notANumber, 10, 10))},
        {"clip to infinity", clip(CGRectMake(0, 0, infinity, -infinity))},
        {"clip to 1e300", clip(CGRectMake(-1e300, 0, 1e300, 1e300))},
        {"gradient from NaN", draw(gradient, CGPointMake(notANumber, 0), CGPointMake(10, 0))},
        {"gradient to infinity", draw(gradient, CGPointMake(0, 0), CGPointMake(infinity, 0))},
        {"gradient over 1e300", draw(gradient, CGPointMake(-1e300, 0), CGPointMake(1e300, 0))},
        {"gradient without length", draw(gradient, CGPointMake(5, 5), CGPointMake(5, 5))},
        {"gradient 1e-300 long", draw(gradient, CGPointMake(5, 5), CGPointMake(5 + 1e-300, 5))},
        {"gradient with a NaN location", draw(badGradient, CGPointMake(0, 0), CGPointMake(10, 0))},
        {"null gradient", draw(nullptr, CGPointMake(0, 0), CGPointMake(10, 0))},
        {"fill colour NaN", [&](CGContextRef c) {
             // What this paints, if anything, is not checked. The loop below asks only that the
             // context still works afterwards.
             CGContextSetFillColorWithColor(c, badColor.get());
             CGContextFillRect(c, CGRectMake(0, 0, 40, 10));
         }},
        {"null fill colour", [&](CGContextRef c) {
             CGContextSetFillColorWithColor(c, nullptr);
             CGContextFillRect(c, CGRectMake(0, 0, 40, 10));
         }},
        {"scale by 0", [](CGContextRef c) { CGContextScaleCTM(c, 0, 0); }},
        {"scale by NaN", [](CGContextRef c) { CGContextScaleCTM(c, notANumber, 1); }},
        {"scale by 1e300", [](CGContextRef c) { CGContextScaleCTM(c, 1e300, 1e300); }},
        {"translate by 1e300", [](CGContextRef c) { CGContextTranslateCTM(c, 1e300, 0); }},
        {"translate by infinity", [](CGContextRef c) { CGContextTranslateCTM(c, 0, -infinity); }},
        {"restores without saves", [](CGContextRef c) {
             // Only the save made by the loop below is there to undo. The first restore uses it
             // up, and the other two, as well as the loop's own restore, find nothing saved.
             for (int i = 0; i < 3; ++i) CGContextRestoreGState(c);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(40, 10);
        // The save and the restore around the operation take back its clip and transform. Without
        // them an empty clip or a scale by 0 would rightly keep the green fill from appearing.
        CGContextSaveGState(canvas.context());
        c.operation(canvas.context());
        CGContextRestoreGState(canvas.context());
        // A Cairo context keeps its first error for good and draws nothing from then on, and a
        // restore does not clear it. Bad values, such as a matrix that cannot be inverted,
        // therefore have to be stopped before they reach Cairo.
        EXPECT_EQ(cairo_status(CGContextGetCairo(canvas.context())), CAIRO_STATUS_SUCCESS);
        CGContextSetFillColorWithColor(canvas.context(), green.get());
        // Some operations may have covered the canvas in red, so the check uses another colour in
        // a strip of its own, columns 35 to 39.
        CGContextFillRect(canvas.context(), CGRectMake(35, 0, 5, 10));
        EXPECT_EQ(canvas.read()->at(37, 5), greenPixel);
    }
    CGGradientRelease(gradient);
    CGGradientRelease(badGradient);
}

TEST(CGContext, IgnoresANullContext) {
    ColorHolder red = rgbColor(1, 0, 0);
    EXPECT_EQ(CGCairoContextCreate(nullptr), nullptr);
    // The calls without an expectation pass by returning.
    CGContextSaveGState(nullptr);
    CGContextClipToRect(nullptr, CGRectMake(0, 0, 1, 1));
    CGContextSetFillColorWithColor(nullptr, red.get());
    CGContextFillRect(nullptr, CGRectMake(0, 0, 1, 1));
    CGContextDrawLinearGradient(nullptr, nullptr, CGPointMake(0, 0), CGPointMake(1, 1), 0);
    CGContextRestoreGState(nullptr);
    CGContextRelease(nullptr);
    EXPECT_EQ(CGContextGetCairo(nullptr), nullptr);
}

namespace {

using Colour = std::array<double, 4>;

// One step of a drawing, done through a context.
struct Step {
    // The functions below fill these members by position, so a member added or moved here has to
    // be matched there. Members that a kind does not use keep their zero defaults.
    enum class Kind { save, restore, clip, scale, translate, fill, gradient, paintWithCairo } kind;
    CGRect rect{};         // clip, fill
    CGPoint by{};          // scale, translate
    Colour colour{};       // fill, paintWithCairo; the gradient's colour at its start
    Colour second{};       // the gradient's colour at its end
    CGPoint start{}, end{};  // the gradient's axis
};

Step save() { return {Step::Kind::save}; }
Step restore() { return {Step::Kind::restore}; }
Step clip(double x, double y, double width, double height) {
    return {Step::Kind::clip, CGRectMake(x, y, width, height)};
}
Step scale(double sx, double sy) { return {Step::Kind::scale, {}, CGPointMake(sx, sy)}; }
Step translate(double tx, double ty) { return {Step::Kind::translate, {}, CGPointMake(tx, ty)}; }
Step fill(CGRect rect, Colour colour) { return {Step::Kind::fill, rect, {}, colour}; }
Step gradient(CGPoint start, CGPoint end, Colour first, Colour second) {
    // The two empty braces skip the rectangle and the scale or translation, so that the colours
    // and the axis land in their own members.
    return {Step::Kind::gradient, {}, {}, first, second, start, end};
}
// Someone takes the Cairo context and paints over the whole clip with it.
Step paintWithCairo(Colour colour) { return {Step::Kind::paintWithCairo, {}, {}, colour}; }

// Performs one step with public calls only, so that two contexts given the same steps differ in
// nothing but how they keep their state. A fill sets its colour each time and so never depends on
// a colour restored earlier.
void drawThroughContext(CGContextRef context, const Step& step) {
    switch (step.kind) {
    case Step::Kind::save: CGContextSaveGState(context); break;
    case Step::Kind::restore: CGContextRestoreGState(context); break;
    case Step::Kind::clip: CGContextClipToRect(context, step.rect); break;
    case Step::Kind::scale: CGContextScaleCTM(context, step.by.x, step.by.y); break;
    case Step::Kind::translate: CGContextTranslateCTM(context, step.by.x, step.by.y); break;
    case Step::Kind::fill: {
        ColorHolder colour = rgbColor(step.colour[0], step.colour[1], step.colour[2], step.colour[3]);
        CGContextSetFillColorWithColor(context, colour.get());
        CGContextFillRect(context, step.rect);
        break;
    }
    case Step::Kind::gradient: {
        ColorHolder first = rgbColor(step.colour[0], step.colour[1], step.colour[2], step.colour[3]);
        ColorHolder second = rgbColor(step.second[0], step.second[1], step.second[2], step.second[3]);
        // Null locations put the first colour at the start of the axis and the second at its end.
        CGGradientRef gradient = CGGradientCreateWithColors(nullptr, {first.get(), second.get()}, nullptr);
        // With no options the gradient stops at the ends of its axis, so an axis shorter than the
        // clip leaves the rest of the clip unpainted.
        CGContextDrawLinearGradient(context, gradient, step.start, step.end, 0);
        CGGradientRelease(gradient);
        break;
    }
    case Step::Kind::paintWithCairo: {
        // Taking the Cairo context is what makes the CGContext hand over the clips it still holds.
        // cairo_paint covers the whole current Cairo clip, so a clip not handed over would let the
        // colour run outside it. The Cairo context is only borrowed and is not destroyed here.
        cairo_t* cr = CGContextGetCairo(context);
        cairo_set_source_rgba(cr, step.colour[0], step.colour[1], step.colour[2], step.colour[3]);
        cairo_paint(cr);
        break;
    }
    }
}

struct DrawingCase {
    // Becomes part of the test's name, for which GoogleTest accepts only letters, digits and
    // underscores, and it must be unique within the suite.
    const char* name;
    int width, height;  // pixels
    // Set up as a view's backing store is, when `bounds` is not empty: scaled
    // by `storeScale` and clipped to the bounds (in points) before the
    // context is made.
    double storeScale = 1;
    // A width of 0, the default, skips the whole setup, and storeScale then has no effect.
    CGSize bounds{};
    std::optional<Colour> background;  // painted over the whole image first
    std::vector<Step> steps;
};

// Has no state of its own and only carries the DrawingCase to the test body.
class DrawingTest : public ::testing::TestWithParam<DrawingCase> {};

// Whatever a context keeps to itself (rectangular clips, saves that Cairo does
// not need yet), it draws exactly what a context draws that hands every clip
// and every save to Cairo at once, as each does once its Cairo context has been
// taken.
TEST_P(DrawingTest, PaintsWhatAContextWithEverythingInCairoPaints) {
    const DrawingCase& c = GetParam();
    ImagePair images(c.width, c.height, 1, [&](cairo_t* cr) {
        // Painted before the scale and the clip are set, so the background also reaches the edge
        // pixels that the bounds cover only in part.
        if (c.background) {
            const Colour& b = *c.background;
            cairo_set_source_rgba(cr, b[0], b[1], b[2], b[3]);
            cairo_paint(cr);
        }
        if (c.bounds.width > 0) {
            cairo_scale(cr, c.storeScale, c.storeScale);
            cairo_rectangle(cr, 0, 0, c.bounds.width, c.bounds.height);
            cairo_clip(cr);
        }
    });
    CGContextRef everythingInCairo = CGCairoContextCreate(images.cairo());
    // Called for its effect alone. It has to come before the first step, or this context would
    // keep clips to itself like the other and the comparison would show nothing.
    CGContextGetCairo(everythingInCairo);
    for (const Step& step : c.steps) {
        drawThroughContext(images.context(), step);
        drawThroughContext(everythingInCairo, step);
    }
    CGContextRelease(everythingInCairo);
    // An empty optional means that no differing pixel was found.
    EXPECT_EQ(images.firstDifference(), std::nullopt);
}

constexpr Colour red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, orange{1, 0.5, 0, 1};
constexpr Colour halfGreen{0, 1, 0, 0.5}, thirdBlue{0.1, 0.2, 0.9, 0.3}, translucentRed{0.9, 0.1, 0.2, 0.45};
constexpr Colour background{0.1, 0.7, 0.3, 0.6};

// The level bar as a view draws it: its backing store at `scale`, `width`
// points wide and 2 high, the strip over the level's part in one colour.
DrawingCase barView(const char* name, double scale, double width, double level, Colour colour,
                    std::optional<Colour> under = std::nullopt) {
    // The pixel size is rounded up, so a fractional width leaves a last column that the bounds
    // cover only in part. At scale 3, 375.5 points make 1126.5 pixels and an image 1127 wide, and
    // a level of 0.07 clips at 26.285 points, or 78.855 pixels, inside a column. The gradient runs
    // from right to left with one colour at both ends, so it should look like a plain fill.
    return {name,
            static_cast<int>(std::ceil(width * scale)),
            static_cast<int>(std::ceil(2 * scale)),
            scale,
            CGSizeMake(width, 2),
            under,
            {save(), clip(0, 0, width * level, 2), gradient(CGPointMake(width, 1), CGPointMake(0, 1), colour, colour), restore()}};
}

// Larger than each image it is used on, even after the shifts, scales and mirroring of the cases,
// so the edges of what it paints come from the clip alone.
const CGRect whole = CGRectMake(-10, -10, 1000, 1000);

// Most clips end inside a pixel, where two ways of clipping are likeliest to differ. In
// fractional_clip the clip runs from 10.3 to 60.9, covering 0.7 of column 10 and 0.9 of column 60,
// and half of rows 0 and 9. Other cases change the transform between clips: in
// clip_then_a_transform_then_a_clip the inner clip starts at 2 * (0 + 3.25) = 6.5 pixels and ends
// at 66.5, within the outer clip from 1.5 to 71.75.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawingTest,
    ::testing::Values(
        DrawingCase{"fractional_clip", 100, 10, 1, {}, {}, {clip(10.3, 0.5, 50.6, 9), fill(whole, red)}},
        DrawingCase{"fractional_clip_translucent_over_a_background",
                    100,
                    10,
                    1,
                    {},
                    background,
                    {clip(10.3, 0.5, 50.6, 8.2), fill(whole, translucentRed)}},
        DrawingCase{"fill_partly_outside_the_clip", 100, 10, 1, {}, {}, {clip(10.3, 0.5, 50.6, 9),
                    fill(CGRectMake(40.7, 2.2, 100, 3.3), orange)}},
        DrawingCase{"nested_saves_and_restores",
                    100,
                    10,
                    1,
                    {},
                    {},
                    {save(), clip(5.5, 0, 80, 10), save(), clip(20.25, 2.5, 30, 5), fill(whole, red), restore(),
                     fill(whole, halfGreen), restore(), fill(whole, thirdBlue)}},
        DrawingCase{"clip_then_a_gradient_then_a_fill",
                    100,
                    10,
                    1,
                    {},
                    {},
                    {clip(3.3, 1.1, 70.7, 7.7), gradient({0, 5}, {100, 5}, red, blue),
                     fill(CGRectMake(50, 0, 50, 10), halfGreen)}},
        DrawingCase{"gradient_of_one_colour_not_reaching_the_clip_edges",
                    100,
                    10,
                    1,
                    {},
                    {},
                    {clip(12.5, 0, 60, 10), gradient({20, 5}, {80, 5}, green, green)}},
        DrawingCase{"scale_2", 200, 20, 1, {}, {}, {scale(2, 2), clip(0, 0, 33.33, 10), fill(whole, orange)}},
        DrawingCase{"scale_3_translated",
                    300,
                    30,
                    1,
                    {},
                    {},
                    {scale(3, 3), translate(1.7, 0.35), clip(2.2, 1.1, 40.41, 6.6), fill(whole, translucentRed),
                     fill(CGRectMake(20, 0, 10, 10), halfGreen)}},
        DrawingCase{"clip_then_a_transform_then_a_clip",
                    100,
                    20,
                    1,
                    {},
                    {},
                    {clip(1.5, 0, 70.25, 20), save(), scale(2, 2), translate(3.25, 0), clip(0, 1.3, 30, 3),
                     fill(whole, red), restore(), fill(whole, halfGreen)}},
        DrawingCase{"transform_while_a_kept_clip_is_saved",
                    100,
                    20,
                    1,
                    {},
                    {},
                    {save(), clip(4.5, 1.5, 80.3, 17), save(), clip(10.1, 0, 30, 20), save(), scale(0.5, 2),
                     fill(whole, red), restore(), fill(whole, halfGreen), restore(), fill(whole, thirdBlue),
                     restore(), fill(whole, translucentRed)}},
        DrawingCase{"mirrored",
                    100,
                    10,
                    1,
                    {},
                    {},
                    {translate(100, 0), scale(-1, 1), clip(10.5, 0.25, 30.3, 9), fill(whole, red)}},
        DrawingCase{"clip_far_beyond_the_image", 100, 10, 1, {}, {},
                    {clip(-1e6, 2.5, 1e6 + 40.7, 5), fill(whole, red)}},
        DrawingCase{"clip_to_nothing_then_restore",
                    100,
                    10,
                    1,
                    {},
                    {},
                    {save(), clip(10, 0, 0, 10), fill(whole, red), gradient({0, 5}, {100, 5}, red, red), restore(),
                     fill(whole, halfGreen)}},
        DrawingCase{"clip_then_cairo_paints", 100, 10, 1, {}, {}, {clip(10.5, 0.5, 50, 9), paintWithCairo(red)}},
        DrawingCase{"saved_clips_then_cairo_paints",
                    100,
                    10,
                    1,
                    {},
                    {},
                    {save(), clip(10.5, 0, 50, 10), save(), clip(20, 2.5, 60, 5), paintWithCairo(translucentRed),
                     restore(), paintWithCairo(thirdBlue), restore(), fill(whole, halfGreen)}},
        barView("bar_at_scale_1", 1, 320, 0.57, blue),
        barView("bar_at_scale_2_over_a_background", 2, 390, 0.33, orange, background),
        barView("bar_at_scale_3", 3, 390, 0.57, blue),
        barView("bar_at_scale_3_translucent", 3, 390, 0.9, {0, 1, 0, 0.5}, background),
        barView("bar_375_5_wide_at_scale_1", 1, 375.5, 0.999, red),
        barView("bar_375_5_wide_at_scale_3", 3, 375.5, 0.07, orange)),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The clip's bounding box is the same whether the context keeps a rectangular
// clip to itself or Cairo holds it: whole pixels, in the current coordinates.
TEST(CGContext, ReportsTheClipsBoundingBoxWhereverTheClipIsKept) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // For two clips the overlap is 10.3 to 30 by 2.25 to 9.5, which widens to the pixels 10 to 30
    // by 2 to 10. For the clip followed by scale 2 and a shift of -3, the pixels 10 to 61 become x
    // / 2 + 3, that is 8 to 33.5, in the new coordinates. None of the cases uses paintWithCairo,
    // which would move the first context's clip into Cairo too and leave nothing to compare.
    const Case cases[] = {
        {"no clip", {}},
        {"fractional clip", {clip(10.3, 0.5, 50.6, 9)}},
        {"two clips", {clip(10.3, 0.5, 50.6, 9), clip(0, 2.25, 30, 100)}},
        {"clip under scale 3", {scale(3, 3), clip(1.1, 0.3, 20.2, 2)}},
        {"clip then scale 2", {clip(10.3, 0.5, 50.6, 9), scale(2, 2), translate(-3, 0)}},
        {"mirrored", {translate(100, 0), scale(-1, 1), clip(10.5, 0.25, 30.3, 9)}},
        {"clip to nothing", {clip(10, 0, 0, 10)}},
        {"disjoint clips", {clip(0, 0, 10, 10), clip(20, 0, 10, 10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePair images(100, 20, 1);
        CGContextRef everythingInCairo = CGCairoContextCreate(images.cairo());
        // As in DrawingTest, taken before the steps so that each clip goes straight to Cairo.
        CGContextGetCairo(everythingInCairo);
        for (const Step& step : c.steps) {
            drawThroughContext(images.context(), step);
            drawThroughContext(everythingInCairo, step);
        }
        // The boxes have to be equal exactly, with no tolerance, also where the clip is empty and
        // both contexts must report the same empty box.
        EXPECT_EQ(CGContextGetClipBoundingBox(images.context()), CGContextGetClipBoundingBox(everythingInCairo));
        CGContextRelease(everythingInCairo);
    }
}
