// Recordings as a player sees them (FFmpeg's own reader and decoder), and recordings
// that cannot be written.
#include "Frames.h"
#include "RecordFixture.h"
#include "ImgCodec.h"
#include "Recorder.h"
#include "TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <string>

using frames::Bytes;

namespace {

// Records short sequences through the codec and judges the finished files with FFmpeg: their
// count, size, rate, colours and frame order. The usual path is start, one WOX_IC_InputData call
// per frame, WOX_IC_StopRecord, and only then probe or decodeAll, because the file is complete
// only once the recording has ended. Other tests leave that path on purpose, with calls out of
// order, bad parameters, paths that cannot be opened, a full disk, or a recording ended by
// destroying the handle or starting another. The last test needs no handle, since it checks the
// arithmetic that shares cores among encoders.
TEST_F(Record, SixtyFramesOpenInFFmpegWithCountSizeAndRate)
{
    // w and h describe the input, outW and outH the expected video. They differ for odd sizes,
    // which are cut to even ones: 33 × 17 is recorded as 32 × 16.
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
        // A camera's full size: its picture's pages are fresh memory.
        {"bayer-1080p.avi", WOX_IC_CONTAINER_AVI, WOX_IC_PIXEL_BAYER_RG8, 1920, 1080, 550.0f, AV_CODEC_ID_MJPEG, 1920,
         1080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // start passes on a pointer into the string, so the path has to live in a named variable
        // or at least until the call ends.
        const std::string file = path(c.file);
        ASSERT_EQ(start(file, c.container, c.type, c.w, c.h, c.rate), WOX_IC_OK);
        // A camera goes on sending while a recording opens beside it: the picture each frame
        // is converted into is written as it opens, not as the first frame comes.
        EXPECT_TRUE(imgcodec::recordingPictureBacked(handle));
        for (int i = 0; i < 60; ++i) {
            const Bytes f = frameOf(c.type, c.w, c.h, i);
            ASSERT_EQ(WOX_IC_InputData(handle, f.data(), uint32_t(f.size())), WOX_IC_OK) << i;
        }
        // Ends the file. Probing earlier could miss frames that the encoder or the container still
        // holds.
        ASSERT_EQ(WOX_IC_StopRecord(handle), WOX_IC_OK);
        EXPECT_FALSE(imgcodec::recordingPictureBacked(handle)) << "no recording is open";

        const VideoInfo v = probe(file);
        ASSERT_TRUE(v.opened);
        EXPECT_EQ(v.codec, c.codec);
        EXPECT_EQ(v.width, c.outW);
        EXPECT_EQ(v.height, c.outH);
        // Tight enough to tell 29.97 from 30, so a rate rounded to whole frames per second fails.
        EXPECT_NEAR(v.rate, c.rate, 0.01);
        // One packet per input frame shows that none was dropped or doubled, and the decoded count
        // that each of them is a readable picture.
        EXPECT_EQ(v.packets, 60);
        EXPECT_EQ(v.decoded, 60);
    }
}

TEST_F(Record, ColoursSurviveTheRecording)
{
    // Orange (200, 100, 50) in BT.601: full range for Motion JPEG, video range for H.264.
    struct Yuv {
        int y, u, v;
    };
    // Y is 0.299 × 200 + 0.587 × 100 + 0.114 × 50 = 124. Blue minus luma gives U 86, and red minus
    // luma gives V 182.
    const Yuv full{124, 86, 182};
    // The same colour squeezed: 16 + 124.2 × 219 / 255 = 123 for luma, and the chroma distances
    // from 128 shrink by 224 / 255, from −42 to −37 and from 54 to 47.
    const Yuv video{123, 91, 175};
    const int w = 32, h = 16;
    Bytes rgb, bgr, uyvy;
    for (int i = 0; i < w * h; ++i) {
        rgb.insert(rgb.end(), {200, 100, 50});
        bgr.insert(bgr.end(), {50, 100, 200});
    }
    // One group of four bytes covers two pixels, so half as many groups as pixels. The values are
    // the full-range ones, which means the MP4 recording has to squeeze them.
    for (int i = 0; i < w * h / 2; ++i)
        uyvy.insert(uyvy.end(), {86, 124, 182, 124});
    struct Source {
        const char* name;
        uint32_t type;
        Bytes frame;
    };
    const Source sources[] = {
        {"rgb", WOX_IC_PIXEL_RGB8, rgb},
        {"bgr", WOX_IC_PIXEL_BGR8, bgr},
        {"bayer", WOX_IC_PIXEL_BAYER_GR8, frames::mosaicOf(rgb, w, h, 1, 0)},
        {"yuv", WOX_IC_PIXEL_YUV422_UYVY, uyvy},
    };
    for (const Source& s : sources) {
        // The choices by `container ?` below take any nonzero value for AVI, so they hold only
        // while the MP4 constant is 0.
        for (uint32_t container : {uint32_t(WOX_IC_CONTAINER_AVI), uint32_t(WOX_IC_CONTAINER_MP4)}) {
            SCOPED_TRACE(std::string(s.name) + (container ? " avi" : " mp4"));
            const std::string file = path(container ? "colour.avi" : "colour.mp4");
            ASSERT_EQ(start(file, container, s.type, w, h, 10.0f, 4000), WOX_IC_OK);
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(WOX_IC_InputData(handle, s.frame.data(), uint32_t(s.frame.size())), WOX_IC_OK);
            ASSERT_EQ(WOX_IC_StopRecord(handle), WOX_IC_OK);
            const VideoInfo v = probe(file);
            // Luma differs by only 1 between the two ranges. It is U (86 against 91) and V (182
            // against 175) that expose a mixed-up range, being further apart than the tolerance of
            // 3.
            const Yuv& want = container ? full : video;
            EXPECT_NEAR(v.y, want.y, 3);
            EXPECT_NEAR(v.u, want.u, 3);
            EXPECT_NEAR(v.v, want.v, 3);
        }
    }
}

// The encoders run several frames (H.264) or slices (Motion JPEG) at once: what a player
// shows must still be the frames in the order they were handed in.
TEST_F(Record, FramesPlayInTheOrderTheyWereHandedIn)
{
    constexpr int kFrames = 40;
    const int w = 64, h = 48;
    for (uint32_t container : {uint32_t(WOX_IC_CONTAINER_AVI), uint32_t(WOX_IC_CONTAINER_MP4)}) {
        SCOPED_TRACE(container ? "avi" : "mp4");
        const std::string file = path(container ? "order.avi" : "order.mp4");
        ASSERT_EQ(start(file, container, WOX_IC_PIXEL_MONO8, w, h, 25.0f, 4000), WOX_IC_OK);
        for (int i = 0; i < kFrames; ++i) {
            // Levels run from 30 to 30 + 5 × 39 = 225 and so stay inside a byte. More frames or a
            // larger step could wrap round and make two frames look alike.
            const Bytes grey(size_t(w) * h, uint8_t(30 + 5 * i));  // each frame its own level
            ASSERT_EQ(WOX_IC_InputData(handle, grey.data(), uint32_t(grey.size())), WOX_IC_OK) << i;
        }
        ASSERT_EQ(WOX_IC_StopRecord(handle), WOX_IC_OK);
        const std::vector<DecodedFrame> decoded = decodeAll(file);
        // Has to be an ASSERT, as the loop below indexes decoded up to kFrames.
        ASSERT_EQ(int(decoded.size()), kFrames);
        for (int i = 0; i < kFrames; ++i) {
            // Video-range luma of MP4 is squeezed towards 16..235: levels stay 4 apart.
            const int level = decoded[size_t(i)].lumaAt(w / 2, h / 2);
            // In MP4 frame 0 is expected at 16 + 25 = 41, frame 1 at 46 and frame 39 at 209.
            // Neighbours that changed places would be 4 or 5 levels off, outside the tolerance of
            // 2.
            const int want = container ? 30 + 5 * i : 16 + (30 + 5 * i) * 219 / 255;
            EXPECT_NEAR(level, want, 2) << "frame " << i;
        }
    }
}

// A Bayer mosaic is demosaiced straight into the encoder's planes. The picture must be its
// RGB8 demosaic turned into BT.601 4:2:0 (full range for Motion JPEG, video range for
// H.264; chroma of each 2x2 block's mean), row for row, odd sizes cut to even ones.
TEST_F(Record, BayerFramesRecordAsTheirDemosaicedPicture)
{
    const int w = 67, h = 45;
    Bytes scene(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &scene[(size_t(y) * w + x) * 3];
            // Red rises from left to right, green follows a wave between 28 and 228, and blue
            // falls from top to bottom. As each channel has its own course, swapped channels,
            // shifted rows and mirrored pictures all change the result.
            p[0] = uint8_t(x * 255 / w);
            p[1] = uint8_t(128 + 100 * std::sin(x * 0.3 + y * 0.2));
            p[2] = uint8_t(255 - y * 255 / h);
        }
    }
    const Bytes mosaic = frames::mosaicOf(scene, w, h, 0, 1);  // BayerGB8: red at (0, 1)
    Bytes rgb(scene.size());
    WOX_IC_PixelConvertParam c{};
    c.width = uint16_t(w);
    c.height = uint16_t(h);
    c.srcPixelType = WOX_IC_PIXEL_BAYER_GB8;
    c.srcData = mosaic.data();
    c.srcLength = uint32_t(mosaic.size());
    c.dstPixelType = WOX_IC_PIXEL_RGB8;
    c.dstData = rgb.data();
    c.dstBufferSize = uint32_t(rgb.size());
    c.bayerMethod = WOX_IC_BAYER_BILINEAR;
    // The reference picture comes from the codec's own conversion. The test therefore shows that
    // recording and conversion agree, not that the demosaic itself is right.
    ASSERT_EQ(WOX_IC_ConvertPixelType(handle, &c), WOX_IC_OK);

