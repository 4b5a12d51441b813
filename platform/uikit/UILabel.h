#pragma once
#include <string>

#include "uikit/UIView.h"

enum NSTextAlignment : long {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentCenter = 1,
    NSTextAlignmentRight = 2,
};

// A line of text (or a few), drawn with Pango in the system sans-serif font and
// centred vertically in the bounds. Labels do not take touches
// (userInteractionEnabled is off), so a touch on one lands on the view behind.
class UILabel : public UIView {
    OBJC_INTERFACE(UILabel)
public:
    UILabel();

    // UTF-8; bytes that are not UTF-8 are drawn as replacement characters.
    const std::string& text() const { return text_; }
    void setText(std::string text);
    // Black unless set; a null colour draws black.
    std::shared_ptr<UIColor> textColor() const { return textColor_; }
    void setTextColor(std::shared_ptr<UIColor> color);
    // In points, 17 unless set. Drawn within 1 to 1000 points; a size that is
    // not a number draws at 17.
    CGFloat fontSize() const { return fontSize_; }
    void setFontSize(CGFloat size);
    NSTextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    // 1 unless set: one line, cut with an ellipsis when too long. More lines
    // wrap at words, 0 without a limit.
    NSInteger numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(NSInteger lines);

    void drawRect(CGRect rect) override;

private:
    std::string text_;
    std::shared_ptr<UIColor> textColor_ = UIColor::blackColor();
    CGFloat fontSize_ = 17;
    NSTextAlignment textAlignment_ = NSTextAlignmentLeft;
    NSInteger numberOfLines_ = 1;
};
