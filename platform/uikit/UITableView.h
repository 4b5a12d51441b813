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
// Scrolling: the table's scroll gesture follows every touch that begins in the
// table away from an enabled control (UITouchDriver drives it), whatever the
// view under the finger does with the touch. Once such a touch has moved more
// than dragThreshold points up or down while scrolling is on, it scrolls the
// table, within 0 … max(0, content height − table height), and the view under
// the finger hears no more of it (touchesCancelled, if it heard of it at all).
// While delaysContentTouches is on (the default, as on the phone) the view
// under the finger hears of such a touch only once it lifts without having
// scrolled: began and ended then come together. So a cell that keeps its
// touches, or switches scrolling off as one begins, does not stop a drag that
// starts on it from scrolling. The phone hands a touch held still on to the
// view after a moment; touches here carry no time, so the hold lasts until
// the lift. A control keeps every touch that begins on it.
//
// Selection: a touch that reaches the table (on its empty parts, or passed on
// by a cell or the views in it) and lifts on the row where it began selects
// that row and tells the delegate.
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
    bool delaysContentTouches() const { return delaysContentTouches_; }
    void setDelaysContentTouches(bool delays) { delaysContentTouches_ = delays; }

    // The scroll gesture, for UITouchDriver. A touch that begins at `point`
    // (in the table's coordinates) is followed from the content offset of now.
    void scrollGestureBegan(CGPoint point);
    // The touch moved to `point`: true when it scrolls the table, from the
    // move that takes it past the threshold with scrolling on; the content
    // then follows the finger.
    bool scrollGestureMoved(CGPoint point);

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

    bool delaysContentTouches_ = true;

    // The scroll gesture's touch: where it began, in the table's coordinates,
    // the content offset then, and whether it scrolls.
    CGPoint gestureStart_;
    CGFloat gestureStartOffset_ = 0;
    bool scrolling_ = false;
    // The row where a touch that reached the table began; none while no touch does.
    std::optional<NSIndexPath> touchedRow_;
};
