#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A video file read back through FFmpeg's decoder, as a browser would play it:
// each picture with the millisecond it starts at, its pixels as 0xAARRGGBB.
struct DecodedVideo {
    struct Picture {
        std::int64_t ms = 0;
        std::vector<std::uint32_t> pixels;  // width * height, top row first
    };

    std::string codec;        // "vp9"
    std::string pixelFormat;  // "yuv444p"
    int width = 0, height = 0;
    std::int64_t durationMs = 0;  // the container's length
    std::vector<Picture> pictures;

    // Throws std::runtime_error when the file cannot be read.
    static DecodedVideo read(const std::filesystem::path& file);

    std::uint32_t pixel(std::size_t picture, int x, int y) const { return pictures.at(picture).pixels.at(std::size_t(y) * width + x); }
};

// Whether each of the two colours' channels differ by at most `tolerance`.
bool closeColours(std::uint32_t a, std::uint32_t b, int tolerance);
