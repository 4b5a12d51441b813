/*
 * Walks a view hierarchy depth first, parent before children, and renders it as indented text
 * lines or nested JSON objects. The text walk carries a depth and appends to one shared string,
 * while the JSON walk carries the origin to print and returns a finished object that its caller
 * nests.
 */
#include "ViewTree.h"

#include <cmath>

#include "AppIconView.h"
#include "foundation/NSString.h"
#include "uikit/UIButton.h"
#include "uikit/UILabel.h"
#include "uikit/UIStatusBarItemView.h"

namespace {

// %g keeps six significant digits and drops trailing zeros, so 320.0 prints as 320.
std::string number(double value) { return NSString::stringWithFormat("%g", value); }

void appendText(const UIView& view, int depth, std::string& out) {
    const CGRect f = view.frame();
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
    out += class_getName(object_getClass(&view));
    out += " frame=(" + number(f.origin.x) + ", " + number(f.origin.y) + ", " + number(f.size.width) + ", " +
           number(f.size.height) + ")";
    out += " tag=" + std::to_string(view.tag());
    // The ivar is looked up by name at run time; a null result leaves the field out of the line.
    if (const double* reading = object_getIvar<double>(&view, "lastReading")) out += " lastReading=" + number(*reading);
    out += '\n';
    for (const auto& child : view.subviews()) appendText(*child, depth + 1, out);
}

// JSON has no infinities or NaN; such values print as null.
nlohmann::ordered_json jsonNumber(double value) { return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(); }

// The text a view shows of its own; empty for none.
std::string shownText(const UIView& view) {
    if (const auto* label = dynamic_cast<const UILabel*>(&view)) return label->text();
    if (const auto* icon = dynamic_cast<const AppIconView*>(&view)) return icon->name();
    if (const auto* button = dynamic_cast<const UIButton*>(&view)) return button->title();
    if (const auto* item = dynamic_cast<const UIStatusBarItemView*>(&view);
        item && item->kind() == UIStatusBarItemView::Kind::time)
        return item->timeText();
    return {};
}

// `origin` is the position to print, worked out by the caller rather than read from the view's
// frame. With screenFrames, a child at (10, 5) in a parent printed at (0, 20) gets (10, 25), which
// then is the base for its own children.
nlohmann::ordered_json node(const UIView& view, CGPoint origin, ViewTree::Options options) {
    const CGRect f = view.frame();
    nlohmann::ordered_json json = {
        {"class", class_getName(object_getClass(&view))},
        {"frame", {jsonNumber(origin.x), jsonNumber(origin.y), jsonNumber(f.size.width), jsonNumber(f.size.height)}},
        {"tag", view.tag()},
    };
    if (const double* reading = object_getIvar<double>(&view, "lastReading")) json["lastReading"] = jsonNumber(*reading);
    if (options.drawing) {
        if (std::string text = shownText(view); !text.empty()) json["text"] = text;
        json["drawCount"] = view.drawCount();
        if (view.isHidden()) json["hidden"] = true;
    }
    // Set before the loop so that a view without subviews still has an empty array; the ordered
    // type keeps it as the last key.
    json["subviews"] = nlohmann::ordered_json::array();
    for (const auto& child : view.subviews()) {
        // A frame is in its superview's coordinates.
        CGPoint at = child->frame().origin;
        if (options.screenFrames) at = CGPointMake(origin.x + at.x, origin.y + at.y);
        json["subviews"].push_back(node(*child, at, options));
    }
    return json;
}

}  // namespace

std::string ViewTree::text(const UIView& root) {
    std::string out;
    appendText(root, 0, out);
    return out;
}

nlohmann::ordered_json ViewTree::json(const UIView& root, Options options) {
    // The root plays the window: in screen coordinates it lies at (0, 0).
    return node(root, options.screenFrames ? CGPointMake(0, 0) : root.frame().origin, options);
}
