#pragma once
#include "objc/runtime.h"
#include "uikit/UIView.h"

// Marks the level bar inside a status bar.
inline constexpr NSInteger quorvelBarTag = 6891;

// Replaces -[UIStatusBar layoutSubviews] with hookedLayoutSubviews. A process
// without a UIStatusBar class gets no hook.
void installStatusBarHook();

// Runs the status bar's own layout, then, when the bar is enabled, gives the
// status bar one level bar over its full width, at the configured height and
// vertical position, behind its other subviews.
void hookedLayoutSubviews(id self, SEL _cmd);

// The implementation -[UIStatusBar layoutSubviews] had before the hook.
extern void (*savedLayoutSubviews)(id self, SEL _cmd);
