#pragma once
#include <string>

#include "uikit/NSIndexPath.h"

class UITableView;
class UITableViewCell;

// What a table asks of the object that supplies its rows. The table does not
// own its data source.
class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;

    // 1 unless overridden.
    virtual NSInteger numberOfSectionsInTableView(UITableView* tableView) { return 1; }
    // Rows in the section; a count below 0 counts as 0.
    virtual NSInteger tableView(UITableView* tableView, NSInteger numberOfRowsInSection) = 0;
    // The cell of a row. The data source keeps the cell alive (a cell made by
    // alloc); the table holds it as a subview while it shows it. A null cell
    // leaves the row empty.
    virtual UITableViewCell* tableView(UITableView* tableView, NSIndexPath cellForRowAtIndexPath) = 0;
    // A section's header and footer text; "" (the default) for none.
    virtual std::string titleForHeaderInSection(UITableView* tableView, NSInteger section) { return {}; }
    virtual std::string titleForFooterInSection(UITableView* tableView, NSInteger section) { return {}; }
};
