/*
 * Encodes a text as a grid of modules and prints that grid with two rows to a line of text.
 */
#include "TerminalQrCode.h"

#include <qrencode.h>

#include <memory>
#include <stdexcept>

namespace {

struct QrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

// Version 0 lets libqrencode choose the smallest code that holds the text.
std::vector<std::vector<bool>> TerminalQrCode::modules(const std::string& text) {
    // The lowest error correction keeps the code small; a screen shows it sharp.
    const std::unique_ptr<QRcode, QrFree> code(QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1));
    if (!code) throw std::runtime_error("cannot make a QR code of " + std::to_string(text.size()) + " characters");
    // The smallest code is 21 modules wide, so its side with the quiet zone is 21 + 2 * 4 = 29.
    const int side = code->width + 2 * quietZone;
    std::vector<std::vector<bool>> rows(side, std::vector<bool>(side, false));
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            rows[y + quietZone][x + quietZone] = code->data[y * code->width + x] & 1;  // bit 0: dark
    return rows;
}

std::string TerminalQrCode::draw(const std::string& text, bool colours) {
    const auto rows = modules(text);
    // QR codes have an odd width and the quiet zone adds an even number, so the last row has no
    // partner: 29 rows make 15 lines.
    const std::vector<bool> belowTheCode(rows.size(), false);  // light, under an odd last row
    std::string lines;
    for (std::size_t y = 0; y < rows.size(); y += 2) {
        const auto& upper = rows[y];
        const auto& lower = y + 1 < rows.size() ? rows[y + 1] : belowTheCode;
        if (colours) lines += "\x1b[97;40m";
        for (std::size_t x = 0; x < upper.size(); ++x) {
            const bool upperLight = !upper[x], lowerLight = !lower[x];
            lines += upperLight && lowerLight ? "\u2588" : upperLight ? "\u2580" : lowerLight ? "\u2584" : " ";
        }
        // Reset before the line break, so the black background does not run on into the next line.
        if (colours) lines += "\x1b[0m";
        lines += '\n';
    }
    return lines;
}
