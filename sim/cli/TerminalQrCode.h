#pragma once
#include <string>
#include <vector>

// A text as a QR code (libqrencode) drawn in a terminal, for a phone's camera
// to read: each character cell shows two rows of modules, its upper and lower
// half ('▀', '▄', '█' or a space). Light modules are drawn and dark ones left
// blank, with a quiet zone of light modules around the code: on a terminal's
// dark background, that is dark on light, as the code must be read. `colours`
// sets white on black with ANSI escapes, for a terminal whose background is light.
class TerminalQrCode {
public:
    // Light modules around the code on every side.
    static constexpr int quietZone = 4;

    // The modules, quiet zone included, row by row: true for dark.
    // std::runtime_error when the text is too long for a QR code.
    static std::vector<std::vector<bool>> modules(const std::string& text);
    // The lines to print, each ending in '\n'.
    static std::string draw(const std::string& text, bool colours);
};
