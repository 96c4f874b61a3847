/*
 * Runs the camera SDK's streaming calls against simulated cameras and checks the frames, their
 * numbers and the loss counts that come back. A test typically opens a model, shrinks its stream
 * with fastSmallStream, sets trigger or format features, starts grabbing and pulls frames with
 * WOX_CC_GetOneFrameTimeout. The WOXSIM_ calls play the outside world: cable, input lines, packet
 * loss, a late stream thread. fastSmallStream resets offsets, exposure and queue length, so a
 * test's own values for these must follow it. The queue tests wait until the statistics show the
 * frames as received before they judge what was lost.
 */
#include "SimFixture.h"

#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The helpers that return nothing use ASSERT, which on failure leaves the helper but not the test;
// the ones that return a value can only use EXPECT.
class AcquisitionTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // The device counts in the lost camera test (four, then three with the cable out) rest on
        // this set.
        useCameraSet(everyModelSet());
    }

    // A fast, small stream: free running at the sensor's limit.
    static void fastSmallStream(WOX_HANDLE h, unsigned width, unsigned height)
    {
        // Offsets go back to zero before the size is set, so that an old offset cannot restrict
        // the width and height asked for.
        ASSERT_EQ(WOX_CC_SetIntValue(h, "OffsetX", 0), 0);
        ASSERT_EQ(WOX_CC_SetIntValue(h, "OffsetY", 0), 0);
        ASSERT_EQ(WOX_CC_SetIntValue(h, "Width", width), 0);
        ASSERT_EQ(WOX_CC_SetIntValue(h, "Height", height), 0);
        // With the rate limit off and the shortest exposure the camera offers, neither holds the
        // stream back. The minimum is read from the camera, as it may differ between models.
        ASSERT_EQ(WOX_CC_SetBoolValue(h, "AcquisitionFrameRateEnable", false), 0);
        WOX_CC_FLOATVALUE exposure{};
        ASSERT_EQ(WOX_CC_GetFloatValue(h, "ExposureTime", &exposure), 0);
        ASSERT_EQ(WOX_CC_SetFloatValue(h, "ExposureTime", exposure.fMin), 0);
        // 256 places hold the 100 frames of one start in the pixel format test. A test about a
        // short queue must set its own number after this helper.
        ASSERT_EQ(WOX_CC_SetImageNodeNum(h, 256), 0);
    }

    // The colour camera's fast, small stream, one frame per software trigger, into an SDK queue
    // of `nodes`; grabbing. Null when the camera does not open.
    WOX_HANDLE startTriggeredStream(unsigned nodes)
    {
        // The caller must check for null before using the handle; the settings below are only
        // expected, so a failure there is reported and the handle still comes back.
        WOX_HANDLE h = openModel("DV-GC2010C");
        if (!h)
            return nullptr;
        fastSmallStream(h, 320, 240);
        // Has to follow fastSmallStream, which leaves the queue at 256.
        EXPECT_EQ(WOX_CC_SetImageNodeNum(h, nodes), 0);
        EXPECT_EQ(WOX_CC_SetEnumValue(h, "TriggerMode", 1), 0);
        EXPECT_EQ(WOX_CC_SetEnumValue(h, "TriggerSource", 7), 0);  // software
        EXPECT_EQ(WOX_CC_StartGrabbing(h), 0);
        return h;
    }

    // The stream's statistics; false when the SDK does not give them.
    static bool netStatistics(WOX_HANDLE h, WOX_MATCH_INFO_NET_DETECT& block)
    {
        // Cleared on each call, so counts of an earlier call cannot pass for new ones. Returning a
        // bool instead of asserting lets waitUntil poll this until the counts arrive.
        block = WOX_MATCH_INFO_NET_DETECT{};
        WOX_ALL_MATCH_INFO request{};
        request.nType = WOX_MATCH_TYPE_NET_DETECT;
        // The SDK fills the caller's block through this pointer; the request itself is only needed
        // for the call.
        request.pInfo = &block;
        request.nInfoSize = sizeof block;
        return WOX_CC_GetAllMatchInfo(h, &request) == 0;
    }

    // Only the first nSupportedNum entries of the fixed array are valid. They are copied out, so a
    // test can loop over them while it changes PixelFormat.
    static std::vector<uint32_t> pixelFormats(WOX_HANDLE h)
    {
        WOX_CC_ENUMVALUE e{};
        EXPECT_EQ(WOX_CC_GetEnumValue(h, "PixelFormat", &e), 0);
        return std::vector<uint32_t>(e.nSupportValue, e.nSupportValue + e.nSupportedNum);
    }

    // Bits 16 to 23 of a pixel format code give the bits per pixel. With 0x10 there, 320 x 240
    // makes 76800 * 16 / 8 = 153600 bytes; with 0x0C it makes 115200. Dividing last keeps 12-bit
    // formats exact.
    static uint64_t expectedBytes(uint32_t format, uint64_t w, uint64_t h)
    {
        return w * h * ((format >> 16) & 0xFF) / 8;
    }
};

}  // namespace

