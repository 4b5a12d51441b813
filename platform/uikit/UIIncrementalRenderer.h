#pragma once
#include <cairo.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "uikit/UIPixelRect.h"
#include "uikit/UIView.h"

// A picture of a view tree that is kept from one render to the next and
// repainted only where the tree changed, with the same pixels as
// UIRenderer::createImage gives for the tree as it is.
//
// What changed is found by comparing each shown view with what the renderer
// saw of it at its last render: where it painted (its frame and its
// superviews' frames, whether it and they are shown), its appearance version
// (its background colour, its backing store drawn again), and its placement
// version (added to a superview, moved in front or behind). A view that
// changed damages the pixels it painted before and those it paints now, or,
// where it stayed in place and only parts of its backing store were drawn
// again (setNeedsDisplayInRect), those parts; a view that took a new place
// damages its subviews' pixels too, as the order in which they cover other
// views changed; a view no longer shown damages what it painted. The damage,
// as a UIDamageRegion, is cleared and composited again, every view that
// reaches into a rectangle painting there; views outside it are skipped.
class UIIncrementalRenderer {
public:
    UIIncrementalRenderer() = default;
    UIIncrementalRenderer(const UIIncrementalRenderer&) = delete;
    UIIncrementalRenderer& operator=(const UIIncrementalRenderer&) = delete;
    ~UIIncrementalRenderer();

    // Lays the tree out, draws the views that ask for it (UIRenderer::display)
    // and brings the picture up to date. Gives the rectangles repainted, in the
    // picture's pixels, no two of them overlapping: none when nothing changed,
    // the whole picture at the first render and after a change of the root's
    // pixel size or of the scale. Nothing, with the reason in *error if given,
    // where UIRenderer::createImage gives null; the picture is then dropped.
    std::optional<std::vector<UIPixelRect>> render(UIView& root, CGFloat scale, std::string* error = nullptr);

    // The picture, an ARGB32 Cairo image owned by the renderer; null before
    // the first render and after one that failed.
    cairo_surface_t* image() const { return image_; }

private:
    // What a view looked like when it was last composited.
    struct Shown {
        double x, y;  // UIRenderer::Layer's
        UIPixelRect pixels;
        std::uint64_t appearance;
        std::uint64_t placement;
    };
    using ShownViews = std::unordered_map<std::uint64_t, Shown>;  // by serial number

    void dropImage();

    cairo_surface_t* image_ = nullptr;
    CGFloat scale_ = 0;
    ShownViews shown_;
    ShownViews nextShown_;  // kept for its buckets
};
