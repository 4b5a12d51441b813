/*
 * Registers the window class with the runtime as a UIView subclass.
 */
#include "uikit/UIWindow.h"

OBJC_IMPLEMENTATION(UIWindow, UIView)
