// BMP writer and the libturbojpeg coders.
#pragma once

#include <cstdint>
#include <mutex>

namespace imgcodec {

// Bytes of a BMP of this size: 8-bit with a palette (mono) or 24-bit.
uint64_t bmpSize(uint32_t width, uint32_t height, bool mono);

// Writes a bottom-up BMP from Mono8 or RGB8 pixels. Returns 0 or a WOX_IC_E_* status.
int writeBmp(const uint8_t* pixels, uint32_t width, uint32_t height, bool mono, uint8_t* out, uint64_t outSize,
             uint64_t* outLength);

// Upper bound of a JPEG of this size.
uint64_t jpegBound(uint32_t width, uint32_t height, bool mono);

// JPEG coding for one handle: encoding runs on any number of threads at once (each with a
// compressor of its own); the handle's one decompressor serves one thread at a time.
class JpegCoder
{
public:
    JpegCoder();
    ~JpegCoder();
    JpegCoder(const JpegCoder&) = delete;
    JpegCoder& operator=(const JpegCoder&) = delete;

    // `tjFormat` is a TJPF_* value (RGB, BGR or GRAY); grey input gives a grey JPEG.
    int encode(const uint8_t* pixels, uint32_t width, uint32_t height, int tjFormat, int quality, uint8_t* out,
               uint64_t outSize, uint64_t* outLength);

    // Output pixel types: RGB8 or the display format.
    int decode(const uint8_t* jpeg, uint64_t length, uint32_t outType, uint8_t* out, uint64_t outSize,
               uint32_t* width, uint32_t* height, uint64_t* outLength);

private:
    void resetDecompressor();

    std::mutex m_decodeLock;  // guards m_decompressor
    void* m_decompressor = nullptr;
};

}  // namespace imgcodec
