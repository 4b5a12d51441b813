#pragma once
#include "foundation/NSDictionary.h"

class NSMutableDictionary : public NSDictionary {
    OBJC_INTERFACE(NSMutableDictionary)
public:
    using NSDictionary::NSDictionary;

    static std::shared_ptr<NSMutableDictionary> dictionaryWithContentsOfFile(std::string_view devicePath);

    // Replaces any earlier value under the key.
    void setObject(const NSNumber& number, std::string_view key);
    void setObject(std::string_view text, std::string_view key);
    // An absent key is no error.
    void removeObjectForKey(std::string_view key);
};
