#include "coregraphics/CGColorSpace.h"

struct CGColorSpace {
    CGColorSpaceModel model;
    long retainCount = 1;
};

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() { return new CGColorSpace{CGColorSpaceModel::rgb}; }
CGColorSpaceRef CGColorSpaceCreateDeviceGray() { return new CGColorSpace{CGColorSpaceModel::monochrome}; }

CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space) {
    if (space) ++space->retainCount;
    return space;
}

void CGColorSpaceRelease(CGColorSpaceRef space) {
    if (space && --space->retainCount == 0) delete space;
}

CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space) { return space->model; }

std::size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space) {
    return space->model == CGColorSpaceModel::rgb ? 3 : 1;
}
