#pragma once
// What the bar's layout and drawing need of the settings, read once from the
// settings snapshot when it is loaded, and the two decisions made from it: where
// the bar lies in a status bar, and how it is coloured at a charge level. The
// decisions read nothing but their arguments and the readings, so a test can
// ask them without a file, a status bar or a drawing context.

#include <array>
#include <memory>
#include <vector>

#include "QuorvelSettingsFile.h"
#include "coregraphics/CGGradient.h"
#include "foundation/PlistNode.h"
#include "uikit/UIColor.h"

// One way of colouring the bar: an ordered colour pair and the two-stop
// gradient made from it, the first colour at location 0 and the second at 1.
// In the static and fallback modes both colours are the same.
class BarPaint {
public:
    BarPaint(std::shared_ptr<UIColor> first, std::shared_ptr<UIColor> second);
    ~BarPaint();
    BarPaint(const BarPaint&) = delete;
    BarPaint& operator=(const BarPaint&) = delete;

    const UIColor& first() const { return *first_; }
    const UIColor& second() const { return *second_; }
    CGGradientRef gradient() const { return gradient_; }

private:
    std::shared_ptr<UIColor> first_;
    std::shared_ptr<UIColor> second_;
    CGGradientRef gradient_;  // owned
};

class BarSettings {
public:
    using BarPosition = QuorvelSettingsFile::BarPosition;

    // The readings of a dictionary of settings; a missing dictionary (no
    // settings file) reads every key as absent.
    explicit BarSettings(PlistNode settings = PlistNode());
    BarSettings(const BarSettings&) = delete;
    BarSettings& operator=(const BarSettings&) = delete;

    bool enabled() const { return enabled_; }
    CGFloat height() const { return height_; }
    BarPosition position() const { return position_; }
    bool useGradient() const { return useGradient_; }

    // The bar's frame in a status bar with these bounds: over the full width, at
    // the configured height, at the top, in the middle or at the bottom. Neither
    // rounded nor limited to the status bar.
    CGRect frameIn(CGRect statusBarBounds) const;

    // How to colour the bar at a level fraction. With the gradient on: the full
    // colour paired with the empty colour. Otherwise the static colour of the
    // first percentage key at or above the level (the level rounded up to whole
    // percent), or else the built-in colour by level: red up to 0.3, orange up
    // to 0.65, green above. A pair that cannot be completed, because a text is
    // missing or is no colour, takes the built-in colour too. The search never
    // leaves the keys "1" to "100": a level at or below 0, which paints nothing,
    // starts it at "1"; one above 1 skips it.
    const BarPaint& paintFor(double level) const;

private:
    void readGradientColours(PlistNode settings);
    void readStaticColours(PlistNode settings);
    static const BarPaint& builtInPaintFor(double level);
    const BarPaint* addPaint(std::shared_ptr<UIColor> first, std::shared_ptr<UIColor> second);

    bool enabled_;
    CGFloat height_;
    BarPosition position_;
    bool useGradient_;

    std::vector<std::unique_ptr<BarPaint>> paints_;  // every paint below
    // With the gradient on: null when the pair is not complete. Off: null.
    const BarPaint* gradient_ = nullptr;
    // With the gradient off, by the percentage the search starts at, 0 to 100:
    // the paint of the first key at or above it (and at or above "1"); null
    // when there is none or its text is no colour. On: all null.
    std::array<const BarPaint*, QuorvelSettingsFile::lastPercentage + 1> staticPaints_{};
};
