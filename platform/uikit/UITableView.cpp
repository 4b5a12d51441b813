/*
 * Builds a vertical list of cells and titles from a data source, then places, selects and scrolls
 * them. reloadData records every row's top and height in content coordinates, and placeContent
 * turns these into frames by subtracting the scroll offset, so scrolling asks the data source for
 * nothing. Changing the data source, delegate or row height only marks the record stale; the next
 * layout or query rebuilds it. Touches are mapped back to content coordinates to find their row,
 * and a lift in the row where the touch began selects it.
 */
#include "uikit/UITableView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "uikit/UITouch.h"

OBJC_IMPLEMENTATION(UITableView, UIView)

namespace {

// NaN, infinite and negative heights become 0, which keeps the running position finite and stops
// rows from overlapping backwards.
CGFloat sanitisedHeight(CGFloat height) { return std::isfinite(height) && height > 0 ? height : 0; }

}  // namespace

UITableView* UITableView::initWithFrame(CGRect frame) { return initWithFrame(frame, UITableViewStylePlain); }

UITableView* UITableView::initWithFrame(CGRect frame, UITableViewStyle style) {
    if (!UIView::initWithFrame(frame)) return nullptr;
    style_ = style;
    setBackgroundColor(style == UITableViewStyleGrouped ? UIColor::groupTableViewBackgroundColor()
                                                        : UIColor::whiteColor());
    return this;
}

void UITableView::setDataSource(UITableViewDataSource* dataSource) {
    dataSource_ = dataSource;
    // Reloading is put off, so setting the data source and then the delegate builds the rows once.
    // The former rows stay recorded until then.
    loaded_ = false;
    setNeedsLayout();
}

void UITableView::setDelegate(UITableViewDelegate* delegate) {
    delegate_ = delegate;
    loaded_ = false;
    setNeedsLayout();
}

void UITableView::setRowHeight(CGFloat height) {
    rowHeight_ = sanitisedHeight(height);
    loaded_ = false;
    setNeedsLayout();
}

std::shared_ptr<UILabel> UITableView::makeTitleLabel(const std::string& text) {
    auto label = UILabel::alloc();
    label->init();
    label->setText(text);
    label->setFontSize(13);
    label->setTextColor(UIColor::colorWithRed(109 / 255.0, 109 / 255.0, 114 / 255.0, 1));
    addSubview(label);
    return label;
}

void UITableView::reloadData() {
    // A data source that calls reloadData while it is being asked for rows would otherwise start a
    // second build inside the first.
    if (reloading_) return;
    reloading_ = true;
    // Take the former rows and titles out first, so a cell that the data source
    // shows again is added afresh.
    for (const Section& section : sections_) {
        for (const Row& row : section.rows)
            if (auto cell = row.cell.lock(); cell && cell->superview() == this) {
                // The data source may hand the same cell back for another row, so the old
                // selection must not travel with it.
                cell->setSelected(false);
                cell->removeFromSuperview();
            }
        for (const auto& title : {section.header, section.footer})
            if (title) title->label->removeFromSuperview();
    }
    sections_.clear();
    selected_.reset();
    // Set before the data source is asked, so a query it makes from its callbacks reads the partly
    // built record instead of trying to load again.
    loaded_ = true;

    CGFloat y = 0;
    // No data source, or a negative count, gives an empty table.
    const NSInteger sectionCount = dataSource_ ? std::max<NSInteger>(0, dataSource_->numberOfSectionsInTableView(this)) : 0;
    for (NSInteger s = 0; s < sectionCount; ++s) {
        Section section;
        const std::string header = dataSource_->titleForHeaderInSection(this, s);
        // Grouped sections take header space even without a title; plain ones take it only for a
        // title.
        const CGFloat headerHeight = style_ == UITableViewStyleGrouped ? groupedHeaderHeight
                                     : header.empty()                  ? 0
                                                                       : plainHeaderHeight;
        // The title rests on the bottom edge of the header space, just above the first row.
        if (!header.empty()) section.header = Title{makeTitleLabel(header), y + headerHeight - titleHeight};
        y += headerHeight;

        // This overload, taking a section number, returns the row count; the one below, taking an
        // index path, returns the cell.
        const NSInteger rowCount = std::max<NSInteger>(0, dataSource_->tableView(this, s));
        for (NSInteger r = 0; r < rowCount; ++r) {
            const NSIndexPath path = NSIndexPath::indexPathForRow(r, s);
            // With a delegate its answer is used for each row, and the table's own row height is
            // ignored.
            const CGFloat height = sanitisedHeight(delegate_ ? delegate_->heightForRowAtIndexPath(this, path) : rowHeight_);
            std::shared_ptr<UITableViewCell> cell;
            // The data source returns a plain pointer, and its shared owner is recovered here. A
            // cell without one counts as no cell.
            if (UITableViewCell* given = dataSource_->tableView(this, path))
                cell = std::static_pointer_cast<UITableViewCell>(given->weak_from_this().lock());
            if (cell) addSubview(cell);
            // A row without a cell is still recorded with its height, so indexes keep matching the
            // data source's.
            section.rows.push_back({cell, y, height});
            y += height;
        }

        const std::string footer = dataSource_->titleForFooterInSection(this, s);
        // Unlike headers, footers take space only when they have a title, in either style.
        if (!footer.empty()) {
            section.footer = Title{makeTitleLabel(footer), y};
            y += titledFooterHeight;
        }
        sections_.push_back(std::move(section));
    }
    contentHeight_ = y;
    placeContent();
    reloading_ = false;
}

