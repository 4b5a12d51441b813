#pragma once
#include <memory>
#include <string>

#include "uikit/UIControl.h"
#include "uikit/UILabel.h"

// One application's icon on the home screen: a rounded square in the
// application's colour with a glyph (a gear for Settings, else the initial),
// and the name beneath it. It is a control: it darkens while pressed and sends
// its actions on a tap (touch up inside).
class AppIconView : public UIControl {
    OBJC_INTERFACE(AppIconView)
public:
    static constexpr CGFloat iconSide = 60;
    static constexpr CGFloat labelHeight = 16;

    // What the square shows: the name's first letter, or a gear.
    enum class Glyph { initial, gear };

    AppIconView() = default;

    // `application` is the program that the icon opens; empty for an icon
    // that opens nothing here.
    AppIconView* initWithName(std::string name, std::string application, std::shared_ptr<UIColor> color,
                              Glyph glyph = Glyph::initial);
    const std::string& name() const { return name_; }
    const std::string& application() const { return application_; }

    // The square centred at the top, the name below it.
    void layoutSubviews() override;
    void drawRect(CGRect rect) override;

private:
    CGRect iconFrame() const;

    std::string name_;
    std::string application_;
    std::shared_ptr<UIColor> color_;
    Glyph glyph_ = Glyph::initial;
    UILabel* label_ = nullptr;  // owned as a subview
};
