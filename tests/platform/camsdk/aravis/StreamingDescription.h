// What the tests' GVCP camera serves and streams: a GenICam description of its own with
// the features a stream needs, and frames whose pixels tell their block id.
#pragma once

#include "GvcpTestCamera.h"
#include "WOXCameraControl.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

// Appends the low `bytes` bytes of `v` in the wire's byte order.
inline void bigEndian(QByteArray& b, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.append(char(v >> (8 * i)));
}

// The pixels of a test frame: a pattern of its own for each block id.
inline QByteArray framePixels(uint64_t block, int size)
{
    QByteArray image;
    for (int i = 0; i < size; ++i)
        image.append(char(block * 7 + uint64_t(i)));
    return image;
}

// A whole 8-bit frame of `width` x `height` pixels, the pattern of its block id.
inline GvcpTestCamera::StreamFrame wholeFrame(uint16_t block, uint32_t width, uint32_t height)
{
    GvcpTestCamera::StreamFrame frame;
    frame.blockId = block;
    frame.width = width;
    frame.height = height;
    frame.payload = framePixels(block, int(width * height));
    return frame;
}

// A GenICam description of the test camera with these nodes.
inline QByteArray description(const QByteArray& nodes)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="GVCP-Test" VendorName="DORV Test" StandardNameSpace="None"
    SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0" MajorVersion="1" MinorVersion="0"
    SubMinorVersion="0" ProductGuid="0" VersionGuid="0" xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root" NameSpace="Standard"><pFeature>F</pFeature></Category>
)" + nodes + R"(  <Port Name="Device" NameSpace="Standard"></Port>
</RegisterDescription>
)";
}

// An integer register node of the description.
inline QByteArray intReg(const char* name, const char* address, int length, const char* port, const char* access)
{
    return QByteArray("  <IntReg Name=\"") + name + "\"><Address>" + address + "</Address><Length>" +
           QByteArray::number(length) + "</Length><AccessMode>" + access + "</AccessMode><pPort>" + port +
           "</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>\n";
}

// A camera streaming Mono8 frames of this geometry and payload, and the features `more` adds.
inline QByteArray streamingDescription(int width, int height, qint64 payload, const QByteArray& more = QByteArray())
{
    return description("  <Integer Name=\"F\"><Value>1</Value></Integer>\n"
                       "  <Integer Name=\"Width\"><Value>" +
                       QByteArray::number(width) +
                       "</Value></Integer>\n"
                       "  <Integer Name=\"Height\"><Value>" +
                       QByteArray::number(height) +
                       "</Value></Integer>\n"
                       "  <Integer Name=\"PixelFormat\"><Value>17301505</Value></Integer>\n"
                       "  <Integer Name=\"PayloadSize\"><Value>" +
                       QByteArray::number(payload) +
                       "</Value></Integer>\n"
                       "  <Command Name=\"AcquisitionStart\"><pValue>AcquisitionStartReg</pValue>"
                       "<CommandValue>1</CommandValue></Command>\n"
                       "  <Command Name=\"AcquisitionStop\"><pValue>AcquisitionStopReg</pValue>"
                       "<CommandValue>1</CommandValue></Command>\n" +
                       intReg("AcquisitionStartReg", "0x20300", 4, "Device", "RW") +
                       intReg("AcquisitionStopReg", "0x20304", 4, "Device", "RW") + more);
}

