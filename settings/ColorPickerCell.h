#pragma once
#include <memory>
#include <vector>

#include "colorpicker/ColorWheelBrightnessSlider.h"
#include "colorpicker/ColorWheelOpacitySlider.h"
#include "colorpicker/ColorWheelView.h"
#include "preferences/PSTableCell.h"

// A settings row with the colour wheel and its brightness and opacity sliders in
// a 300-point column, centred. The picked colour lives in the wheel until a
// page stores it. While a touch that the cell itself receives is in progress,
// the settings table does not scroll.
class ColorPickerCell : public PSTableCell {
    OBJC_INTERFACE(ColorPickerCell)
public:
    ColorPickerCell() = default;
    ~ColorPickerCell() override;

    UITableViewCell* initWithStyle(NSInteger style, const std::string& reuseIdentifier) override;
    // Wheel at (x, 0, 300, 300), the sliders 10 points below it and below each
    // other, 300 × 30 each; x centres the column in the cell.
    void layoutSubviews() override;
    // The wheel's current colour.
    std::shared_ptr<UIColor> value() const;

    void touchesBegan(const std::vector<UITouch*>& touches, UIEvent* event) override;
    void touchesEnded(const std::vector<UITouch*>& touches, UIEvent* event) override;
    void touchesCancelled(const std::vector<UITouch*>& touches, UIEvent* event) override;

    ColorWheelView* colorPicker() const { return _colorPicker.get(); }
    void setColorPicker(std::shared_ptr<ColorWheelView> colorPicker) { _colorPicker = std::move(colorPicker); }

private:
    void setTableScrollEnabled(bool enabled);

    std::shared_ptr<ColorWheelBrightnessSlider> _brightnessSlider;
    std::shared_ptr<ColorWheelOpacitySlider> _opacitySlider;
    std::shared_ptr<ColorWheelView> _colorPicker;
};
