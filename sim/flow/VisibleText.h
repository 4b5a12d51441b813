#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// The texts a view tree shows on screen, as a flow looks for them: a view
// whose text is the one sought, not hidden (nor any view above it), and with
// some of its frame inside every view above it, since a view draws only
// within its superview's bounds: a row scrolled out of its table shows
// nothing. The tree is the one /api/views gives: frames in screen points.
class VisibleText {
public:
    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
        double centreX() const { return x + width / 2; }
        double centreY() const { return y + height / 2; }
    };

    // The part on screen of each view that shows `text`, in the tree's order.
    static std::vector<Rect> find(const nlohmann::json& tree, const std::string& text);
    // Every text on screen, in the tree's order, each once.
    static std::vector<std::string> all(const nlohmann::json& tree);
};
