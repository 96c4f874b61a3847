// Settings a user changes while Aravis's fake GigE Vision camera streams over a lossy link, at
// the SDK's defaults: exposure, frame rate, and the image's width, height, pixel format and
// binning, which this camera takes while it streams; the packet size, locked while it streams,
// between a stop and a start. Every frame handed over
// is whole and of the geometry its own record gives (never a frame of the old size in a
// record or buffer of the new one), and the stream goes on at the new settings.
#include "AravisFixture.h"

#include <functional>

namespace {

unsigned frameWaitMs()
{
    return unsigned(5000 * dorvtest::waitScale());
}

// Bytes of a pixel of the formats the fake camera streams.
unsigned bytesPerPixel(uint32_t format)
{
    return (format >> 16) & 0xFF ? ((format >> 16) & 0xFF) / 8 : 0;
}

// Whether a whole frame of the fake camera shows its picture at the geometry its record gives:
// a diagonal ramp, the same value along each line x + y (a frame laid out at another width
// breaks that on every row).
bool showsItsRamp(const std::vector<unsigned char>& frame, const GrabFrameInfo& info, std::string& why)
{
    const unsigned bpp = bytesPerPixel(info.enPixelType);
    const unsigned w = info.nWidth;
    const unsigned h = info.nHeight;
    if (bpp == 0 || w < 2 || h < 2) {
        why = "a record of no picture";
        return false;
    }
    if (info.nFrameLen != w * h * bpp) {
        why = "a frame of " + std::to_string(info.nFrameLen) + " bytes in a record of " + std::to_string(w) + "x" +
              std::to_string(h) + " at " + std::to_string(bpp) + " bytes a pixel";
        return false;
    }
    const auto at = [&](unsigned x, unsigned y) {
        const unsigned char* p = frame.data() + (size_t(y) * w + x) * bpp;
        return bpp == 1 ? unsigned(p[0]) : unsigned(p[0] | (p[1] << 8));
    };
    for (unsigned y = 0; y + 1 < h; y += 7) {
        for (unsigned x = 0; x + 1 < w; x += 5) {
            if (at(x, y + 1) != at(x + 1, y)) {
                why = "the ramp breaks at " + std::to_string(x) + "," + std::to_string(y) + " of a " +
                      std::to_string(w) + "x" + std::to_string(h) + " frame";
                return false;
            }
        }
    }
    return true;
}

class AravisMidStreamTest : public AravisTest
{
};

}  // namespace

