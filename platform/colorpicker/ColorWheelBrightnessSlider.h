#pragma once
#include "colorpicker/ColorWheelSlider.h"

// Sets the attached wheel's brightness. Its track runs from black to the
// wheel's hue and saturation at full brightness.
class ColorWheelBrightnessSlider : public ColorWheelSlider {
    OBJC_INTERFACE(ColorWheelBrightnessSlider)
public:
    ColorWheelBrightnessSlider() = default;

protected:
    CGFloat valueOfWheel(const ColorWheelView& wheel) const override { return wheel.brightness(); }
    void applyToWheel(ColorWheelView& wheel, CGFloat value) override { wheel.setBrightness(value); }
    void fillTrack(cairo_t* cr, CGRect track, const ColorWheelView* wheel) override;
};
