/*
 * Holds the registry of classes by name and the lookups that message sends rest on. A class enters
 * through objc_registerClassPair; a method or variable is then found by walking from a class up
 * its superclass pointers, so the nearest entry wins. Sends that cannot be made end in the two
 * reporting functions at the bottom, which do not return.
 */
#include "objc/runtime.h"

#include <cstdio>

#include "objc/NSObject.h"
#include "objc/ProgrammerError.h"

namespace {

std::unordered_map<std::string, Class>& registry() {
    // Made on first use, because classes register from static initialisers in other source files,
    // whose order is not fixed.
    static std::unordered_map<std::string, Class> classes;
    return classes;
}

}  // namespace

objc_class::objc_class(std::string name, objc_class* superclass,
                       std::function<std::shared_ptr<NSObject>()> factory,
                       std::initializer_list<std::pair<const std::string, objc_method>> methods)
    : name(std::move(name)), superclass(superclass), factory(std::move(factory)), methods(methods) {}

Class objc_registerClassPair(Class cls) {
    // emplace leaves a taken name alone, so registering the same class again is silent and only a
    // different class gets the warning.
    auto [it, inserted] = registry().emplace(cls->name, cls);
    if (!inserted && it->second != cls)
        std::fprintf(stderr, "objc: class %s is defined twice; the first definition stays in use\n",
                     cls->name.c_str());
    return it->second;
}

Class objc_getClass(const char* name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second;
}

const char* class_getName(Class cls) { return cls ? cls->name.c_str() : "nil"; }

Class class_getSuperclass(Class cls) { return cls ? cls->superclass : nullptr; }

Method class_getInstanceMethod(Class cls, SEL sel) {
    if (!cls) return nullptr;
    // The tables are keyed by text: the key is made once for the whole chain.
    const std::string selector(sel);
    for (Class c = cls; c; c = c->superclass) {
        auto it = c->methods.find(selector);
        // The pointer leads into the class's own table; adding further entries to an unordered_map
        // does not move it.
        if (it != c->methods.end()) return &it->second;
    }
    return nullptr;
}

bool class_respondsToSelector(Class cls, SEL sel) { return class_getInstanceMethod(cls, sel) != nullptr; }

bool class_addMethod(Class cls, SEL sel, IMP imp, const std::type_info& signature) {
    // Only this class's table is checked, so an entry may hide a superclass's entry for the same
    // selector.
    return cls->methods.emplace(sel, objc_method{imp, &signature}).second;
}

bool class_addIvar(Class cls, const char* name, objc_ivar ivar) {
    return cls->ivars.emplace(name, std::move(ivar)).second;
}

Ivar class_getInstanceVariable(Class cls, const char* name) {
    for (Class c = cls; c; c = c->superclass) {
        auto it = c->ivars.find(name);
        if (it != c->ivars.end()) return &it->second;
    }
    return nullptr;
}

std::shared_ptr<NSObject> class_createInstance(Class cls) {
    // Null for a null class, such as an unknown name from objc_getClass, and for a class without a
    // factory.
    return cls && cls->factory ? cls->factory() : nullptr;
}

Class object_getClass(const NSObject* object) { return object ? object->isa() : nullptr; }

namespace objc {

namespace {

std::string methodName(id self, SEL sel) {
    // A null receiver gives "-[nil reload]" for the selector "reload", as both helpers accept
    // null.
    return std::string("-[") + class_getName(object_getClass(self)) + " " + sel + "]";
}

}  // namespace

void unrecognizedSelector(id self, SEL sel) {
    char instance[48];
    std::snprintf(instance, sizeof instance, "unrecognized selector sent to instance %p", static_cast<void*>(self));
    programmerError(methodName(self, sel), instance,
                    "add the method to the class's table (OBJC_IMPLEMENTATION) or send a selector the class answers");
}

void signatureMismatch(id self, SEL sel) {
    programmerError(methodName(self, sel), "sent with argument types that differ from the method's",
                    "send it with the types the method was registered with");
}

}  // namespace objc
