/*
 * Checks what a full render of a view tree produces, by reading single pixels of the resulting
 * image. Small trees of coloured views are rendered through Renderings, and pointAt picks the
 * pixel in the middle of a point at the scale in use. SwatchView notes each drawing, so the tests
 * can tell when a view is drawn again and when its earlier drawing is reused. The remaining tests
 * replace drawRect at run time, feed in frames that are not finite or far too large, and ask for
 * files that cannot be written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RenderedImage.h"
#include "substrate/substrate.h"
#include "uikit/UIGraphics.h"

namespace {

// Fills far more than its bounds with its swatch colour, and counts its drawings.
class SwatchView : public UIView {
    OBJC_INTERFACE(SwatchView)
public:
    // Changing it asks for no new drawing, and the redraw test relies on that to show that old
    // content is kept.
    std::shared_ptr<UIColor> swatch = UIColor::colorWithRed(0, 0, 1, 1);
    int drawings = 0;
    CGRect drawnRect;
    // Noted during the drawing itself, because the context is gone again by the time a test can
    // look.
    bool hadContext = false;

    void drawRect(CGRect rect) override {
        ++drawings;
        drawnRect = rect;
        CGContextRef context = UIGraphicsGetCurrentContext();
        hadContext = context != nullptr;
        CGContextSetFillColorWithColor(context, swatch->CGColor());
        // The fill runs from -1000 to 2000 both ways, so clipping by the renderer is all that
        // keeps the colour inside the view.
        CGContextFillRect(context, CGRectMake(-1000, -1000, 3000, 3000));
    }
};

// Only hooked, never subclassed in C++: what it draws comes through the method table.
class HookedView : public SwatchView {
    // A class of its own gives the hook a separate method table entry, so SwatchView draws as
    // before in the other tests.
    OBJC_INTERFACE(HookedView)
};

}  // namespace

OBJC_IMPLEMENTATION(SwatchView, UIView)
OBJC_IMPLEMENTATION(HookedView, SwatchView)

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The pixel in the middle of the point (x, y) at the scale.
Pixel pointAt(const PngImage& image, double x, double y, double scale) {
    // The half point keeps samples away from edges: point 5 is pixel 5 at scale 1, 11 at scale 2
    // and 16 at scale 3.
    return image.at(int((x + 0.5) * scale), int((y + 0.5) * scale));
}

}  // namespace

// The root lies at (100, 100), yet the image starts at the root's own corner, so the sample points
// below are counted from there.
TEST(UIRenderer, CompositesBackToFrontRelativeToTheRoot) {
    // root 40 x 40 at (100, 100), no background
    //   a  (0, 0, 20, 20) red
    //   b  (10, 10, 20, 20) green, over a
    //     c  (15, 15, 10, 10) blue: reaches out of b, unclipped, to (25..35)
    //   d  hidden (0, 0, 40, 40) white, with a shown white subview
    //   e  (30, 0, 10, 10) red background under its drawn swatch
    auto root = makeView(CGRectMake(100, 100, 40, 40));
    root->addSubview(makeView(CGRectMake(0, 0, 20, 20), UIColor::redColor()));
    auto b = makeView(CGRectMake(10, 10, 20, 20), UIColor::greenColor());
    b->addSubview(makeView(CGRectMake(15, 15, 10, 10), UIColor::colorWithRed(0, 0, 1, 1)));
    root->addSubview(b);
    // The subview is not hidden itself, so white anywhere in the image would mean that hiding a
    // view does not hide what is inside it.
    auto d = makeView(CGRectMake(0, 0, 40, 40), UIColor::whiteColor());
    d->setHidden(true);
    d->addSubview(makeView(CGRectMake(0, 0, 40, 40), UIColor::whiteColor()));
    root->addSubview(d);
    auto e = makeView<SwatchView>(CGRectMake(30, 0, 10, 10), UIColor::redColor());
    e->swatch = UIColor::colorWithRed(1, 1, 0, 1);
    root->addSubview(e);

    struct Expected {
        double x, y;
        Pixel pixel;
    };
    // (15, 15) lies in both a and b and must be green, as b was added later. (33, 33) is outside b
    // but inside its child, hence blue. The transparent points would be white if d were painted,
    // and (35, 5) would be red if e's drawing did not cover its background.
    const Expected expectations[] = {
        {5, 5, redPixel},           {15, 5, redPixel},
        {15, 15, greenPixel},       {27, 27, bluePixel},
        {33, 33, bluePixel},        {37, 37, transparentPixel},
        {5, 35, transparentPixel},  {35, 5, {255, 255, 0, 255}},
        {35, 15, transparentPixel},
    };
    Renderings renderings;
    for (double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        auto image = renderings.render(*root, scale);
        ASSERT_TRUE(image->valid());
        EXPECT_EQ(image->width(), 40 * scale);
        EXPECT_EQ(image->height(), 40 * scale);
        for (const Expected& x : expectations)
            EXPECT_EQ(pointAt(*image, x.x, x.y, scale), x.pixel) << "at (" << x.x << ", " << x.y << ")";
    }
}

// The steps run in order on one view and build on each other, so the count of drawings is a
// running total.
TEST(UIRenderer, RedrawsAViewOnlyWhenAskedOrResized) {
    auto root = makeView(CGRectMake(0, 0, 30, 30));
    auto view = makeView<SwatchView>(CGRectMake(10, 10, 10, 10));
    root->addSubview(view);
    view->swatch = UIColor::redColor();
    Renderings renderings;

    struct Step {
        const char* name;
        std::function<void()> change;
        int drawings;          // after rendering
        Pixel inside;          // at point (15, 15)
        double renderedWidth;  // of the view, in points
    };
    // A new colour without a request leaves the red pixels, and a move reuses the green ones.
    // Widening from 10 to 15 points brings a third drawing without a request.
    const Step steps[] = {
        {"first shown", [] {}, 1, redPixel, 10},
        {"swatch changed without asking", [&] { view->swatch = UIColor::greenColor(); }, 1, redPixel, 10},
        {"asked to display", [&] { view->setNeedsDisplay(); }, 2, greenPixel, 10},
        {"nothing changed", [] {}, 2, greenPixel, 10},
        {"moved", [&] { view->setFrame(CGRectMake(8, 10, 10, 10)); }, 2, greenPixel, 10},
        {"resized", [&] { view->setFrame(CGRectMake(10, 10, 15, 10)); }, 3, greenPixel, 15},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        auto image = renderings.render(*root, 2);
        EXPECT_EQ(view->drawings, step.drawings);
        EXPECT_FALSE(view->needsDisplay());
        EXPECT_TRUE(view->hadContext);
        EXPECT_EQ(view->drawnRect, view->bounds());
        // The context current during drawRect must not stay behind, or later drawing calls could
        // land in a finished view.
        EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
        EXPECT_EQ(pointAt(*image, 15, 15, 2), step.inside);
        // Drawing ends at the view's bounds.
        const CGRect f = view->frame();
        // Samples the first point outside on each side. After the resize the view spans 10 to 25,
        // so these are 9 and 25 across, and 9 and 20 down.
        EXPECT_EQ(pointAt(*image, f.origin.x - 1, 15, 2), transparentPixel);
        EXPECT_EQ(pointAt(*image, f.origin.x + step.renderedWidth, 15, 2), transparentPixel);
        EXPECT_EQ(pointAt(*image, 15, 9, 2), transparentPixel);
        EXPECT_EQ(pointAt(*image, 15, 20, 2), transparentPixel);
    }
    // The first showing and the resize each led to a drawing, but only the explicit
    // setNeedsDisplay counts as a request.
    EXPECT_EQ(view->displayRequestCount(), 1u);

    // Another scale needs a store of another size.
    renderings.render(*root, 3);
    EXPECT_EQ(view->drawings, 4);
}

TEST(UIRenderer, SendsDrawRectThroughTheMethodTable) {
    // Static so that the lambda can use it without a capture: a capturing lambda would not convert
    // to the function pointer that the hook needs.
    static IMP original = nullptr;
    auto marker = [](id self, SEL sel, CGRect rect) {
        // Runs the replaced method first, so the white square drawn next lies on top of the
        // swatch. The cast restores the real signature, since IMP does not carry it.
        reinterpret_cast<void (*)(id, SEL, CGRect)>(original)(self, sel, rect);
        CGContextRef context = UIGraphicsGetCurrentContext();
        CGContextSetFillColorWithColor(context, UIColor::whiteColor()->CGColor());
        CGContextFillRect(context, CGRectMake(0, 0, 2, 2));
    };
    MSHookMessageEx(HookedView::classObject(), "drawRect:",
                    reinterpret_cast<IMP>(static_cast<void (*)(id, SEL, CGRect)>(marker)), &original);
    auto view = makeView<HookedView>(CGRectMake(0, 0, 10, 10));
    Renderings renderings;
    auto image = renderings.render(*view, 1);
    // (1, 1) is inside the 2 x 2 square from the hook, and (5, 5) shows the blue of the original
    // method, so both have run.
    EXPECT_EQ(image->at(1, 1), whitePixel);
    EXPECT_EQ(image->at(5, 5), bluePixel);
}

TEST(UIRenderer, SurvivesHostileFrames) {
    const CGRect frames[] = {
        CGRectMake(notANumber, 0, 10, 10),  CGRectMake(0, 0, notANumber, 10),  CGRectMake(infinity, 0, 10, 10),
        CGRectMake(0, 0, infinity, 10),      CGRectMake(-infinity, -infinity, infinity, infinity),
        CGRectMake(0, 0, -10, -10),          CGRectMake(0, 0, 1e300, 1e300),     CGRectMake(1e300, 1e300, 10, 10),
        CGRectMake(-1e300, 0, 2e300, 10),    CGRectMake(0, 0, 1e5, 1e5),         CGRectMake(0, 0, 16385, 1),
        CGRectMake(-4e6, -4e6, 10, 10),
    };
    Renderings renderings;
    for (const CGRect& frame : frames) {
        SCOPED_TRACE(testing::Message() << "frame (" << frame.origin.x << ", " << frame.origin.y << ", "
                                        << frame.size.width << ", " << frame.size.height << ")");
        // Inside a normal tree: the normal view on top still shows.
        auto root = makeView(CGRectMake(0, 0, 20, 20), UIColor::blackColor());
        // Placed between the black root and the green view. Whatever its frame does, the sibling
        // added after it must still be painted at (10, 10).
        auto hostile = makeView<SwatchView>(frame, UIColor::redColor());
        hostile->addSubview(makeView(CGRectMake(0, 0, 5, 5), UIColor::redColor()));
        root->addSubview(hostile);
        root->addSubview(makeView(CGRectMake(5, 5, 10, 10), UIColor::greenColor()));
        auto image = renderings.render(*root, 2);
        ASSERT_TRUE(image->valid());
        EXPECT_EQ(pointAt(*image, 10, 10, 2), greenPixel);

        // As the root: rendered, or refused with a reason.
        std::string error;
        const auto path = renderings.folder() / "hostile-root.png";
        // Either outcome is accepted, since some of these frames can be rendered as a root. A
        // refusal without a message is the failure.
        if (!UIRenderer::writePNG(*hostile, 2, path, &error)) EXPECT_FALSE(error.empty());
    }
}

TEST(UIRenderer, RefusesWhatItCannotRenderWithAReason) {
    auto view = makeView(CGRectMake(0, 0, 10, 10), UIColor::redColor());
    Renderings renderings;
    struct Case {
        const char* name;
        double scale;
        std::filesystem::path path;
    };
    // The first six cases pair a bad scale with a usable path, and the last pairs a good scale
    // with a folder that does not exist, so each has a single cause for the refusal.
    const Case cases[] = {
        {"scale 0", 0, renderings.folder() / "a.png"},
        {"negative scale", -1, renderings.folder() / "a.png"},
        {"NaN scale", notANumber, renderings.folder() / "a.png"},
        {"infinite scale", infinity, renderings.folder() / "a.png"},
        {"too large a scale", 1e300, renderings.folder() / "a.png"},
        {"too small a scale", 1e-300, renderings.folder() / "a.png"},
        {"missing folder", 1, renderings.folder() / "missing" / "a.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(UIRenderer::writePNG(*view, c.scale, c.path, &error));
        EXPECT_FALSE(error.empty());
        // A refusal must leave no file behind, not even an empty one. The scale cases share one
        // path, so a file left by one of them would fail the following ones too.
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }
}
