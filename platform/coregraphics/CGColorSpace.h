#pragma once
// Colour spaces: device RGB (3 colour components) and device grey (1). Each is
// one object shared by the whole process: Create gives a reference that the
// caller releases as usual, but neither retaining nor releasing ever frees it.

#include <cstddef>

enum class CGColorSpaceModel { monochrome, rgb };

struct CGColorSpace;
using CGColorSpaceRef = CGColorSpace*;

CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
CGColorSpaceRef CGColorSpaceCreateDeviceGray();
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space);
void CGColorSpaceRelease(CGColorSpaceRef space);
CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space);
// Colour components, alpha not counted.
std::size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space);
