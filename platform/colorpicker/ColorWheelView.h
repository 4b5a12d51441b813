#pragma once
#include <memory>
#include <vector>

#include "uikit/UIControl.h"

// A colour picker: a wheel of hues around its centre, with saturation rising
// from 0 at the centre to 1 at the rim, drawn at the view's brightness; the
// current hue and saturation are marked with a ring filled with the colour.
// Brightness and opacity come from the view's own properties, which the
// companion sliders (ColorWheelBrightnessSlider, ColorWheelOpacitySlider) set.
//
// Geometry: the wheel is the largest circle that fits the square bounds less
// markerRadius() all round (so the marker always fits). Hue 0 (red) lies to
// the right of the centre and hues rise counter-clockwise: 1/3 (green) upper
// left, 2/3 (blue) lower left.
//
// The frame must be square (width equal to height; the zero rectangle is): a
// frame that is not is a programmer error that stops the process with a
// message, at initWithFrame and at setFrame.
//
// Drawing again: a change of hue or saturation asks for the parts where the
// marker was and is (setNeedsDisplayInRect), a change of brightness for the
// whole wheel, a change of opacity for nothing of the wheel; every change asks
// the dependent views to draw again.
//
// Touches: the view handles its own and passes none on. A touch-down or drag
// sets hue and saturation from the point (saturation 1 beyond the rim) and
// sends ValueChanged when they changed. Setters send no events.
class ColorWheelView : public UIControl {
    OBJC_INTERFACE(ColorWheelView)
public:
    ColorWheelView() = default;

    UIView* initWithFrame(CGRect frame) override;
    void setFrame(CGRect frame) override;

    // The current colour, alpha included: opaque white at first. Right after
    // setColor it is the colour given, unchanged; after any other change it is
    // made from hue, saturation, brightness and opacity.
    std::shared_ptr<UIColor> color() const;
    // Moves the wheel's selection to the colour's hue and saturation and takes
    // its brightness and opacity (each limited to 0…1). Attached sliders do not
    // move. A null colour, one that is neither grey nor RGB, or one with a
    // component that is not a finite number, is ignored.
    void setColor(std::shared_ptr<UIColor> color);

    // Each 0…1; values outside are limited to it, values that are not numbers
    // ignored. Hue wraps around 1.
    CGFloat hue() const { return hue_; }
    CGFloat saturation() const { return saturation_; }
    void setHue(CGFloat hue, CGFloat saturation);
    CGFloat brightness() const { return brightness_; }
    void setBrightness(CGFloat brightness);
    CGFloat opacity() const { return opacity_; }
    void setOpacity(CGFloat opacity);

    // The wheel's centre and radius in the view's coordinates.
    CGPoint wheelCenter() const;
    CGFloat wheelRadius() const;
    CGFloat markerRadius() const;
    // Where a hue and saturation lie on the wheel, and the other way round.
    CGPoint pointForHue(CGFloat hue, CGFloat saturation) const;
    void hueAndSaturationAtPoint(CGPoint point, CGFloat* hue, CGFloat* saturation) const;

    // A view to redraw (setNeedsDisplay) whenever the colour changes, as the
    // sliders' tracks show it. Held weakly.
    void addDependentView(UIView* view);

    // The wheel, computed only under `rect`, and the marker.
    void drawRect(CGRect rect) override;
    bool beginTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    bool continueTrackingWithTouch(UITouch* touch, UIEvent* event) override;

private:
    struct Selection {
        CGFloat hue, saturation, brightness;
    };
    Selection selection() const { return {hue_, saturation_, brightness_}; }
    // Asks for what a change from `before` alters to be drawn again.
    void changed(const Selection& before);
    // Where the marker for a hue and saturation paints.
    CGRect markerRect(CGFloat hue, CGFloat saturation) const;
    void trackTouch(UITouch* touch);

    CGFloat hue_ = 0;
    CGFloat saturation_ = 0;
    CGFloat brightness_ = 1;
    CGFloat opacity_ = 1;
    std::shared_ptr<UIColor> givenColor_;  // the colour of the last setColor, until the next change
    std::vector<std::weak_ptr<UIView>> dependents_;
};