// Each format gets its own start and stop, and the frame numbers must begin at 1 again each time.
// The length is checked against both the format code and the camera's PayloadSize.
TEST_F(AcquisitionTest, hundredFramesOfEveryModelInEveryPixelFormat)
{
    for (const std::string& model : allModels()) {
        SCOPED_TRACE(model);
        WOX_HANDLE h = openModel(model);
        ASSERT_NE(h, nullptr);
        const unsigned width = 320, height = model == "DV-GL4096M" ? 64 : 240;
        fastSmallStream(h, width, height);
        // Exactly 100 frames a start: they all fit the SDK's queue however slowly the test runs.
        ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "AcquisitionMode", "MultiFrame"), 0);
        ASSERT_EQ(WOX_CC_SetIntValue(h, "AcquisitionFrameCount", 100), 0);
        const auto formats = pixelFormats(h);
        // The conditional binds more loosely than ||, so both colour models must offer at least 20
        // formats and the others at least 5.
        EXPECT_GE(formats.size(), model == "DV-GC2010C" || model == "DV-UC2010C" ? 20u : 5u);
        // Three bytes a pixel, room for formats of up to 24 bits; smaller frames leave the rest of
        // the buffer unused.
        std::vector<unsigned char> buffer(width * height * 3);
        for (uint32_t format : formats) {
            SCOPED_TRACE(format);
            ASSERT_EQ(WOX_CC_SetEnumValue(h, "PixelFormat", format), 0);
            // PayloadSize depends on the pixel format, so it is read again after each change.
            WOX_CC_INTVALUE payload{};
            ASSERT_EQ(WOX_CC_GetIntValue(h, "PayloadSize", &payload), 0);
            ASSERT_EQ(payload.nCurValue, expectedBytes(format, width, height));
            ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
            std::vector<unsigned char> first;
            for (unsigned n = 1; n <= 100; ++n) {
                GrabFrameInfo info{};
                const int status = WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info,
                                                             unsigned(1000 * dorvtest::waitScale()));
                ASSERT_EQ(status, 0) << std::hex << status;
                ASSERT_EQ(info.nWidth, width);
                ASSERT_EQ(info.nHeight, height);
                ASSERT_EQ(info.enPixelType, format);
                ASSERT_EQ(info.nFrameNum, n) << "frame numbers without gaps";
                ASSERT_EQ(info.nFrameLen, payload.nCurValue);
                // Keeps only the frame's own bytes, as the buffer is usually longer. Frame 2 has
                // the same length, so the comparison below covers the whole picture.
                if (n == 1)
                    first.assign(buffer.begin(), buffer.begin() + info.nFrameLen);
                if (n == 2) {
                    EXPECT_FALSE(std::equal(first.begin(), first.end(), buffer.begin())) << "the picture moves";
                }
            }
            // Although the camera ends after 100 frames, the handle is stopped explicitly so that
            // the next format begins a new start.
            ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
        }
    }
}

// GigE packed formats carry the same samples as their unpacked forms.
TEST_F(AcquisitionTest, packedFramesUnpackToTheUnpackedFormatsSamples)
{
    // The two forms come from separate starts, so the comparison relies on the first frame of each
    // start showing the same picture. That is why grab takes exactly one triggered frame and
    // stops.
    WOX_HANDLE h = openModel("DV-GM1310M");
    ASSERT_NE(h, nullptr);
    fastSmallStream(h, 64, 8);
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "TriggerMode", 1), 0);
    // The buffer fits the unpacked form, 64 * 8 * 2 = 1024 bytes, and is cut to the length
    // reported. A packed frame comes back as 768 bytes, which the size checks below confirm before
    // any sample is indexed.
    auto grab = [&](uint32_t format) {
        EXPECT_EQ(WOX_CC_SetEnumValue(h, "PixelFormat", format), 0);
        EXPECT_EQ(WOX_CC_StartGrabbing(h), 0);
        EXPECT_EQ(WOX_CC_SetCommandValue(h, "TriggerSoftware"), 0);
        std::vector<unsigned char> data(64 * 8 * 2);
        GrabFrameInfo info{};
        EXPECT_EQ(WOX_CC_GetOneFrameTimeout(h, data.data(), unsigned(data.size()), &info, 1000), 0);
        EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
        data.resize(info.nFrameLen);
        return data;
    };
    for (const auto& pair : {std::make_pair(WOX_PIXEL_Mono12, WOX_PIXEL_Mono12_Packed),
                             std::make_pair(WOX_PIXEL_Mono10, WOX_PIXEL_Mono10_Packed)}) {
        const std::vector<unsigned char> plain = grab(pair.first), packed = grab(pair.second);
        ASSERT_EQ(plain.size(), 64u * 8 * 2);
        ASSERT_EQ(packed.size(), 64u * 8 * 3 / 2);
        const unsigned bits = pair.first == WOX_PIXEL_Mono12 ? 12 : 10, low = bits - 8;
        for (size_t i = 0; i < 64 * 8; i += 2) {
            const unsigned char* p = &packed[i / 2 * 3];
            // Two samples share three bytes: the outer bytes hold the upper eight bits, the middle
            // one the low bits, first sample in its low nibble. With 12 bits, 0xABC and 0x123 are
            // stored as AB 3C 12. With 10 bits, low is 2 and only two bits of each nibble count.
            const unsigned s0 = (unsigned(p[0]) << low) | (p[1] & ((1u << low) - 1));
            const unsigned s1 = (unsigned(p[2]) << low) | ((p[1] >> 4) & ((1u << low) - 1));
            // An unpacked sample takes two bytes, low byte first, so sample i starts at byte 2 *
            // i.
            ASSERT_EQ(s0, unsigned(plain[2 * i] | plain[2 * i + 1] << 8)) << i;
            ASSERT_EQ(s1, unsigned(plain[2 * i + 2] | plain[2 * i + 3] << 8)) << i;
        }
    }
}

