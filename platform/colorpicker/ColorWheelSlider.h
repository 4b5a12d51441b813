#pragma once
#include <cairo.h>

#include <memory>

#include "colorpicker/ColorWheelView.h"
#include "uikit/UISlider.h"

// A 0…1 slider that works one property of a colour wheel; the brightness and
// opacity sliders are its two kinds. On its own (not attached, or as this base
// class) it moves but changes nothing. Its value starts at 1. The thumb and the
// touches are a UISlider's; the track is drawn for the wheel's colour, half the
// slider's height, with a thin outline so that its ends show on any background.
//
// attachToColorWheel takes the wheel's current property as the value (1 for a
// new wheel) and redraws the slider whenever the wheel's colour changes. From
// then on a touch-down or drag sets the wheel's property to the value under the
// finger while it moves. setValue moves the thumb only: a wheel whose colour
// is set keeps its sliders where they are, as does the wheel when a slider is
// set.
class ColorWheelSlider : public UISlider {
    OBJC_INTERFACE(ColorWheelSlider)
public:
    ColorWheelSlider() { setValue(1); }

    // Not owned; the slider forgets a wheel that has gone.
    void attachToColorWheel(ColorWheelView* wheel);
    ColorWheelView* colorWheel() const { return wheel_.lock().get(); }

protected:
    // The wheel's property this slider shows, and setting it.
    virtual CGFloat valueOfWheel(const ColorWheelView& wheel) const { return 1; }
    virtual void applyToWheel(ColorWheelView& wheel, CGFloat value) {}
    // Fills the track's rounded rectangle (the current path) for the wheel's
    // colour (null when not attached). The default is plain grey.
    virtual void fillTrack(cairo_t* cr, CGRect track, const ColorWheelView* wheel);

    CGFloat trackHeight() const override { return bounds().size.height * 0.5; }
    void drawTrack(cairo_t* cr, CGRect track, CGFloat thumbX) override;
    void valueTracked() override;

private:
    std::weak_ptr<ColorWheelView> wheel_;
};
