// Recording helpers: a fixture with a codec handle, frames that change over time, and
// a reader that demuxes and decodes a recording with FFmpeg.
#pragma once

#include "CodecFixture.h"
#include "Frames.h"
#include "ImgCodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <string>
#include <vector>

using frames::Bytes;

// Supplies what a recording test needs on both sides of the codec: frames to feed in, and an
// FFmpeg reader for the file that comes out. The Record fixture opens a recording on the handle it
// inherits, and frameOf makes input that differs from frame to frame. After the recording is
// stopped, probe summarises the file, while decodeAll keeps whole pictures for comparisons. Both
// readers run the same loop of demuxing, sending packets, draining frames and a final flush, so a
// change to one usually belongs in the other.
struct VideoInfo {
    bool opened = false;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int width = 0, height = 0;
    double rate = 0;
    // Counts what the container holds, while decoded counts what the decoder gave back. A damaged
    // or undecodable frame makes the two differ.
    int packets = 0;
    int decoded = 0;
    // These stay at -1 when nothing was decoded or the first frame has no third plane, a value no
    // real sample can have.
    int y = -1, u = -1, v = -1;  // centre pixel of the first decoded 4:2:0 frame
};

// Reads the file with FFmpeg's demuxer and decodes every frame.
inline VideoInfo probe(const std::string& path)
{
    VideoInfo info;
    AVFormatContext* ctx = nullptr;
    // On failure FFmpeg frees the context itself, so returning at once leaks nothing, and opened
    // stays false.
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return info;
    info.opened = true;
    avformat_find_stream_info(ctx, nullptr);
    const int index = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index >= 0) {
        const AVStream* st = ctx->streams[index];
        info.codec = st->codecpar->codec_id;
        info.width = st->codecpar->width;
        info.height = st->codecpar->height;
        // A numerator of 0 means the average rate is unknown; the stream's base rate then stands
        // in.
        info.rate = av_q2d(st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate);
        const AVCodec* decoder = avcodec_find_decoder(info.codec);
        AVCodecContext* dec = avcodec_alloc_context3(decoder);
        // Must come before avcodec_open2: the parameters carry the codec's setup data, which for
        // H.264 in MP4 is stored in the file header and not with the frames.
        avcodec_parameters_to_context(dec, st->codecpar);
        avcodec_open2(dec, decoder, nullptr);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        auto drain = [&] {
            // One packet may yield no frame or several, so this reads until the decoder has no
            // more to give.
            while (avcodec_receive_frame(dec, frame) == 0) {
                // The increment counts every frame, but the comparison holds for the first one
                // only. Grey formats have no third plane and must not be sampled.
                if (info.decoded++ == 0 && frame->data[2]) {
                    const int cx = frame->width / 2, cy = frame->height / 2;
                    info.y = frame->data[0][cy * frame->linesize[0] + cx];
                    // Chroma planes have half the width and height. In a 64 × 48 frame the luma
                    // sample is at (32, 24) and the chroma sample at (16, 12).
                    info.u = frame->data[1][cy / 2 * frame->linesize[1] + cx / 2];
                    info.v = frame->data[2][cy / 2 * frame->linesize[2] + cx / 2];
                }
            }
        };
        while (av_read_frame(ctx, pkt) >= 0) {
            if (pkt->stream_index == index) {
                ++info.packets;
                avcodec_send_packet(dec, pkt);
                drain();
            }
            av_packet_unref(pkt);
        }
        // A null packet tells the decoder that the stream has ended. Without it the frames it
        // still holds back would be lost, and decoded would fall short of packets.
        avcodec_send_packet(dec, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
    }
    avformat_close_input(&ctx);
    return info;
}

// Every decoded frame of the file's video stream, in the order a player shows them: the
// luma plane and the two 4:2:0 chroma planes, without row padding.
struct DecodedFrame {
    int width = 0, height = 0;
    std::vector<uint8_t> y, u, v;
    // No bounds check: x and yy must lie inside the frame. The row is called yy because y is the
    // plane.
    int lumaAt(int x, int yy) const { return y[size_t(yy) * width + x]; }
};

