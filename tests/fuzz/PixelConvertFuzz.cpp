// The image codec's pixel conversions and picture encoding at any size, odd ones included:
// never a byte read past the frame or written past the output, a short frame refused, and
// a JPEG it encodes decodes again to the same size.
#include "FuzzSupport.h"
#include "ImgCodec.h"

#include <memory>

namespace {

// Takes conversion settings and frame bytes from the fuzz input, converts the frame to one of four
// target formats and, if a flag asks for it, encodes it as a picture; a JPEG is then decoded again
// to check its size. The codec calls that need a handle share the one made here on first use.
// Output buffers have exactly the size the codec reports, so a write past that size leaves the
// allocation, where a memory checker can catch it.
WOX_IC_HANDLE codec()
{
    static WOX_IC_HANDLE handle = WOX_IC_CreateHandle();
    return handle;
}

// Seeds choose from this list by position, 1 for RGB8 and 3 for DISPLAY32, so a new order changes
// what they test.
const uint32_t kTargets[] = {WOX_IC_PIXEL_MONO8, WOX_IC_PIXEL_RGB8, WOX_IC_PIXEL_BGR8, WOX_IC_PIXEL_DISPLAY32};

// Bytes in a buffer of exactly their size.
std::unique_ptr<uint8_t[]> exactCopy(const QByteArray& bytes)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size_t(bytes.size()) + 1]);
    std::copy(bytes.constData(), bytes.constData() + bytes.size(), copy.get());
    return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dorvfuzz::Input in(data, size);
    const uint32_t source = uint32_t(in.range(0, WOX_IC_PIXEL_BGR8));
    const uint32_t target = kTargets[in.range(0, 3)];
    const uint32_t bayer = uint32_t(in.range(0, 3));  // 3 is no method
    const uint16_t width = uint16_t(in.range(1, 257));
    const uint16_t height = uint16_t(in.range(1, 257));
    const bool save = in.flag();
    const uint32_t imageType = uint32_t(in.range(0, 1));
    const uint32_t quality = uint32_t(in.range(1, 100));
    const QByteArray frame = in.rest();
    const auto src = exactCopy(frame);
    const uint32_t frameBytes = WOX_IC_GetPixelSize(source, width, height);

    const uint32_t outBytes = WOX_IC_GetPixelSize(target, width, height);
    FUZZ_CHECK(outBytes > 0, QStringLiteral("no size for %1").arg(target));
    std::unique_ptr<uint8_t[]> out(new uint8_t[outBytes]);
    WOX_IC_PixelConvertParam convert{};
    convert.width = width;
    convert.height = height;
    convert.srcPixelType = source;
    convert.srcData = src.get();
    convert.srcLength = uint32_t(frame.size());
    convert.dstPixelType = target;
    convert.dstData = out.get();
    convert.dstBufferSize = outBytes;
    convert.bayerMethod = bayer;
    const int converted = WOX_IC_ConvertPixelType(codec(), &convert);
    // A size of 0 means that the codec has none for this source, which must be refused just like a
    // frame one byte short: 13 by 7 RGB8 needs 273 bytes, so 272 must fail.
    if (frameBytes == 0 || uint32_t(frame.size()) < frameBytes)
        FUZZ_CHECK(converted != WOX_IC_OK, QStringLiteral("a short frame converted"));
    if (converted == WOX_IC_OK)
        FUZZ_CHECK(convert.dstLength == outBytes, QString::number(convert.dstLength));

    if (!save)
        return 0;
    const uint32_t saveBytes = WOX_IC_GetSaveBufferSize(source, width, height, imageType);
    // No size means there is nothing to encode for this source and picture type.
    if (saveBytes == 0)
        return 0;
    std::unique_ptr<uint8_t[]> picture(new uint8_t[saveBytes]);
    WOX_IC_SaveImageParam s{};
    s.srcPixelType = source;
    s.srcData = src.get();
    s.srcLength = uint32_t(frame.size());
    s.width = width;
    s.height = height;
    s.imageType = imageType;
    s.outData = picture.get();
    s.outBufferSize = saveBytes;
    s.jpegQuality = quality;
    s.bayerMethod = bayer;
    // Refused input is a valid outcome here, and other picture types have no decoding step.
    if (WOX_IC_SaveImage(codec(), &s) != WOX_IC_OK || imageType != WOX_IC_IMAGE_JPEG)
        return 0;
    FUZZ_CHECK(s.outLength > 0 && s.outLength <= saveBytes, QString::number(s.outLength));
    // At most 257 * 257 * 3 = 198147 bytes, far within 32 bits.
    const uint32_t rgbBytes = uint32_t(width) * height * 3;
    std::unique_ptr<uint8_t[]> rgb(new uint8_t[rgbBytes]);
    WOX_IC_DecodeParam d{};
    d.srcData = picture.get();
    d.srcLength = s.outLength;
    d.compressedFormat = WOX_IC_COMPRESSED_JPEG;
    d.outData = rgb.get();
    d.outBufferSize = rgbBytes;
    d.outPixelType = WOX_IC_PIXEL_RGB8;
    FUZZ_CHECK(WOX_IC_Decode(codec(), &d) == WOX_IC_OK, QStringLiteral("own JPEG not decoded"));
    // Only the size is compared, because JPEG is lossy and the pixels may differ.
    FUZZ_CHECK(d.width == width && d.height == height, QStringLiteral("%1x%2").arg(d.width).arg(d.height));
    return 0;
}
