/*
 * Decodes a whole video file into memory with FFmpeg: it opens the container, picks the best video
 * stream, sets up its decoder, then feeds it packets and converts each frame to 32-bit RGB. A
 * negative code during setup becomes an exception, while the packet loop simply ends at the first
 * failed read. The colour comparison at the end allows for the small shifts that lossy coding
 * brings.
 */
#include "DecodedVideo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

void check(int code, const char* what) {
    if (code < 0) throw std::runtime_error(std::string(what) + " failed");
}

}  // namespace

DecodedVideo DecodedVideo::read(const std::filesystem::path& file) {
    AVFormatContext* format = nullptr;
    check(avformat_open_input(&format, file.c_str(), nullptr, nullptr), "opening the video");
    // FFmpeg's closing functions take the address of the pointer, so the guard holds that address.
    // The decoder's guard is declared later and therefore runs first.
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closeFormat(&format, avformat_close_input);
    check(avformat_find_stream_info(format, nullptr), "reading the video's streams");
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    check(index, "finding the video stream");
    AVStream* stream = format->streams[index];
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    std::unique_ptr<AVCodecContext*, void (*)(AVCodecContext**)> freeDecoder(&decoder, avcodec_free_context);
    check(avcodec_parameters_to_context(decoder, stream->codecpar), "setting up the decoder");
    check(avcodec_open2(decoder, codec, nullptr), "opening the decoder");

    DecodedVideo video;
    video.codec = codec->name;
    video.width = decoder->width;
    video.height = decoder->height;
    video.pixelFormat = av_get_pix_fmt_name(decoder->pix_fmt) ? av_get_pix_fmt_name(decoder->pix_fmt) : "";
    // The container counts in microseconds, so 2500000 becomes 2500; an unknown length gives -1.
    video.durationMs = format->duration == AV_NOPTS_VALUE ? -1 : format->duration / (AV_TIME_BASE / 1000);

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    // A packet may yield no frame or several, so this takes frames until the decoder has none
    // ready.
    auto receive = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            Picture picture;
            // Converts from the stream's time base to milliseconds: timestamp 90 at 1/30 s gives
            // 3000.
            picture.ms = av_rescale_q(frame->best_effort_timestamp, stream->time_base, {1, 1000});
            picture.pixels.resize(std::size_t(video.width) * video.height);
            // The context is made on the first frame and reused until the frame size or format
            // changes. RGB32 is a native-endian word, which matches 0xAARRGGBB.
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                          video.width, video.height, AV_PIX_FMT_RGB32, SWS_BICUBIC | SWS_ACCURATE_RND,
                                          nullptr, nullptr, nullptr);
            std::uint8_t* target[] = {reinterpret_cast<std::uint8_t*>(picture.pixels.data())};
            const int stride[] = {video.width * 4};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, target, stride);
            video.pictures.push_back(std::move(picture));
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(decoder, packet);
            receive();
        }
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the input has ended, so it hands out the frames it
    // still holds. Without it the last pictures could be missing.
    avcodec_send_packet(decoder, nullptr);
    receive();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    return video;
}

// Compares alpha too. 0xff102030 and 0xff122030 differ by 2 in red, so they match at tolerance 2
// but not at 1.
bool closeColours(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance) return false;
    return true;
}
