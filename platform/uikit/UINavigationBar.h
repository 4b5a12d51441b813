#pragma once
#include <memory>
#include <string>

#include "uikit/UIButton.h"
#include "uikit/UILabel.h"

// The bar above a stack of pages: the top page's title in the middle and, once
// there is a page to go back to, a back button on the left, a chevron and that
// page's title, in the tint colour. Light grey, with a hairline along its bottom.
//
// Layout, with W the bar's width (every pass):
//   back button   (8, 0, 0.3 W, H), its title 18 points in, after the chevron
//   title         centred between the back button and a margin as wide on the right
class UINavigationBar : public UIView {
    OBJC_INTERFACE(UINavigationBar)
public:
    static constexpr CGFloat defaultHeight = 44;

    UINavigationBar() = default;

    // Makes the title label and the hidden back button.
    UIView* initWithFrame(CGRect frame) override;

    std::string title() const { return titleLabel_ ? titleLabel_->text() : std::string(); }
    void setTitle(std::string title);
    // Shows the back button with that title; an empty title hides it.
    void setBackButtonTitle(std::string title);

    // Null until the bar is initialised; owned by the bar. The owner adds the
    // back button's target.
    UILabel* titleLabel() const { return titleLabel_.get(); }
    UIButton* backButton() const { return backButton_.get(); }

    void layoutSubviews() override;
    // The hairline, and the chevron while the back button shows.
    void drawRect(CGRect rect) override;

private:
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIButton> backButton_;
};
