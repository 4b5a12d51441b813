#pragma once
// Settings files' entries that more than one suite decides or draws with.

#include <string>

namespace SettingsBodies {

// A gradient from red (empty, on the left) to green (full, on the right).
inline const std::string gradient =
    "<key>useGradient</key><true/><key>fullColor</key><string>ff00ff00</string>"
    "<key>emptyColor</key><string>ffff0000</string>";

// Static colours: #123456 up to 40 %, blue up to 60 %, white up to 80 %.
inline const std::string staticColors =
    "<key>60</key><string>ff0000ff</string><key>80</key><string>ffffffff</string>"
    "<key>40</key><string>ff123456</string>";

}  // namespace SettingsBodies
