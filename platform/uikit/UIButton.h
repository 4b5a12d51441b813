#pragma once
#include <memory>
#include <string>

#include "uikit/UIControl.h"
#include "uikit/UILabel.h"

// A title in the tint colour that can be tapped: lifting a touch inside sends
// TouchUpInside to the button's targets. The title label fills the bounds less
// the title's left inset (room for an image the owner draws beside it).
class UIButton : public UIControl {
    OBJC_INTERFACE(UIButton)
public:
    UIButton() = default;

    // Makes the title label.
    UIView* initWithFrame(CGRect frame) override;

    // Null until the button is initialised; owned by the button.
    UILabel* titleLabel() const { return titleLabel_.get(); }
    std::string title() const { return titleLabel_ ? titleLabel_->text() : std::string(); }
    void setTitle(std::string title);
    CGFloat titleInsetLeft() const { return titleInsetLeft_; }
    void setTitleInsetLeft(CGFloat inset);

    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> titleLabel_;
    CGFloat titleInsetLeft_ = 0;
};
