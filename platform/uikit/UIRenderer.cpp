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

// The pixels of the image that a view at whole pixels (x, y) paints: its
// background covers its size at the scale, rounded up, as Cairo fills a
// rectangle's partly covered edge pixels; its backing store covers its own
// pixel size.
UIPixelRect paintedPixels(const UIView& view, double x, double y, CGFloat scale, const UIPixelRect& image) {
    double width = 0, height = 0;
    const CGSize size = view.bounds().size;
    if (view.backgroundColor() && size.width > 0 && size.height > 0) {
        width = std::ceil(size.width * scale);
        height = std::ceil(size.height * scale);
    }
    if (cairo_surface_t* store = view.backingStore()) {
        width = std::max(width, double(cairo_image_surface_get_width(store)));
        height = std::max(height, double(cairo_image_surface_get_height(store)));
    }
    if (!(width > 0) || !(height > 0)) return {};
    // Clipped to the image in floating point: a view can be far larger than an int holds.
    const double left = std::max(x, double(image.x)), top = std::max(y, double(image.y));
    const double right = std::min(x + width, double(image.right())), bottom = std::min(y + height, double(image.bottom()));
    if (!(right > left) || !(bottom > top)) return {};
    return {int(left), int(top), int(right - left), int(bottom - top)};
}

// `origin` is the view's top-left corner in image pixels.
void addLayers(std::vector<UIRenderer::Layer>& layers, UIView& view, int parent, CGPoint origin, CGFloat scale,
               const UIPixelRect& image) {
    if (view.isHidden()) return;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return;
    UIRenderer::Layer layer{&view, parent, 0, 0, {}};
    if (std::abs(origin.x) <= deviceLimit && std::abs(origin.y) <= deviceLimit) {
        layer.x = std::round(origin.x);
        layer.y = std::round(origin.y);
        layer.pixels = paintedPixels(view, layer.x, layer.y, scale, image);
    }
    const int index = static_cast<int>(layers.size());
    layers.push_back(layer);
    for (const auto& child : view.subviews()) {
        const CGPoint at = child->frame().origin;
        addLayers(layers, *child, index, CGPointMake(origin.x + at.x * scale, origin.y + at.y * scale), scale, image);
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

bool UIRenderer::imageSize(const UIView& root, CGFloat scale, int* width, int* height, std::string* error) {
    if (!std::isfinite(scale) || !(scale > 0))
        return fail(error, "cannot render at scale " + describe(scale) + ": the scale must be a finite number above 0");
    const CGSize size = root.bounds().size;
    if (!UIView::backingStorePixelSize(size, scale, width, height))
        return fail(error, "cannot render a view of " + describe(size.width) + " x " + describe(size.height) +
                               " points at scale " + describe(scale) + ": the image would be empty or larger than " +
                               std::to_string(UIView::maximumBackingStoreSide) + " pixels a side or " +
                               std::to_string(UIView::maximumBackingStorePixels) + " pixels in all");
    return true;
}

std::vector<UIRenderer::Layer> UIRenderer::layers(UIView& root, CGFloat scale, int width, int height) {
    std::vector<Layer> layers;
    addLayers(layers, root, -1, CGPointMake(0, 0), scale, {0, 0, width, height});
    return layers;
}

void UIRenderer::paintLayer(CGContextRef context, const Layer& layer, CGFloat scale) {
    const UIView& view = *layer.view;
    const CGSize size = view.bounds().size;
    if (const auto& background = view.backgroundColor(); background && size.width > 0 && size.height > 0) {
        CGContextSetFillColorWithColor(context, background->CGColor());
        CGContextFillRect(context, CGRectMake(layer.x, layer.y, size.width * scale, size.height * scale));
    }
    if (cairo_surface_t* store = view.backingStore()) {
        cairo_t* cr = CGContextGetCairo(context);
        cairo_set_source_surface(cr, store, layer.x, layer.y);
        cairo_paint(cr);
    }
}

cairo_surface_t* UIRenderer::createImage(UIView& root, CGFloat scale, std::string* error) {
    int width, height;
    if (!imageSize(root, scale, &width, &height, error)) return nullptr;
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
    for (const Layer& layer : layers(root, scale, width, height))
        if (!layer.pixels.isEmpty()) paintLayer(context, layer, scale);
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
