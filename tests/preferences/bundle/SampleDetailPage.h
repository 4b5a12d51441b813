#pragma once
#include "preferences/PSListController.h"

// A page opened from the main page by class name; its rows come from "Detail.plist".
class SampleDetailPage : public PSListController {
    OBJC_INTERFACE(SampleDetailPage)
public:
    SampleDetailPage() = default;
    std::shared_ptr<SpecifierList> specifiers() override;
};
