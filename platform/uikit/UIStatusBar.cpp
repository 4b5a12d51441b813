/*
 * Fills a bar with signal, time and battery items and keeps the last two current. The item
 * pointers are plain ones into views the bar holds as subviews, and null means the item is absent,
 * which the updating methods check. The clock runs on one-shot timers: minuteChanged sets the text
 * and schedules its own next call for the coming minute. Battery state is read afresh on each
 * powerSourcesChanged.
 */
#include "uikit/UIStatusBar.h"

#include <optional>

#include "foundation/NSDate.h"
#include "foundation/NSTimer.h"
#include "iokit/IOPowerSources.h"

// The timer calls minuteChanged by this name, so the entry and the selector given to NSTimer must
// match.
OBJC_IMPLEMENTATION(UIStatusBar, UIView, {"minuteChanged", objc::method<&UIStatusBar::minuteChanged>()})

namespace {

UIStatusBarItemView* addItem(UIView* bar, UIStatusBarItemView::Kind kind) {
    auto item = UIStatusBarItemView::alloc();
    item->initWithKind(kind);
    bar->addSubview(item);
    // The local shared pointer ends here, so the result is good only while the item stays in the
    // bar.
    return item.get();
}

// A number of a power source's description, as a double.
std::optional<double> numberIn(CFDictionaryRef description, const char* key) {
    CFTypeRef value = CFDictionaryGetValue(description, CFSTR(key));
    double number = 0;
    // A value of another type counts as unreadable. Integer numbers are fine, as CFNumberGetValue
    // converts them to double.
    if (CFGetTypeID(value) != CFNumberGetTypeID()) return std::nullopt;
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberFloat64Type, &number);
    return number;
}

struct BatteryReading {
    std::optional<double> level;
    bool charging = false;
};

// The first power source's charge; no level when there is none or its
// capacities cannot be read.
BatteryReading readBattery() {
    BatteryReading reading;
    CFTypeRef info = IOPSCopyPowerSourcesInfo();
    CFArrayRef sources = IOPSCopyPowerSourcesList(info);
    CFDictionaryRef description =
        CFArrayGetCount(sources) > 0 ? IOPSGetPowerSourceDescription(info, CFArrayGetValueAtIndex(sources, 0)) : nullptr;
    if (description) {
        const auto current = numberIn(description, kIOPSCurrentCapacityKey);
        const auto maximum = numberIn(description, kIOPSMaxCapacityKey);
        // A fraction, not a percentage: 40 of 50 gives 0.8. A maximum of zero leaves the level
        // unset.
        if (current && maximum && *maximum > 0) reading.level = *current / *maximum;
        CFTypeRef charging = CFDictionaryGetValue(description, CFSTR(kIOPSIsChargingKey));
        reading.charging = CFGetTypeID(charging) == CFBooleanGetTypeID() &&
                           CFBooleanGetValue(static_cast<CFBooleanRef>(charging));
    }
    // The description is borrowed, not owned, so the releases wait until everything has been read
    // from it.
    CFRelease(sources);
    CFRelease(info);
    return reading;
}

}  // namespace

UIView* UIStatusBar::initWithFrame(CGRect frame) {
    if (!UIView::initWithFrame(frame)) return nullptr;
    setBackgroundColor(UIColor::blackColor());
    signal_ = addItem(this, UIStatusBarItemView::Kind::signal);
    time_ = addItem(this, UIStatusBarItemView::Kind::time);
    battery_ = addItem(this, UIStatusBarItemView::Kind::battery);
    powerSourcesChanged();
    // Starts the timer chain. It uses shared_from_this, so the bar must already be owned by a
    // shared pointer when it is initialised.
    minuteChanged();
    return this;
}

void UIStatusBar::layoutSubviews() {
    const CGRect b = bounds();
    const CGFloat height = b.size.height;
    if (signal_) signal_->setFrame(CGRectMake(6, 0, 40, height));
    // Half of the item's 60 points lies on each side of the middle: in a bar 320 wide it spans 130
    // to 190.
    if (time_) time_->setFrame(CGRectMake(b.size.width * 0.5 - 30, 0, 60, height));
    if (battery_) battery_->setFrame(CGRectMake(b.size.width - 6 - 34, 0, 34, height));
}

void UIStatusBar::removeItems() {
    for (UIStatusBarItemView* item : {signal_, time_, battery_})
        if (item) item->removeFromSuperview();
    // Removal may destroy the items, so the pointers are cleared at once. With time_ null, a timer
    // still pending fires once more without scheduling another, and the chain ends.
    signal_ = time_ = battery_ = nullptr;
    setBackgroundColor(UIColor::clearColor());
}

void UIStatusBar::minuteChanged() {
    // Without a date no timer is scheduled either; a later significantTimeChange can start the
    // chain.
    if (!time_ || !NSDate::hasDate()) return;
    const double now = NSDate::timeIntervalSince1970();
    time_->setTimeText(NSDate::timeText(now, NSDate::secondsFromGMT()));
    // Measured anew each time and not repeating, so delays do not add up: 20 seconds into a
    // minute, the next call is due in about 40.
    minuteTimer_ = NSTimer::scheduledTimerWithTimeInterval(NSDate::secondsToNextMinute(now, NSDate::secondsFromGMT()),
                                                           shared_from_this(), "minuteChanged", nullptr, false);
}

void UIStatusBar::significantTimeChange() {
    // The pending timer was timed by the old clock. Dropping it first also keeps a second chain
    // from running beside the new one. The reference is weak, so a timer that is already gone is
    // skipped.
    if (auto timed = minuteTimer_.lock()) timed->invalidate();
    minuteChanged();
}

void UIStatusBar::powerSourcesChanged() {
    if (!battery_) return;
    const BatteryReading reading = readBattery();
    battery_->setBattery(reading.level, reading.charging);
}