// Checks the frames with an independent decoder: the header must give the set size and the whole
// picture must decompress.
TEST_F(AcquisitionTest, jpegFramesAreRealJpeg)
{
    for (const char* model : {"DV-GC2010C", "DV-UC2010C"}) {
        SCOPED_TRACE(model);
        WOX_HANDLE h = openModel(model);
        ASSERT_NE(h, nullptr);
        fastSmallStream(h, 640, 480);
        // Turns the limit back on after fastSmallStream switched it off. At 25 fps a frame is due
        // every 40 ms, well within the 1000 ms timeout.
        ASSERT_EQ(WOX_CC_SetBoolValue(h, "AcquisitionFrameRateEnable", true), 0);
        ASSERT_EQ(WOX_CC_SetFloatValue(h, "AcquisitionFrameRate", 25.0f), 0);
        ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "ImageCompressionMode", "JPEG"), 0);
        ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
        std::vector<unsigned char> buffer(640 * 480 * 3);
        tjhandle tj = tjInitDecompress();
        for (unsigned n = 1; n <= 5; ++n) {
            GrabFrameInfo info{};
            ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 1000), 0);
            EXPECT_EQ(info.enPixelType, WOX_PIXEL_JPEG);
            EXPECT_EQ(info.nFrameNum, n);
            // An uncompressed 8-bit frame would take 307200 bytes, so a shorter one shows that
            // compression took effect.
            EXPECT_LT(info.nFrameLen, 640u * 480u);
            int w = 0, ht = 0, sub = 0, space = 0;
            // The decoder gets the reported frame length, not the buffer size: what lies behind
            // the frame may be left from an earlier one.
            ASSERT_EQ(tjDecompressHeader3(tj, buffer.data(), info.nFrameLen, &w, &ht, &sub, &space), 0);
            EXPECT_EQ(w, 640);
            EXPECT_EQ(ht, 480);
            std::vector<unsigned char> rgb(640 * 480 * 3);
            // A pitch of 0 means rows without padding, 640 * 3 bytes each, which matches the size
            // of rgb.
            EXPECT_EQ(tjDecompress2(tj, buffer.data(), info.nFrameLen, rgb.data(), 640, 0, 480, TJPF_RGB, 0), 0);
        }
        tjDestroy(tj);
        ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
    }
}

TEST_F(AcquisitionTest, frameLongerThanTheBufferIsReportedAndNothingIsWritten)
{
    WOX_HANDLE h = openModel("DV-GM1310M");
    ASSERT_NE(h, nullptr);
    fastSmallStream(h, 320, 240);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    // The buffer is really 64 bytes longer than a frame and filled with a marker, so stray writes
    // show up instead of corrupting memory.
    std::vector<unsigned char> buffer(320 * 240 + 64, 0xEE);
    GrabFrameInfo info{};
    // The call is told of 1000 bytes although a frame has 76800. It must fail, yet still report
    // the length needed, so that a caller can allocate and try again.
    EXPECT_EQ(unsigned(WOX_CC_GetOneFrameTimeout(h, buffer.data(), 1000, &info, 1000)), WOX_E_BUFOVER);
    EXPECT_EQ(info.nFrameLen, 320u * 240u);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](unsigned char b) { return b == 0xEE; }));
    // Exactly the frame's length is enough, and the 64 marker bytes behind it must survive.
    EXPECT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), 320 * 240, &info, 1000), 0);
    EXPECT_TRUE(std::all_of(buffer.begin() + 320 * 240, buffer.end(), [](unsigned char b) { return b == 0xEE; }));
}

// Goes through three setups on one handle: a line as trigger source, the software trigger, and a
// single free-running frame. The handle is stopped between them so that each setting applies to a
// new start.
TEST_F(AcquisitionTest, triggerModeWaitsForTheTriggerAndTheTimeOutIsKept)
{
    WOX_HANDLE h = openModel("DV-GC2010C");
    ASSERT_NE(h, nullptr);
    fastSmallStream(h, 320, 240);
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "TriggerMode", 1), 0);
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "TriggerSource", 1), 0);  // Line1
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    std::vector<unsigned char> buffer(320 * 240);
    GrabFrameInfo info{};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(unsigned(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 150)),
              WOX_E_NODATA);
    const auto waited = std::chrono::steady_clock::now() - start;
    // 10 ms less than the timeout asked for, to allow for timer granularity.
    EXPECT_GE(waited, std::chrono::milliseconds(140));
    // Far short of a timeout taken in the wrong unit or not at all; a busy machine may keep the
    // thread from running for a while after the wait ends.
    EXPECT_LT(waited, std::chrono::milliseconds(1500 * dorvtest::waitScale()));
    EXPECT_EQ(unsigned(WOX_CC_SetCommandValue(h, "TriggerSoftware")), WOX_E_GC_ACCESS) << "source is a line";
    const std::string serial = serialOf(deviceOfModel("DV-GC2010C"));
    // One pulse on the selected line gives exactly one frame. The refused software trigger before
    // it must not have produced one, or the grab would have returned early and the later check for
    // no data would fail.
    ASSERT_EQ(WOXSIM_PulseLine(serial.c_str(), 1), 0);
    ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 1000), 0);
    EXPECT_EQ(info.nFrameNum, 1u);
    ASSERT_EQ(WOXSIM_PulseLine(serial.c_str(), 2), 0) << "another line: no frame";
    EXPECT_EQ(unsigned(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 50)), WOX_E_NODATA);
    ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);

    // Software trigger, and a single-frame acquisition that ends by itself.
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "TriggerSource", 7), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    // Both triggers are sent before anything is grabbed, so the two frames have to wait in the
    // queue. The second carries number 2, as numbering began anew with this start.
    ASSERT_EQ(WOX_CC_SetCommandValue(h, "TriggerSoftware"), 0);
    ASSERT_EQ(WOX_CC_SetCommandValue(h, "TriggerSoftware"), 0);
    EXPECT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 1000), 0);
    EXPECT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 1000), 0);
    EXPECT_EQ(info.nFrameNum, 2u);
    ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "TriggerMode", 0), 0);
    // Value 0 selects the single-frame mode: the first grab gets the frame, the second runs into
    // its timeout although the handle was never stopped.
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "AcquisitionMode", 0), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    EXPECT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 1000), 0);
    EXPECT_EQ(unsigned(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 100)), WOX_E_NODATA);
}

