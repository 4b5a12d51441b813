#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "uikit/UIView.h"

// A view and its subviews as text or JSON: class, frame, tag, and the last
// reading of views that have one.
class ViewTree {
public:
    // What JSON adds to the plain tree.
    struct Options {
        // Frames in the window's (the screen's) coordinates, rather than each
        // in its superview's.
        bool screenFrames = false;
        // "text" for views that show text (labels, buttons, icons, the status
        // bar's time), "drawCount": how often each view was drawn, and
        // "hidden": true for a hidden view.
        bool drawing = false;
    };

    // One line per view, indented by depth:
    //   UIStatusBar frame=(0, 0, 320, 20) tag=0
    //     QuorvelView frame=(0, 0, 320, 2) tag=6891 lastReading=0.57
    static std::string text(const UIView& root);
    // {"class", "frame": [x, y, width, height], "tag", "subviews": [...], "lastReading"}
    static nlohmann::ordered_json json(const UIView& root) { return json(root, Options()); }
    static nlohmann::ordered_json json(const UIView& root, Options options);
};
