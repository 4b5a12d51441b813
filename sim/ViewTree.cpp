/*
 * Dumps a view and its subviews depth first, as indented text or as nested JSON. Both forms give
 * the class, the frame in the superview's coordinates and the tag, plus the last reading for a
 * view that has such an instance variable.
 */
#include "ViewTree.h"

#include <cmath>

#include "foundation/NSString.h"

namespace {

// Six significant digits: 0.3333333 prints as 0.333333 and 1234567 as 1.23457e+06.
std::string number(double value) { return NSString::stringWithFormat("%g", value); }

void appendText(const UIView& view, int depth, std::string& out) {
    const CGRect f = view.frame();
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
    out += class_getName(object_getClass(&view));
    out += " frame=(" + number(f.origin.x) + ", " + number(f.origin.y) + ", " + number(f.size.width) + ", " +
           number(f.size.height) + ")";
    out += " tag=" + std::to_string(view.tag());
    // The lookup by name gives null for a class without this variable, so other views simply lack
    // the field.
    if (const double* reading = object_getIvar<double>(&view, "lastReading")) out += " lastReading=" + number(*reading);
    out += '\n';
    for (const auto& child : view.subviews()) appendText(*child, depth + 1, out);
}

// JSON has no infinities or NaN; such values print as null.
nlohmann::ordered_json jsonNumber(double value) { return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(); }

}  // namespace

std::string ViewTree::text(const UIView& root) {
    std::string out;
    appendText(root, 0, out);
    return out;
}

nlohmann::ordered_json ViewTree::json(const UIView& root) {
    const CGRect f = root.frame();
    nlohmann::ordered_json node = {
        {"class", class_getName(object_getClass(&root))},
        {"frame", {jsonNumber(f.origin.x), jsonNumber(f.origin.y), jsonNumber(f.size.width), jsonNumber(f.size.height)}},
        {"tag", root.tag()},
    };
    if (const double* reading = object_getIvar<double>(&root, "lastReading")) node["lastReading"] = jsonNumber(*reading);
    // Set before the loop, so a view without children still has an empty array here.
    node["subviews"] = nlohmann::ordered_json::array();
    for (const auto& child : root.subviews()) node["subviews"].push_back(json(*child));
    return node;
}