TEST_F(AcquisitionTest, frameRateFollowsTheFrameRateLimit)
{
    WOX_HANDLE h = openModel("DV-GM1310M");
    ASSERT_NE(h, nullptr);
    fastSmallStream(h, 320, 240);
    ASSERT_EQ(WOX_CC_SetBoolValue(h, "AcquisitionFrameRateEnable", true), 0);
    ASSERT_EQ(WOX_CC_SetFloatValue(h, "AcquisitionFrameRate", 50.0f), 0);
    WOX_CC_FLOATVALUE resulting{};
    // The exposure is at its minimum and the picture small, so the limit of 50 fps alone decides
    // the resulting rate.
    ASSERT_EQ(WOX_CC_GetFloatValue(h, "ResultingFrameRate", &resulting), 0);
    EXPECT_FLOAT_EQ(resulting.fCurValue, 50.0f);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    std::vector<unsigned char> buffer(320 * 240);
    GrabFrameInfo info{};
    // The camera's own time stamps show its pace, whatever the load on the test machine; a
    // stream thread the machine held up for long restarts its schedule, which only lengthens
    // an interval.
    auto stamp = [](const GrabFrameInfo& i) { return uint64_t(i.nDevTimeStampHigh) << 32 | i.nDevTimeStampLow; };
    const unsigned timeoutMs = 1000 * unsigned(dorvtest::waitScale());
    ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, timeoutMs), 0);
    uint64_t last = stamp(info);
    // Starts far above any real interval, so the first one measured replaces it.
    double shortestMs = 1e9;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, timeoutMs), 0);
        // The stamps count nanoseconds: 20000000 ticks between two frames are 20 ms.
        const double ms = (stamp(info) - last) / 1e6;
        last = stamp(info);
        EXPECT_GE(ms, 19.5) << "frames at 50 fps come 20 ms apart";
        shortestMs = std::min(shortestMs, ms);
    }
    // Each interval has a lower bound, but only the shortest an upper one. A held-up stream thread
    // may stretch some of the ten, while a camera that is really too slow would stretch them all.
    EXPECT_LT(shortestMs, 20.5) << "the camera keeps the 50 fps it allows";
}

TEST_F(AcquisitionTest, frameSpecificInformationLeadsTheImageInMaskOrder)
{
    WOX_HANDLE h = openModel("DV-GC2010C");
    ASSERT_NE(h, nullptr);
    fastSmallStream(h, 320, 240);
    // Offsets and exposure are set after fastSmallStream, which would overwrite them.
    ASSERT_EQ(WOX_CC_SetIntValue(h, "OffsetX", 64), 0);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "OffsetY", 12), 0);
    ASSERT_EQ(WOX_CC_SetFloatValue(h, "ExposureTime", 1500.0f), 0);
    // The switch acts on the entry selected at that moment, so the selector must be set first for
    // each entry.
    for (const char* entry : {"Timestamp", "Exposure", "ROIPosition"}) {
        ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "FrameSpecInfoSelector", entry), 0);
        ASSERT_EQ(WOX_CC_SetBoolValue(h, "FrameSpecInfo", true), 0);
    }
    WOX_CC_INTVALUE mask{};
    ASSERT_EQ(WOX_CC_GetIntValue(h, "FrameSpecInfo_Reg", &mask), 0);
    // 0x105 has bits 0, 2 and 8 set, one for each entry switched on. The data follow in the same
    // order: time stamp at byte 0, exposure at 4, region at 8.
    ASSERT_EQ(mask.nCurValue, 0x105u);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    std::vector<unsigned char> b(320 * 240);
    GrabFrameInfo info{};
    ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, b.data(), unsigned(b.size()), &info, 1000), 0);
    // Bytes 4..7: exposure as a signed integer; bytes 8..15: the region, even scheme flagged by bit 0.
    int32_t exposure = 0;
    // Copied rather than cast, so the read needs no aligned address.
    std::memcpy(&exposure, &b[4], 4);
    EXPECT_EQ(exposure, 1500);
    ASSERT_EQ(b[8] & 1, 1);
    // Region values are stored low byte first, and the flag in bit 0 has to be masked out. An
    // offset of 64 arrives as 41 00, a width of 320 has 01 as its high byte.
    EXPECT_EQ((b[9] << 8) + (b[8] & 0xFE), 64);
    EXPECT_EQ((b[11] << 8) + b[10], 12);
    EXPECT_EQ((b[13] << 8) + (b[12] & 0xFE), 320);
    EXPECT_EQ((b[15] << 8) + b[14], 240);
    uint32_t stamp = 0;
    std::memcpy(&stamp, &b[0], 4);
    EXPECT_LT(stamp & 0x3FFF, 1u << 14);
    // Thirteen bits could count up to 8191, so the bound of 8000 does check something.
    EXPECT_LT((stamp >> 14) & 0x1FFF, 8000u) << "cycle count";
}

// Chunk values reach the caller in the frame info, not in the image buffer, so the test compares
// the info's fields with the features it set.
TEST_F(AcquisitionTest, chunkFieldsCarryWhatTheCameraWasSetTo)
{
    WOX_HANDLE h = openModel("DV-UC2010C");
    ASSERT_NE(h, nullptr);
    fastSmallStream(h, 320, 240);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "OffsetX", 80), 0);
    ASSERT_EQ(WOX_CC_SetFloatValue(h, "Gain", 6.0f), 0);
    ASSERT_EQ(WOX_CC_SetFloatValue(h, "ExposureTime", 2500.0f), 0);
    ASSERT_EQ(WOX_CC_SetBoolValue(h, "ChunkModeActive", true), 0);
    // As with the frame information, the selector picks the chunk that the following switch acts
    // on.
    for (const char* entry : {"Gain", "Exposure", "Framecounter", "ROIPosition", "WhiteBalance"}) {
        ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "ChunkSelector", entry), 0);
        ASSERT_EQ(WOX_CC_SetBoolValue(h, "ChunkEnable", true), 0);
    }
    WOX_CC_INTVALUE mask{};
    ASSERT_EQ(WOX_CC_GetIntValue(h, "ChunkEnable_Reg", &mask), 0);
    // The mask has six bits, 0x30002D in all, for the five entries switched on here.
    EXPECT_EQ(mask.nCurValue, 0x1u | 0x4u | 0x8u | 0x20u | 0x200000u | 0x100000u);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    std::vector<unsigned char> b(320 * 240);
    for (unsigned n = 1; n <= 3; ++n) {
        // Cleared for every frame, so a field the SDK leaves alone cannot keep a value from the
        // frame before.
        GrabFrameInfo info{};
        ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, b.data(), unsigned(b.size()), &info, 1000), 0);
        EXPECT_NE(info.nFrameNum, 0u);
        EXPECT_FLOAT_EQ(info.fGain, 6.0f);
        EXPECT_FLOAT_EQ(info.fExposureTime, 2500.0f);
        // The counter from the chunk and the number the SDK reports must agree on every frame.
        EXPECT_EQ(info.nFrameCounter, info.nFrameNum);
        EXPECT_EQ(info.nOffsetX, 80);
        EXPECT_EQ(info.nOffsetY, 0);
        EXPECT_GT(info.nRed, info.nGreen) << "red ratio 1400/1024";
        EXPECT_EQ(info.nSecondCount, 0u) << "timestamp chunk is off";
    }
}

