#pragma once
// A target for controls' actions that records every action it receives, in
// order, with its sender. Its method table holds one action per control event
// ("touchDown:", "valueChanged:", …) plus "tapped", an action without the
// sender.

#include <string>
#include <vector>

#include "uikit/UIControl.h"

class ActionLog : public NSObject {
    OBJC_INTERFACE(ActionLog)
public:
    struct Entry {
        std::string action;
        NSObject* sender;
    };
    std::vector<Entry> entries;

    // The actions received, in order.
    std::vector<std::string> actions() const;
    void clear() { entries.clear(); }

    // Registers this log with the control for every event, each under its own action.
    void listenTo(UIControl& control);
};
