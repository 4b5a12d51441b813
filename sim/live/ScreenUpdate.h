#pragma once
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the screen's watchers get of it: the picture shown, and what changed in
// it since a picture a watcher already has.

// A rectangle of the screen, in pixels.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The pixels of one rectangle: straight (not premultiplied) RGBA, rows of
// width * 4 bytes, top row first.
struct ScreenTile {
    ScreenRect rect;
    std::vector<std::uint8_t> rgba;
};

struct ScreenUpdate {
    std::uint64_t sequence = 0;           // the screen's sequence this update brings its watcher to
    int pixelWidth = 0, pixelHeight = 0;  // the whole screen
    std::vector<ScreenTile> tiles;        // empty: nothing changed since

    // The whole picture as one tile: what a watcher gets that has no picture
    // yet, or one too old to bring up to date by parts.
    static ScreenUpdate whole(std::uint64_t sequence, cairo_surface_t* picture);
};

// The pixels of a Cairo ARGB32 image (premultiplied, one native-endian word a
// pixel) as straight RGBA, rows of width * 4 bytes; empty for another format.
std::vector<std::uint8_t> straightRgba(cairo_surface_t* image);

// The picture shown, with the screen's sequence number when it was taken.
struct ScreenPicture {
    std::uint64_t sequence = 0;
    // Cairo's premultiplied ARGB32 at the screen's pixel size; null before the
    // first picture.
    std::shared_ptr<cairo_surface_t> image;
    // Whose picture it is: the application in front once it has drawn, until
    // then the one shown before it.
    std::string process;
};