    // Clears the lowest bit: 67 becomes 66 and 45 becomes 44, dropping the last column and the
    // last row.
    const int ew = w & ~1, eh = h & ~1;
    for (uint32_t container : {uint32_t(WOX_IC_CONTAINER_AVI), uint32_t(WOX_IC_CONTAINER_MP4)}) {
        SCOPED_TRACE(container ? "avi" : "mp4");
        const bool full = container == WOX_IC_CONTAINER_AVI;
        // Steps by the full width of 67, not the cut one, because rgb still holds the uncut
        // picture.
        auto pixel = [&](int x, int y, int k) { return double(rgb[(size_t(y) * w + x) * 3 + k]); };
        std::vector<double> wantY, wantU, wantV;
        for (int y = 0; y < eh; ++y) {
            for (int x = 0; x < ew; ++x) {
                const double l = 0.299 * pixel(x, y, 0) + 0.587 * pixel(x, y, 1) + 0.114 * pixel(x, y, 2);
                // Video range maps 0 to 16 and 255 to 235.
                wantY.push_back(full ? l : 16 + l * 219 / 255);
            }
        }
        for (int y = 0; y < eh; y += 2) {
            for (int x = 0; x < ew; x += 2) {
                double r = 0, g = 0, b = 0;
                // k walks the 2 × 2 block: k % 2 is the column and k / 2 the row, so the order is
                // (0, 0), (1, 0), (0, 1), (1, 1). Each sample adds a quarter, which makes r, g and
                // b the block's means.
                for (int k = 0; k < 4; ++k) {
                    r += pixel(x + k % 2, y + k / 2, 0) / 4;
                    g += pixel(x + k % 2, y + k / 2, 1) / 4;
                    b += pixel(x + k % 2, y + k / 2, 2) / 4;
                }
                const double cb = -0.168736 * r - 0.331264 * g + 0.5 * b;
                const double cr = 0.5 * r - 0.418688 * g - 0.081312 * b;
                // Applied to the distance from 128 before the offset is added, so neutral grey
                // stays at 128 in both ranges.
                const double scale = full ? 1.0 : 224.0 / 255.0;
                wantU.push_back(128 + cb * scale);
                wantV.push_back(128 + cr * scale);
            }
        }
        const std::string file = path(container ? "mosaic.avi" : "mosaic.mp4");
        // A bit rate ten times the default of start keeps the encoder's loss small, so the
        // averages below measure the conversion and not the compression.
        ASSERT_EQ(start(file, container, WOX_IC_PIXEL_BAYER_GB8, w, h, 10.0f, 20000), WOX_IC_OK);
        ASSERT_EQ(WOX_IC_InputData(handle, mosaic.data(), uint32_t(mosaic.size())), WOX_IC_OK);
        ASSERT_EQ(WOX_IC_StopRecord(handle), WOX_IC_OK);
        const std::vector<DecodedFrame> decoded = decodeAll(file);
        // A single frame has to come out as well: one still held by the encoder when the recording
        // stops must be flushed into the file.
        ASSERT_EQ(decoded.size(), 1u);
        const DecodedFrame& f = decoded[0];
        ASSERT_EQ(f.width, ew);
        ASSERT_EQ(f.height, eh);
        // Through a lossy encoder the planes agree to a few levels on average; a row or
        // channel mix-up would be tens of levels off.
        for (const auto& [got, want, name] : {std::make_tuple(&f.y, &wantY, "Y"), std::make_tuple(&f.u, &wantU, "U"),
                                              std::make_tuple(&f.v, &wantV, "V")}) {
            // Must stop on a mismatch, because the sum indexes want by the size of got. Here Y has
            // 66 × 44 = 2904 samples and each chroma plane 33 × 22 = 726.
            ASSERT_EQ(got->size(), want->size()) << name;
            double sum = 0;
            for (size_t i = 0; i < got->size(); ++i)
                sum += std::abs(double((*got)[i]) - (*want)[i]);
            EXPECT_LT(sum / double(got->size()), 2.5) << name;
        }
    }
}

