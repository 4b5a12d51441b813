/*
 * Gives UIEvent its Objective-C class implementation, with NSObject as superclass.
 */
#include "uikit/UIEvent.h"

OBJC_IMPLEMENTATION(UIEvent, NSObject)