// Returns an empty vector when the file cannot be opened or has no video stream, so callers should
// assert the count before they index.
inline std::vector<DecodedFrame> decodeAll(const std::string& path)
{
    std::vector<DecodedFrame> frames;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return frames;
    avformat_find_stream_info(ctx, nullptr);
    const int index = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index >= 0) {
        const AVStream* st = ctx->streams[index];
        const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
        AVCodecContext* dec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(dec, st->codecpar);
        avcodec_open2(dec, decoder, nullptr);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // Rows in FFmpeg's buffer are linesize bytes apart, which may be more than w. Copying row
        // by row drops that padding, so plane sizes can be compared directly.
        auto plane = [&](int p, int w, int h) {
            std::vector<uint8_t> out(size_t(w) * h);
            for (int row = 0; row < h; ++row)
                std::copy_n(frame->data[p] + size_t(row) * frame->linesize[p], w, out.begin() + size_t(row) * w);
            return out;
        };
        auto drain = [&] {
            while (avcodec_receive_frame(dec, frame) == 0) {
                DecodedFrame f;
                f.width = frame->width;
                f.height = frame->height;
                f.y = plane(0, f.width, f.height);
                if (frame->data[1] && frame->data[2]) {
                    // Halving rounds down, which fits the even sizes that recordings have. Grey
                    // frames skip this and leave u and v empty.
                    f.u = plane(1, f.width / 2, f.height / 2);
                    f.v = plane(2, f.width / 2, f.height / 2);
                }
                frames.push_back(std::move(f));
            }
        };
        while (av_read_frame(ctx, pkt) >= 0) {
            if (pkt->stream_index == index) {
                avcodec_send_packet(dec, pkt);
                drain();
            }
            av_packet_unref(pkt);
        }
        avcodec_send_packet(dec, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
    }
    avformat_close_input(&ctx);
    return frames;
}

// A frame of `type` whose content changes with `index`.
inline Bytes frameOf(uint32_t type, int w, int h, int index)
{
    // Pixel (10, 5) of frame 2 is 40 + 10 + 6 = 56, and each further frame adds 3. Sums above 255
    // wrap round.
    Bytes px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * w + x] = uint8_t((x * 4 + y * 2 + index * 3) & 0xFF);
    switch (type) {
    case WOX_IC_PIXEL_MONO12_PACKED: return frames::encode(px, frames::Depth::Twelve, frames::Store::Packed);
    case WOX_IC_PIXEL_YUV422_UYVY: {
        Bytes out;
        // U (160) and V (100) alternate over the whole frame, not per row, so each row starts with
        // U only when the width is even.
        for (size_t i = 0; i < px.size(); ++i)
            out.insert(out.end(), {uint8_t(i & 1 ? 100 : 160), px[i]});
        return out;
    }
    case WOX_IC_PIXEL_RGB8: {
        Bytes out;
        for (uint8_t v : px)
            out.insert(out.end(), {v, uint8_t(255 - v), uint8_t(v / 2)});
        return out;
    }
    // Gives one byte per pixel. A type with larger samples needs its own case, or its frames come
    // out too short.
    default: return px;  // Mono8 and Bayer 8-bit
    }
}

class Record : public CodecTest
{
protected:
    // Hands back the status unasserted, so tests of refused recordings can use it too. Container
    // and type are both uint32_t, so swapping them compiles without complaint.
    int start(const std::string& path, uint32_t container, uint32_t type, int w, int h, float rate,
              uint32_t bitRate = 2000)
    {
        WOX_IC_RecordParam p{};
        p.pixelType = type;
        p.width = uint16_t(w);
        p.height = uint16_t(h);
        p.frameRate = rate;
        p.bitRate = bitRate;
        p.container = container;
        p.filePath = path.c_str();
        return WOX_IC_SetRecordParam(handle, &p);
    }

    std::string path(const char* name) const { return tempPath(name).toStdString(); }
};

