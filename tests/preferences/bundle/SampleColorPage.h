#pragma once
#include "preferences/PSListController.h"

// A page with a colour wheel and its sliders; its rows come from "Color.plist".
class SampleColorPage : public PSListController {
    OBJC_INTERFACE(SampleColorPage)
public:
    SampleColorPage() = default;
    std::shared_ptr<SpecifierList> specifiers() override;
};