TEST_F(Record, InputOutsideARecordingIsRefusedAndStopIsHarmless)
{
    const Bytes f = frameOf(WOX_IC_PIXEL_MONO8, 32, 32, 0);
    // Nothing has been started yet, so the frame is refused for its timing although its 1024 bytes
    // are right. Stopping with nothing open is still OK.
    EXPECT_EQ(WOX_IC_InputData(handle, f.data(), uint32_t(f.size())), WOX_IC_E_CALL_ORDER);
    EXPECT_EQ(WOX_IC_StopRecord(handle), WOX_IC_OK);

    const std::string file = path("short.avi");
    ASSERT_EQ(start(file, WOX_IC_CONTAINER_AVI, WOX_IC_PIXEL_MONO8, 32, 32, 10.0f), WOX_IC_OK);
    // A short frame is refused; the recording goes on.
    EXPECT_EQ(WOX_IC_InputData(handle, f.data(), uint32_t(f.size() - 1)), WOX_IC_E_PARAM);
    EXPECT_EQ(WOX_IC_InputData(handle, f.data(), uint32_t(f.size())), WOX_IC_OK);
    // A longer buffer (the engine's conversion buffer) is fine.
    Bytes longer = f;
    // 1524 bytes where the frame needs 1024; the surplus at the end must be ignored.
    longer.resize(f.size() + 500);
    EXPECT_EQ(WOX_IC_InputData(handle, longer.data(), uint32_t(longer.size())), WOX_IC_OK);
    ASSERT_EQ(WOX_IC_StopRecord(handle), WOX_IC_OK);
    EXPECT_EQ(WOX_IC_InputData(handle, f.data(), uint32_t(f.size())), WOX_IC_E_CALL_ORDER);
    EXPECT_EQ(WOX_IC_StopRecord(handle), WOX_IC_OK);
    // The exact and the longer buffer were recorded. The short one and those sent outside the
    // recording left no trace.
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
    // NaN has its own case because it compares false with everything, so a check for rate <= 0
    // alone lets it pass. A width of 1 would be cut to an even width of 0.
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
    // Most cases share this path, so the file would exist if one of those refusals had come after
    // the file was created.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(ok)));
    // Read together with the next line, this fixes the order of checks: a null block is a
    // parameter error on a live handle, but a null handle is reported first.
    EXPECT_EQ(WOX_IC_SetRecordParam(handle, nullptr), WOX_IC_E_PARAM);
    EXPECT_EQ(WOX_IC_SetRecordParam(nullptr, nullptr), WOX_IC_E_HANDLE);
}

