#pragma once
#include "objc/runtime.h"

// Root of every runtime class. Instances are reference-counted with
// std::shared_ptr; a message receiver (id) is a plain pointer, as in a send.
class NSObject : public std::enable_shared_from_this<NSObject> {
public:
    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;
    virtual ~NSObject() = default;

    static Class classObject();
    static std::shared_ptr<NSObject> alloc() { return std::make_shared<NSObject>(); }
    // The object's exact class.
    virtual Class isa() const { return NSObject::classObject(); }

    bool isKindOfClass(Class cls) const;
    bool isMemberOfClass(Class cls) const { return isa() == cls; }
    bool respondsToSelector(SEL sel) const { return class_respondsToSelector(isa(), sel); }
};
