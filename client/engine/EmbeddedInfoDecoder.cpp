/*
 * Fills one EmbeddedFrameInfo from either of two sources: the fields of an SDK frame record,
 * copied across, or packed bytes at the start of an image, walked field by field under a mask. The
 * functions keep no state, so calls do not depend on each other. Building words from single bytes
 * by shifts makes the result independent of the host's byte order and of the pointer's alignment.
 */
#include "EmbeddedInfoDecoder.h"

#include <cstring>

namespace EmbeddedInfoDecoder {
namespace {

uint32_t word32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint32_t word16(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

int32_t signed32(uint32_t w)
{
    // Copying the bits turns 0xFFFFFFFF into -1 without an out-of-range integer conversion.
    int32_t value;
    std::memcpy(&value, &w, sizeof value);
    return value;
}

}  // namespace

EmbeddedFrameInfo DecodeChunk(const GrabFrameInfo& record)
{
    EmbeddedFrameInfo info;
    std::memset(&info, 0, sizeof info);
    info.secondCount = record.nSecondCount;
    info.cycleCount = record.nCycleCount;
    info.cycleOffset = record.nCycleOffset;
    info.gain = record.fGain;
    info.exposureTime = record.fExposureTime;
    info.exposureScale = 1.0f;
    info.averageBrightness = record.nAverageBrightness;
    info.red = record.nRed;
    info.green = record.nGreen;
    info.blue = record.nBlue;
    info.frameCounter = record.nFrameCounter;
    info.triggerIndex = record.nTriggerIndex;
    info.inputLines = signed32(record.nInput);
    info.outputLines = signed32(record.nOutput);
    info.offsetX = record.nOffsetX;
    info.offsetY = record.nOffsetY;
    info.width = record.nWidth;
    info.height = record.nHeight;
    return info;
}

EmbeddedFrameInfo DecodeFrameSpec(const uint8_t* image, size_t length, uint32_t mask)
{
    EmbeddedFrameInfo info;
    std::memset(&info, 0, sizeof info);
    if (!image)
        return info;
    static constexpr size_t kFieldBytes[9] = {4, 4, 4, 4, 8, 4, 4, 4, 8};
    // Moves only past fields whose bit is set, so mask 0x102 puts the gain at bytes 0 to 3 and the
    // region at bytes 4 to 11. It never exceeds length, which keeps the subtraction below from
    // wrapping.
    size_t at = 0;
    for (uint32_t bit = 0; bit < 9; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        if (length - at < kFieldBytes[bit])
            break;
        const uint8_t* p = image + at;
        at += kFieldBytes[bit];
        const uint32_t w = word32(p);
        switch (bit) {
        case 0:
            // The word splits into 5, 13 and 14 bits from the top: 0x08004005 gives second 1,
            // cycle 1 and offset 5.
            info.secondCount = w >> 27;
            info.cycleCount = (w >> 14) & 0x1FFF;
            info.cycleOffset = w & 0x3FFF;
            break;
        case 1: info.gain = float(signed32(w)) / 1000.0f; break;
        case 2:
            info.exposureTime = float(signed32(w));
            info.exposureScale = 1.0f;
            break;
        case 3: info.averageBrightness = w; break;
        case 4:
            info.red = word16(p);
            info.green = word16(p + 2);
            info.blue = word32(p + 4);
            break;
        case 5: info.frameCounter = w; break;
        case 6: info.triggerIndex = w; break;
        case 7:
            info.inputLines = p[0];
            info.outputLines = p[1];
            break;
        case 8: {
            const uint32_t b0 = p[0], b1 = p[1], b2 = p[2], b3 = p[3], b4 = p[4], b5 = p[5], b6 = p[6], b7 = p[7];
            // The lowest bit of the first byte selects the layout, so it is masked out of offsetX.
            if (b0 & 1) {
                info.offsetX = (b1 << 8) + (b0 & 0xFE);
                info.offsetY = (b3 << 8) + b2;
                info.width = (b5 << 8) + (b4 & 0xFE);
                info.height = (b7 << 8) + b6;
            } else {
                // Here the values share bytes: 0x40, 0x21, 0x03 give offsetX 0x140 (320) and
                // offsetY 0x32 (50).
                info.offsetX = ((b1 & 0x0F) << 8) + b0;
                info.offsetY = (b2 << 4) + (b1 >> 4);
                info.width = ((b5 & 0x0F) << 8) + b4;
                info.height = ((b7 & 0x0F) << 12) + (b6 << 4) + (b5 >> 4);
            }
            break;
        }
        default: break;
        }
    }
    return info;
}

}  // namespace EmbeddedInfoDecoder
