/*
 * Reference-counted values behind opaque const pointers: strings, numbers, booleans, arrays and
 * dictionaries. Each object carries a type tag, and the typed getters check it before casting, so
 * null or an object of another type yields a null, zero or false result. Creation hands out a
 * count of one; containers add a count to what they hold and drop it in their destructors, so
 * releasing the last reference to a container can free a whole tree. Constant strings and the two
 * booleans stay outside the counting.
 */
#include "foundation/CoreFoundation.h"

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace {

// The tags are distinct and none is 0, which CFGetTypeID returns for null.
enum TypeID : CFTypeID { stringID = 7, numberID = 22, booleanID = 21, arrayID = 19, dictionaryID = 18 };

// The static cast relies on every constructor passing the tag of its own type.
template <class T>
const T* checked(CFTypeRef object, CFTypeID typeID) {
    return object && object->typeID == typeID ? static_cast<const T*>(object) : nullptr;
}

// Writes the nearest value that Int can hold, cutting off any fraction, and reports whether it
// equals the source.
template <class Int>
bool storeInteger(const CFNumberObject* number, void* out) {
    constexpr auto lo = std::numeric_limits<Int>::min();
    constexpr auto hi = std::numeric_limits<Int>::max();
    if (number->isReal) {
        double value = number->real;
        // The limits are tested before the cast because casting an out-of-range double to an
        // integer is undefined. For int32_t, 3.7 stores 3 and 3e9 stores 2147483647, both
        // returning false; NaN stores 0 and also returns false, since it equals nothing.
        Int converted = std::isnan(value)                    ? 0
                        : value <= static_cast<double>(lo) ? lo
                        : value >= static_cast<double>(hi) ? hi
                                                           : static_cast<Int>(value);
        *static_cast<Int*>(out) = converted;
        return static_cast<double>(converted) == value;
    }
    long long value = number->integer;
    // The comparison runs in long long, before narrowing could wrap: 3000000000 as int32_t stores
    // 2147483647 and returns false.
    Int converted = value < lo ? lo : value > hi ? hi : static_cast<Int>(value);
    *static_cast<Int*>(out) = converted;
    return converted == value;
}

}  // namespace

CFStringObject::CFStringObject(std::string text) : CFObject(stringID), text(std::move(text)) {}
CFNumberObject::CFNumberObject(long long value)
    : CFObject(numberID), isReal(false), integer(value), real(static_cast<double>(value)) {}
CFNumberObject::CFNumberObject(double value) : CFObject(numberID), isReal(true), integer(0), real(value) {}
CFBooleanObject::CFBooleanObject(bool value) : CFObject(booleanID), value(value) { immortal = true; }

CFArrayObject::CFArrayObject(std::vector<CFTypeRef> values) : CFObject(arrayID), values(std::move(values)) {
    // The parameter of the same name has been moved from, so the loop must go through
    // this->values; the bare name would retain nothing.
    for (CFTypeRef value : this->values) CFRetain(value);
}
CFArrayObject::~CFArrayObject() {
    for (CFTypeRef value : values) CFRelease(value);
}

CFDictionaryObject::CFDictionaryObject(std::vector<std::pair<CFStringRef, CFTypeRef>> entries)
    : CFObject(dictionaryID), entries(std::move(entries)) {
    for (auto [key, value] : this->entries) {
        CFRetain(key);
        CFRetain(value);
    }
}
CFDictionaryObject::~CFDictionaryObject() {
    for (auto [key, value] : entries) {
        CFRelease(key);
        CFRelease(value);
    }
}

CFTypeRef CFRetain(CFTypeRef object) {
    if (object && !object->immortal) ++object->retainCount;
    return object;
}

// Deleting through the base pointer works because CFObject's destructor is virtual; a container's
// destructor then calls back here for each element.
void CFRelease(CFTypeRef object) {
    if (!object || object->immortal) return;
    if (--object->retainCount == 0) delete object;
}

CFTypeID CFGetTypeID(CFTypeRef object) { return object ? object->typeID : 0; }
CFIndex CFGetRetainCount(CFTypeRef object) { return object ? object->retainCount : 0; }

CFTypeID CFStringGetTypeID() { return stringID; }
CFTypeID CFNumberGetTypeID() { return numberID; }
CFTypeID CFBooleanGetTypeID() { return booleanID; }
CFTypeID CFArrayGetTypeID() { return arrayID; }
CFTypeID CFDictionaryGetTypeID() { return dictionaryID; }

