#pragma once
// The current graphics context: where drawRect: draws. Contexts are kept on a
// stack per thread, so drawing one view can start and finish inside another.

#include "coregraphics/CGContext.h"

// The context on top of the stack; null when none is pushed. Not retained for
// the caller.
CGContextRef UIGraphicsGetCurrentContext();
// Makes the context current; the stack keeps a reference until it is popped.
void UIGraphicsPushContext(CGContextRef context);
// Makes the context below current again. Popping an empty stack changes nothing.
void UIGraphicsPopContext();
