// What the tests' GVCP camera serves and streams: a GenICam description of its own with
// the features a stream needs, and frames whose pixels tell their block id.
#pragma once

#include "GvcpTestCamera.h"

#include <QByteArray>

#include <cstdint>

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
