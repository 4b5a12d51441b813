/*
 * Declares a cell that shares ownership of a wheel and the two sliders attached to it, and places
 * them itself on layout.
 */
#pragma once
#include "colorpicker/ColorWheelBrightnessSlider.h"
#include "colorpicker/ColorWheelOpacitySlider.h"
#include "colorpicker/ColorWheelView.h"
#include "preferences/PSTableCell.h"

// A custom cell with a 200-point colour wheel and its brightness and opacity
// sliders below it.
class SampleWheelCell : public PSTableCell {
    OBJC_INTERFACE(SampleWheelCell)
public:
    SampleWheelCell() = default;

    UITableViewCell* initWithStyle(NSInteger style, const std::string& reuseIdentifier) override;
    void layoutSubviews() override;

    // The accessors return plain pointers and pass on no ownership. They are null until
    // initWithStyle() has run, and stay null if the base initialiser fails.
    ColorWheelView* wheel() const { return wheel_.get(); }
    ColorWheelBrightnessSlider* brightnessSlider() const { return brightness_.get(); }
    ColorWheelOpacitySlider* opacitySlider() const { return opacity_.get(); }

private:
    std::shared_ptr<ColorWheelView> wheel_;
    std::shared_ptr<ColorWheelBrightnessSlider> brightness_;
    std::shared_ptr<ColorWheelOpacitySlider> opacity_;
};
