/*
 * Walks a JSON view tree and picks out the texts whose views lie at least partly on screen. The
 * root's frame is taken as the screen, and each level narrows the area its subviews can show in.
 * Both searches share this one walk and differ in what they keep: the places of one text, or the
 * distinct texts.
 */
#include "VisibleText.h"

#include <algorithm>
#include <functional>

namespace {

using Rect = VisibleText::Rect;

// {0, 0, 100, 50} and {80, 20, 40, 60} share {80, 20, 20, 30}. Rectangles that merely touch at an
// edge share nothing.
std::optional<Rect> intersection(const Rect& a, const Rect& b) {
    const double left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top) return std::nullopt;
    return Rect{left, top, right - left, bottom - top};
}

// A frame is four numbers: x, y, width, height. With anything else the view counts as having no
// frame.
std::optional<Rect> frameOf(const nlohmann::json& view) {
    const auto frame = view.find("frame");
    if (frame == view.end() || !frame->is_array() || frame->size() != 4) return std::nullopt;
    for (const auto& number : *frame)
        if (!number.is_number()) return std::nullopt;
    return Rect{(*frame)[0].get<double>(), (*frame)[1].get<double>(), (*frame)[2].get<double>(),
                (*frame)[3].get<double>()};
}

// Calls `shown` with each view on screen that has a text, and the part of it
// on screen, depth first.
void visit(const nlohmann::json& view, const Rect& clip,
           const std::function<void(const std::string&, const Rect&)>& shown) {
    // A hidden view takes its whole subtree with it.
    if (!view.is_object() || view.value("hidden", false)) return;
    const auto frame = frameOf(view);
    // The frame is compared with the ancestors' area as it is, with no offset added, so all frames
    // must be in the same coordinates.
    const auto visible = frame ? intersection(*frame, clip) : std::nullopt;
    if (!visible) return;
    if (const auto text = view.find("text"); text != view.end() && text->is_string()) shown(*text, *visible);
    // Subviews get the clipped area, not the parent's full frame, so what sticks out of any
    // ancestor is cut off.
    if (const auto subviews = view.find("subviews"); subviews != view.end() && subviews->is_array())
        for (const auto& child : *subviews) visit(child, *visible, shown);
}

}  // namespace

std::vector<Rect> VisibleText::find(const nlohmann::json& tree, const std::string& text) {
    std::vector<Rect> found;
    const auto screen = frameOf(tree);
    if (!screen) return found;
    visit(tree, *screen, [&](const std::string& shown, const Rect& rect) {
        // The whole text must match, case included; views with equal texts each add their own
        // rectangle, already clipped.
        if (shown == text) found.push_back(rect);
    });
    return found;
}

std::vector<std::string> VisibleText::all(const nlohmann::json& tree) {
    std::vector<std::string> texts;
    const auto screen = frameOf(tree);
    if (!screen) return texts;
    visit(tree, *screen, [&](const std::string& shown, const Rect&) {
        // Keeps the first of equal texts, in the order of the walk: OK, Cancel, OK gives OK,
        // Cancel.
        if (std::find(texts.begin(), texts.end(), shown) == texts.end()) texts.push_back(shown);
    });
    return texts;
}
