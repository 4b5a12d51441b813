/*
 * Sets up the root class object, registers it by name, and tests kinship by walking superclasses
 * up from the exact class.
 */
#include "objc/NSObject.h"

Class NSObject::classObject() {
    static objc_class cls("NSObject", nullptr, [] { return NSObject::alloc(); }, {});
    return &cls;
}
[[maybe_unused]] static const Class NSObject_registered = objc_registerClassPair(NSObject::classObject());

bool NSObject::isKindOfClass(Class cls) const {
    for (Class c = isa(); c; c = c->superclass)
        if (c == cls) return true;
    return false;
}
