#pragma once
#include "colorpicker/ColorWheelSlider.h"

// Sets the attached wheel's opacity. Its track runs from transparent to the
// wheel's colour at full opacity, over a grey checkerboard.
class ColorWheelOpacitySlider : public ColorWheelSlider {
    OBJC_INTERFACE(ColorWheelOpacitySlider)
public:
    ColorWheelOpacitySlider() = default;

protected:
    CGFloat valueOfWheel(const ColorWheelView& wheel) const override { return wheel.opacity(); }
    void applyToWheel(ColorWheelView& wheel, CGFloat value) override { wheel.setOpacity(value); }
    void fillTrack(cairo_t* cr, CGRect track, const ColorWheelView* wheel) override;
};
