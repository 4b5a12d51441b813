/*
 * Keeps a thread-local stack of retained contexts; a push must be matched by a pop on the same
 * thread, which gives up that reference.
 */
#include "uikit/UIGraphics.h"

#include <vector>

namespace {

std::vector<CGContextRef>& contextStack() {
    thread_local std::vector<CGContextRef> stack;
    return stack;
}

}  // namespace

CGContextRef UIGraphicsGetCurrentContext() {
    const auto& stack = contextStack();
    return stack.empty() ? nullptr : stack.back();
}

void UIGraphicsPushContext(CGContextRef context) { contextStack().push_back(CGContextRetain(context)); }

void UIGraphicsPopContext() {
    auto& stack = contextStack();
    if (stack.empty()) return;
    CGContextRelease(stack.back());
    stack.pop_back();
}