TEST_F(AcquisitionTest, lostCameraReleasesAWaitingGrabAtOnceAndCallsBack)
{
    WOX_HANDLE h = openModel("DV-GM1310M");
    ASSERT_NE(h, nullptr);
    // The callback is a plain function pointer and its user argument is taken by a marker, so it
    // can only reach statics. They are set again below, as they would keep their values if the
    // test ran twice in one process.
    static std::atomic<unsigned> lostType{0};
    static std::atomic<bool> otherThread{false};
    static std::thread::id mainThread;
    mainThread = std::this_thread::get_id();
    lostType = 0;
    ASSERT_EQ(WOX_CC_RegisterExceptionCallBack(
                  h,
                  [](unsigned type, void* user) {
                      otherThread = std::this_thread::get_id() != mainThread;
                      // Stored last of the two: once the test sees a type other than 0,
                      // otherThread has been written too.
                      lostType = type;
                      EXPECT_EQ(user, reinterpret_cast<void*>(0x77));
                  },
                  reinterpret_cast<void*>(0x77)),
              0);
    // Nobody sends a trigger, so no frame can end the grab before the cable is pulled.
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "TriggerMode", 1), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    const std::string serial = serialOf(deviceOfModel("DV-GM1310M"));
    // The grab would wait far longer than any loaded machine needs to hand the loss over.
    const unsigned grabTimeoutMs = 20000 * unsigned(dorvtest::waitScale());
    std::atomic<int> grabStatus{0};
    std::atomic<int64_t> grabMs{0};
    // Emptied before the thread starts, so that finding the grab call in the list below means this
    // grab and not an earlier one.
    WOXSIM_ClearCallList();
    std::thread grabber([&] {
        std::vector<unsigned char> buffer(1280 * 1024);
        GrabFrameInfo info{};
        const auto start = std::chrono::steady_clock::now();
        grabStatus = WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, grabTimeoutMs);
        grabMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                     .count();
    });
    // The cable goes once the grab has begun (a grab that starts after it fails at once too).
    const auto grabCalled = [] {
        // The buffer starts zeroed, so strstr has an end to stop at even if the list is empty.
        std::vector<char> calls(1 << 16);
        WOXSIM_GetCallList(calls.data(), calls.size());
        return std::strstr(calls.data(), "WOX_CC_GetOneFrameTimeout") != nullptr;
    };
    ASSERT_TRUE(dorvtest::waitUntil(grabCalled));
    // The call list shows that the grab was entered, not that it waits yet; the short sleep gives
    // it time to get there.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(WOXSIM_PullCable(serial.c_str()), 0);
    grabber.join();
    // The status tells a lost camera from a timeout, which would be WOX_E_NODATA. Reading it after
    // join is enough to have its final value.
    EXPECT_EQ(unsigned(grabStatus.load()), WOX_E_PRECONDITION);
    EXPECT_LT(grabMs.load(), int64_t(grabTimeoutMs) / 2) << "the grab ran into its timeout";
    // The callback comes on another thread and may arrive after the grab has returned, so it is
    // waited for.
    EXPECT_TRUE(dorvtest::waitUntil([] { return lostType.load() != 0; }, 2000));
    EXPECT_EQ(lostType.load(), unsigned(WOX_EXCEPTION_DEV_DISCONNECT));
    EXPECT_TRUE(otherThread.load());

    // Nothing on the handle crashes afterwards; the camera is gone from the list.
    WOX_CC_INTVALUE v{};
    EXPECT_NE(WOX_CC_GetIntValue(h, "Width", &v), 0);
    EXPECT_EQ(WOX_CC_StopGrabbing(h), 0) << "a lost camera can still be stopped and closed";
    GrabFrameInfo info{};
    unsigned char byte = 0;
    EXPECT_EQ(unsigned(WOX_CC_GetOneFrameTimeout(h, &byte, 1, &info, 10)), WOX_E_PRECONDITION);
    EXPECT_EQ(devices().size(), 3u);
    EXPECT_EQ(WOX_CC_CloseDevice(h), 0);
    // Plugged in again, it can be opened anew.
    ASSERT_EQ(WOXSIM_PlugCable(serial.c_str()), 0);
    EXPECT_EQ(devices().size(), 4u);
    // The same handle is opened again: closing it after the loss did not destroy it.
    EXPECT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0), 0);
}

