#include "QuorvelView.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "QuorvelSettingsFile.h"
#include "SettingsSnapshot.h"
#include "UIColor+Additions.h"
#include "coregraphics/CGContext.h"
#include "coregraphics/CGGradient.h"
#include "foundation/NSLog.h"
#include "foundation/NSString.h"
#include "foundation/NSTimer.h"
#include "iokit/IOPowerSources.h"
#include "uikit/UIGraphics.h"

OBJC_IMPLEMENTATION(QuorvelView, UIView,
                    {"batteryLevelChanged", objc::method<&QuorvelView::batteryLevelChanged>()})
// Hosts and tools read the last reading by name, as the runtime offers any field.
[[maybe_unused]] static const bool lastReadingIvar =
    class_addIvar(QuorvelView::classObject(), "lastReading", objc::ivar(&QuorvelView::lastReading));

namespace {

struct CFReleaser {
    void operator()(CFTypeRef object) const { CFRelease(object); }
};
template <class T>
using CFHolder = std::unique_ptr<std::remove_pointer_t<T>, CFReleaser>;

// The capacity under the key; 0 when it is missing or not a number.
int32_t capacity(CFDictionaryRef description, const char* key) {
    int32_t value = 0;
    CFTypeRef number = CFDictionaryGetValue(description, CFStringMakeConstantString(key));
    if (CFGetTypeID(number) == CFNumberGetTypeID())
        CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &value);
    return value;
}

constexpr double percentScale = 100.0;
constexpr double redLimit = 0.3;
constexpr double orangeLimit = 0.65;

using ColorPair = std::pair<std::shared_ptr<UIColor>, std::shared_ptr<UIColor>>;

// The level fraction as the first percentage to look up: rounded up, saturated
// at the limits of a 32-bit integer.
int firstPercentage(double level) {
    const double percent = std::ceil(level * percentScale);
    if (std::isnan(percent)) return 0;
    if (percent <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (percent >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(percent);
}

ColorPair fallbackColors(double level) {
    std::shared_ptr<UIColor> color = level <= redLimit      ? UIColor::redColor()
                                     : level <= orangeLimit ? UIColor::orangeColor()
                                                            : UIColor::greenColor();
    return {color, color};
}

// The static colour of the first percentage at or above the level that has a
// colour text in the settings; the first such key ends the search even when its
// text is no colour.
std::optional<std::shared_ptr<UIColor>> staticColor(double level) {
    const int start = firstPercentage(level);
    if (start > QuorvelSettingsFile::lastPercentage) return std::nullopt;
    for (int percentage = start; percentage <= QuorvelSettingsFile::lastPercentage; ++percentage)
        if (auto text = settingsText(NSString::stringWithFormat("%d", percentage)))
            return add_colorWithRGBAHexString(text);
    return std::nullopt;
}

// Gradient mode pairs the full colour (first) with the empty colour (second);
// otherwise both are the static colour, or the fallback colour by level. A pair
// that cannot be completed, because a text is missing or is no colour, paints
// the fallback colour instead.
ColorPair chooseColors(bool useGradient, double level) {
    ColorPair pair;
    if (useGradient) {
        pair = {add_colorWithRGBAHexString(settingsText(QuorvelSettingsFile::fullColor.name)),
                add_colorWithRGBAHexString(settingsText(QuorvelSettingsFile::emptyColor.name))};
    } else if (auto color = staticColor(level)) {
        pair = {*color, *color};
    } else {
        return fallbackColors(level);
    }
    if (!pair.first || !pair.second) return fallbackColors(level);
    return pair;
}

}  // namespace

UIView* QuorvelView::initWithFrame(CGRect frame) {
    if (!UIView::initWithFrame(frame)) return nullptr;
    setBackgroundColor(UIColor::clearColor());
    setup();
    return this;
}

void QuorvelView::setup() {
    lastReading = batteryLevel();
    NSTimer::scheduledTimerWithTimeInterval(samplingInterval, shared_from_this(), "batteryLevelChanged", nullptr,
                                            true);
}

double QuorvelView::batteryLevel() {
    // Both copies are released on every way out.
    CFHolder<CFTypeRef> info(IOPSCopyPowerSourcesInfo());
    CFHolder<CFArrayRef> sources(IOPSCopyPowerSourcesList(info.get()));

    const int32_t count = static_cast<int32_t>(CFArrayGetCount(sources.get()));
    if (count == 0) {
        NSLog("Error in CFArrayGetCount");
        return failedReading;
    }
    CFDictionaryRef description = IOPSGetPowerSourceDescription(info.get(), CFArrayGetValueAtIndex(sources.get(), 0));
    if (!description) {
        NSLog("Error in IOPSGetPowerSourceDescription");
        return failedReading;
    }
    const int32_t current = capacity(description, kIOPSCurrentCapacityKey);
    const int32_t maximum = capacity(description, kIOPSMaxCapacityKey);
    // Without a maximum the fraction would be infinite or not a number, and a
    // not-a-number reading could never be replaced.
    if (maximum == 0) return failedReading;
    return static_cast<double>(current) / static_cast<double>(maximum);
}

void QuorvelView::batteryLevelChanged() {
    const double reading = batteryLevel();
    const double difference = lastReading - reading;
    if (difference > redrawThreshold || difference < -redrawThreshold) {
        lastReading = reading;
        setNeedsDisplay();
    }
}

// Paints a horizontal two-stop gradient over the left part of the view, as wide as
// the level fraction of its width. The gradient's axis spans the whole width from
// right to left: the pair's first colour lies at the right edge, the second at
// the left. The rect is not used: every pass paints the whole bar.
void QuorvelView::drawRect(CGRect rect) {
    const double level = lastReading;
    if (!std::isfinite(level)) return;

    const bool useGradient = settingsBoolean(QuorvelSettingsFile::useGradient.name);
    CGColorSpaceRef colorSpace = CGColorSpaceCreateDeviceRGB();
    CGContextRef context = UIGraphicsGetCurrentContext();
    const ColorPair pair = chooseColors(useGradient, level);

    const CGFloat locations[] = {0.0, 1.0};
    CGGradientRef gradient =
        CGGradientCreateWithColors(colorSpace, {pair.first->CGColor(), pair.second->CGColor()}, locations);

    const CGRect b = bounds();
    CGContextSaveGState(context);
    CGContextClipToRect(context, CGRectMake(0, 0, b.size.width * level, b.size.height));
    CGContextDrawLinearGradient(context, gradient, CGPointMake(b.size.width, b.size.height * 0.5),
                                CGPointMake(0, b.size.height * 0.5), 0);
    CGContextRestoreGState(context);
    CGGradientRelease(gradient);
    CGColorSpaceRelease(colorSpace);
}
