#include "WebmWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "RecordingError.h"

namespace {

// libvpx's settings for screen pictures: its fastest real-time speed, whose
// pictures of text and of the bar measured as good as its slower ones'; a
// constant quality (no bit rate to keep to); a key frame at least every 240
// pictures, so a player can seek in a long recording.
constexpr const char* encoderName = "libvpx-vp9";
constexpr const char* deadline = "realtime";
constexpr int speed = 8;
constexpr int quality = 32;  // libvpx's crf: 0 best to 63 worst
constexpr int keyFrameInterval = 240;

// The encoder and muxer keep the video's times in milliseconds.
constexpr AVRational milliseconds{1, 1000};

// Black in the limited-range YUV that swscale makes: what is left around a
// picture that fits the video only scaled down.
constexpr std::uint8_t blackLuma = 16, blackChroma = 128;

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

[[noreturn]] void fail(const std::string& what, int code) {
    throw RecordingError(RecordingError::Kind::cannotWrite, what + ": " + avError(code));
}

}  // namespace

WebmWriter::WebmWriter(const std::filesystem::path& file, int pixelWidth, int pixelHeight)
    : width_(pixelWidth), height_(pixelHeight) {
    // FFmpeg's own notes (libvpx's version, each time it opens) are not for
    // the device's user; its errors come back as RecordingError.
    av_log_set_level(AV_LOG_ERROR);
    try {
        const std::string path = file.string();
        if (int error = avformat_alloc_output_context2(&format_, nullptr, "webm", path.c_str()); error < 0)
            fail("cannot make a WebM file", error);
        format_->flags |= AVFMT_FLAG_BITEXACT;
        const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
        if (!codec) fail("FFmpeg has no VP9 encoder (libvpx-vp9)", AVERROR_ENCODER_NOT_FOUND);
        stream_ = avformat_new_stream(format_, nullptr);
        codec_ = avcodec_alloc_context3(codec);
        if (!stream_ || !codec_) fail("cannot make the video stream", AVERROR(ENOMEM));
        codec_->width = width_;
        codec_->height = height_;
        codec_->time_base = milliseconds;
        codec_->pix_fmt = AV_PIX_FMT_YUV444P;
        codec_->gop_size = keyFrameInterval;
        codec_->thread_count = 1;
        codec_->bit_rate = 0;
        codec_->flags |= AV_CODEC_FLAG_BITEXACT;
        // What swscale makes of the screen's sRGB pixels, said so that players
        // turn it back the same way.
        codec_->color_range = AVCOL_RANGE_MPEG;
        codec_->colorspace = AVCOL_SPC_SMPTE170M;
        codec_->color_primaries = AVCOL_PRI_BT709;
        codec_->color_trc = AVCOL_TRC_IEC61966_2_1;
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(codec_->priv_data, "deadline", deadline, 0);
        av_opt_set_int(codec_->priv_data, "cpu-used", speed, 0);
        av_opt_set_int(codec_->priv_data, "crf", quality, 0);
        if (int error = avcodec_open2(codec_, codec, nullptr); error < 0) fail("cannot open the VP9 encoder", error);
        if (int error = avcodec_parameters_from_context(stream_->codecpar, codec_); error < 0)
            fail("cannot describe the video stream", error);
        stream_->time_base = milliseconds;
        if (int error = avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE); error < 0)
            fail("cannot write " + path, error);
        if (int error = avformat_write_header(format_, nullptr); error < 0) fail("cannot write " + path, error);
        packet_ = av_packet_alloc();
        held_ = av_frame_alloc();
        if (!packet_ || !held_) fail("cannot hold a picture", AVERROR(ENOMEM));
        held_->format = codec_->pix_fmt;
        held_->width = width_;
        held_->height = height_;
        if (int error = av_frame_get_buffer(held_, 0); error < 0) fail("cannot hold a picture", error);
    } catch (...) {
        close();
        throw;
    }
}