TEST_F(AravisMidStreamTest, SettingsChangedWhileALossyStreamRunsGiveOnlyWholeFramesOfTheirOwnGeometry)
{
    // A packet in a hundred lost on the way: the camera resends none, so a frame of a hundred
    // packets arrives whole about one time in three.
    ASSERT_TRUE(startFakeCamera({QStringLiteral("-r"), QStringLiteral("10")}));
    WOX_HANDLE h = openCamera(m_fakeInfo);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WOX_CC_SetIntValueEx(h, "Width", 320), 0);
    ASSERT_EQ(WOX_CC_SetIntValueEx(h, "Height", 240), 0);
    ASSERT_EQ(WOX_CC_SetFloatValue(h, "AcquisitionFrameRate", 50.0f), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    std::vector<unsigned char> buffer(1024 * 1024 * 2);

    // What the camera is set to now: the geometry its next frames must have.
    struct Geometry {
        int64_t width, height;
        uint32_t format;
    };
    const auto current = [&] {
        WOX_CC_INTVALUE_EX w{}, hh{};
        WOX_CC_ENUMVALUE f{};
        EXPECT_EQ(WOX_CC_GetIntValueEx(h, "Width", &w), 0);
        EXPECT_EQ(WOX_CC_GetIntValueEx(h, "Height", &hh), 0);
        EXPECT_EQ(WOX_CC_GetEnumValue(h, "PixelFormat", &f), 0);
        return Geometry{w.nCurValue, hh.nCurValue, f.nCurValue};
    };
    unsigned frames = 0;
    uint32_t lastNumber = 0;
    // Takes frames until `count` whole ones of geometry `g` arrived in a row after each other;
    // every frame on the way must be whole and show its picture at its own record's geometry.
    const auto framesOf = [&](const Geometry& g, unsigned count) {
        unsigned inARow = 0;
        const bool arrived = dorvtest::waitUntil(
            [&] {
                GrabFrameInfo info{};
                if (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 200) != 0)
                    return false;
                ++frames;
                EXPECT_GT(info.nFrameNum, lastNumber) << "frame numbers go on";
                lastNumber = info.nFrameNum;
                std::string why;
                EXPECT_EQ(info.nLostPacket, 0u) << "an incomplete frame handed over at the defaults";
                if (info.nLostPacket == 0) {
                    EXPECT_TRUE(showsItsRamp(buffer, info, why)) << why;
                }
                const bool ofIt =
                    info.nWidth == g.width && info.nHeight == g.height && info.enPixelType == g.format;
                if (!ofIt && inARow > 0)
                    ADD_FAILURE() << "a frame of " << info.nWidth << "x" << info.nHeight << " after frames of "
                                  << g.width << "x" << g.height;
                inARow = ofIt ? inARow + 1 : 0;
                return inARow >= count;
            },
            int(frameWaitMs() * 4));
        return arrived;
    };
    ASSERT_TRUE(framesOf(current(), 5)) << describe(netStatistics(h));

    // The stream's packet size is locked while the camera streams (TLParamsLocked): refused
    // then, without harm, and changed between a stop and a start as the client does it.
    for (int64_t size : {576, 1400}) {
        SCOPED_TRACE("a packet size of " + std::to_string(size));
        EXPECT_EQ(unsigned(WOX_CC_SetIntValueEx(h, "GevSCPSPacketSize", size)), WOX_E_GC_ACCESS);
        ASSERT_TRUE(framesOf(current(), 2)) << describe(netStatistics(h));
        ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
        ASSERT_EQ(WOX_CC_SetIntValueEx(h, "GevSCPSPacketSize", size), 0);
        ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
        lastNumber = 0;
        EXPECT_TRUE(framesOf(current(), 5)) << describe(netStatistics(h));
    }

    const struct {
        const char* what;
        std::function<int()> change;
    } changes[] = {
        {"a longer exposure", [&] { return WOX_CC_SetFloatValue(h, "ExposureTimeAbs", 20000.0f); }},
        {"a lower frame rate", [&] { return WOX_CC_SetFloatValue(h, "AcquisitionFrameRate", 25.0f); }},
        {"a wider image", [&] { return WOX_CC_SetIntValueEx(h, "Width", 512); }},
        {"a lower image", [&] { return WOX_CC_SetIntValueEx(h, "Height", 120); }},
        {"16 bits a pixel", [&] { return WOX_CC_SetEnumValueByString(h, "PixelFormat", "Mono16"); }},
        {"binning", [&] { return WOX_CC_SetIntValueEx(h, "BinningHorizontal", 2); }},
        {"a narrower image at 8 bits a pixel",
         [&] {
             const int width = WOX_CC_SetIntValueEx(h, "Width", 200);
             return width ? width : WOX_CC_SetEnumValueByString(h, "PixelFormat", "Mono8");
         }},
        {"a larger image at the higher frame rate",
         [&] {
             const int width = WOX_CC_SetIntValueEx(h, "Width", 480);
             const int height = width ? width : WOX_CC_SetIntValueEx(h, "Height", 360);
             return height ? height : WOX_CC_SetFloatValue(h, "AcquisitionFrameRate", 50.0f);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.change(), 0);
        EXPECT_TRUE(framesOf(current(), 5)) << describe(netStatistics(h));
    }
    std::printf("%u frames while the settings changed; %s\n", frames, describe(netStatistics(h)).c_str());
    ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
}
