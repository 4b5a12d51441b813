#pragma once
// The platform's word-sized integers. They follow `long`: 32 bits on a 32-bit
// device, 64 on a 64-bit one. Counts, indexes and tags are of these types; the
// settings' percentage keys are formatted from an NSInteger with "%ld".

using NSInteger = long;
using NSUInteger = unsigned long;
