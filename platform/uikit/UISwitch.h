#pragma once
#include "uikit/UIControl.h"

// An on/off switch: a pill filled with the on-colour and the knob on the right
// when on, white with a grey rim and the knob on the left when off. The pill
// keeps the platform's 51 × 31 proportions, as large as fits, centred in the
// bounds. A tap (lifting inside) toggles it and sends ValueChanged, before
// TouchUpInside; setOn sends nothing.
class UISwitch : public UIControl {
    OBJC_INTERFACE(UISwitch)
public:
    UISwitch() = default;

    // The size the platform gives a switch; hosts use it for frames.
    static constexpr CGSize defaultSize{51, 31};

    bool isOn() const { return on_; }
    void setOn(bool on);
    // The pill's colour when on: system green unless set; null restores it.
    std::shared_ptr<UIColor> onTintColor() const { return onTintColor_; }
    void setOnTintColor(std::shared_ptr<UIColor> color);

    // Where the pill lies in the bounds.
    CGRect pillRect() const;

    void drawRect(CGRect rect) override;
    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;

private:
    bool on_ = false;
    std::shared_ptr<UIColor> onTintColor_ = UIColor::systemGreenColor();
};
