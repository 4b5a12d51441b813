#pragma once
// The least of an Objective-C runtime that the stand-ins need: classes registered
// by name with a superclass, a method table per class keyed by selector text,
// message sends that look a selector up through the superclass chain, and exact
// class identity.
//
// A method implementation (IMP) is a plain function taking the receiver and the
// selector first. Each table entry remembers the signature it was registered
// with, and a send checks it, so a selector sent with the wrong argument types
// stops with a message instead of calling through a mismatched pointer.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

class NSObject;

using id = NSObject*;
using SEL = const char*;  // selector text: "layoutSubviews", "stepperChangedValue:"
using IMP = void (*)();   // cast to the method's real signature before calling

struct objc_method {
    IMP imp = nullptr;
    const std::type_info* signature = nullptr;  // typeid of R(*)(id, SEL, Args...)
};
using Method = objc_method*;

// An instance variable that the runtime can read by name, as tools and hosts do
// to inspect an object: its type and how to find it in an instance.
struct objc_ivar {
    const std::type_info* type = nullptr;
    std::function<const void*(const NSObject*)> address;
};
using Ivar = const objc_ivar*;

struct objc_class {
    objc_class(std::string name, objc_class* superclass,
               std::function<std::shared_ptr<NSObject>()> factory,
               std::initializer_list<std::pair<const std::string, objc_method>> methods);

    const std::string name;
    objc_class* const superclass;
    const std::function<std::shared_ptr<NSObject>()> factory;
    std::unordered_map<std::string, objc_method> methods;  // this class's own entries
    std::unordered_map<std::string, objc_ivar> ivars;      // this class's own variables
};
using Class = objc_class*;

// Adds the class to the registry; a second class under a taken name is refused
// with a warning and the first one stays.
Class objc_registerClassPair(Class cls);
Class objc_getClass(const char* name);

const char* class_getName(Class cls);
Class class_getSuperclass(Class cls);
// The method for the selector, searched from the class up through its superclasses.
Method class_getInstanceMethod(Class cls, SEL sel);
bool class_respondsToSelector(Class cls, SEL sel);
// Adds an entry to the class's own table; false when the class already has one.
bool class_addMethod(Class cls, SEL sel, IMP imp, const std::type_info& signature);
bool class_addIvar(Class cls, const char* name, objc_ivar ivar);
// The variable of that name, searched from the class up through its superclasses.
Ivar class_getInstanceVariable(Class cls, const char* name);
// A new instance made by the class's factory, not yet initialised.
std::shared_ptr<NSObject> class_createInstance(Class cls);

Class object_getClass(const NSObject* object);

namespace objc {

template <class R, class... A>
const std::type_info& signatureOf() {
    return typeid(R (*)(id, SEL, A...));
}

[[noreturn]] void unrecognizedSelector(id self, SEL sel);
[[noreturn]] void signatureMismatch(id self, SEL sel);

// Turns a member function into a method-table entry. The trampoline calls the
// member through the receiver, so a virtual member dispatches to the most
// derived override: the C++ virtual is the default implementation behind the
// table entry.
template <auto Member>
struct Trampoline;

template <class C, class R, class... A, R (C::*Member)(A...)>
struct Trampoline<Member> {
    static R call(id self, SEL, A... args) { return (static_cast<C*>(self)->*Member)(args...); }
};

template <class C, class R, class... A, R (C::*Member)(A...) const>
struct Trampoline<Member> {
    static R call(id self, SEL, A... args) { return (static_cast<const C*>(self)->*Member)(args...); }
};

template <auto Member>
objc_method method() {
    auto fn = &Trampoline<Member>::call;
    return {reinterpret_cast<IMP>(fn), &typeid(fn)};
}

// Describes a data member as an instance variable.
template <class C, class T>
objc_ivar ivar(T C::*field) {
    return {&typeid(T), [field](const NSObject* object) -> const void* {
                return &(static_cast<const C*>(object)->*field);
            }};
}

template <class R, class... A>
R (*typedImp(id self, SEL sel))(id, SEL, A...) {
    Method m = self ? class_getInstanceMethod(object_getClass(self), sel) : nullptr;
    if (!m) unrecognizedSelector(self, sel);
    if (*m->signature != signatureOf<R, A...>()) signatureMismatch(self, sel);
    return reinterpret_cast<R (*)(id, SEL, A...)>(m->imp);
}

}  // namespace objc

// The value of an object's instance variable; null when the object has no
// variable of that name and type.
template <class T>
const T* object_getIvar(const NSObject* object, const char* name) {
    Ivar ivar = object ? class_getInstanceVariable(object_getClass(object), name) : nullptr;
    if (!ivar || *ivar->type != typeid(T)) return nullptr;
    return static_cast<const T*>(ivar->address(object));
}

// Sends a message: looks the selector up in the receiver's class chain and calls
// it. The argument types are given explicitly (objc_msgSend<void, id>(target,
// action, sender)) so that they match the signature the method was registered with.
template <class R = void, class... A>
R objc_msgSend(id self, SEL sel, std::type_identity_t<A>... args) {
    return objc::typedImp<R, A...>(self, sel)(self, sel, args...);
}

// Declares the runtime side of a class inside its C++ definition: its class
// object, its exact class, and alloc, which makes an uninitialised instance.
#define OBJC_INTERFACE(Name)                                                  \
public:                                                                       \
    static Class classObject();                                               \
    Class isa() const override { return Name::classObject(); }                \
    static std::shared_ptr<Name> alloc() { return std::make_shared<Name>(); } \
                                                                              \
private:

// Defines the class object with its superclass and method table, and registers
// it by name when the library that holds it is loaded.
#define OBJC_IMPLEMENTATION(Name, Super, ...)                                         \
    Class Name::classObject() {                                                      \
        static objc_class cls(#Name, Super::classObject(),                           \
                              [] { return std::shared_ptr<NSObject>(Name::alloc()); }, \
                              {__VA_ARGS__});                                        \
        return &cls;                                                                 \
    }                                                                                \
    [[maybe_unused]] static const Class Name##_registered = objc_registerClassPair(Name::classObject());
