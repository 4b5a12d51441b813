/*
 * Packs a screen update into one binary message: a 16-byte header, then each tile's 16-byte header
 * and data, appended in layout order. The put helpers build on one another and write the low byte
 * first whatever the host's byte order, so 640 (0x0280) goes out as 0x80, 0x02.
 */
#include "ScreenUpdateMessage.h"

#include "PngEncoder.h"
#include "objc/ProgrammerError.h"

namespace {

// Keeps the low 16 bits; a count or coordinate above 65535 would lose its upper part.
void put16(std::string& out, std::uint32_t value) {
    out += char(value & 0xff);
    out += char((value >> 8) & 0xff);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

void put64(std::string& out, std::uint64_t value) {
    put32(out, std::uint32_t(value));
    put32(out, std::uint32_t(value >> 32));
}

}  // namespace

std::string ScreenUpdateMessage::encode(const ScreenUpdate& update) {
    std::string out;
    out += char(format);
    out += char(0);
    put16(out, std::uint32_t(update.tiles.size()));
    put16(out, std::uint32_t(update.pixelWidth));
    put16(out, std::uint32_t(update.pixelHeight));
    put64(out, update.sequence);
    for (const ScreenTile& tile : update.tiles) {
        const ScreenRect& rect = tile.rect;
        // Widened to size_t before multiplying, so the product is not computed in int.
        if (tile.rgba.size() != std::size_t(rect.width) * rect.height * 4)
            programmerError("ScreenUpdateMessage::encode", "a tile's pixels do not fill its rectangle", "give each tile width * height * 4 bytes");
        std::string packed;
        Encoding encoding = Encoding::raw;
        // A 102 x 62 tile has 25296 bytes and skips the encoder; a 640 x 1136 one has 2908160 and
        // is tried as PNG. An empty or no smaller PNG leaves the tile raw.
        if (tile.rgba.size() > largestRawTile) {
            packed = PngEncoder::encode(rect.width, rect.height, tile.rgba.data());
            if (!packed.empty() && packed.size() < tile.rgba.size()) encoding = Encoding::png;
        }
        put16(out, std::uint32_t(rect.x));
        put16(out, std::uint32_t(rect.y));
        put16(out, std::uint32_t(rect.width));
        put16(out, std::uint32_t(rect.height));
        out += char(encoding);
        // Pads the tile header: 8 bytes of rectangle, 1 of encoding, 3 here and 4 of byte count
        // make 16.
        out.append(3, '\0');
        if (encoding == Encoding::png) {
            put32(out, std::uint32_t(packed.size()));
            out += packed;
        } else {
            put32(out, std::uint32_t(tile.rgba.size()));
            out.append(reinterpret_cast<const char*>(tile.rgba.data()), tile.rgba.size());
        }
    }
    return out;
}
