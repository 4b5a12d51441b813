/*
 * Builds a table row from a colour wheel and two sliders attached to it. initWithStyle creates the
 * controls with empty frames, and layoutSubviews later stacks them, placing each slider from the
 * frame of the control above it. Touches that reach the cell itself switch the table's scrolling
 * off until they end or are cancelled.
 */
#include "ColorPickerCell.h"

#include "uikit/UITableView.h"

OBJC_IMPLEMENTATION(ColorPickerCell, PSTableCell)

namespace {

constexpr CGFloat columnWidth = 300;
constexpr CGFloat sliderHeight = 30;
constexpr CGFloat spacing = 10;

}  // namespace

// While the controls are still subviews, the subview list shares ownership of them, so these
// resets alone do not destroy them.
ColorPickerCell::~ColorPickerCell() {
    // The wheel goes first, then the brightness slider, then the opacity slider.
    _colorPicker.reset();
    _brightnessSlider.reset();
    _opacitySlider.reset();
}

UITableViewCell* ColorPickerCell::initWithStyle(NSInteger style, const std::string& reuseIdentifier) {
    // layoutSubviews and value use the controls without a null check, so they need an
    // initialisation that got past this line.
    if (!PSTableCell::initWithStyle(style, reuseIdentifier)) return nullptr;

    auto background = UIView::alloc();
    background->init();
    setBackgroundView(background);

    auto wheel = ColorWheelView::alloc();
    wheel->initWithFrame(CGRectZero);
    setColorPicker(wheel);
    addSubview(wheel);

    _brightnessSlider = ColorWheelBrightnessSlider::alloc();
    _brightnessSlider->initWithFrame(CGRectZero);
    // The wheel has to exist by now, because each slider is given a plain pointer to it.
    _brightnessSlider->attachToColorWheel(wheel.get());
    addSubview(_brightnessSlider);

    _opacitySlider = ColorWheelOpacitySlider::alloc();
    _opacitySlider->initWithFrame(CGRectZero);
    _opacitySlider->attachToColorWheel(wheel.get());
    addSubview(_opacitySlider);
    return this;
}

void ColorPickerCell::layoutSubviews() {
    PSTableCell::layoutSubviews();
    // A cell 375 wide gives 187.5 - 150 = 37.5; one narrower than 300 gives a negative x, and the
    // column overhangs both sides equally.
    const CGFloat x = bounds().size.width * 0.5 - columnWidth * 0.5;
    _colorPicker->setFrame(CGRectMake(x, 0, columnWidth, columnWidth));
    const CGFloat brightnessY = _colorPicker->frame().origin.y + _colorPicker->bounds().size.height + spacing;
    _brightnessSlider->setFrame(CGRectMake(x, brightnessY, columnWidth, sliderHeight));
    // With the wheel ending at 300, the sliders start at 310 and 350, so the column needs a height
    // of 380.
    const CGFloat opacityY = _brightnessSlider->frame().origin.y + _brightnessSlider->bounds().size.height + spacing;
    _opacitySlider->setFrame(CGRectMake(x, opacityY, columnWidth, sliderHeight));
}

std::shared_ptr<UIColor> ColorPickerCell::value() const { return _colorPicker->color(); }

// The table is the superview when that is exactly a UITableView, otherwise the
// view above it; when that is no table either, there is nothing to switch.
void ColorPickerCell::setTableScrollEnabled(bool enabled) {
    UIView* candidate = superview();
    if (candidate && !candidate->isMemberOfClass(UITableView::classObject())) candidate = candidate->superview();
    if (candidate && candidate->isKindOfClass(UITableView::classObject()))
        static_cast<UITableView*>(candidate)->setScrollEnabled(enabled);
}

// The touch handlers keep the touches: nothing is passed on.
void ColorPickerCell::touchesBegan(const std::vector<UITouch*>&, UIEvent*) { setTableScrollEnabled(false); }
void ColorPickerCell::touchesEnded(const std::vector<UITouch*>&, UIEvent*) { setTableScrollEnabled(true); }
// A cancelled touch gets no touchesEnded, so without this the table would stay locked.
void ColorPickerCell::touchesCancelled(const std::vector<UITouch*>&, UIEvent*) { setTableScrollEnabled(true); }