TEST_F(AcquisitionTest, deviceEventsArriveOnAnSdkThreadUntilUnregistered)
{
    WOX_HANDLE h = openModel("DV-GC2010C");
    ASSERT_NE(h, nullptr);
    // Filled on an SDK thread and read by the test, hence the mutex. The initializer of main runs
    // on the test's thread, which gives the callback something to compare with. The object must
    // outlive the registration, so the callback is removed before the test ends.
    struct Seen {
        std::mutex lock;
        std::vector<WOX_EVENT_OUT_INFO> events;
        bool otherThread = false;
        std::thread::id main = std::this_thread::get_id();
    } seen;
    auto cb = [](WOX_EVENT_OUT_INFO* e, void* user) {
        Seen* s = static_cast<Seen*>(user);
        std::lock_guard<std::mutex> lock(s->lock);
        // Stores a copy, so the test does not depend on the SDK's object after the callback has
        // returned.
        s->events.push_back(*e);
        s->otherThread = std::this_thread::get_id() != s->main;
    };
    ASSERT_EQ(WOX_CC_RegisterAllEventCallBack(h, cb, &seen), 0);
    const std::string serial = serialOf(deviceOfModel("DV-GC2010C"));
    ASSERT_EQ(WOXSIM_FireEvent(serial.c_str(), "ExposureEnd", 0x9001), 0);
    // Takes the lock itself, so it must not be called while the lock is held: the mutex is not
    // recursive.
    auto count = [&] {
        std::lock_guard<std::mutex> lock(seen.lock);
        return seen.events.size();
    };
    ASSERT_TRUE(dorvtest::waitUntil([&] { return count() == 1; }, 2000));
    {
        std::lock_guard<std::mutex> lock(seen.lock);
        EXPECT_STREQ(seen.events[0].EventName, "ExposureEnd");
        EXPECT_EQ(seen.events[0].nEventID, 0x9001);
        EXPECT_EQ(seen.events[0].nStreamChannel, 0);
        EXPECT_NE(uint64_t(seen.events[0].nTimestampHigh) << 32 | seen.events[0].nTimestampLow, 0u);
        EXPECT_TRUE(seen.otherThread);
    }
    // The camera reports frame starts once notification is on.
    fastSmallStream(h, 320, 240);
    // The selector decides which event the notification switch below applies to.
    ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "EventSelector", "FrameStart"), 0);
    ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "EventNotification", "On"), 0);
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "TriggerMode", 1), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    // One trigger starts one frame, which brings the count from 1 to exactly 2.
    ASSERT_EQ(WOX_CC_SetCommandValue(h, "TriggerSoftware"), 0);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return count() == 2; }, 2000));
    {
        std::lock_guard<std::mutex> lock(seen.lock);
        EXPECT_STREQ(seen.events[1].EventName, "FrameStart");
    }
    ASSERT_EQ(WOX_CC_RegisterAllEventCallBack(h, nullptr, nullptr), 0);
    ASSERT_EQ(WOXSIM_FireEvent(serial.c_str(), "ExposureEnd", 0x9001), 0);
    // That nothing arrives can only be shown by waiting. An event that still came through would
    // make the count 3.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(count(), 2u);
}

// One controlling handle and two monitors share a camera. Monitor A is given the group itself,
// monitor B is not, and both must receive; the transmission type may change only on a handle that
// is not grabbing.
TEST_F(AcquisitionTest, multicastReachesTwoMonitorHandles)
{
    const CameraDeviceInfo d = deviceOfModel("DV-GM1310M");
    WOX_HANDLE control = handleFor(d), monitorA = handleFor(d), monitorB = handleFor(d);
    ASSERT_EQ(WOX_CC_OpenDevice(control, WOX_ACCESS_CONTROL, 0), 0);
    ASSERT_EQ(WOX_CC_OpenDevice(monitorA, WOX_ACCESS_MONITOR, 0), 0);
    ASSERT_EQ(WOX_CC_OpenDevice(monitorB, WOX_ACCESS_MONITOR, 0), 0);
    fastSmallStream(control, 320, 240);
    WOX_TRANSMISSION_TYPE t{};
    t.enTransmissionType = WOX_TRANSTYPE_MULTICAST;
    t.nDestIp = 0xEFC00101;  // 239.192.1.1
    t.nDestPort = 1042;
    // Set while no handle is grabbing yet, so the stream goes to the group from its first frame.
    ASSERT_EQ(WOX_GIGE_SetTransmissionType(control, &t), 0);
    WOX_CC_INTVALUE scda{};
    ASSERT_EQ(WOX_CC_GetIntValue(control, "GevSCDA", &scda), 0);
    EXPECT_EQ(scda.nCurValue, 0xEFC00101u);
    WOX_CC_INTVALUE port{};
    ASSERT_EQ(WOX_CC_GetIntValue(monitorB, "GevSCPHostPort", &port), 0);
    EXPECT_EQ(port.nCurValue, 1042u) << "a finder sees the group and port through a monitor handle";
    ASSERT_EQ(WOX_GIGE_SetTransmissionType(monitorA, &t), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(control), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(monitorA), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(monitorB), 0);
    std::vector<unsigned char> buffer(320 * 240);
    for (WOX_HANDLE h : {control, monitorA, monitorB}) {
        GrabFrameInfo info{};
        ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 1000), 0);
        EXPECT_EQ(info.nWidth, 320);
    }
    // A monitor handle may read features but not write them.
    EXPECT_EQ(unsigned(WOX_CC_SetIntValue(monitorA, "Width", 640)), WOX_E_GC_ACCESS);
    // Only the controller stops. Both monitors keep grabbing, which the checks below depend on.
    ASSERT_EQ(WOX_CC_StopGrabbing(control), 0);
    ASSERT_EQ(WOX_CC_SetImageNodeNum(monitorA, 1), 0);

    // Multicast without receiving: the monitors get frames, the controller none.
    t.enTransmissionType = WOX_TRANSTYPE_MULTICAST_WITHOUT_RECV;
    ASSERT_EQ(WOX_GIGE_SetTransmissionType(control, &t), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(control), 0);
    GrabFrameInfo info{};
    EXPECT_EQ(WOX_CC_GetOneFrameTimeout(monitorB, buffer.data(), unsigned(buffer.size()), &info, 1000), 0);
    EXPECT_EQ(unsigned(WOX_CC_GetOneFrameTimeout(control, buffer.data(), unsigned(buffer.size()), &info, 100)),
              WOX_E_NODATA);
    t.nDestIp = 0xEFC00102;
    // Monitor A has been grabbing since the first part of the test, so even a valid new group is
    // refused as a call in the wrong order.
    EXPECT_EQ(unsigned(WOX_GIGE_SetTransmissionType(monitorA, &t)), WOX_E_CALLORDER) << "while receiving";
}

