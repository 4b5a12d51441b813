#include "coregraphics/CGColorSpace.h"

struct CGColorSpace {
    CGColorSpaceModel model;
};

namespace {

// The device spaces are made once and shared by every colour and gradient of the
// process; they live until it ends, so retaining and releasing them counts nothing.
CGColorSpace deviceRGB{CGColorSpaceModel::rgb};
CGColorSpace deviceGray{CGColorSpaceModel::monochrome};

}  // namespace

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() { return &deviceRGB; }
CGColorSpaceRef CGColorSpaceCreateDeviceGray() { return &deviceGray; }

CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space) { return space; }

void CGColorSpaceRelease(CGColorSpaceRef space) {}

CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space) { return space->model; }

std::size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space) {
    return space->model == CGColorSpaceModel::rgb ? 3 : 1;
}
