#pragma once
#include "coregraphics/CGGeometry.h"
#include "uikit/NSIndexPath.h"

class UITableView;

// What a table tells, and asks of, the object that manages its rows. The table
// does not own its delegate.
class UITableViewDelegate {
public:
    virtual ~UITableViewDelegate() = default;

    // A row's height in points, 44 unless overridden (the table's rowHeight
    // without a delegate). A height below 0 or not a number counts as 0.
    virtual CGFloat heightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) { return 44; }
    // The user tapped the row, which the table has just selected.
    virtual void didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {}
};
