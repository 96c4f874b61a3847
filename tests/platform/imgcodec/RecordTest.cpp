// Recordings as a player sees them (FFmpeg's own reader and decoder), and recordings
// that cannot be written.
#include "Frames.h"
#include "ImgCodec.h"
#include "TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

using frames::Bytes;

namespace {

struct VideoInfo {
    bool opened = false;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int width = 0, height = 0;
    double rate = 0;
    int packets = 0;
    int decoded = 0;
};

// Reads the file with FFmpeg's demuxer and decodes every frame.
VideoInfo probe(const std::string& path)
{
    VideoInfo info;
    AVFormatContext* ctx = nullptr;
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
        info.rate = av_q2d(st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate);
        const AVCodec* decoder = avcodec_find_decoder(info.codec);
        AVCodecContext* dec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(dec, st->codecpar);
        avcodec_open2(dec, decoder, nullptr);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        auto drain = [&] {
            while (avcodec_receive_frame(dec, frame) == 0)
                ++info.decoded;
        };
        while (av_read_frame(ctx, pkt) >= 0) {
            if (pkt->stream_index == index) {
                ++info.packets;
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
    return info;
}

// A frame of `type` whose content changes with `index`.
Bytes frameOf(uint32_t type, int w, int h, int index)
{
    Bytes px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * w + x] = uint8_t((x * 4 + y * 2 + index * 3) & 0xFF);
    switch (type) {
    case WOX_IC_PIXEL_MONO12_PACKED: return frames::encode(px, frames::Depth::Twelve, frames::Store::Packed);
    case WOX_IC_PIXEL_YUV422_UYVY: {
        Bytes out;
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
    default: return px;  // Mono8 and Bayer 8-bit
    }
}

class Record : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        handle = WOX_IC_CreateHandle();
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override
    {
        WOX_IC_DestroyHandle(handle);
        IsolatedTest::TearDown();
    }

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

    WOX_IC_HANDLE handle = nullptr;
};

TEST_F(Record, SixtyFramesOpenInFFmpegWithCountSizeAndRate)
{
    struct Case {
        const char* file;
        uint32_t container;
        uint32_t type;
        int w, h;
        float rate;
        AVCodecID codec;
        int outW, outH;
    };
    const Case cases[] = {
        {"bayer.avi", WOX_IC_CONTAINER_AVI, WOX_IC_PIXEL_BAYER_RG8, 64, 48, 25.0f, AV_CODEC_ID_MJPEG, 64, 48},
        {"rgb.avi", WOX_IC_CONTAINER_AVI, WOX_IC_PIXEL_RGB8, 64, 48, 15.0f, AV_CODEC_ID_MJPEG, 64, 48},
        {"mono12p.avi", WOX_IC_CONTAINER_AVI, WOX_IC_PIXEL_MONO12_PACKED, 33, 17, 29.97f, AV_CODEC_ID_MJPEG, 32, 16},
        {"mono.mp4", WOX_IC_CONTAINER_MP4, WOX_IC_PIXEL_MONO8, 64, 48, 30.0f, AV_CODEC_ID_H264, 64, 48},
        {"yuv-odd.mp4", WOX_IC_CONTAINER_MP4, WOX_IC_PIXEL_YUV422_UYVY, 65, 49, 12.5f, AV_CODEC_ID_H264, 64, 48},
        {"bayer.mp4", WOX_IC_CONTAINER_MP4, WOX_IC_PIXEL_BAYER_GB8, 96, 64, 60.0f, AV_CODEC_ID_H264, 96, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = path(c.file);
        ASSERT_EQ(start(file, c.container, c.type, c.w, c.h, c.rate), WOX_IC_OK);
        for (int i = 0; i < 60; ++i) {
            const Bytes f = frameOf(c.type, c.w, c.h, i);
            ASSERT_EQ(WOX_IC_InputData(handle, f.data(), uint32_t(f.size())), WOX_IC_OK) << i;
        }
        ASSERT_EQ(WOX_IC_StopRecord(handle), WOX_IC_OK);

        const VideoInfo v = probe(file);
        ASSERT_TRUE(v.opened);
        EXPECT_EQ(v.codec, c.codec);
        EXPECT_EQ(v.width, c.outW);
        EXPECT_EQ(v.height, c.outH);
        EXPECT_NEAR(v.rate, c.rate, 0.01);
        EXPECT_EQ(v.packets, 60);
        EXPECT_EQ(v.decoded, 60);
    }
}

TEST_F(Record, InputOutsideARecordingIsRefusedAndStopIsHarmless)
{
    const Bytes f = frameOf(WOX_IC_PIXEL_MONO8, 32, 32, 0);
    EXPECT_EQ(WOX_IC_InputData(handle, f.data(), uint32_t(f.size())), WOX_IC_E_CALL_ORDER);
    EXPECT_EQ(WOX_IC_StopRecord(handle), WOX_IC_OK);

    const std::string file = path("short.avi");
    ASSERT_EQ(start(file, WOX_IC_CONTAINER_AVI, WOX_IC_PIXEL_MONO8, 32, 32, 10.0f), WOX_IC_OK);
    // A short frame is refused; the recording goes on.
    EXPECT_EQ(WOX_IC_InputData(handle, f.data(), uint32_t(f.size() - 1)), WOX_IC_E_PARAM);
    EXPECT_EQ(WOX_IC_InputData(handle, f.data(), uint32_t(f.size())), WOX_IC_OK);
    // A longer buffer (the engine's conversion buffer) is fine.
    Bytes longer = f;
    longer.resize(f.size() + 500);
    EXPECT_EQ(WOX_IC_InputData(handle, longer.data(), uint32_t(longer.size())), WOX_IC_OK);
    ASSERT_EQ(WOX_IC_StopRecord(handle), WOX_IC_OK);
    EXPECT_EQ(WOX_IC_InputData(handle, f.data(), uint32_t(f.size())), WOX_IC_E_CALL_ORDER);
    EXPECT_EQ(WOX_IC_StopRecord(handle), WOX_IC_OK);
    EXPECT_EQ(probe(file).packets, 2);
}

TEST_F(Record, BadParametersAreRefusedBeforeAFileIsMade)
{
    struct Case {
        const char* name;
        std::string path;
        uint32_t container, type;
        int w, h;
        float rate;
        int status;
    };
    const std::string ok = path("p.avi");
    const Case cases[] = {
        {"zero rate", ok, WOX_IC_CONTAINER_AVI, WOX_IC_PIXEL_MONO8, 32, 32, 0.0f, WOX_IC_E_PARAM},
        {"negative rate", ok, WOX_IC_CONTAINER_AVI, WOX_IC_PIXEL_MONO8, 32, 32, -1.0f, WOX_IC_E_PARAM},
        {"no rate", ok, WOX_IC_CONTAINER_AVI, WOX_IC_PIXEL_MONO8, 32, 32, NAN, WOX_IC_E_PARAM},
        {"one pixel wide", ok, WOX_IC_CONTAINER_AVI, WOX_IC_PIXEL_MONO8, 1, 32, 25.0f, WOX_IC_E_PARAM},
        {"unknown pixel type", ok, WOX_IC_CONTAINER_AVI, 99, 32, 32, 25.0f, WOX_IC_E_NOT_SUPPORTED},
        {"unknown container", ok, 7, WOX_IC_PIXEL_MONO8, 32, 32, 25.0f, WOX_IC_E_NOT_SUPPORTED},
        {"empty path", "", WOX_IC_CONTAINER_AVI, WOX_IC_PIXEL_MONO8, 32, 32, 25.0f, WOX_IC_E_PARAM},
        {"path above 255 bytes", "/tmp/" + std::string(260, 'a'), WOX_IC_CONTAINER_AVI, WOX_IC_PIXEL_MONO8, 32, 32,
         25.0f, WOX_IC_E_PARAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(start(c.path, c.container, c.type, c.w, c.h, c.rate), c.status);
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(ok)));
    EXPECT_EQ(WOX_IC_SetRecordParam(handle, nullptr), WOX_IC_E_PARAM);
    EXPECT_EQ(WOX_IC_SetRecordParam(nullptr, nullptr), WOX_IC_E_HANDLE);
}

TEST_F(Record, UnwritablePathsGiveAnOpenError)
{
    for (uint32_t container : {uint32_t(WOX_IC_CONTAINER_AVI), uint32_t(WOX_IC_CONTAINER_MP4)}) {
        SCOPED_TRACE(container);
        EXPECT_EQ(start(path("missing-folder/x.avi"), container, WOX_IC_PIXEL_MONO8, 32, 32, 25.0f),
                  WOX_IC_E_FILE_OPEN);
        // A path that reads like a URL is still a file name, never a network address.
        EXPECT_EQ(start("tcp://127.0.0.1:9/x.avi", container, WOX_IC_PIXEL_MONO8, 32, 32, 25.0f),
                  WOX_IC_E_FILE_OPEN);
        const Bytes f = frameOf(WOX_IC_PIXEL_MONO8, 32, 32, 0);
        EXPECT_EQ(WOX_IC_InputData(handle, f.data(), uint32_t(f.size())), WOX_IC_E_CALL_ORDER);
        EXPECT_EQ(WOX_IC_StopRecord(handle), WOX_IC_OK);
    }
}

TEST_F(Record, AFullDiskFailsTheRecordingWithAWriteError)
{
    // /dev/full accepts the open and fails every write with ENOSPC, as a full disk does.
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    for (uint32_t container : {uint32_t(WOX_IC_CONTAINER_AVI), uint32_t(WOX_IC_CONTAINER_MP4)}) {
        SCOPED_TRACE(container);
        const int w = 160, h = 120;
        const int opened = start("/dev/full", container, WOX_IC_PIXEL_RGB8, w, h, 30.0f, 8164);
        if (opened != WOX_IC_OK) {
            EXPECT_EQ(opened, WOX_IC_E_FILE_WRITE);
            continue;
        }
        Bytes noise(size_t(w) * h * 3);
        uint32_t s = 1;
        int firstFailure = -1;
        for (int i = 0; i < 60; ++i) {
            for (uint8_t& v : noise)
                v = uint8_t((s = s * 1664525u + 1013904223u) >> 24);
            const int st = WOX_IC_InputData(handle, noise.data(), uint32_t(noise.size()));
            if (firstFailure < 0 && st != WOX_IC_OK) {
                EXPECT_EQ(st, WOX_IC_E_FILE_WRITE);
                firstFailure = i;
            } else if (firstFailure >= 0) {
                EXPECT_EQ(st, WOX_IC_E_FILE_WRITE) << "frame " << i << " after the failure";
            }
        }
        EXPECT_GE(firstFailure, 0);
        EXPECT_EQ(WOX_IC_StopRecord(handle), WOX_IC_E_FILE_WRITE);
        EXPECT_EQ(WOX_IC_StopRecord(handle), WOX_IC_OK);
    }
}

TEST_F(Record, DestroyingTheHandleFinishesTheFile)
{
    const std::string file = path("kept.mp4");
    ASSERT_EQ(start(file, WOX_IC_CONTAINER_MP4, WOX_IC_PIXEL_MONO8, 32, 32, 25.0f), WOX_IC_OK);
    for (int i = 0; i < 5; ++i) {
        const Bytes f = frameOf(WOX_IC_PIXEL_MONO8, 32, 32, i);
        ASSERT_EQ(WOX_IC_InputData(handle, f.data(), uint32_t(f.size())), WOX_IC_OK);
    }
    EXPECT_EQ(WOX_IC_DestroyHandle(handle), WOX_IC_OK);
    handle = WOX_IC_CreateHandle();
    const VideoInfo v = probe(file);
    EXPECT_EQ(v.packets, 5);
    EXPECT_EQ(v.decoded, 5);
}

TEST_F(Record, ANewRecordingFinishesTheOpenOne)
{
    const std::string first = path("first.avi");
    const std::string second = path("second.avi");
    const Bytes f = frameOf(WOX_IC_PIXEL_MONO8, 32, 32, 0);
    ASSERT_EQ(start(first, WOX_IC_CONTAINER_AVI, WOX_IC_PIXEL_MONO8, 32, 32, 25.0f), WOX_IC_OK);
    ASSERT_EQ(WOX_IC_InputData(handle, f.data(), uint32_t(f.size())), WOX_IC_OK);
    ASSERT_EQ(start(second, WOX_IC_CONTAINER_AVI, WOX_IC_PIXEL_MONO8, 32, 32, 25.0f), WOX_IC_OK);
    ASSERT_EQ(WOX_IC_StopRecord(handle), WOX_IC_OK);
    EXPECT_EQ(probe(first).packets, 1);
    EXPECT_EQ(probe(second).packets, 0);
}

}  // namespace

namespace {

// The render thread converts and decodes while the save thread encodes and records, on
// the same handle.
TEST_F(Record, DisplayAndSaveThreadsShareAHandle)
{
    const int w = 64, h = 48;
    const std::string file = path("shared.avi");
    ASSERT_EQ(start(file, WOX_IC_CONTAINER_AVI, WOX_IC_PIXEL_BAYER_RG8, w, h, 25.0f), WOX_IC_OK);
    const Bytes mosaic = frameOf(WOX_IC_PIXEL_BAYER_RG8, w, h, 1);

    Bytes jpeg(size_t(w) * h * 3 + 1024);
    WOX_IC_SaveImageParam s{};
    s.srcPixelType = WOX_IC_PIXEL_BAYER_RG8;
    s.srcData = mosaic.data();
    s.srcLength = uint32_t(mosaic.size());
    s.width = w;
    s.height = h;
    s.imageType = WOX_IC_IMAGE_JPEG;
    s.outData = jpeg.data();
    s.outBufferSize = uint32_t(jpeg.size());
    s.jpegQuality = 80;
    ASSERT_EQ(WOX_IC_SaveImage(handle, &s), WOX_IC_OK);
    jpeg.resize(s.outLength);

    std::atomic<int> failures{0};
    std::thread display([&] {
        Bytes out(size_t(w) * h * 4);
        for (int i = 0; i < 40; ++i) {
            WOX_IC_PixelConvertParam c{};
            c.width = w;
            c.height = h;
            c.srcPixelType = WOX_IC_PIXEL_BAYER_RG8;
            c.srcData = mosaic.data();
            c.srcLength = uint32_t(mosaic.size());
            c.dstPixelType = WOX_IC_PIXEL_DISPLAY32;
            c.dstData = out.data();
            c.dstBufferSize = uint32_t(out.size());
            c.bayerMethod = uint32_t(i % 3);
            WOX_IC_DecodeParam d{};
            d.srcData = jpeg.data();
            d.srcLength = uint32_t(jpeg.size());
            d.compressedFormat = WOX_IC_COMPRESSED_JPEG;
            d.outData = out.data();
            d.outBufferSize = uint32_t(out.size());
            if (WOX_IC_ConvertPixelType(handle, &c) != WOX_IC_OK || WOX_IC_Decode(handle, &d) != WOX_IC_OK)
                ++failures;
        }
    });
    std::thread save([&] {
        Bytes out(size_t(w) * h * 3 + 1024);
        for (int i = 0; i < 40; ++i) {
            WOX_IC_SaveImageParam p = s;
            p.outData = out.data();
            p.outBufferSize = uint32_t(out.size());
            p.imageType = uint32_t(i % 2);
            if (WOX_IC_SaveImage(handle, &p) != WOX_IC_OK
                || WOX_IC_InputData(handle, mosaic.data(), uint32_t(mosaic.size())) != WOX_IC_OK)
                ++failures;
        }
    });
    display.join();
    save.join();
    EXPECT_EQ(failures.load(), 0);
    ASSERT_EQ(WOX_IC_StopRecord(handle), WOX_IC_OK);
    EXPECT_EQ(probe(file).packets, 40);
}

}  // namespace
