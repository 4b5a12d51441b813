#pragma once
#include <cairo.h>

#include <cstdint>
#include <filesystem>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

// A video of screen pictures as a WebM file (VP9), which browsers play:
// pictures go in as they were shown, each with the millisecond it starts at,
// and are encoded as they come, so a long recording never piles up in memory.
//
// The encoding keeps all colour (VP9's 4:4:4 profile, which browsers play too),
// since a recording of a thin coloured bar is worth little when its colour
// bleeds into the status bar, and runs at libvpx's real-time speed on one
// thread. The same pictures at the same times give the same file, byte for
// byte: one thread, and FFmpeg's bit-exact mode, which leaves out the muxer's
// random segment identifier and its version strings.
//
// The video has the size of the first picture; a picture of another size (the
// screen turned) is scaled to fit into it, centred on black.
class WebmWriter {
public:
    // Opens `file` (replaced if there) for pictures of that pixel size;
    // RecordingError cannotWrite when the file or the encoder cannot be opened.
    WebmWriter(const std::filesystem::path& file, int pixelWidth, int pixelHeight);
    // A file never finished is closed as it stands.
    ~WebmWriter();
    WebmWriter(const WebmWriter&) = delete;
    WebmWriter& operator=(const WebmWriter&) = delete;

    // A picture (Cairo ARGB32, opaque) shown from `ms` on, no earlier than the
    // picture before it. One that starts at the same millisecond as the one
    // before replaces it: that one was shown for no time the video can hold.
    void add(cairo_surface_t* picture, std::int64_t ms);
    // The last picture ends at `ms`; the file is complete. Nothing is added after.
    void finish(std::int64_t ms);
    // Pictures that made it into the video so far.
    std::size_t frames() const { return frames_; }

private:
    // Puts the picture into held_, as the encoder takes it.
    void convert(cairo_surface_t* picture);
    // Encodes `frame` at `ms`, and writes whatever packets the encoder has ready.
    void encode(AVFrame* frame);
    void writePackets();
    void close();

    const int width_, height_;
    AVFormatContext* format_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwsContext* scaler_ = nullptr;
    AVPacket* packet_ = nullptr;
    // The picture added last, held back until the next one shows that it
    // lasted at least a millisecond.
    AVFrame* held_ = nullptr;
    bool holding_ = false;
    std::int64_t lastMs_ = -1;  // the last millisecond handed to the encoder
    std::size_t frames_ = 0;
    bool finished_ = false;
};
