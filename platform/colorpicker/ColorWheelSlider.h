#pragma once
#include <cairo.h>

#include <memory>

#include "colorpicker/ColorWheelView.h"

// A horizontal 0…1 slider that works one property of a colour wheel; the
// brightness and opacity sliders are its two kinds. On its own (not attached,
// or as this base class) it moves but changes nothing.
//
// attachToColorWheel takes the wheel's current property as the value (1 for a
// new wheel) and redraws the slider whenever the wheel's colour changes. From
// then on a touch-down or drag puts the thumb under the finger (clamped to the
// track's ends), sets the wheel's property to the value while it moves, and
// sends ValueChanged when the value changed. The slider handles its own
// touches and passes none on. setValue moves the thumb only: a wheel whose
// colour is set keeps its sliders where they are, as does the wheel when a
// slider is set.
class ColorWheelSlider : public UIControl {
    OBJC_INTERFACE(ColorWheelSlider)
public:
    ColorWheelSlider() = default;

    // Not owned; the slider forgets a wheel that has gone.
    void attachToColorWheel(ColorWheelView* wheel);
    ColorWheelView* colorWheel() const { return wheel_.lock().get(); }

    // 0…1, 1 at first; values outside are limited to it, values that are not
    // numbers ignored.
    CGFloat value() const { return value_; }
    void setValue(CGFloat value);

    // The thumb's centre at 0 and at 1, in the slider's coordinates.
    CGFloat trackStartX() const;
    CGFloat trackEndX() const;

    // The track (drawTrack) and a white thumb at the value.
    void drawRect(CGRect rect) override;
    bool beginTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    bool continueTrackingWithTouch(UITouch* touch, UIEvent* event) override;

protected:
    // The wheel's property this slider shows, and setting it.
    virtual CGFloat valueOfWheel(const ColorWheelView& wheel) const { return 1; }
    virtual void applyToWheel(ColorWheelView& wheel, CGFloat value) {}
    // Fills the track's rounded rectangle (the current path) for the wheel's
    // colour (null when not attached). The default is plain grey.
    virtual void drawTrack(cairo_t* cr, CGRect track, const ColorWheelView* wheel);

private:
    CGFloat thumbRadius() const;
    void trackTouch(UITouch* touch);

    CGFloat value_ = 1;
    std::weak_ptr<ColorWheelView> wheel_;
};
