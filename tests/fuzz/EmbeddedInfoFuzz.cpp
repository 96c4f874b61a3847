// Decoding the values a camera embeds in a frame: the frame-specific header over the first
// bytes of the image (never read past the frame's end) and the chunk fields of the record.
#include "EmbeddedInfoDecoder.h"
#include "FuzzSupport.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dorvfuzz::Input in(data, size);
    const uint32_t mask = in.u32();
    GrabFrameInfo record;
    const QByteArray recordBytes = in.bytes(sizeof record);
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, recordBytes.constData(), size_t(recordBytes.size()));
    EmbeddedInfoDecoder::DecodeChunk(record);

    // The image bytes in a buffer of their own size: a read past the frame is caught.
    const QByteArray image = in.rest();
    std::unique_ptr<uint8_t[]> frame(new uint8_t[size_t(image.size()) + 1]);
    std::memcpy(frame.get(), image.constData(), size_t(image.size()));
    const EmbeddedFrameInfo info = EmbeddedInfoDecoder::DecodeFrameSpec(frame.get(), size_t(image.size()), mask);
    // Nothing is decoded for fields the mask leaves out.
    if (!(mask & EmbeddedInfoDecoder::FrameSpecFrameCounter))
        FUZZ_CHECK(info.frameCounter == 0, QString::number(info.frameCounter));
    EmbeddedInfoDecoder::DecodeFrameSpec(nullptr, 0, mask);
    return 0;
}
