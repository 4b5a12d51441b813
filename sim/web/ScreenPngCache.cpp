/*
 * Serves the kept PNG while the picture's id matches; otherwise copies and encodes the screen with
 * the mutex free, so other callers need not wait for the encoding.
 */
#include "ScreenPngCache.h"

#include "ApiError.h"
#include "PngEncoder.h"

std::string ScreenPngCache::png() {
    {
        const ScreenServer::PictureId shown = device_.screenPicture();
        std::lock_guard lock(mutex_);
        if (!png_.empty() && shown == picture_) return png_;
    }
    // The screen may change after `shown` was read, so the id kept is the copy's own.
    ScreenServer::PictureId copied;
    cairo_surface_t* image = device_.copyScreen(&copied);
    std::string png = PngEncoder::encode(image);
    cairo_surface_destroy(image);
    if (png.empty()) throw ApiError(500, "cannot encode the screen as PNG");
    std::lock_guard lock(mutex_);
    picture_ = copied;
    png_ = png;
    return png;
}
