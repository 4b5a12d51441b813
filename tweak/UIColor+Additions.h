#pragma once
// Colour operations added to UIColor. Every one keeps no state and leaves its
// receiver unchanged. Colours are told apart by their component count: 2 for a
// grey colour (white, alpha), 4 for an RGB colour (red, green, blue, alpha).
//
// ARGB value: 0xAARRGGBB, each component scaled from 0..1 to 0..255.
// RGB value: 0x00RRGGBB; the top byte is ignored when read and 0 when made.
// Hex text: the value formatted with "%x" (lower case, no prefix, no leading
// zeros), the form in which the settings file stores colours.
//
// Class operations take the receiver's place with nothing; instance operations
// take the receiver as their first argument.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "uikit/UIColor.h"

// The category is what the tweak library exports: the settings bundle's
// references to it are resolved by name when the bundle is loaded.
#define ADD_EXPORT [[gnu::visibility("default")]]

// Class operations: each gives a new colour, or null where said.
ADD_EXPORT std::shared_ptr<UIColor> add_colorWithRGBHexValue(uint32_t value);   // alpha 1
ADD_EXPORT std::shared_ptr<UIColor> add_colorWithRGBAHexValue(uint32_t value);
// Read a hexadecimal number from the front of the text (white space skipped, an
// optional "0x", the tail ignored); null for no text or when no number is there.
ADD_EXPORT std::shared_ptr<UIColor> add_colorWithRGBHexString(const std::optional<std::string>& text);  // alpha 1
ADD_EXPORT std::shared_ptr<UIColor> add_colorWithRGBAHexString(const std::optional<std::string>& text);
// Components on a 0..255 scale, neither rounded nor clamped.
ADD_EXPORT std::shared_ptr<UIColor> add_colorWithRed255(CGFloat red, CGFloat green, CGFloat blue);
ADD_EXPORT std::shared_ptr<UIColor> add_colorWithRed255(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);

// Instance operations.
// Store the value and give true; give false without writing for a colour that
// is neither grey nor RGB.
ADD_EXPORT bool add_getRGBHexValue(const UIColor& color, uint32_t* value);
ADD_EXPORT bool add_getRGBAHexValue(const UIColor& color, uint32_t* value);
// The values the getters store, or 0 where they fail.
ADD_EXPORT uint32_t add_RGBHexValue(const UIColor& color);
ADD_EXPORT uint32_t add_RGBAHexValue(const UIColor& color);
// The values the getters store as hex text, or nothing where they fail.
ADD_EXPORT std::optional<std::string> add_RGBHexString(const UIColor& color);
ADD_EXPORT std::optional<std::string> add_RGBAHexString(const UIColor& color);
// Grey by the weights 0.2989 red, 0.587 green, 0.114 blue; alpha kept.
ADD_EXPORT std::shared_ptr<UIColor> add_grayColor(const UIColor& color);
// The colour with another saturation (or brightness); hue and alpha kept.
ADD_EXPORT std::shared_ptr<UIColor> add_colorWithSaturation(const UIColor& color, CGFloat saturation);
ADD_EXPORT std::shared_ptr<UIColor> add_colorWithBrightness(const UIColor& color, CGFloat brightness);
// Each channel moved the fraction `value` of the way toward 1 (lighter) or
// scaled by 1 - value (darker); an RGB colour, nothing clamped.
ADD_EXPORT std::shared_ptr<UIColor> add_lighterColorWithValue(const UIColor& color, CGFloat value);
ADD_EXPORT std::shared_ptr<UIColor> add_darkerColorWithValue(const UIColor& color, CGFloat value);
// Light when the weighted lightness is above 0.8 in single precision.
ADD_EXPORT bool add_isLightColor(const UIColor& color);
ADD_EXPORT bool add_isDarkColor(const UIColor& color);
