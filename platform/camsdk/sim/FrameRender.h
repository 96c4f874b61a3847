// Test-pattern frames of the simulated cameras in every pixel format they offer.
// A pattern precomputes one wide row per row kind; a frame is then one memcpy per
// row, shifted by the frame number so that the picture moves.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace wox {
namespace sim {

// Bytes of a frame of the format, 0 for an unknown format.
uint64_t frameBytes(uint32_t pixelFormat, uint32_t width, uint32_t height);
bool isSupportedPixelFormat(uint32_t pixelFormat);

class FramePattern
{
public:
    FramePattern(uint32_t pixelFormat, uint32_t width, uint32_t height);
    uint32_t pixelFormat() const { return m_format; }
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    uint64_t bytes() const { return m_rowBytes * m_height; }
    // Writes bytes() bytes of frame `frameNumber` to dst.
    void render(uint64_t frameNumber, unsigned char* dst) const;

private:
    uint32_t m_format;
    uint32_t m_width;
    uint32_t m_height;
    uint64_t m_rowBytes = 0;
    uint32_t m_bytesPerStep = 1;    // bytes per shift step (one pixel, or a pixel pair)
    uint32_t m_pixelsPerStep = 1;
    std::vector<unsigned char> m_rows[2];  // even and odd row kinds, each wide enough for every shift
};

// Compresses an 8-bit grey or RGB rendering of the pattern as JPEG (quality 90).
// Returns false when the encoder fails.
bool encodeJpeg(const FramePattern& pattern, uint64_t frameNumber, bool colour, std::vector<unsigned char>& out);

}  // namespace sim
}  // namespace wox