TEST_F(AcquisitionTest, statisticsCountBytesAndTheLossesTheTestAsksFor)
{
    WOX_HANDLE h = openModel("DV-GC2010C");
    ASSERT_NE(h, nullptr);
    fastSmallStream(h, 320, 240);
    // Lets frames with missing packets through to the caller; the count of incomplete frames below
    // needs them.
    ASSERT_EQ(WOX_CC_SetThrowAbnormalImage(h, false), 0);
    const std::string serial = serialOf(deviceOfModel("DV-GC2010C"));
    ASSERT_EQ(WOXSIM_SetLossRate(serial.c_str(), 200, 100), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    std::vector<unsigned char> buffer(320 * 240);
    int incomplete = 0;
    uint32_t lastFrame = 0;
    int gaps = 0;
    for (int i = 0; i < 50; ++i) {
        GrabFrameInfo info{};
        ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 1000), 0);
        incomplete += info.nLostPacket > 0;
        // Counts the breaks in the numbering, not the frames missing: a jump from 4 to 7 adds one.
        // As lastFrame starts at 0, a lost first frame counts too.
        gaps += info.nFrameNum != lastFrame + 1;
        lastFrame = info.nFrameNum;
    }
    WOX_MATCH_INFO_NET_DETECT block{};
    WOX_ALL_MATCH_INFO request{};
    request.nType = WOX_MATCH_TYPE_NET_DETECT;
    request.pInfo = &block;
    request.nInfoSize = sizeof block;
    ASSERT_EQ(WOX_CC_GetAllMatchInfo(h, &request), 0);
    // Greater than 3840000 - 1, so at least the bytes of fifty frames of 76800.
    EXPECT_GT(block.nReceiveDataSize, 50 * 320 * 240 - 1);
    EXPECT_GT(block.nLostPacketCount, 0);
    EXPECT_GT(block.nLostFrameCount, 0u);
    EXPECT_GT(incomplete, 0);
    EXPECT_GT(gaps, 0) << "lost frames leave gaps in the numbers";
    // The block and its size are still valid, so the refusal can only come from the unknown type.
    request.nType = 7;
    EXPECT_EQ(unsigned(WOX_CC_GetAllMatchInfo(h, &request)), WOX_E_SUPPORT);
}

TEST_F(AcquisitionTest, aFrameForACallerAlreadyWaitingTakesNoPlaceInAQueueOfOne)
{
    // The client's default of one SDK buffer: a caller blocked in the grab call gets the frame
    // that comes as it comes, so the next one, arriving before the caller is back on a core,
    // finds the queue's one place free instead of pushing the first one out.
    WOX_HANDLE h = startTriggeredStream(1);
    ASSERT_NE(h, nullptr);
    WOX_MATCH_INFO_NET_DETECT block{};
    std::vector<unsigned char> first(320 * 240), second(320 * 240);
    uint32_t sent = 0;
    // Whether the caller is back before the second frame arrives is a matter of timing, so the
    // round is repeated.
    for (int round = 0; round < 10; ++round) {
        GrabFrameInfo firstInfo{};
        std::atomic<int> firstStatus{-1};
        std::thread caller([&] {
            firstStatus = WOX_CC_GetOneFrameTimeout(h, first.data(), unsigned(first.size()), &firstInfo,
                                                    unsigned(20000 * dorvtest::waitScale()));
        });
        // The frames may only be sent once the caller is really blocked. Otherwise both would go
        // through the queue's one place and the first would be pushed out.
        ASSERT_TRUE(dorvtest::waitUntil([&] { return WOXSIM_GetWaitingCallers(h) == 1; }, 5000));
        // Two frames back to back, while the caller waits or wakes.
        ASSERT_EQ(WOX_CC_SetCommandValue(h, "TriggerSoftware"), 0);
        ASSERT_EQ(WOX_CC_SetCommandValue(h, "TriggerSoftware"), 0);
        sent += 2;
        // The received count runs on from the start of the stream, so it is compared with the
        // total sent. Both frames have been handed over before the second grab begins.
        ASSERT_TRUE(
            dorvtest::waitUntil([&] { return netStatistics(h, block) && block.nNetRecvFrameCount >= sent; }, 5000));
        caller.join();
        ASSERT_EQ(firstStatus.load(), 0);
        GrabFrameInfo secondInfo{};
        ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, second.data(), unsigned(second.size()), &secondInfo,
                                         unsigned(1000 * dorvtest::waitScale())),
              0)
            << "round " << round << ": the second frame was pushed out";
        // In the first round sent is 2: the waiting caller must have frame 1 and the queue frame
        // 2.
        EXPECT_EQ(firstInfo.nFrameNum, sent - 1);
        EXPECT_EQ(secondInfo.nFrameNum, sent);
    }
    ASSERT_TRUE(netStatistics(h, block));
    EXPECT_EQ(block.nLostFrameCount, 0u);
    EXPECT_EQ(WOXSIM_GetWaitingCallers(h), 0u);
    ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
}

