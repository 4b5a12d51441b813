#include "BarSettings.h"

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "UIColor+Additions.h"

namespace keys = QuorvelSettingsFile;

namespace {

constexpr double percentScale = 100.0;
constexpr double redLimit = 0.3;
constexpr double orangeLimit = 0.65;

// The level fraction as the first percentage to look up: rounded up, saturated
// at the limits of a 32-bit integer; not a number gives 0.
int firstPercentage(double level) {
    const double percent = std::ceil(level * percentScale);
    if (std::isnan(percent)) return 0;
    if (percent <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (percent >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(percent);
}

}  // namespace

BarPaint::BarPaint(std::shared_ptr<UIColor> first, std::shared_ptr<UIColor> second)
    : first_(std::move(first)), second_(std::move(second)) {
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    const CGFloat locations[] = {0.0, 1.0};
    gradient_ = CGGradientCreateWithColors(space, {first_->CGColor(), second_->CGColor()}, locations);
    CGColorSpaceRelease(space);
}

BarPaint::~BarPaint() { CGGradientRelease(gradient_); }

BarSettings::BarSettings(PlistNode settings)
    : enabled_(keys::enabled.read(settings)),
      height_(keys::barHeight.read(settings)),
      position_(keys::vertPos.read(settings)),
      useGradient_(keys::useGradient.read(settings)) {
    // The snapshot never changes, nor does the mode: only the colours that
    // the mode paints with are read.
    if (useGradient_) readGradientColours(settings);
    else readStaticColours(settings);
}

void BarSettings::readGradientColours(PlistNode settings) {
    auto full = add_colorWithRGBAHexString(keys::fullColor.read(settings));
    auto empty = add_colorWithRGBAHexString(keys::emptyColor.read(settings));
    if (full && empty) gradient_ = addPaint(full, empty);
}

void BarSettings::readStaticColours(PlistNode settings) {
    // Each percentage's paint is the one of the first key at or above it, so one
    // sweep down from the last key fills them all. A key whose text is no colour
    // still ends the search: it leaves no paint. Texts repeat often (a user
    // gives many percentages one colour); each distinct text is made once.
    struct StaticKey {
        bool present = false;
        std::optional<std::string> text;  // nothing when the value is no text
    };
    std::array<StaticKey, keys::lastPercentage + 1> staticKeys;
    // One pass over the entries; a key that a file holds twice reads as its
    // first entry, as a lookup finds it.
    settings.enumerateKeysAndObjects([&](std::string_view key, PlistNode value) {
        if (auto percentage = keys::percentageOfKey(key); percentage && !staticKeys[*percentage].present)
            staticKeys[*percentage] = {true, value.string()};
    });
    std::map<std::string_view, const BarPaint*> paintOfText;
    const BarPaint* found = nullptr;
    for (int percentage = keys::lastPercentage; percentage >= keys::firstPercentage; --percentage) {
        if (const StaticKey& key = staticKeys[percentage]; key.present) {
            auto known = key.text ? paintOfText.find(*key.text) : paintOfText.end();
            if (known != paintOfText.end()) {
                found = known->second;
            } else {
                auto color = add_colorWithRGBAHexString(key.text);
                found = color ? addPaint(color, color) : nullptr;
                if (key.text) paintOfText.emplace(*key.text, found);
            }
        }
        staticPaints_[percentage] = found;
    }
    staticPaints_[0] = found;
}

const BarPaint* BarSettings::addPaint(std::shared_ptr<UIColor> first, std::shared_ptr<UIColor> second) {
    paints_.push_back(std::make_unique<BarPaint>(std::move(first), std::move(second)));
    return paints_.back().get();
}

CGRect BarSettings::frameIn(CGRect statusBarBounds) const {
    const CGFloat statusBarHeight = statusBarBounds.size.height;
    CGFloat y = 0;
    switch (position_) {
    case BarPosition::top: y = 0; break;
    case BarPosition::middle: y = statusBarHeight * 0.5 - height_ * 0.5; break;
    case BarPosition::bottom: y = statusBarHeight - height_; break;
    }
    return CGRectMake(0, y, statusBarBounds.size.width, height_);
}

const BarPaint& BarSettings::paintFor(double level) const {
    if (useGradient_) return gradient_ ? *gradient_ : builtInPaintFor(level);
    const int start = firstPercentage(level);
    if (start > keys::lastPercentage) return builtInPaintFor(level);
    const BarPaint* paint = staticPaints_[std::max(start, 0)];
    return paint ? *paint : builtInPaintFor(level);
}

// The built-in colours, each both members of its pair. Both limits belong to
// the lower colour; a level that is not a number is green.
const BarPaint& BarSettings::builtInPaintFor(double level) {
    static const BarPaint red(UIColor::redColor(), UIColor::redColor());
    static const BarPaint orange(UIColor::orangeColor(), UIColor::orangeColor());
    static const BarPaint green(UIColor::greenColor(), UIColor::greenColor());
    if (level <= redLimit) return red;
    if (level <= orangeLimit) return orange;
    return green;
}
