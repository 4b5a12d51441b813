#pragma once
#include <string>

#include "preferences/PSListController.h"

// The bundle's main page: its rows come from "Root.plist".
class SamplePage : public PSListController {
    OBJC_INTERFACE(SamplePage)
public:
    SamplePage() = default;

    std::shared_ptr<SpecifierList> specifiers() override;

    // Button actions, sent by name: one without arguments and one that takes the
    // row's specifier.
    void resetCounter();
    void remember(id specifier);

    int resets() const { return resets_; }
    const std::string& remembered() const { return remembered_; }

private:
    int resets_ = 0;
    std::string remembered_;
};
