/*
 * Implements the log as plain functions placed in an Objective-C style method table. A control
 * sends an action by name, the table leads to one of the two recording functions, and that
 * function appends to the log's entries. The names in eventActions must match those in the table.
 */
#include "ActionLog.h"

namespace {

// The sender is stored as a plain pointer, which does not keep the control alive for later reads.
void recordWithSender(id self, SEL action, id sender) {
    static_cast<ActionLog*>(self)->entries.push_back({action, sender});
}

void record(id self, SEL action) { static_cast<ActionLog*>(self)->entries.push_back({action, nullptr}); }

// The cast to IMP erases the signature, so the type_info beside it records the function's real
// type.
objc_method withSender() { return {reinterpret_cast<IMP>(&recordWithSender), &typeid(&recordWithSender)}; }

const std::pair<UIControlEvents, const char*> eventActions[] = {
    {UIControlEventTouchDown, "touchDown:"},         {UIControlEventTouchDragInside, "dragInside:"},
    {UIControlEventTouchDragOutside, "dragOutside:"}, {UIControlEventTouchDragEnter, "dragEnter:"},
    {UIControlEventTouchDragExit, "dragExit:"},       {UIControlEventTouchUpInside, "touchUpInside:"},
    {UIControlEventTouchUpOutside, "touchUpOutside:"}, {UIControlEventTouchCancel, "touchCancel:"},
    {UIControlEventValueChanged, "valueChanged:"},
};

}  // namespace

// "tapped" uses the function without a sender parameter, so its entries hold a null sender.
OBJC_IMPLEMENTATION(ActionLog, NSObject, {"touchDown:", withSender()}, {"dragInside:", withSender()},
                    {"dragOutside:", withSender()}, {"dragEnter:", withSender()}, {"dragExit:", withSender()},
                    {"touchUpInside:", withSender()}, {"touchUpOutside:", withSender()},
                    {"touchCancel:", withSender()}, {"valueChanged:", withSender()},
                    {"tapped", {reinterpret_cast<IMP>(&record), &typeid(&record)}})

std::vector<std::string> ActionLog::actions() const {
    std::vector<std::string> names;
    for (const Entry& entry : entries) names.push_back(entry.action);
    return names;
}

void ActionLog::listenTo(UIControl& control) {
    for (const auto& [event, action] : eventActions) control.addTarget(this, action, event);
}
