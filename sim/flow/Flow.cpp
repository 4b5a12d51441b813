/*
 * Formats positions in flow files and tells checks from actions by the type a step's command
 * holds.
 */
#include "Flow.h"

std::string FlowPlace::text() const {
    // Lines count from 1, so 0 means no position is known.
    if (line == 0) return file.string();
    return file.string() + ":" + std::to_string(line) + ":" + std::to_string(column);
}

bool FlowStep::isCheck() const {
    using namespace FlowCommands;
    // A new assertion command must be added here to count as a check.
    return std::holds_alternative<AssertVisible>(command) || std::holds_alternative<AssertForeground>(command) ||
           std::holds_alternative<AssertSetting>(command) || std::holds_alternative<AssertBar>(command) ||
           std::holds_alternative<AssertScreenshot>(command);
}