void UITableView::loadIfNeeded() {
    if (!loaded_) reloadData();
}

void UITableView::placeContent() {
    const CGFloat width = bounds().size.width;
    // With an offset of 30, a row recorded at 44 is placed at 14.
    const CGFloat top = -contentOffset_.y;
    for (const Section& section : sections_) {
        for (const auto& title : {section.header, section.footer})
            if (title)
                title->label->setFrame(CGRectMake(UITableViewCell::margin, top + title->y,
                                                  std::max<CGFloat>(0, width - 2 * UITableViewCell::margin), titleHeight));
        for (const Row& row : section.rows)
            if (auto cell = row.cell.lock(); cell && cell->superview() == this) {
                cell->setFrame(CGRectMake(0, top + row.y, width, row.height));
                // Comparing addresses finds the section's last row; plain tables clear the mark on
                // all their cells.
                cell->setEndsSection(style_ == UITableViewStyleGrouped && &row == &section.rows.back());
            }
    }
}

void UITableView::layoutSubviews() {
    // A reload ends by placing the content, so each branch leaves the frames up to date.
    if (!loaded_)
        reloadData();
    else
        placeContent();
}

NSInteger UITableView::numberOfSections() {
    loadIfNeeded();
    return static_cast<NSInteger>(sections_.size());
}

NSInteger UITableView::numberOfRowsInSection(NSInteger section) {
    loadIfNeeded();
    if (section < 0 || section >= static_cast<NSInteger>(sections_.size())) return 0;
    return static_cast<NSInteger>(sections_[section].rows.size());
}

// Returns null for any index out of range. The pointer leads into sections_, so it must not be
// kept across a reload.
const UITableView::Row* UITableView::row(NSIndexPath indexPath) const {
    const NSInteger s = indexPath.section(), r = indexPath.row();
    if (s < 0 || s >= static_cast<NSInteger>(sections_.size())) return nullptr;
    const auto& rows = sections_[s].rows;
    if (r < 0 || r >= static_cast<NSInteger>(rows.size())) return nullptr;
    return &rows[r];
}

UITableViewCell* UITableView::cellForRowAtIndexPath(NSIndexPath indexPath) {
    loadIfNeeded();
    const Row* found = row(indexPath);
    if (!found) return nullptr;
    auto cell = found->cell.lock();
    // A cell that has since been moved to another view counts as absent.
    return cell && cell->superview() == this ? cell.get() : nullptr;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) {
    loadIfNeeded();
    if (!cell || cell->superview() != this) return std::nullopt;
    for (std::size_t s = 0; s < sections_.size(); ++s)
        for (std::size_t r = 0; r < sections_[s].rows.size(); ++r)
            if (sections_[s].rows[r].cell.lock().get() == cell) return NSIndexPath::indexPathForRow(r, s);
    return std::nullopt;
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) {
    loadIfNeeded();
    if (!(point.x >= 0 && point.x < bounds().size.width)) return std::nullopt;
    for (std::size_t s = 0; s < sections_.size(); ++s)
        for (std::size_t r = 0; r < sections_[s].rows.size(); ++r) {
            const Row& row = sections_[s].rows[r];
            // The top edge belongs to the row and the bottom edge to the next: with rows at 0 and
            // 44, each 44 high, y = 44 is the second row. A row of height 0 is never found.
            if (point.y >= row.y && point.y < row.y + row.height) return NSIndexPath::indexPathForRow(r, s);
        }
    return std::nullopt;
}