TEST_F(Record, UnwritablePathsGiveAnOpenError)
{
    for (uint32_t container : {uint32_t(WOX_IC_CONTAINER_AVI), uint32_t(WOX_IC_CONTAINER_MP4)}) {
        SCOPED_TRACE(container);
        // The folder does not exist, and the recorder is expected to report that and not create
        // it.
        EXPECT_EQ(start(path("missing-folder/x.avi"), container, WOX_IC_PIXEL_MONO8, 32, 32, 25.0f),
                  WOX_IC_E_FILE_OPEN);
        // A path that reads like a URL is still a file name, never a network address.
        EXPECT_EQ(start("tcp://127.0.0.1:9/x.avi", container, WOX_IC_PIXEL_MONO8, 32, 32, 25.0f),
                  WOX_IC_E_FILE_OPEN);
        // A start that failed must leave the handle with no recording open, so input is out of
        // order and stopping has nothing to complain about.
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
        // Opening may already write a header, and then the error shows here. Either moment is
        // accepted, as long as the status speaks of writing and not of opening.
        const int opened = start("/dev/full", container, WOX_IC_PIXEL_RGB8, w, h, 30.0f, 8164);
        if (opened != WOX_IC_OK) {
            EXPECT_EQ(opened, WOX_IC_E_FILE_WRITE);
            continue;
        }
        // Noise compresses badly, so the output soon outgrows any buffering that would hide the
        // failed writes. A flat picture might stay in a buffer for many frames.
        Bytes noise(size_t(w) * h * 3);
        // Stays outside the frame loop, so the sequence runs on and each frame gets new noise, the
        // same in every run. The product wraps at 32 bits, and the top byte is used because the
        // low bits of such a generator repeat quickly. The first byte is 1015568748 >> 24 = 60.
        uint32_t s = 1;
        int firstFailure = -1;
        for (int i = 0; i < 60; ++i) {
            for (uint8_t& v : noise)
                v = uint8_t((s = s * 1664525u + 1013904223u) >> 24);
            const int st = WOX_IC_InputData(handle, noise.data(), uint32_t(noise.size()));
            // Frames before the first failure may succeed while data is still buffered. Once one
            // has failed, the other branch demands the same error from every later frame, so a
            // recording with a hole in it never resumes.
            if (firstFailure < 0 && st != WOX_IC_OK) {
                EXPECT_EQ(st, WOX_IC_E_FILE_WRITE);
                firstFailure = i;
            } else if (firstFailure >= 0) {
                EXPECT_EQ(st, WOX_IC_E_FILE_WRITE) << "frame " << i << " after the failure";
            }
        }
        // Fails if all 60 frames were accepted, which would mean the write error had been
        // swallowed.
        EXPECT_GE(firstFailure, 0);
        // The first stop repeats the error, so a caller that ignored the input statuses still
        // learns of it. It also closes the recording, which is why the second stop is OK.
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
    // There is no stop before this on purpose. An ordinary MP4 cannot be opened without the index
    // written at its end, so the counts below prove that destroying the handle completed the file.
    EXPECT_EQ(WOX_IC_DestroyHandle(handle), WOX_IC_OK);
    // The fixture's member must not keep pointing to the destroyed handle, so a new one takes its
    // place.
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
    // Starts on the same handle while the first recording is open, which has to finish that file
    // and not fail as a call out of order.
    ASSERT_EQ(start(second, WOX_IC_CONTAINER_AVI, WOX_IC_PIXEL_MONO8, 32, 32, 25.0f), WOX_IC_OK);
    ASSERT_EQ(WOX_IC_StopRecord(handle), WOX_IC_OK);
    EXPECT_EQ(probe(first).packets, 1);
    // The only frame was handed in before the second start and must not turn up in this file.
    EXPECT_EQ(probe(second).packets, 0);
}

// Several cameras record at once: each new encoder takes a fair share of the cores, and
// a camera whose neighbours idle still has room. Checked on machines from 1 to 64 cores,
// with the encoders of up to 12 recordings opened one after the other.
TEST(EncoderThreads, CoresAreSharedAmongTheOpenRecordings)
{
    for (unsigned cores = 1; cores <= 64; ++cores) {
        // The most threads one encoder may get: the core count, limited by the codec's own
        // maximum.
        const int usable = int(std::min(cores, imgcodec::kMaxEncoderThreads));
        EXPECT_EQ(imgcodec::encoderThreads(cores, 0), usable) << cores << " cores: a lone recording has them all";
        int previous = usable;
        for (unsigned open = 0; open < 12; ++open) {
            // The second argument is the number of recordings already open, not counting the new
            // one, so 0 means a lone recording.
            const int threads = imgcodec::encoderThreads(cores, open);
            SCOPED_TRACE(testing::Message() << cores << " cores, " << open << " open before");
            // On one core usable is 1, and so is the lower bound; otherwise the bound is 2
            // wherever the maximum allows it.
            EXPECT_GE(threads, std::min(2, usable)) << "an encoder never runs alone where two cores exist";
            EXPECT_LE(threads, usable) << "no more threads than cores";
            EXPECT_LE(threads, previous) << "a later recording gets no more than an earlier one";
            // Carries the result to the next round, so the check above compares neighbouring
            // counts and rules out a share that grows again.
            previous = threads;
        }
        // Twice as many recordings as cores, for instance 8 on 4 cores, must bring the share down
        // to exactly the lower bound and not just near it.
        EXPECT_EQ(imgcodec::encoderThreads(cores, 2 * cores), std::min(2, usable))
            << "with many recordings each keeps the least";
    }
    // The standard library may report 0 cores when it cannot tell, so 0 is a real input and must
    // not lead to zero threads or a division by it.
    EXPECT_EQ(imgcodec::encoderThreads(0, 0), 1) << "an unknown core count still gives one thread";
}

}  // namespace
