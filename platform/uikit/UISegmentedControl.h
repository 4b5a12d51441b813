#pragma once
#include <string>
#include <vector>

#include "uikit/UIControl.h"
#include "uikit/UILabel.h"

// A row of equally wide segments, each with a title, of which at most one is
// selected: drawn as a rounded outline in the tint colour, the selected segment
// filled with it and titled in white.
//
// A tap (lifting inside the segment it is over) selects that segment and sends
// ValueChanged, before TouchUpInside; tapping the selected segment sends no
// ValueChanged. setSelectedSegmentIndex sends nothing.
class UISegmentedControl : public UIControl {
    OBJC_INTERFACE(UISegmentedControl)
public:
    static constexpr NSInteger noSegment = -1;  // UISegmentedControlNoSegment
    // The size initWithItems gives: this wide per segment, this high.
    static constexpr CGFloat defaultSegmentWidth = 70;
    static constexpr CGFloat defaultHeight = 32;

    UISegmentedControl() = default;

    // One segment per title, none selected, sized defaultSegmentWidth per
    // segment by defaultHeight at (0, 0).
    UISegmentedControl* initWithItems(std::vector<std::string> items);

    NSInteger numberOfSegments() const { return static_cast<NSInteger>(titles_.size()); }
    // The title, or "" for an index out of range.
    std::string titleForSegmentAtIndex(NSInteger segment) const;
    // Changes the title of an existing segment; out of range does nothing.
    void setTitle(const std::string& title, NSInteger forSegmentAtIndex);

    // noSegment (-1) when none is selected.
    NSInteger selectedSegmentIndex() const { return selected_; }
    // An index out of range selects no segment.
    void setSelectedSegmentIndex(NSInteger index);
    // The segment under the point (in the control's coordinates), or noSegment.
    NSInteger segmentAtPoint(CGPoint point) const;

    void setEnabled(bool enabled) override;
    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;

private:
    void updateLabelColors();

    std::vector<std::string> titles_;
    std::vector<std::shared_ptr<UILabel>> labels_;  // also subviews
    NSInteger selected_ = noSegment;
};
