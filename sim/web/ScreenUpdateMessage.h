#pragma once
#include <cstdint>
#include <string>

#include "ScreenUpdate.h"

// A screen update as the stream (/api/stream) sends it to the page: one binary
// WebSocket message, all numbers little-endian. The page's ScreenUpdateReader.js
// reads the same layout.
//
//   offset  size  field
//   0       1     format: 1
//   1       1     reserved, 0
//   2       2     tile count
//   4       2     screen width in pixels
//   6       2     screen height in pixels
//   8       8     sequence: the screen's sequence the update brings the page to
//   16            the tiles, one after the other:
//     0     2     x           pixels from the screen's left edge
//     2     2     y           pixels from its top
//     4     2     width
//     6     2     height
//     8     1     encoding:   0 raw, 1 PNG
//     9     3     reserved, 0
//     12    4     byte count of the data that follows
//     16          the data: raw, straight (not premultiplied) RGBA, rows of
//                 width * 4 bytes, top row first, as the canvas's ImageData
//                 holds them; or a PNG of those pixels
//
// Small tiles go raw, ready for putImageData; larger ones as PNG (PngEncoder,
// zlib's fastest level after a row filter), which the page decodes off its
// main thread with createImageBitmap, unless that would not make them smaller.
// Measured on a whole 640 x 1136 screen of the Settings app: raw deflate at
// the fastest level took 22 ms and 45 KB, PNG 8 ms and 56 KB. A PNG tile
// costs the page a round trip to its decoder, 2.5 to 3.5 ms in Chromium here
// even for a switch's 102 x 62 pixels, against 0.1 ms to put the same tile
// raw: tiles up to 64 KiB (a 128 x 128 square) go raw, so a tap on a
// control brings about 25 KB and shows at once.
class ScreenUpdateMessage {
public:
    static constexpr std::uint8_t format = 1;
    static constexpr std::size_t headerSize = 16;
    static constexpr std::size_t tileHeaderSize = 16;
    enum class Encoding : std::uint8_t { raw = 0, png = 1 };
    // Tiles of at most this many bytes go raw.
    static constexpr std::size_t largestRawTile = 64 * 1024;

    static std::string encode(const ScreenUpdate& update);
};