CGRect UITableView::rectForRowAtIndexPath(NSIndexPath indexPath) {
    loadIfNeeded();
    const Row* found = row(indexPath);
    // The rectangle is in content coordinates, so the scroll offset is not taken off.
    return found ? CGRectMake(0, found->y, bounds().size.width, found->height) : CGRectZero;
}

CGSize UITableView::contentSize() {
    loadIfNeeded();
    return CGSizeMake(bounds().size.width, contentHeight_);
}

void UITableView::setContentOffset(CGPoint offset) {
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return;
    // Any finite offset is accepted, even past the content; only the scroll gesture limits it.
    contentOffset_ = offset;
    placeContent();
}

void UITableView::selectRowAtIndexPath(NSIndexPath indexPath) {
    loadIfNeeded();
    // The former selection goes before the new path is checked, so a path out of range leaves
    // nothing selected.
    if (selected_) deselectRowAtIndexPath(*selected_);
    const Row* found = row(indexPath);
    if (!found) return;
    // The selection is kept by path, so a row without a cell can be selected too.
    selected_ = indexPath;
    if (auto cell = found->cell.lock()) cell->setSelected(true);
}

void UITableView::deselectRowAtIndexPath(NSIndexPath indexPath) {
    // When nothing is selected the optional differs from any path, so this also covers that case.
    if (selected_ != indexPath) return;
    selected_.reset();
    if (const Row* found = row(indexPath))
        if (auto cell = found->cell.lock()) cell->setSelected(false);
}

CGPoint UITableView::contentPoint(UITouch* touch) {
    const CGPoint point = touch->locationInView(this);
    return CGPointMake(point.x + contentOffset_.x, point.y + contentOffset_.y);
}

void UITableView::scrollGestureBegan(CGPoint point) {
    gestureStart_ = point;
    // Each move is measured from this starting offset, so rounding does not build up from move to
    // move.
    gestureStartOffset_ = contentOffset_.y;
    scrolling_ = false;
}

bool UITableView::scrollGestureMoved(CGPoint point) {
    const CGFloat moved = point.y - gestureStart_.y;
    // Once past the threshold the gesture stays a scroll, even if the finger comes back to where
    // it began.
    if (!scrolling_ && scrollEnabled_ && std::abs(moved) > dragThreshold) scrolling_ = true;
    if (!scrolling_) return false;
    const CGFloat maximum = std::max<CGFloat>(0, contentSize().height - bounds().size.height);
    // Starting at offset 20, a finger 50 points higher gives 70, if the content reaches that far.
    // Content shorter than the bounds has a maximum of 0 and stays at the top.
    setContentOffset(CGPointMake(contentOffset_.x, std::clamp<CGFloat>(gestureStartOffset_ - moved, 0, maximum)));
    return true;
}

void UITableView::touchesBegan(const std::vector<UITouch*>& touches, UIEvent* event) {
    if (touches.empty()) return;
    touchedRow_ = indexPathForRowAtPoint(contentPoint(touches.front()));
}

// A move is the scroll gesture's to follow; the selection waits for the lift.
void UITableView::touchesMoved(const std::vector<UITouch*>& touches, UIEvent* event) {}

void UITableView::touchesEnded(const std::vector<UITouch*>& touches, UIEvent* event) {
    // The remembered row is cleared before the delegate runs, so no early return or callback
    // leaves it for a later touch.
    const auto began = std::exchange(touchedRow_, std::nullopt);
    if (!began || touches.empty() || indexPathForRowAtPoint(contentPoint(touches.front())) != began) return;
    selectRowAtIndexPath(*began);
    // Only a touch tells the delegate; selectRowAtIndexPath called from code does not. The row is
    // already selected when the delegate hears of it.
    if (delegate_) delegate_->didSelectRowAtIndexPath(this, *began);
}

void UITableView::touchesCancelled(const std::vector<UITouch*>& touches, UIEvent* event) { touchedRow_.reset(); }
