#include "uikit/UIRenderer.h"

#include <cmath>
#include <sstream>

#include "coregraphics/CGContext.h"

namespace {

// Views further out than this many pixels are off any image we can make; the
// bound keeps the pixel arithmetic well inside what Cairo represents.
constexpr double deviceLimit = 1 << 22;

bool fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return false;
}

void displayTree(UIView& view, CGFloat scale) {
    if (view.isHidden()) return;
    view.displayIfNeeded(scale);
    // Copy: drawing may add or remove subviews.
    auto children = view.subviews();
    for (const auto& child : children) displayTree(*child, scale);
}

// `origin` is the view's top-left corner in image pixels.
void composite(CGContextRef context, UIView& view, CGPoint origin, CGFloat scale) {
    if (view.isHidden()) return;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return;
    const CGSize size = view.bounds().size;
    if (std::abs(origin.x) <= deviceLimit && std::abs(origin.y) <= deviceLimit) {
        // Whole pixels, as layers are placed: a backing store is then copied
        // pixel for pixel rather than resampled.
        const double x = std::round(origin.x), y = std::round(origin.y);
        if (const auto& background = view.backgroundColor(); background && size.width > 0 && size.height > 0) {
            CGContextSetFillColorWithColor(context, background->CGColor());
            CGContextFillRect(context, CGRectMake(x, y, size.width * scale, size.height * scale));
        }
        if (cairo_surface_t* store = view.backingStore()) {
            cairo_t* cr = CGContextGetCairo(context);
            cairo_set_source_surface(cr, store, x, y);
            cairo_paint(cr);
        }
    }
    auto children = view.subviews();
    for (const auto& child : children) {
        const CGPoint at = child->frame().origin;
        composite(context, *child, CGPointMake(origin.x + at.x * scale, origin.y + at.y * scale), scale);
    }
}

std::string describe(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

void UIRenderer::display(UIView& root, CGFloat scale) {
    // Layout comes first, as on screen: it decides the sizes that drawing fills.
    root.layoutIfNeeded();
    displayTree(root, scale);
}

cairo_surface_t* UIRenderer::createImage(UIView& root, CGFloat scale, std::string* error) {
    if (!std::isfinite(scale) || !(scale > 0)) {
        fail(error, "cannot render at scale " + describe(scale) + ": the scale must be a finite number above 0");
        return nullptr;
    }
    const CGSize size = root.bounds().size;
    int width, height;
    if (!UIView::backingStorePixelSize(size, scale, &width, &height)) {
        fail(error, "cannot render a view of " + describe(size.width) + " x " + describe(size.height) +
                        " points at scale " + describe(scale) + ": the image would be empty or larger than " +
                        std::to_string(UIView::maximumBackingStoreSide) + " pixels a side or " +
                        std::to_string(UIView::maximumBackingStorePixels) + " pixels in all");
        return nullptr;
    }
    display(root, scale);

    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        fail(error, std::string("cannot make the image: ") + cairo_status_to_string(cairo_surface_status(image)));
        cairo_surface_destroy(image);
        return nullptr;
    }
    cairo_t* cr = cairo_create(image);
    CGContextRef context = CGCairoContextCreate(cr);
    cairo_destroy(cr);
    composite(context, root, CGPointMake(0, 0), scale);
    CGContextRelease(context);
    cairo_surface_flush(image);
    return image;
}

bool UIRenderer::writePNG(UIView& root, CGFloat scale, const std::filesystem::path& path, std::string* error) {
    cairo_surface_t* image = createImage(root, scale, error);
    if (!image) return false;
    const cairo_status_t status = cairo_surface_write_to_png(image, path.c_str());
    cairo_surface_destroy(image);
    if (status != CAIRO_STATUS_SUCCESS)
        return fail(error, "cannot write " + path.string() + ": " + cairo_status_to_string(status));
    return true;
}
