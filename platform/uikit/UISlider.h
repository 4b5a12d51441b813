#pragma once
#include "uikit/UIControl.h"

#include <cairo.h>

// A horizontal track with a thumb that picks a value between two limits.
//
// The value stays within [minimumValue, maximumValue]; a limit moved past the
// other one takes the other along, and a limit or value that is not a number
// is ignored. Setters send no events. A touch-down or drag anywhere on the
// slider puts the thumb under the finger (clamped to the track's ends) and
// sends ValueChanged whenever the value changed, continuously while it moves.
//
// Subclasses draw a track of their own (trackHeight, drawTrack) and follow the
// thumb as a touch moves it (valueTracked); the thumb and the touch handling
// stay the slider's.
class UISlider : public UIControl {
    OBJC_INTERFACE(UISlider)
public:
    UISlider() = default;

    float value() const { return value_; }
    void setValue(float value);
    float minimumValue() const { return minimumValue_; }
    void setMinimumValue(float minimum);
    float maximumValue() const { return maximumValue_; }
    void setMaximumValue(float maximum);

    // The track's ends in the slider's coordinates: the thumb's centre at the
    // minimum and at the maximum.
    CGFloat trackStartX() const;
    CGFloat trackEndX() const;

    // The track (drawTrack) and a white thumb at the value.
    void drawRect(CGRect rect) override;

    bool beginTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    bool continueTrackingWithTouch(UITouch* touch, UIEvent* event) override;

protected:
    // How high the track is drawn; the default is a thin line (4 points at most).
    virtual CGFloat trackHeight() const;
    // Paints the track, a rounded rectangle between the thumb's ends centred
    // vertically, with the thumb at thumbX. The default paints the tint up to
    // the thumb and grey after it.
    virtual void drawTrack(cairo_t* cr, CGRect track, CGFloat thumbX);
    // A touch has just put the thumb where it is (before ValueChanged is sent).
    virtual void valueTracked() {}

private:
    CGFloat thumbRadius() const;
    void trackTouch(UITouch* touch);

    float value_ = 0;
    float minimumValue_ = 0;
    float maximumValue_ = 1;
};
