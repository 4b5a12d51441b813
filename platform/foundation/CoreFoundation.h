#pragma once
// The CoreFoundation calls that power-source readers use: reference-counted
// arrays, dictionaries keyed by strings, numbers and strings. What a Create or
// Copy function returns is owned by the caller and given up with CFRelease;
// what a Get function returns is not.

#include <cstdint>
#include <string>
#include <vector>

struct CFObject;
using CFTypeRef = const CFObject*;
using CFArrayRef = const struct CFArrayObject*;
using CFDictionaryRef = const struct CFDictionaryObject*;
using CFNumberRef = const struct CFNumberObject*;
using CFStringRef = const struct CFStringObject*;
using CFBooleanRef = const struct CFBooleanObject*;
using CFIndex = long;
using CFTypeID = unsigned long;

enum CFNumberType : CFIndex {
    kCFNumberSInt32Type = 3,
    kCFNumberSInt64Type = 4,
    kCFNumberFloat64Type = 6,
    kCFNumberIntType = 9,
    kCFNumberLongType = 10,
    kCFNumberDoubleType = 13,
};

struct CFObject {
    explicit CFObject(CFTypeID typeID) : typeID(typeID) {}
    virtual ~CFObject() = default;
    const CFTypeID typeID;
    mutable long retainCount = 1;
    bool immortal = false;  // constant strings and booleans are never freed
};

struct CFStringObject : CFObject {
    explicit CFStringObject(std::string text);
    const std::string text;
};

struct CFNumberObject : CFObject {
    explicit CFNumberObject(long long value);
    explicit CFNumberObject(double value);
    const bool isReal;
    const long long integer;
    const double real;
};

struct CFBooleanObject : CFObject {
    explicit CFBooleanObject(bool value);
    const bool value;
};

// Arrays and dictionaries retain what they hold and release it when freed.
struct CFArrayObject : CFObject {
    explicit CFArrayObject(std::vector<CFTypeRef> values);
    ~CFArrayObject() override;
    const std::vector<CFTypeRef> values;
};

struct CFDictionaryObject : CFObject {
    explicit CFDictionaryObject(std::vector<std::pair<CFStringRef, CFTypeRef>> entries);
    ~CFDictionaryObject() override;
    const std::vector<std::pair<CFStringRef, CFTypeRef>> entries;
};

CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
CFTypeID CFGetTypeID(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);

CFTypeID CFStringGetTypeID();
CFTypeID CFNumberGetTypeID();
CFTypeID CFBooleanGetTypeID();
CFTypeID CFArrayGetTypeID();
CFTypeID CFDictionaryGetTypeID();

// A constant string: made once per text, never freed.
CFStringRef CFStringMakeConstantString(const char* text);
#define CFSTR(text) CFStringMakeConstantString(text)
CFStringRef CFStringCreateWithCString(const char* text);
const char* CFStringGetCStringPtr(CFStringRef string);

extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;
bool CFBooleanGetValue(CFBooleanRef boolean);

CFNumberRef CFNumberCreate(CFNumberType type, const void* valuePtr);
// Stores the number converted to `type`. False when the conversion lost
// something (a fraction, or a value outside the type's range), when the type is
// unknown, or when `number` is not a number; `valuePtr` is then written only in
// the first case, with the converted value.
bool CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr);

CFArrayRef CFArrayCreate(const CFTypeRef* values, CFIndex count);
CFIndex CFArrayGetCount(CFArrayRef array);
CFTypeRef CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);

CFDictionaryRef CFDictionaryCreate(const CFStringRef* keys, const CFTypeRef* values, CFIndex count);
CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary);
// The value under a key with the same text, or null.
CFTypeRef CFDictionaryGetValue(CFDictionaryRef dictionary, CFStringRef key);
