// The QR code `run --listen` prints: a real QR code's structure around
// libqrencode's modules, and a drawing in half blocks that reads back as the
// same modules, light ones drawn.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TerminalQrCode.h"

namespace {

using Modules = std::vector<std::vector<bool>>;

// A finder pattern with its top left corner at (x, y): a dark 7x7 ring, a
// light 5x5 ring, a dark 3x3 centre, and a light separator around it.
bool finderAt(const Modules& m, int x, int y) {
    for (int dy = -1; dy <= 7; ++dy)
        for (int dx = -1; dx <= 7; ++dx) {
            const int ring = std::max(std::abs(dx - 3), std::abs(dy - 3));  // 0 centre .. 4 separator
            const bool dark = ring <= 1 || ring == 3;
            if (m[y + dy][x + dx] != dark) return false;
        }
    return true;
}

// The modules a drawing shows, light ones being the drawn halves.
Modules readBack(const std::string& drawing, std::size_t side) {
    Modules m;
    std::size_t at = 0;
    while (at < drawing.size()) {
        const std::size_t end = drawing.find('\n', at);
        std::vector<bool> upper, lower;
        for (std::size_t i = at; i < end;) {
            const std::string cell = drawing.substr(i, drawing[i] == ' ' ? 1 : 3);
            i += cell.size();
            upper.push_back(!(cell == "\u2588" || cell == "\u2580"));
            lower.push_back(!(cell == "\u2588" || cell == "\u2584"));
        }
        m.push_back(upper);
        if (m.size() < side) m.push_back(lower);
        at = end + 1;
    }
    return m;
}

TEST(TerminalQrCodeTest, IsAQrCodeWithItsQuietZoneAndDrawsAsItsModules) {
    for (const std::string& text : std::vector<std::string>{
             "http://127.0.0.2:8080/?token=0123456789abcdef0123456789abcdef0123456789abcdef",
             "http://[fe80::1]:65535/?token=" + std::string(48, 'f'), "x"}) {
        const Modules m = TerminalQrCode::modules(text);
        const int side = int(m.size());
        const int code = side - 2 * TerminalQrCode::quietZone;
        EXPECT_EQ((code - 21) % 4, 0) << "a QR code is 21 + 4k modules wide: " << code;
        for (const auto& row : m) ASSERT_EQ(int(row.size()), side);
        for (int i = 0; i < side; ++i)
            for (int q = 0; q < TerminalQrCode::quietZone; ++q)
                ASSERT_TRUE(!m[q][i] && !m[side - 1 - q][i] && !m[i][q] && !m[i][side - 1 - q]) << "quiet zone";
        const int near = TerminalQrCode::quietZone, far = side - TerminalQrCode::quietZone - 7;
        EXPECT_TRUE(finderAt(m, near, near) && finderAt(m, far, near) && finderAt(m, near, far)) << text;
        for (int i = 8; i < code - 8; ++i) EXPECT_EQ(m[near + 6][near + i], i % 2 == 0) << "timing pattern at " << i;

        const std::string plain = TerminalQrCode::draw(text, false);
        EXPECT_EQ(plain.find('\x1b'), std::string::npos);
        EXPECT_EQ(readBack(plain, m.size()), m) << plain;
        const std::string coloured = TerminalQrCode::draw(text, true);
        EXPECT_TRUE(coloured.starts_with("\x1b[97;40m")) << "white on black, whatever the terminal's own colours";
        EXPECT_TRUE(coloured.ends_with("\x1b[0m\n"));
    }
    EXPECT_THROW(TerminalQrCode::modules(std::string(8000, 'a')), std::runtime_error);
}

}  // namespace
