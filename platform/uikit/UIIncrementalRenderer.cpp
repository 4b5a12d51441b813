/*
 * Brings a kept image up to date by repainting only damaged rectangles. Each render lays out and
 * displays the tree, compares its layers with the records in shown_, gathers the differences in a
 * UIDamageRegion and composites the layers again inside those rectangles. The records and the
 * image must describe the same render, so dropImage discards both together.
 */
#include "uikit/UIIncrementalRenderer.h"

#include "coregraphics/CGContext.h"
#include "uikit/UIDamageRegion.h"
#include "uikit/UIRenderer.h"

UIIncrementalRenderer::~UIIncrementalRenderer() { dropImage(); }

void UIIncrementalRenderer::dropImage() {
    if (image_) cairo_surface_destroy(image_);
    image_ = nullptr;
    shown_.clear();
}

std::optional<std::vector<UIPixelRect>> UIIncrementalRenderer::render(UIView& root, CGFloat scale, std::string* error) {
    int width, height;
    if (!UIRenderer::imageSize(root, scale, &width, &height, error)) {
        dropImage();
        return std::nullopt;
    }
    // Must come before the comparison below, which reads the versions and redrawn parts that
    // displaying can change.
    UIRenderer::display(root, scale);

    const UIPixelRect bounds{0, 0, width, height};
    UIDamageRegion damage(bounds);
    if (!image_ || scale != scale_ || cairo_image_surface_get_width(image_) != width ||
        cairo_image_surface_get_height(image_) != height) {
        dropImage();
        image_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        // Cairo reports failure through an error surface, not null, so dropImage still has to
        // destroy it.
        if (cairo_surface_status(image_) != CAIRO_STATUS_SUCCESS) {
            if (error) *error = std::string("cannot make the image: ") + cairo_status_to_string(cairo_surface_status(image_));
            dropImage();
            return std::nullopt;
        }
        scale_ = scale;
        damage.add(bounds);
    }

    // The loop reads placed[parent] while filling placed, so a parent must come before its
    // subviews in this list.
    const std::vector<UIRenderer::Layer> layers = UIRenderer::layers(root, scale, width, height);
    // Whether the layer or one of its superviews took a new place since the last render.
    std::vector<char> placed(layers.size());
    std::vector<UIPixelRect> redrawn;
    nextShown_.clear();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const UIRenderer::Layer& layer = layers[i];
        const UIView& view = *layer.view;
        // Taking the record out leaves in shown_ only the views that are not shown any more; its
        // map node is reused below.
        auto seen = shown_.extract(view.serialNumber());
        placed[i] = !seen || seen.mapped().placement != view.placementVersion() ||
                    (layer.parent >= 0 && placed[static_cast<std::size_t>(layer.parent)]);
        const bool samePlace = !placed[i] && seen.mapped().x == layer.x && seen.mapped().y == layer.y &&
                               seen.mapped().pixels == layer.pixels;
        redrawn.clear();
        // Redrawn parts count from the layer's corner: a part at (10, 5) in a layer at (100, 40)
        // damages (110, 45).
        if (samePlace && view.backingStoreRedrawsSince(seen.mapped().appearance, &redrawn)) {
            // Only parts of its backing store were drawn again, if anything.
            for (const UIPixelRect& part : redrawn)
                damage.add({part.x + int(layer.x), part.y + int(layer.y), part.width, part.height});
        } else if (!samePlace || seen.mapped().appearance != view.appearanceVersion()) {
            // The old pixels uncover what lay behind the view; the new ones need the view itself.
            if (seen) damage.add(seen.mapped().pixels);
            damage.add(layer.pixels);
        }
        const Shown now{layer.x, layer.y, layer.pixels, view.appearanceVersion(), view.placementVersion()};
        if (seen) {
            seen.mapped() = now;
            nextShown_.insert(std::move(seen));
        } else {
            nextShown_.emplace(view.serialNumber(), now);
        }
    }
    // What is left was shown last time and is not now: hidden, removed or gone.
    for (const auto& [serial, gone] : shown_) damage.add(gone.pixels);
    // The leftovers move to nextShown_, which the next render clears before filling.
    shown_.swap(nextShown_);

    cairo_t* cr = cairo_create(image_);
    for (const UIPixelRect& rect : damage.rects()) {
        cairo_save(cr);
        cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
        // Without the clip, a layer reaching past the rectangle would blend a second time over
        // pixels that were not cleared.
        cairo_clip(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        CGContextRef context = CGCairoContextCreate(cr);
        for (const UIRenderer::Layer& layer : layers)
            if (layer.pixels.intersects(rect)) UIRenderer::paintLayer(context, layer, scale);
        CGContextRelease(context);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    // Completes pending drawing before a caller reads the pixels directly.
    cairo_surface_flush(image_);
    return damage.rects();
}
