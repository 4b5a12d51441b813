#include "QuorvelView.h"

#include <cmath>
#include <memory>

#include "SettingsSnapshot.h"
#include "coregraphics/CGContext.h"
#include "foundation/NSLog.h"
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
int32_t capacity(CFDictionaryRef description, CFStringRef key) {
    int32_t value = 0;
    CFTypeRef number = CFDictionaryGetValue(description, key);
    if (CFGetTypeID(number) == CFNumberGetTypeID())
        CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &value);
    return value;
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
    // Made once, as the phone's constant strings are.
    static const CFStringRef currentKey = CFStringMakeConstantString(kIOPSCurrentCapacityKey);
    static const CFStringRef maximumKey = CFStringMakeConstantString(kIOPSMaxCapacityKey);
    const int32_t current = capacity(description, currentKey);
    const int32_t maximum = capacity(description, maximumKey);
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
    // The strip is the level's part of the width: a failed reading (-1), an
    // empty battery or any other level at or below 0 paints nothing, and so
    // needs no colour; nor does a level that is no finite number.
    if (!(level > 0) || !std::isfinite(level)) return;
    const BarPaint& paint = barSettings().paintFor(level);

    CGContextRef context = UIGraphicsGetCurrentContext();
    const CGRect b = bounds();
    CGContextSaveGState(context);
    CGContextClipToRect(context, CGRectMake(0, 0, b.size.width * level, b.size.height));
    CGContextDrawLinearGradient(context, paint.gradient(), CGPointMake(b.size.width, b.size.height * 0.5),
                                CGPointMake(0, b.size.height * 0.5), 0);
    CGContextRestoreGState(context);
}
