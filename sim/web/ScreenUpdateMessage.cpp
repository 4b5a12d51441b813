#include "ScreenUpdateMessage.h"

#include <zlib.h>

#include "objc/ProgrammerError.h"

namespace {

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

// Raw deflate (no zlib header) at the fastest level; empty when it fails.
std::string deflated(const std::vector<std::uint8_t>& bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&stream, uLong(bytes.size())), '\0');
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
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
        if (tile.rgba.size() != std::size_t(rect.width) * rect.height * 4)
            programmerError("ScreenUpdateMessage::encode", "a tile's pixels do not fill its rectangle", "give each tile width * height * 4 bytes");
        std::string packed;
        Encoding encoding = Encoding::raw;
        if (tile.rgba.size() > largestRawTile) {
            packed = deflated(tile.rgba);
            if (!packed.empty() && packed.size() < tile.rgba.size()) encoding = Encoding::deflate;
        }
        put16(out, std::uint32_t(rect.x));
        put16(out, std::uint32_t(rect.y));
        put16(out, std::uint32_t(rect.width));
        put16(out, std::uint32_t(rect.height));
        out += char(encoding);
        out.append(3, '\0');
        if (encoding == Encoding::deflate) {
            put32(out, std::uint32_t(packed.size()));
            out += packed;
        } else {
            put32(out, std::uint32_t(tile.rgba.size()));
            out.append(reinterpret_cast<const char*>(tile.rgba.data()), tile.rgba.size());
        }
    }
    return out;
}
