/*
 * Checks the stack of current contexts: the last one pushed is current, popping brings back the
 * one before, and an empty stack gives null.
 */
#include <gtest/gtest.h>

#include "uikit/UIGraphics.h"

namespace {

CGContextRef makeContext(cairo_surface_t* surface) {
    cairo_t* cr = cairo_create(surface);
    CGContextRef context = CGCairoContextCreate(cr);
    // Gives up this function's reference; the context goes on using the cairo_t through its own.
    cairo_destroy(cr);
    return context;
}

}  // namespace

TEST(UIGraphics, ContextsStackAndStayAliveWhilePushed) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    CGContextRef outer = makeContext(surface), inner = makeContext(surface);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    UIGraphicsPushContext(outer);
    UIGraphicsPushContext(inner);
    // The stack holds its own references.
    CGContextRelease(inner);
    CGContextRelease(outer);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), inner);
    // Draws after the caller's release, which needs the context to be alive still.
    CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 4, 4));
    UIGraphicsPopContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);
    UIGraphicsPopContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    // One pop more than there were pushes is accepted and leaves the stack empty.
    UIGraphicsPopContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    cairo_surface_destroy(surface);
}
