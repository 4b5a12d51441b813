#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppIconView.h"

// The home screen's page of application icons, four to a row. Tapping an icon
// that names an application asks for it to be opened.
class HomeScreenView : public UIView {
    OBJC_INTERFACE(HomeScreenView)
public:
    using OpenHandler = std::function<void(const std::string& application)>;

    static constexpr int columns = 4;
    static constexpr CGFloat rowHeight = 96;
    static constexpr CGFloat topMargin = 16;

    HomeScreenView() = default;

    // The icons of the applications on the device, Settings (which opens the
    // Settings app's program, Device::settingsApp) first.
    UIView* initWithFrame(CGRect frame) override;
    void setOpenHandler(OpenHandler handler) { open_ = std::move(handler); }

    void layoutSubviews() override;
    // The action of every icon.
    void iconTapped(id sender);

private:
    std::vector<AppIconView*> icons_;  // owned as subviews
    OpenHandler open_;
};
