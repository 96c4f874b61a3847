// The decoders of the embedded frame information: the frame-specific header at the start
// of the image and the chunk fields of the frame record.
#include "EmbeddedInfoDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace EmbeddedInfoDecoder;

namespace {

void put32(std::vector<uint8_t>& bytes, uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(w >> (8 * i)));
}

void put16(std::vector<uint8_t>& bytes, uint32_t w)
{
    bytes.push_back(uint8_t(w));
    bytes.push_back(uint8_t(w >> 8));
}

TEST(FrameSpecDecoder, FieldsFollowEachOtherInMaskBitOrder)
{
    struct Case {
        const char* name;
        uint32_t mask;
        std::vector<uint8_t> header;
        EmbeddedFrameInfo expected;
    };
    std::vector<Case> cases;

    {  // Time stamp, exposure and region (mask 0x105): bytes 0-3, 4-7 and 8-15.
        Case c{"0x105", 0x105, {}, {}};
        put32(c.header, (5u << 27) | (1234u << 14) | 777u);
        put32(c.header, uint32_t(-20));  // exposure, signed
        // Region, even first byte: 12-bit fields.
        c.header.insert(c.header.end(), {0x34, 0x52, 0x06, 0x00, 0x80, 0x07, 0x43, 0x00});
        c.expected.secondCount = 5;
        c.expected.cycleCount = 1234;
        c.expected.cycleOffset = 777;
        c.expected.exposureTime = -20.0f;
        c.expected.exposureScale = 1.0f;
        c.expected.offsetX = 0x234;   // ((b1 & 0x0F) << 8) + b0
        c.expected.offsetY = 0x065;   // (b2 << 4) + (b1 >> 4)
        c.expected.width = 0x780;     // ((b5 & 0x0F) << 8) + b4
        c.expected.height = 0x0430;   // ((b7 & 0x0F) << 12) + (b6 << 4) + (b5 >> 4)
        cases.push_back(c);
    }
    {  // Region with an odd first byte: 16-bit fields, the low bit of X and width cleared.
        Case c{"odd region", 0x100, {0x11, 0x02, 0x20, 0x01, 0x81, 0x07, 0x38, 0x04}, {}};
        c.expected.offsetX = 0x0210;
        c.expected.offsetY = 0x0120;
        c.expected.width = 0x0780;
        c.expected.height = 0x0438;
        cases.push_back(c);
    }
    {  // Every field in turn.
        Case c{"all", 0x1FF, {}, {}};
        put32(c.header, 0);
        put32(c.header, uint32_t(-1500));  // gain in thousandths
        put32(c.header, 10000);
        put32(c.header, 99);
        put16(c.header, 300);
        put16(c.header, 256);
        put32(c.header, 70000);
        put32(c.header, 42);
        put32(c.header, 7);
        c.header.insert(c.header.end(), {0x05, 0x02, 0xAA, 0xBB});
        c.header.insert(c.header.end(), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
        c.expected.gain = -1.5f;
        c.expected.exposureTime = 10000.0f;
        c.expected.exposureScale = 1.0f;
        c.expected.averageBrightness = 99;
        c.expected.red = 300;
        c.expected.green = 256;
        c.expected.blue = 70000;
        c.expected.frameCounter = 42;
        c.expected.triggerIndex = 7;
        c.expected.inputLines = 5;
        c.expected.outputLines = 2;
        cases.push_back(c);
    }
    {  // Bits above 8 are ignored; a mask of none leaves every value 0.
        Case c{"high bits", 0xFFFFFE00u, {1, 2, 3, 4, 5, 6, 7, 8}, {}};
        cases.push_back(c);
    }
    {  // Frame counter alone is read from the first bytes.
        Case c{"counter", 0x20, {}, {}};
        put32(c.header, 123456);
        c.expected.frameCounter = 123456;
        cases.push_back(c);
    }
    {  // An image too short for a field ends the walk: what came before stays.
        Case c{"short", 0x009, {}, {}};
        put32(c.header, (3u << 27));
        c.header.push_back(9);
        c.expected.secondCount = 3;
        cases.push_back(c);
    }

    for (const Case& c : cases) {
        const EmbeddedFrameInfo got = DecodeFrameSpec(c.header.data(), c.header.size(), c.mask);
        EXPECT_EQ(std::memcmp(&got, &c.expected, sizeof got), 0)
            << c.name << ": second " << got.secondCount << " cycle " << got.cycleCount << " offset "
            << got.cycleOffset << " gain " << got.gain << " exposure " << got.exposureTime << " x "
            << got.offsetX << " y " << got.offsetY << " w " << got.width << " h " << got.height;
    }
}

TEST(FrameSpecDecoder, NoImageGivesZeros)
{
    const EmbeddedFrameInfo got = DecodeFrameSpec(nullptr, 100, 0x1FF);
    const EmbeddedFrameInfo zero{};
    EXPECT_EQ(std::memcmp(&got, &zero, sizeof got), 0);
}

TEST(ChunkDecoder, CopiesTheRecordsChunkFieldsAndItsSize)
{
    GrabFrameInfo record;
    std::memset(&record, 0, sizeof record);
    record.nWidth = 1920;
    record.nHeight = 1080;
    record.nSecondCount = 1;
    record.nCycleCount = 2;
    record.nCycleOffset = 3;
    record.fGain = 4.5f;
    record.fExposureTime = 5000.0f;
    record.nAverageBrightness = 6;
    record.nRed = 7;
    record.nGreen = 8;
    record.nBlue = 9;
    record.nFrameCounter = 10;
    record.nTriggerIndex = 11;
    record.nInput = 12;
    record.nOutput = 13;
    record.nOffsetX = 14;
    record.nOffsetY = 15;
    const EmbeddedFrameInfo got = DecodeChunk(record);
    EXPECT_EQ(got.secondCount, 1u);
    EXPECT_EQ(got.cycleCount, 2u);
    EXPECT_EQ(got.cycleOffset, 3u);
    EXPECT_EQ(got.gain, 4.5f);
    EXPECT_EQ(got.exposureTime, 5000.0f);
    EXPECT_EQ(got.exposureScale, 1.0f);
    EXPECT_EQ(got.averageBrightness, 6u);
    EXPECT_EQ(got.red, 7u);
    EXPECT_EQ(got.green, 8u);
    EXPECT_EQ(got.blue, 9u);
    EXPECT_EQ(got.frameCounter, 10u);
    EXPECT_EQ(got.triggerIndex, 11u);
    EXPECT_EQ(got.inputLines, 12);
    EXPECT_EQ(got.outputLines, 13);
    EXPECT_EQ(got.offsetX, 14u);
    EXPECT_EQ(got.offsetY, 15u);
    EXPECT_EQ(got.width, 1920u);
    EXPECT_EQ(got.height, 1080u);
}

}  // namespace