WebmWriter::~WebmWriter() { close(); }

void WebmWriter::close() {
    if (format_ && format_->pb) avio_closep(&format_->pb);
    avformat_free_context(format_);
    format_ = nullptr;
    avcodec_free_context(&codec_);
    av_frame_free(&held_);
    av_packet_free(&packet_);
    sws_freeContext(scaler_);
    scaler_ = nullptr;
}

void WebmWriter::add(cairo_surface_t* picture, std::int64_t ms) {
    if (finished_) return;
    if (holding_ && ms > held_->pts) {
        encode(held_);
        ++frames_;
    }
    convert(picture);
    held_->pts = std::max(ms, lastMs_ + 1);
    holding_ = true;
}

void WebmWriter::finish(std::int64_t ms) {
    if (finished_) return;
    finished_ = true;
    if (holding_) {
        const std::int64_t start = held_->pts;
        encode(held_);
        ++frames_;
        // The last picture once more where it ends, so that the video lasts
        // as long as it was shown.
        held_->pts = std::max(ms, start + 1);
        encode(held_);
    }
    if (int error = avcodec_send_frame(codec_, nullptr); error < 0) fail("cannot end the video", error);
    writePackets();
    if (int error = av_write_trailer(format_); error < 0) fail("cannot end the video", error);
    if (int error = avio_closep(&format_->pb); error < 0) fail("cannot end the video", error);
}

void WebmWriter::convert(cairo_surface_t* picture) {
    cairo_surface_flush(picture);
    const int width = cairo_image_surface_get_width(picture), height = cairo_image_surface_get_height(picture);
    if (width <= 0 || height <= 0) return;
    // The encoder may still hold the buffers of the picture before.
    if (int error = av_frame_make_writable(held_); error < 0) fail("cannot hold a picture", error);
    int fitWidth = width_, fitHeight = height_, left = 0, top = 0;
    if (width != width_ || height != height_) {
        const double scale = std::min(double(width_) / width, double(height_) / height);
        fitWidth = std::clamp(int(std::lround(width * scale)), 1, width_);
        fitHeight = std::clamp(int(std::lround(height * scale)), 1, height_);
        left = (width_ - fitWidth) / 2;
        top = (height_ - fitHeight) / 2;
        for (int plane = 0; plane < 3; ++plane)
            for (int row = 0; row < height_; ++row)
                std::memset(held_->data[plane] + std::ptrdiff_t(row) * held_->linesize[plane],
                            plane == 0 ? blackLuma : blackChroma, width_);
    }
    // Cairo's ARGB32 is one native-endian word a pixel: FFmpeg's RGB32.
    scaler_ = sws_getCachedContext(scaler_, width, height, AV_PIX_FMT_RGB32, fitWidth, fitHeight, AV_PIX_FMT_YUV444P,
                                   SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!scaler_) fail("cannot convert the picture", AVERROR(EINVAL));
    const std::uint8_t* source[] = {cairo_image_surface_get_data(picture)};
    const int sourceStride[] = {cairo_image_surface_get_stride(picture)};
    std::uint8_t* target[3];
    for (int plane = 0; plane < 3; ++plane)
        target[plane] = held_->data[plane] + std::ptrdiff_t(top) * held_->linesize[plane] + left;
    sws_scale(scaler_, source, sourceStride, 0, height, target, held_->linesize);
}

void WebmWriter::encode(AVFrame* frame) {
    if (int error = avcodec_send_frame(codec_, frame); error < 0) fail("cannot encode a picture", error);
    lastMs_ = frame->pts;
    writePackets();
}

void WebmWriter::writePackets() {
    for (;;) {
        const int received = avcodec_receive_packet(codec_, packet_);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
        if (received < 0) fail("cannot encode a picture", received);
        av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        if (int error = av_interleaved_write_frame(format_, packet_); error < 0) fail("cannot write the video", error);
    }
}
