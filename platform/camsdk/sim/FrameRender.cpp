#include "FrameRender.h"

#include "WOXCameraControl.h"

#include <turbojpeg.h>

#include <cstring>

namespace wox {
namespace sim {
namespace {

constexpr uint32_t kShiftPeriod = 256;  // pixels: the pattern repeats after this shift

enum class Layout { Mono8, Mono16, Packed12, Bayer8, Bayer16, BayerPacked12, Rgb, Bgr, Uyvy, Yuyv, Unknown };

struct FormatInfo {
    Layout layout;
    uint32_t bits;        // significant bits of a sample
    int bayerFirst;       // channel of the top-left pixel: 0 R, 1 G (red row), 2 G (blue row), 3 B
};

FormatInfo formatInfo(uint32_t f)
{
    switch (f) {
    case WOX_PIXEL_Mono8: return {Layout::Mono8, 8, 0};
    case WOX_PIXEL_Mono10: return {Layout::Mono16, 10, 0};
    case WOX_PIXEL_Mono12: return {Layout::Mono16, 12, 0};
    case WOX_PIXEL_Mono10_Packed: return {Layout::Packed12, 10, 0};
    case WOX_PIXEL_Mono12_Packed: return {Layout::Packed12, 12, 0};
    case WOX_PIXEL_BayerRG8: return {Layout::Bayer8, 8, 0};
    case WOX_PIXEL_BayerGR8: return {Layout::Bayer8, 8, 1};
    case WOX_PIXEL_BayerGB8: return {Layout::Bayer8, 8, 2};
    case WOX_PIXEL_BayerBG8: return {Layout::Bayer8, 8, 3};
    case WOX_PIXEL_BayerRG10: return {Layout::Bayer16, 10, 0};
    case WOX_PIXEL_BayerGR10: return {Layout::Bayer16, 10, 1};
    case WOX_PIXEL_BayerGB10: return {Layout::Bayer16, 10, 2};
    case WOX_PIXEL_BayerBG10: return {Layout::Bayer16, 10, 3};
    case WOX_PIXEL_BayerRG12: return {Layout::Bayer16, 12, 0};
    case WOX_PIXEL_BayerGR12: return {Layout::Bayer16, 12, 1};
    case WOX_PIXEL_BayerGB12: return {Layout::Bayer16, 12, 2};
    case WOX_PIXEL_BayerBG12: return {Layout::Bayer16, 12, 3};
    case WOX_PIXEL_BayerRG10_Packed: return {Layout::BayerPacked12, 10, 0};
    case WOX_PIXEL_BayerGR10_Packed: return {Layout::BayerPacked12, 10, 1};
    case WOX_PIXEL_BayerGB10_Packed: return {Layout::BayerPacked12, 10, 2};
    case WOX_PIXEL_BayerBG10_Packed: return {Layout::BayerPacked12, 10, 3};
    case WOX_PIXEL_BayerRG12_Packed: return {Layout::BayerPacked12, 12, 0};
    case WOX_PIXEL_BayerGR12_Packed: return {Layout::BayerPacked12, 12, 1};
    case WOX_PIXEL_BayerGB12_Packed: return {Layout::BayerPacked12, 12, 2};
    case WOX_PIXEL_BayerBG12_Packed: return {Layout::BayerPacked12, 12, 3};
    case WOX_PIXEL_RGB8_Packed: return {Layout::Rgb, 8, 0};
    case WOX_PIXEL_BGR8_Packed: return {Layout::Bgr, 8, 0};
    case WOX_PIXEL_YUV422_Packed: return {Layout::Uyvy, 8, 0};
    case WOX_PIXEL_YUV422_YUYV_Packed: return {Layout::Yuyv, 8, 0};
    default: return {Layout::Unknown, 0, 0};
    }
}

// The test picture: three 8-bit channels of wide-row position i.
uint8_t red(uint32_t i) { return static_cast<uint8_t>(i); }
uint8_t green(uint32_t i) { return static_cast<uint8_t>(255 - (i & 0xFF)); }
uint8_t blue(uint32_t i) { return static_cast<uint8_t>(i * 2); }
uint8_t luma(uint32_t i) { return static_cast<uint8_t>(i); }

uint16_t widen(uint8_t v, uint32_t bits)
{
    return static_cast<uint16_t>((v << (bits - 8)) | (v >> (16 - bits)));
}

// Channel (0 R, 1 G, 2 B) of a Bayer pixel at column parity cx, row parity ry.
int bayerChannel(int first, uint32_t cx, uint32_t ry)
{
    static const int kTable[4][2][2] = {
        {{0, 1}, {1, 2}},  // RG / GB
        {{1, 0}, {2, 1}},  // GR / BG
        {{1, 2}, {0, 1}},  // GB / RG
        {{2, 1}, {1, 0}},  // BG / GR
    };
    return kTable[first][ry & 1][cx & 1];
}

uint8_t channelValue(int channel, uint32_t i)
{
    return channel == 0 ? red(i) : channel == 1 ? green(i) : blue(i);
}

// GigE Vision packing of two samples into three bytes.
void pack12(uint16_t p0, uint16_t p1, uint32_t bits, unsigned char* out)
{
    if (bits == 12) {
        out[0] = static_cast<unsigned char>(p0 >> 4);
        out[1] = static_cast<unsigned char>(((p1 & 0x0F) << 4) | (p0 & 0x0F));
        out[2] = static_cast<unsigned char>(p1 >> 4);
    } else {
        out[0] = static_cast<unsigned char>(p0 >> 2);
        out[1] = static_cast<unsigned char>(((p1 & 0x03) << 4) | (p0 & 0x03));
        out[2] = static_cast<unsigned char>(p1 >> 2);
    }
}

uint64_t rowBytesOf(Layout layout, uint32_t width)
{
    switch (layout) {
    case Layout::Mono8:
    case Layout::Bayer8: return width;
    case Layout::Mono16:
    case Layout::Bayer16:
    case Layout::Uyvy:
    case Layout::Yuyv: return uint64_t(width) * 2;
    case Layout::Packed12:
    case Layout::BayerPacked12: return uint64_t((width + 1) / 2) * 3;
    case Layout::Rgb:
    case Layout::Bgr: return uint64_t(width) * 3;
    case Layout::Unknown: break;
    }
    return 0;
}

}  // namespace

uint64_t frameBytes(uint32_t pixelFormat, uint32_t width, uint32_t height)
{
    return rowBytesOf(formatInfo(pixelFormat).layout, width) * height;
}

bool isSupportedPixelFormat(uint32_t pixelFormat)
{
    return formatInfo(pixelFormat).layout != Layout::Unknown;
}

FramePattern::FramePattern(uint32_t pixelFormat, uint32_t width, uint32_t height)
    : m_format(pixelFormat), m_width(width), m_height(height)
{
    const FormatInfo fi = formatInfo(pixelFormat);
    m_rowBytes = rowBytesOf(fi.layout, width);
    if (m_rowBytes == 0 || width == 0 || height == 0) {
        m_height = 0;
        return;
    }
    const bool pairs = fi.layout == Layout::Packed12 || fi.layout == Layout::BayerPacked12 ||
                       fi.layout == Layout::Bayer8 || fi.layout == Layout::Bayer16 || fi.layout == Layout::Uyvy ||
                       fi.layout == Layout::Yuyv;
    m_pixelsPerStep = pairs ? 2 : 1;
    m_bytesPerStep = static_cast<uint32_t>(rowBytesOf(fi.layout, m_pixelsPerStep));
    const uint32_t widePixels = (width + 1) / 2 * 2 + kShiftPeriod;
    for (uint32_t ry = 0; ry < 2; ++ry) {
        std::vector<unsigned char>& row = m_rows[ry];
        row.resize(rowBytesOf(fi.layout, widePixels));
        unsigned char* p = row.data();
        for (uint32_t i = 0; i < widePixels; i += m_pixelsPerStep) {
            switch (fi.layout) {
            case Layout::Mono8: *p++ = luma(i); break;
            case Layout::Mono16: {
                const uint16_t v = widen(luma(i), fi.bits);
                std::memcpy(p, &v, 2);
                p += 2;
                break;
            }
            case Layout::Packed12:
                pack12(widen(luma(i), fi.bits), widen(luma(i + 1), fi.bits), fi.bits, p);
                p += 3;
                break;
            case Layout::Bayer8:
                for (uint32_t k = 0; k < 2; ++k)
                    *p++ = channelValue(bayerChannel(fi.bayerFirst, k, ry), i + k);
                break;
            case Layout::Bayer16:
                for (uint32_t k = 0; k < 2; ++k) {
                    const uint16_t v = widen(channelValue(bayerChannel(fi.bayerFirst, k, ry), i + k), fi.bits);
                    std::memcpy(p, &v, 2);
                    p += 2;
                }
                break;
            case Layout::BayerPacked12:
                pack12(widen(channelValue(bayerChannel(fi.bayerFirst, 0, ry), i), fi.bits),
                       widen(channelValue(bayerChannel(fi.bayerFirst, 1, ry), i + 1), fi.bits), fi.bits, p);
                p += 3;
                break;
            case Layout::Rgb:
                *p++ = red(i);
                *p++ = green(i);
                *p++ = blue(i);
                break;
            case Layout::Bgr:
                *p++ = blue(i);
                *p++ = green(i);
                *p++ = red(i);
                break;
            case Layout::Uyvy:
            case Layout::Yuyv: {
                const uint8_t u = static_cast<uint8_t>(128 + ((i >> 2) & 0x3F));
                const uint8_t v = static_cast<uint8_t>(192 - ((i >> 2) & 0x3F));
                if (fi.layout == Layout::Uyvy) {
                    *p++ = u;
                    *p++ = luma(i);
                    *p++ = v;
                    *p++ = luma(i + 1);
                } else {
                    *p++ = luma(i);
                    *p++ = u;
                    *p++ = luma(i + 1);
                    *p++ = v;
                }
                break;
            }
            case Layout::Unknown: break;
            }
        }
    }
}

void FramePattern::render(uint64_t frameNumber, unsigned char* dst) const
{
    for (uint32_t y = 0; y < m_height; ++y) {
        // Diagonal stripes that move a few pixels a frame; the shift is even in every format, so
        // that a packed and an unpacked frame of the same number hold the same samples.
        const uint32_t pixels = static_cast<uint32_t>((y + frameNumber * 3) % kShiftPeriod) & ~1u;
        const uint32_t shift = pixels / m_pixelsPerStep;
        std::memcpy(dst + uint64_t(y) * m_rowBytes, m_rows[y & 1].data() + uint64_t(shift) * m_bytesPerStep,
                    m_rowBytes);
    }
}

bool encodeJpeg(const FramePattern& pattern, uint64_t frameNumber, bool colour, std::vector<unsigned char>& out)
{
    std::vector<unsigned char> raw(pattern.bytes());
    if (raw.empty())
        return false;
    pattern.render(frameNumber, raw.data());
    tjhandle tj = tjInitCompress();
    if (tj == nullptr)
        return false;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj, raw.data(), static_cast<int>(pattern.width()), 0, static_cast<int>(pattern.height()),
                               colour ? TJPF_RGB : TJPF_GRAY, &jpeg, &size, colour ? TJSAMP_420 : TJSAMP_GRAY, 90,
                               TJFLAG_FASTDCT);
    if (rc == 0)
        out.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(tj);
    return rc == 0;
}

}  // namespace sim
}  // namespace wox
