#pragma once
#include <cairo.h>

#include <filesystem>
#include <string>
#include <vector>

#include "coregraphics/CGContext.h"
#include "uikit/UIPixelRect.h"
#include "uikit/UIView.h"

// Puts a view tree on screen, or rather into an image: lays it out, draws the
// views that ask for it into their backing stores, and composites the tree back
// to front. Each view in turn paints its background colour over its bounds,
// then its backing store, then its subviews in order; a view is placed at its
// position relative to the root (whose own origin does not count), subviews are
// not clipped to their superviews, and hidden views are skipped with their
// subviews. Where nothing is painted the image stays fully transparent.
//
// UIIncrementalRenderer keeps such an image and repaints only what changed;
// both composite through layers() and paintLayer(), so their pixels agree.
class UIRenderer {
public:
    // The layout and display passes alone: every shown view that asks to be
    // drawn is drawn into its backing store at `scale`.
    static void display(UIView& root, CGFloat scale);

    // An ARGB32 image of the root's bounds at `scale` (points times scale,
    // rounded up), owned by the caller (cairo_surface_destroy). Null, with the
    // reason in *error if given, when the scale is not finite and above zero or
    // the image would be empty or beyond UIView's backing-store caps.
    static cairo_surface_t* createImage(UIView& root, CGFloat scale, std::string* error = nullptr);

    // The same image written as a PNG file. False, with the reason in *error if
    // given, when it cannot be made or written.
    static bool writePNG(UIView& root, CGFloat scale, const std::filesystem::path& path, std::string* error = nullptr);

    // The pixel size of the root's image at `scale`; false, with the reason in
    // *error if given, where createImage gives null.
    static bool imageSize(const UIView& root, CGFloat scale, int* width, int* height, std::string* error = nullptr);

    // One shown view's own painting: its background and backing store.
    struct Layer {
        UIView* view;
        int parent;  // the index of its superview's layer; -1 for the root
        // Its top-left corner in image pixels, rounded to whole pixels as
        // layers are placed: a backing store is copied pixel for pixel.
        double x, y;
        // The pixels of the image it paints; empty when it paints none.
        UIPixelRect pixels;
    };
    // The tree's shown views back to front, as the image of `width` × `height`
    // pixels composites them; views placed too far out to paint are listed
    // with no pixels, as their subviews may still paint. The views are not
    // held: the list is good until the tree next changes.
    static std::vector<Layer> layers(UIView& root, CGFloat scale, int width, int height);
    // Paints the layer into the context, whose units are image pixels.
    static void paintLayer(CGContextRef context, const Layer& layer, CGFloat scale);
};
