#pragma once
#include "uikit/UIControl.h"

// A horizontal track with a thumb that picks a value between two limits.
//
// The value stays within [minimumValue, maximumValue]; a limit moved past the
// other one takes the other along, and a limit or value that is not a number
// is ignored. Setters send no events. A touch-down or drag anywhere on the
// slider puts the thumb under the finger (clamped to the track's ends) and
// sends ValueChanged whenever the value changed, continuously while it moves.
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

    // The track, tint blue up to the thumb and grey after it, and a white thumb.
    void drawRect(CGRect rect) override;

    bool beginTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    bool continueTrackingWithTouch(UITouch* touch, UIEvent* event) override;

private:
    CGFloat thumbRadius() const;
    void trackTouch(UITouch* touch);

    float value_ = 0;
    float minimumValue_ = 0;
    float maximumValue_ = 1;
};
