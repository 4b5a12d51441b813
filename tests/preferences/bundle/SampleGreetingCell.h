#pragma once
#include "preferences/PSTableCell.h"

// A custom cell that shows, as its detail, text from a function of an injected
// library that the bundle does not link against.
class SampleGreetingCell : public PSTableCell {
    OBJC_INTERFACE(SampleGreetingCell)
public:
    SampleGreetingCell() = default;
    UITableViewCell* initWithStyle(NSInteger style, const std::string& reuseIdentifier) override;
};
