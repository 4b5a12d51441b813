#pragma once
#include "objc/runtime.h"

// Replaces the implementation of `message` on `_class`. The implementation the
// class answered with before (its own or an inherited one) is stored in *result
// before the replacement is installed, so the replacement can always call it.
// A class without its own entry gets one, which leaves the superclass untouched.
// A null class or a selector that the class does not answer changes nothing.
void MSHookMessageEx(Class _class, SEL message, IMP hook, IMP* result);
