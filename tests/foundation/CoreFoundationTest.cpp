/*
 * Checks number conversion and reference counting: a lossy or impossible conversion reports false,
 * and containers hold a reference to what is put in them until they are freed.
 */
#include "foundation/CoreFoundation.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(CoreFoundationTest, NumberConversionsReportLoss) {
    long long big = 5'000'000'000LL;
    CFNumberRef number = CFNumberCreate(kCFNumberSInt64Type, &big);
    int32_t small = 0;
    // 5,000,000,000 does not fit in 32 bits: the call reports the loss and stores the nearest
    // value, INT32_MAX.
    EXPECT_FALSE(CFNumberGetValue(number, kCFNumberSInt32Type, &small));
    EXPECT_EQ(small, INT32_MAX);
    int64_t wide = 0;
    EXPECT_TRUE(CFNumberGetValue(number, kCFNumberSInt64Type, &wide));
    EXPECT_EQ(wide, big);
    CFRelease(number);

    int32_t out = 7;
    // A string is not a number, even when it reads 57; the call fails and leaves `out` alone.
    EXPECT_FALSE(CFNumberGetValue(reinterpret_cast<CFNumberRef>(CFSTR("57")), kCFNumberSInt32Type, &out));
    EXPECT_EQ(out, 7);
}

TEST(CoreFoundationTest, ContainersRetainWhatTheyHoldAndReleaseItWhenFreed) {
    int32_t value = 57;
    CFNumberRef number = CFNumberCreate(kCFNumberSInt32Type, &value);
    CFStringRef key = CFSTR("Current Capacity");
    CFTypeRef values[] = {number};
    CFDictionaryRef dictionary = CFDictionaryCreate(&key, values, 1);
    CFArrayRef array = CFArrayCreate(reinterpret_cast<const CFTypeRef*>(&dictionary), 1);
    EXPECT_EQ(CFGetRetainCount(number), 2);
    EXPECT_EQ(CFGetRetainCount(dictionary), 2);

    EXPECT_EQ(CFArrayGetCount(array), 1);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 0), dictionary);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 1), nullptr);
    // Keys match by text, not by identity.
    CFStringRef sameText = CFStringCreateWithCString("Current Capacity");
    EXPECT_EQ(CFDictionaryGetValue(dictionary, sameText), number);
    EXPECT_EQ(CFDictionaryGetValue(dictionary, CFSTR("Max Capacity")), nullptr);
    CFRelease(sameText);

    // The array still holds the dictionary here. Freeing the array frees the dictionary in turn,
    // and that drops its hold on the number: 2 becomes 1.
    CFRelease(dictionary);
    CFRelease(array);
    EXPECT_EQ(CFGetRetainCount(number), 1);
    CFRelease(number);
}

}  // namespace
