/*
 * Builds one icon control per entry of a fixed table, lays them out in a grid and turns taps into
 * calls of the open handler. The icons send their action back to this view, which passes on the
 * program name that the tapped icon carries.
 */
#include "HomeScreenView.h"

#include "Device.h"

OBJC_IMPLEMENTATION(HomeScreenView, UIView, {"iconTapped:", objc::method<&HomeScreenView::iconTapped>()})

namespace {

struct Application {
    const char* name;
    const char* program;  // empty: an icon that opens nothing on this device
    double red, green, blue;
    AppIconView::Glyph glyph = AppIconView::Glyph::initial;
};

constexpr Application applications[] = {
    {"Settings", Device::settingsApp, 0.55, 0.56, 0.60, AppIconView::Glyph::gear},
    {"Clock", "", 0.10, 0.10, 0.12},
    {"Photos", "", 0.95, 0.62, 0.20},
    {"Camera", "", 0.45, 0.47, 0.50},
    {"Mail", "", 0.15, 0.50, 0.95},
    {"Notes", "", 0.98, 0.80, 0.20},
    {"Maps", "", 0.30, 0.72, 0.40},
    {"Weather", "", 0.25, 0.60, 0.90},
};

}  // namespace

UIView* HomeScreenView::initWithFrame(CGRect frame) {
    if (!UIView::initWithFrame(frame)) return nullptr;
    for (const Application& application : applications) {
        auto icon = AppIconView::alloc();
        icon->initWithName(application.name, application.program,
                           UIColor::colorWithRed(application.red, application.green, application.blue, 1),
                           application.glyph);
        // The selector text must match the one registered for the class above, since the action is
        // found by that name.
        icon->addTarget(this, "iconTapped:", UIControlEventTouchUpInside);
        icons_.push_back(icon.get());
        addSubview(icon);
    }
    return this;
}

// Fills rows from left to right in table order. In a 320 wide view a column is 80, so icon 5 goes
// to x = 80, y = 16 + 96 = 112.
void HomeScreenView::layoutSubviews() {
    const CGFloat columnWidth = bounds().size.width / columns;
    for (std::size_t i = 0; i < icons_.size(); ++i) {
        const CGFloat x = (i % columns) * columnWidth;
        const CGFloat y = topMargin + (i / columns) * rowHeight;
        icons_[i]->setFrame(CGRectMake(x, y, columnWidth, AppIconView::iconSide + 4 + AppIconView::labelHeight));
    }
}

void HomeScreenView::iconTapped(id sender) {
    auto* icon = dynamic_cast<AppIconView*>(sender);
    // A tap does nothing for an icon without a program or before a handler is set; calling an
    // empty std::function would throw.
    if (icon && !icon->application().empty() && open_) open_(icon->application());
}
