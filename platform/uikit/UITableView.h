#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "uikit/NSIndexPath.h"
#include "uikit/UILabel.h"
#include "uikit/UITableViewCell.h"
#include "uikit/UITableViewDataSource.h"
#include "uikit/UITableViewDelegate.h"

enum UITableViewStyle : NSInteger {
    UITableViewStylePlain = 0,
    UITableViewStyleGrouped = 1,
};

// A vertical list of sections of rows. The table asks its data source for the
// sections, rows and cells, all of them at once (at reloadData, or at the first
// layout or query after the data source was set), and its delegate for row
// heights. Cells are direct subviews of the table.
//
// Layout, in content coordinates (y from the top of the content), top to
// bottom, each section in turn:
//   header   grouped: groupedHeaderHeight, with or without a title;
//            plain: plainHeaderHeight when titled, else nothing.
//            A title is a grey 13-point label, 15 points in, in the header's
//            bottom titleHeight points.
//   rows     each full width, as high as the delegate says (rowHeight without
//            a delegate)
//   footer   titledFooterHeight when titled (the label at its top), else nothing
// The content scrolls: every cell and label sits at its content position minus
// contentOffset.y. A grouped table is grey behind its white cells, a plain one
// white; in a grouped table the last cell of each section ends it (its
// separator runs the full width).
//
// Touches: a touch that reaches the table (on its empty parts, or passed on by
// a cell or the views in it) is the table's. When scrolling is enabled,
// dragging it more than dragThreshold points up or down scrolls, within
// 0 … max(0, content height − table height). A touch that lifts without having
// scrolled, on the row where it began, selects that row and tells the delegate.
class UITableView : public UIView {
    OBJC_INTERFACE(UITableView)
public:
    static constexpr CGFloat defaultRowHeight = 44;
    static constexpr CGFloat groupedHeaderHeight = 35;
    static constexpr CGFloat plainHeaderHeight = 28;
    static constexpr CGFloat titledFooterHeight = 30;
    static constexpr CGFloat titleHeight = 25;
    static constexpr CGFloat dragThreshold = 10;

    UITableView() = default;

    // A plain table.
    UITableView* initWithFrame(CGRect frame) override;
    UITableView* initWithFrame(CGRect frame, UITableViewStyle style);
    UITableViewStyle style() const { return style_; }

    // Not owned. Setting either makes the table load its rows again before it
    // is next laid out or asked about them.
    UITableViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(UITableViewDataSource* dataSource);
    UITableViewDelegate* delegate() const { return delegate_; }
    void setDelegate(UITableViewDelegate* delegate);
    // The height of rows without a delegate; sanitised like a delegate's.
    CGFloat rowHeight() const { return rowHeight_; }
    void setRowHeight(CGFloat height);

    // Asks the data source and delegate again for everything, puts the cells in
    // place of the former ones (which leave the table) and clears the selection.
    // A reload asked for while one is running is ignored.
    void reloadData();

    NSInteger numberOfSections();
    NSInteger numberOfRowsInSection(NSInteger section);
    // The cell shown for the row; null for a row out of range or without a cell.
    UITableViewCell* cellForRowAtIndexPath(NSIndexPath indexPath);
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell* cell);
    // The row at a point in content coordinates.
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point);
    // The row's rectangle in content coordinates, as wide as the table;
    // CGRectZero for a row out of range.
    CGRect rectForRowAtIndexPath(NSIndexPath indexPath);
    CGSize contentSize();

    // Where the content's top-left corner lies above and left of the table's
    // (only y is used). Not limited when set; values that are not finite are
    // ignored.
    CGPoint contentOffset() const { return contentOffset_; }
    void setContentOffset(CGPoint offset);
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }

    std::optional<NSIndexPath> indexPathForSelectedRow() const { return selected_; }
    // Selects the row (the former selection is cleared) without telling the
    // delegate; a row out of range selects nothing.
    void selectRowAtIndexPath(NSIndexPath indexPath);
    void deselectRowAtIndexPath(NSIndexPath indexPath);

    void layoutSubviews() override;

    void touchesBegan(const std::vector<UITouch*>& touches, UIEvent* event) override;
    void touchesMoved(const std::vector<UITouch*>& touches, UIEvent* event) override;
    void touchesEnded(const std::vector<UITouch*>& touches, UIEvent* event) override;
    void touchesCancelled(const std::vector<UITouch*>& touches, UIEvent* event) override;

private:
    struct Row {
        std::weak_ptr<UITableViewCell> cell;
        CGFloat y, height;
    };
    struct Title {
        std::shared_ptr<UILabel> label;  // also a subview
        CGFloat y;
    };
    struct Section {
        std::optional<Title> header, footer;
        std::vector<Row> rows;
    };

    void loadIfNeeded();
    void placeContent();
    const Row* row(NSIndexPath indexPath) const;
    std::shared_ptr<UILabel> makeTitleLabel(const std::string& text);
    CGPoint contentPoint(UITouch* touch);

    UITableViewStyle style_ = UITableViewStylePlain;
    UITableViewDataSource* dataSource_ = nullptr;
    UITableViewDelegate* delegate_ = nullptr;
    CGFloat rowHeight_ = defaultRowHeight;
    std::vector<Section> sections_;
    CGFloat contentHeight_ = 0;
    bool loaded_ = false;
    bool reloading_ = false;
    CGPoint contentOffset_;
    bool scrollEnabled_ = true;
    std::optional<NSIndexPath> selected_;

    // The touch being followed: where it began (content coordinates) and
    // whether it has scrolled.
    bool touching_ = false;
    CGPoint touchStart_;      // in the table's coordinates
    CGFloat touchStartOffset_ = 0;
    bool dragging_ = false;
};
