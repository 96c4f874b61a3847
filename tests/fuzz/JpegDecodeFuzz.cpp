// JPEG decoding of a camera's compressed frames: any bytes are decoded or refused with a
// status, and nothing is written past the output buffer, whatever size the data claims.
#include "FuzzSupport.h"
#include "ImgCodec.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WOX_IC_HANDLE codec = WOX_IC_CreateHandle();
    dorvfuzz::Input in(data, size);
    const uint32_t kinds[] = {0, WOX_IC_PIXEL_RGB8, WOX_IC_PIXEL_DISPLAY32, WOX_IC_PIXEL_MONO8};
    const uint32_t kind = kinds[in.range(0, 3)];
    // The output buffer the display gives: room for a frame of a claimed size.
    const uint32_t outBytes = uint32_t(in.range(1, 1 << 20));
    const QByteArray jpeg = in.rest();
    if (jpeg.isEmpty())
        return 0;
    std::unique_ptr<uint8_t[]> src(new uint8_t[size_t(jpeg.size())]);
    std::memcpy(src.get(), jpeg.constData(), size_t(jpeg.size()));
    std::unique_ptr<uint8_t[]> out(new uint8_t[outBytes]);
    WOX_IC_DecodeParam d{};
    d.srcData = src.get();
    d.srcLength = uint32_t(jpeg.size());
    d.compressedFormat = WOX_IC_COMPRESSED_JPEG;
    d.outData = out.get();
    d.outBufferSize = outBytes;
    d.outPixelType = kind;
    if (WOX_IC_Decode(codec, &d) == WOX_IC_OK) {
        FUZZ_CHECK(d.outLength <= outBytes, QString::number(d.outLength));
        FUZZ_CHECK(d.width > 0 && d.height > 0, QStringLiteral("decoded without a size"));
    }
    return 0;
}
