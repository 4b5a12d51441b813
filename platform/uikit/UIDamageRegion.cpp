#include "uikit/UIDamageRegion.h"

namespace {

bool shouldMerge(const UIPixelRect& a, const UIPixelRect& b) {
    if (a.intersects(b)) return true;
    // Apart, the two cover their own areas; the bounding box adds the pixels between them.
    const std::int64_t wasted = a.boundingBox(b).area() - a.area() - b.area();
    return wasted <= UIDamageRegion::mergeAllowance;
}

}  // namespace

void UIDamageRegion::add(UIPixelRect rect) {
    rect = rect.intersection(bounds_);
    if (rect.isEmpty()) return;
    // A merged rectangle can reach others that the parts did not: look again
    // until none merges.
    for (std::size_t i = 0; i < rects_.size();) {
        if (shouldMerge(rects_[i], rect)) {
            rect = rects_[i].boundingBox(rect);
            rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
        } else {
            ++i;
        }
    }
    rects_.push_back(rect);
    if (rects_.size() <= maximumRects) return;
    UIPixelRect all;
    for (const UIPixelRect& part : rects_) all = all.boundingBox(part);
    rects_.assign(1, all);
}