CFStringRef CFStringMakeConstantString(const char* text) {
    // Looked up by the text as it is, without making a string of it first.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // The lock covers both lookup and insertion, so two threads asking for a new text get the same
    // object.
    static std::mutex mutex;
    // The map owns the strings through unique_ptr, so a returned pointer stays valid when later
    // insertions rehash the table. Lookup by string_view needs both the transparent hash and
    // std::equal_to<>.
    static std::unordered_map<std::string, std::unique_ptr<CFStringObject>, TextHash, std::equal_to<>> constants;
    std::lock_guard lock(mutex);
    auto it = constants.find(std::string_view(text));
    if (it == constants.end()) {
        auto string = std::make_unique<CFStringObject>(text);
        // Without this, a caller's CFRelease could delete an object that the map still owns.
        string->immortal = true;
        it = constants.emplace(text, std::move(string)).first;
    }
    return it->second.get();
}

CFStringRef CFStringCreateWithCString(const char* text) { return new CFStringObject(text ? text : ""); }

// The pointer belongs to the string object and lasts only as long as it does.
const char* CFStringGetCStringPtr(CFStringRef string) {
    auto s = checked<CFStringObject>(string, stringID);
    return s ? s->text.c_str() : nullptr;
}

// These have static storage and must never reach delete; the constructor marks them immortal,
// which makes CFRelease return early.
static const CFBooleanObject trueObject(true);
static const CFBooleanObject falseObject(false);
const CFBooleanRef kCFBooleanTrue = &trueObject;
const CFBooleanRef kCFBooleanFalse = &falseObject;

bool CFBooleanGetValue(CFBooleanRef boolean) {
    auto b = checked<CFBooleanObject>(boolean, booleanID);
    return b && b->value;
}

// The type decides how many bytes are read from valuePtr: the long type reads 64 bits, whatever
// the width of the platform's long. An unknown type gives null.
CFNumberRef CFNumberCreate(CFNumberType type, const void* valuePtr) {
    switch (type) {
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
        return new CFNumberObject(static_cast<long long>(*static_cast<const int32_t*>(valuePtr)));
    case kCFNumberSInt64Type:
    case kCFNumberLongType:
        return new CFNumberObject(static_cast<long long>(*static_cast<const int64_t*>(valuePtr)));
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
        return new CFNumberObject(*static_cast<const double*>(valuePtr));
    }
    return nullptr;
}

bool CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr) {
    auto n = checked<CFNumberObject>(number, numberID);
    if (!n || !valuePtr) return false;
    switch (type) {
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
        return storeInteger<int32_t>(n, valuePtr);
    case kCFNumberSInt64Type:
    case kCFNumberLongType:
        return storeInteger<int64_t>(n, valuePtr);
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
        *static_cast<double*>(valuePtr) = n->real;
        // An integer counts as converted without loss only if it survives the trip back:
        // 9007199254740993 becomes 9007199254740992.0, so the result is false.
        return !n->isReal ? static_cast<long long>(n->real) == n->integer : true;
    }
    return false;
}

// The pointers are copied and each element is retained, so the caller keeps its own references and
// may discard the C array.
CFArrayRef CFArrayCreate(const CFTypeRef* values, CFIndex count) {
    return new CFArrayObject(std::vector<CFTypeRef>(values, values + count));
}

CFIndex CFArrayGetCount(CFArrayRef array) {
    auto a = checked<CFArrayObject>(array, arrayID);
    return a ? static_cast<CFIndex>(a->values.size()) : 0;
}

CFTypeRef CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
    auto a = checked<CFArrayObject>(array, arrayID);
    if (!a || index < 0 || static_cast<std::size_t>(index) >= a->values.size()) return nullptr;
    // No reference is added: the element is kept alive by the array, so a caller that outlives it
    // must retain the element.
    return a->values[static_cast<std::size_t>(index)];
}

CFDictionaryRef CFDictionaryCreate(const CFStringRef* keys, const CFTypeRef* values, CFIndex count) {
    std::vector<std::pair<CFStringRef, CFTypeRef>> entries;
    for (CFIndex i = 0; i < count; ++i) entries.emplace_back(keys[i], values[i]);
    return new CFDictionaryObject(std::move(entries));
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary) {
    auto d = checked<CFDictionaryObject>(dictionary, dictionaryID);
    return d ? static_cast<CFIndex>(d->entries.size()) : 0;
}

CFTypeRef CFDictionaryGetValue(CFDictionaryRef dictionary, CFStringRef key) {
    auto d = checked<CFDictionaryObject>(dictionary, dictionaryID);
    auto k = checked<CFStringObject>(key, stringID);
    if (!d || !k) return nullptr;
    // A linear search in insertion order; creation keeps duplicate keys, so the first match wins
    // while CFDictionaryGetCount counts them all.
    for (auto [entryKey, value] : d->entries)
        if (entryKey->text == k->text) return value;
    return nullptr;
}