// A camera streaming Mono8 frames of this geometry and payload with chunks: the frame id, its
// geometry and position, the exposure time, a raw gain, the time stamp in the camera's ticks,
// the line states and a counter, in one chunk (0x5A) after the image's (1), while its
// ChunkModeActive (register 0x20308) is on.
inline QByteArray chunkCameraDescription(int width, int height, qint64 payload)
{
    return streamingDescription(width, height, payload, R"(  <Boolean Name="ChunkModeActive"><pValue>ChunkModeReg</pValue><OnValue>1</OnValue><OffValue>0</OffValue></Boolean>
  <FloatReg Name="ChunkExposureTime"><Address>16</Address><Length>8</Length><AccessMode>RO</AccessMode>
    <pPort>ChunkPort</pPort><Endianess>BigEndian</Endianess></FloatReg>
  <Port Name="ChunkPort"><ChunkID>5A</ChunkID></Port>
)" + intReg("ChunkModeReg", "0x20308", 4, "Device", "RW") +
                                                           intReg("ChunkFrameID", "0", 8, "ChunkPort", "RO") +
                                                           intReg("ChunkWidth", "8", 4, "ChunkPort", "RO") +
                                                           intReg("ChunkHeight", "12", 4, "ChunkPort", "RO") +
                                                           intReg("ChunkTimestamp", "24", 8, "ChunkPort", "RO") +
                                                           intReg("ChunkGain", "32", 4, "ChunkPort", "RO") +
                                                           intReg("ChunkLineStatusAll", "36", 4, "ChunkPort", "RO") +
                                                           intReg("ChunkCounterValue", "40", 4, "ChunkPort", "RO") +
                                                           intReg("ChunkOffsetX", "44", 4, "ChunkPort", "RO") +
                                                           intReg("ChunkOffsetY", "48", 4, "ChunkPort", "RO"));
}

// Bytes the chunks of chunkFrame() add to its image.
constexpr int kChunkBytes = 8 + 56 + 8;

// How a GigE camera sends an image with chunks: the chunks appended to the image, or chunk
// data alone, the image the first chunk.
struct ChunkLayout {
    const char* name;
    uint16_t payloadType;
};
constexpr ChunkLayout kChunkLayouts[] = {{"an image with chunks appended", 0x4001},
                                         {"chunk data alone, the image the first chunk", 0x0004}};

// A frame of that camera with block id `blockId`: the pattern of `block` as its image (its
// first chunk), then the values of `block` that expectChunkValues() expects, the camera
// counting 125 million ticks a second.
inline GvcpTestCamera::StreamFrame chunkFrame(uint64_t blockId, uint16_t block, uint16_t payloadType, uint32_t width,
                                              uint32_t height)
{
    const QByteArray image = framePixels(block, int(width * height));
    QByteArray payload = image;
    bigEndian(payload, 1, 4);
    bigEndian(payload, uint64_t(image.size()), 4);
    bigEndian(payload, 1000 + block, 8);
    bigEndian(payload, width, 4);
    bigEndian(payload, height, 4);
    const double exposure = 1234.5 * block;
    uint64_t bits = 0;
    std::memcpy(&bits, &exposure, sizeof bits);
    bigEndian(payload, bits, 8);
    bigEndian(payload, (3000250000ull + 8u * block) / 8u, 8);  // 3.000250008 s and more, in ticks of 8 ns
    bigEndian(payload, 20u + block, 4);  // raw gain
    bigEndian(payload, 0x5u, 4);         // lines 0 and 2 high
    bigEndian(payload, 40u + block, 4);  // the selected counter: triggers taken
    bigEndian(payload, 16u * block, 4);  // offset X
    bigEndian(payload, 2u * block, 4);   // offset Y
    bigEndian(payload, 0, 4);
    bigEndian(payload, 0x5A, 4);
    bigEndian(payload, 56, 4);
    GvcpTestCamera::StreamFrame frame;
    frame.blockId = blockId;
    frame.payloadType = payloadType;
    frame.timestamp = 5000000000ull * block;
    frame.width = width;
    frame.height = height;
    frame.payload = payload;
    return frame;
}

// The record of a frame of chunkFrame() carries its values.
inline void expectChunkValues(const GrabFrameInfo& info, uint16_t block, uint32_t width, uint32_t height)
{
    EXPECT_EQ(info.nFrameCounter, 1000u + block);
    EXPECT_EQ(info.nChunkWidth, width);
    EXPECT_EQ(info.nChunkHeight, height);
    EXPECT_EQ(info.nOffsetX, 16u * block);
    EXPECT_EQ(info.nOffsetY, 2u * block);
    EXPECT_FLOAT_EQ(info.fExposureTime, float(1234.5 * block));
    EXPECT_FLOAT_EQ(info.fGain, float(20 + block));
    EXPECT_EQ(info.nInput, 0x5u);
    EXPECT_EQ(info.nTriggerIndex, 40u + block);
    // Told in nanoseconds, as seconds, cycles of 125 us and the rest.
    EXPECT_EQ(info.nSecondCount, 3u);
    EXPECT_EQ(info.nCycleCount, 2u);
    EXPECT_EQ(info.nCycleOffset, 8u * block);
}
