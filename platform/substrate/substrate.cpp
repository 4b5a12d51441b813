/*
 * Swaps a method's implementation for one class by editing its method table.
 */
#include "substrate/substrate.h"

#include <cstdio>

void MSHookMessageEx(Class _class, SEL message, IMP hook, IMP* result) {
    Method previous = _class ? class_getInstanceMethod(_class, message) : nullptr;
    if (!previous) {
        std::fprintf(stderr, "substrate: cannot hook -[%s %s]: no such method\n", class_getName(_class),
                     message);
        return;
    }
    if (result) *result = previous->imp;
    // The method found above may be inherited, so the class's own table is searched; writing
    // through previous could change the superclass.
    auto own = _class->methods.find(message);
    if (own != _class->methods.end())
        own->second.imp = hook;
    else
        class_addMethod(_class, message, hook, *previous->signature);
}
