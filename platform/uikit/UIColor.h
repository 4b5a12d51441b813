#pragma once
#include <memory>

#include "coregraphics/CGColor.h"
#include "objc/NSObject.h"

// A colour, held as a CoreGraphics colour: grey colours keep 2 components, RGB
// colours 4. Components are kept as given, also outside 0 to 1 (extended range).
class UIColor : public NSObject {
    OBJC_INTERFACE(UIColor)
public:
    UIColor() = default;
    ~UIColor() override;

    static std::shared_ptr<UIColor> colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    static std::shared_ptr<UIColor> colorWithWhite(CGFloat white, CGFloat alpha);
    // Hue wraps around 0..1; saturation and brightness are limited to 0..1.
    static std::shared_ptr<UIColor> colorWithHue(CGFloat hue, CGFloat saturation, CGFloat brightness, CGFloat alpha);
    // Keeps its own reference to the colour; null for a null colour.
    static std::shared_ptr<UIColor> colorWithCGColor(CGColorRef color);

    static std::shared_ptr<UIColor> clearColor();  // grey 0, alpha 0
    static std::shared_ptr<UIColor> blackColor();  // grey 0
    static std::shared_ptr<UIColor> whiteColor();  // grey 1
    static std::shared_ptr<UIColor> redColor();     // 1, 0, 0
    static std::shared_ptr<UIColor> orangeColor();  // 1, 0.5, 0
    static std::shared_ptr<UIColor> greenColor();   // 0, 1, 0
    static std::shared_ptr<UIColor> grayColor();       // grey 0.5
    static std::shared_ptr<UIColor> lightGrayColor();  // grey 2/3
    // The controls' colours: tint blue (0, 122, 255 of 255), a switch's on-green
    // (52, 199, 89) and a grouped table's grey background (239, 239, 244).
    static std::shared_ptr<UIColor> systemBlueColor();
    static std::shared_ptr<UIColor> systemGreenColor();
    static std::shared_ptr<UIColor> groupTableViewBackgroundColor();

    // The colour as CoreGraphics colour, owned by this object.
    CGColorRef CGColor() const { return color_; }
    // Hue, saturation, brightness and alpha of a grey or RGB colour; any pointer
    // may be null. False, writing nothing, for a colour of another space.
    bool getHue(CGFloat* hue, CGFloat* saturation, CGFloat* brightness, CGFloat* alpha) const;
    // Red, green, blue and alpha of a grey or RGB colour.
    bool getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const;

private:
    CGColorRef color_ = nullptr;
};
