#pragma once
#include <memory>
#include <string>

#include "uikit/UILabel.h"

enum UITableViewCellStyle : NSInteger {
    UITableViewCellStyleDefault = 0,
    UITableViewCellStyleValue1 = 1,
    UITableViewCellStyleValue2 = 2,
    UITableViewCellStyleSubtitle = 3,
};

enum UITableViewCellAccessoryType : NSInteger {
    UITableViewCellAccessoryNone = 0,
    UITableViewCellAccessoryDisclosureIndicator = 1,
    UITableViewCellAccessoryDetailDisclosureButton = 2,
    UITableViewCellAccessoryCheckmark = 3,
};

enum UITableViewCellSelectionStyle : NSInteger {
    UITableViewCellSelectionStyleNone = 0,
    UITableViewCellSelectionStyleBlue = 1,
    UITableViewCellSelectionStyleGray = 2,
    UITableViewCellSelectionStyleDefault = 3,
};

// One row of a table: white, with a content view holding a text label and a
// detail label, an optional background view behind it and an optional
// accessory at the right edge. Its subviews, back to front: the background
// view, the content view, the accessory view, then whatever a subclass adds.
//
// Layout, with W × H the cell's bounds (every pass, nothing cached):
//   background view   (0, 0, W, H)
//   accessory view    its own size, right edge 15 points inside the cell's,
//                     centred vertically; an accessory type without a view
//                     keeps accessoryTypeWidth points there instead
//   content view      (0, 0, A, H), A the accessory's left edge (W without one)
//   text label        (15, 0, A − 30, H), black, 17 points, left-aligned
//   detail label      the same frame, grey, right-aligned: text left, detail
//                     right (every style; Subtitle puts the text in the top
//                     55 % and the detail, left-aligned and smaller, below)
// Both labels exist in every style; an empty label draws nothing.
//
// A cell draws a hairline separator along its bottom from x = 15 (from x = 0
// when it ends a section), the accessory type's chevron or checkmark, and,
// while selected (and its selection style is not None), a grey fill.
class UITableViewCell : public UIView {
    OBJC_INTERFACE(UITableViewCell)
public:
    static constexpr CGSize defaultSize{320, 44};
    static constexpr CGFloat margin = 15;
    static constexpr CGFloat accessoryTypeWidth = 12;

    UITableViewCell() = default;

    // Makes the cell defaultSize at (0, 0) with its content view and labels.
    // Subclasses chain to it first and give null when it does.
    virtual UITableViewCell* initWithStyle(NSInteger style, const std::string& reuseIdentifier);
    // A Default-style cell with that frame.
    UIView* initWithFrame(CGRect frame) override;

    NSInteger style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }

    // Null until the cell is initialised; owned by the cell.
    UIView* contentView() const { return contentView_.get(); }
    UILabel* textLabel() const { return textLabel_.get(); }
    UILabel* detailTextLabel() const { return detailTextLabel_.get(); }

    UIView* backgroundView() const { return backgroundView_.get(); }
    // Puts the view behind everything else in the cell (null removes it).
    void setBackgroundView(std::shared_ptr<UIView> view);
    UIView* accessoryView() const { return accessoryView_.get(); }
    // Shows the view at the right edge, over the accessory type (null removes it).
    void setAccessoryView(std::shared_ptr<UIView> view);
    UITableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(UITableViewCellAccessoryType type);

    // Whether the cell is the last of a grouped table's section; the table
    // sets it when it places its rows.
    bool endsSection() const { return endsSection_; }
    void setEndsSection(bool ends);

    UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(UITableViewCellSelectionStyle style);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    // Subclasses chain to it first.
    void layoutSubviews() override;
    void drawRect(CGRect rect) override;

private:
    NSInteger style_ = UITableViewCellStyleDefault;
    std::string reuseIdentifier_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UILabel> detailTextLabel_;
    std::shared_ptr<UIView> backgroundView_;
    std::shared_ptr<UIView> accessoryView_;
    UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryNone;
    UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyleDefault;
    bool selected_ = false;
    bool endsSection_ = false;
};