TEST_F(AcquisitionTest, framesALateStreamThreadHandsOverAtOnceKeepTheTimeTheyWouldHaveWaited)
{
    // One SDK buffer, free running. The camera's thread wakes three frame periods late and hands
    // over the frames due meanwhile at once; a real camera sends each as it is due. A caller that
    // keeps taking frames loses none of them: each keeps its place for the time it would have
    // waited. A caller that looks away loses all but the newest, as before.
    const std::string serial = serialOf(deviceOfModel("DV-GC2010C"));
    WOX_HANDLE h = openModel("DV-GC2010C");
    ASSERT_NE(h, nullptr);
    fastSmallStream(h, 64, 64);
    // Overrides the 256 places that fastSmallStream set.
    ASSERT_EQ(WOX_CC_SetImageNodeNum(h, 1), 0);
    // Periods long enough for a loaded machine to take a frame within one.
    const double periodMs = 100.0 * dorvtest::waitScale();
    ASSERT_EQ(WOX_CC_SetBoolValue(h, "AcquisitionFrameRateEnable", true), 0);
    // A period of 100 ms gives 10 fps; a larger wait scale lengthens the period and lowers the
    // rate to match.
    ASSERT_EQ(WOX_CC_SetFloatValue(h, "AcquisitionFrameRate", float(1000.0 / periodMs)), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    std::vector<unsigned char> buffer(64 * 64 * 4);
    GrabFrameInfo info{};
    const unsigned timeoutMs = unsigned(20 * periodMs);
    const auto take = [&] {
        return WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, timeoutMs);
    };
    WOX_MATCH_INFO_NET_DETECT block{};

    // The frames' host time stamps say when they were handed over. A frame keeps its place at
    // least a period after the hand-over of the one before it, so a caller back within that
    // time must find it. A caller the machine kept off its core for longer may have lost it,
    // as from a camera that sends on time; then it counts as lost.
    const auto hostNowUs = [] {
        return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count());
    };
    const uint64_t periodUs = uint64_t(periodMs * 1000.0);
    const auto handedOverUs = [&] { return uint64_t(info.nHostTimeStamp) * 1000; };

    // The first frame gives the starting point: its number, its hand-over time and the losses
    // counted before the late wake.
    ASSERT_EQ(take(), 0);
    uint32_t last = info.nFrameNum;
    uint64_t lastHandedOver = handedOverUs();
    ASSERT_TRUE(netStatistics(h, block));
    const uint32_t lostBefore = block.nLostFrameCount;
    ASSERT_EQ(WOXSIM_WakeStreamLate(serial.c_str(), 3), 0);
    // The late wake comes within the next two periods, with four frames at once.
    uint32_t skipped = 0;
    // Eight frames reach past the late wake and its four frames, so the return to the normal pace
    // is covered too.
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(take(), 0);
        // Read straight after the grab, before the checks can add to the caller's delay.
        const uint64_t back = hostNowUs();
        ASSERT_GT(info.nFrameNum, last);
        if (info.nFrameNum != last + 1) {
            EXPECT_GE(back, lastHandedOver + periodUs)
                << "frame " << last + 1 << " was pushed out within a period of frame " << last << "'s hand-over";
        }
        // From frame 5 to frame 7 this adds 7 - 5 - 1 = 1, the one frame not taken.
        skipped += info.nFrameNum - last - 1;
        last = info.nFrameNum;
        lastHandedOver = handedOverUs();
    }
    ASSERT_TRUE(netStatistics(h, block));
    const uint64_t counted = hostNowUs();
    // Frames after the last one taken are lost only once a newer one has been handed over and a
    // period has passed.
    if (counted < lastHandedOver + periodUs) {
        EXPECT_EQ(block.nLostFrameCount - lostBefore, skipped);
    } else {
        // Later frames may have been lost by now, but no more than were received after the last
        // one taken. The stream numbers from 1, so the received count minus last gives that bound.
        EXPECT_LE(block.nLostFrameCount - lostBefore - skipped, block.nNetRecvFrameCount - last);
    }
    EXPECT_GE(block.nLostFrameCount - lostBefore, skipped) << "every frame not taken counts as lost";

    // Looking away: the frames handed over together give way one after the other until the
    // newest alone waits, and every frame not taken counts as lost.
    const uint32_t lostLooking = block.nLostFrameCount;
    ASSERT_EQ(WOXSIM_WakeStreamLate(serial.c_str(), 3), 0);
    ASSERT_TRUE(dorvtest::waitUntil(
        [&] {
            // With last at 20 and 26 frames received, frames 21 to 25 must count as lost: 26 - 20
            // - 1 = 5. Six frames or more ensure that the late batch is among them.
            return netStatistics(h, block) && block.nNetRecvFrameCount >= last + 6 &&
                   block.nLostFrameCount - lostLooking == block.nNetRecvFrameCount - last - 1;
        },
        int(40 * periodMs)));
    ASSERT_EQ(take(), 0);
    ASSERT_TRUE(netStatistics(h, block));
    // Another frame may have replaced the newest between the poll and the grab, so the expected
    // loss is worked out from the frame actually taken.
    EXPECT_EQ(block.nLostFrameCount - lostLooking, info.nFrameNum - last - 1);
    ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
}

TEST_F(AcquisitionTest, framesPushedOutOfAFullQueueCountAsLost)
{
    WOX_HANDLE h = startTriggeredStream(8);  // the SDK's own default queue
    ASSERT_NE(h, nullptr);
    WOX_MATCH_INFO_NET_DETECT block{};
    // The caller looks away while the camera sends twelve frames: the queue keeps the newest eight.
    for (unsigned n = 1; n <= 12; ++n) {
        // Each frame is seen as received before the next trigger, so none is triggered too early
        // and the block holds current counts after the loop.
        ASSERT_EQ(WOX_CC_SetCommandValue(h, "TriggerSoftware"), 0);
        ASSERT_TRUE(
            dorvtest::waitUntil([&] { return netStatistics(h, block) && block.nNetRecvFrameCount >= n; }, 5000));
    }
    // Twelve frames into eight places push out 1 to 4, leaving 5 to 12.
    EXPECT_EQ(block.nLostFrameCount, 4u);
    std::vector<unsigned char> buffer(320 * 240);
    GrabFrameInfo info{};
    for (uint32_t expected = 5; expected <= 12; ++expected) {
        ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 1000), 0);
        EXPECT_EQ(info.nFrameNum, expected);
    }
    // A smaller queue pushes out what it cannot hold, and that is lost too.
    for (unsigned n = 13; n <= 15; ++n) {
        // The loop above emptied the queue, so these three frames fit and are not lost yet.
        ASSERT_EQ(WOX_CC_SetCommandValue(h, "TriggerSoftware"), 0);
        ASSERT_TRUE(
            dorvtest::waitUntil([&] { return netStatistics(h, block) && block.nNetRecvFrameCount >= n; }, 5000));
    }
    // Shrinking while grabbing leaves one of the three waiting frames, so two more are lost: 4 + 2
    // = 6.
    ASSERT_EQ(WOX_CC_SetImageNodeNum(h, 1), 0);
    ASSERT_TRUE(netStatistics(h, block));
    EXPECT_EQ(block.nLostFrameCount, 6u);
    ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
}
