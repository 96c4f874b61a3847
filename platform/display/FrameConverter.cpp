/*
 * Turns camera frames of several pixel layouts into 32-bit RGB images, whole or piece by piece.
 * convertFrame checks the sizes, readies the output image and then converts mono, RGB and BGRX
 * rows in its own loops, while YUV and Bayer frames go on to the codec. frameRow, rawPlanes and
 * framePart serve a view that needs only some rows or columns: they read an image converted
 * earlier or make the asked pixels from the raw frame, through EdgeSampler for the edge-aware
 * method and through the codec otherwise. Nothing is kept between calls, so each one works from
 * its arguments alone.
 */
#include "FrameConverter.h"

#include "EdgeSampler.h"
#include "ImgCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// QRgb is B, G, R, A in memory only on little-endian machines; BGRX frames rely on it.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "little-endian build expected");

namespace dorvdisplay {
namespace {

inline QRgb grey(uint8_t v)
{
    return 0xFF000000u | (uint32_t(v) << 16) | (uint32_t(v) << 8) | v;
}

inline uint8_t clampByte(int v)
{
    return uint8_t(std::min(255, std::max(0, v)));
}

// Bytes one row needs without gaps; 0 when the layout packs pixel pairs across rows.
qint64 tightRowBytes(PixelLayout layout, int width)
{
    switch (layout) {
    case PixelLayout::Mono8:
    case PixelLayout::BayerGR8:
    case PixelLayout::BayerRG8:
    case PixelLayout::BayerGB8:
    case PixelLayout::BayerBG8: return width;
    case PixelLayout::Mono10:
    case PixelLayout::Mono12: return qint64(width) * 2;
    case PixelLayout::Rgb24: return qint64(width) * 3;
    case PixelLayout::Bgrx32: return qint64(width) * 4;
    case PixelLayout::YuvUyvy:
    case PixelLayout::YuvYuyv: return (width % 2 == 0) ? qint64(width) * 2 : 0;
    case PixelLayout::Mono10Packed:
    case PixelLayout::Mono12Packed: return 0;
    }
    // Reached only for a value outside the cases above; the 0 makes frameBytes return 0 as well,
    // so convertFrame refuses the frame.
    return 0;
}

// Pixel pairs (packed mono, YUV 4:2:2): where the pair holding pixel (x, y) starts.
inline const uint8_t* pairAt(const uint8_t* base, int x, int y, int width, unsigned int pitch,
                             int pairBytes)
{
    // Without a pitch the pairs run on across row ends. At width 5, pixel (1, 1) has running index
    // 6, so it is in pair 3, which starts at byte 9 when a pair takes 3 bytes.
    if (pitch == 0) {
        const qint64 i = qint64(y) * width + x;
        return base + (i / 2) * pairBytes;
    }
    return base + qint64(y) * pitch + qint64(x / 2) * pairBytes;
}

void convertPacked(const uint8_t* src, int width, int height, QImage* out)
{
    // GigE Vision packing, both depths: byte 0 and byte 2 of a 3-byte group hold the upper
    // eight bits of the first and the second pixel; byte 1 holds the low bits of both.
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out->scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint8_t* group = pairAt(src, x, y, width, 0, 3);
            // First or second of the pair follows from the running index, not from x: at width 5,
            // pixel (0, 1) has index 5 and takes byte 2 of its group. A lone last pixel has an
            // even index and reads byte 0 only, so it stays within the size frameBytes gives: 15
            // pixels need 22 bytes, and the last one reads byte 21.
            row[x] = grey((x + qint64(y) * width) % 2 == 0 ? group[0] : group[2]);
        }
    }
}

// YUV 4:2:2 frames converted by the codec (below).
int convertYuv(PixelLayout layout, const uint8_t* data, int width, int height, unsigned int pitch, QImage* out);

}  // namespace

// The fewest bytes a buffer must hold for such a frame, or 0 for sizes, layouts and pitches that
// cannot be converted; callers take 0 as a refusal.
qint64 frameBytes(PixelLayout layout, int width, int height, unsigned int pitch)
{
    if (width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide)
        return 0;
    const qint64 tight = tightRowBytes(layout, width);
    // The last row needs no gap after it: Mono8 at 640 x 480 with a pitch of 704 takes 479 * 704 +
    // 640 = 337856 bytes. Packed mono, and YUV of odd width, have no row size of their own (tight
    // is 0) and are refused with any pitch, which is why convertPacked needs none.
    if (pitch != 0)
        return tight == 0 || pitch < tight ? 0 : qint64(height - 1) * pitch + tight;
    const qint64 pixels = qint64(width) * height;
    switch (layout) {
    case PixelLayout::Mono10Packed:
    case PixelLayout::Mono12Packed:
        return pixels * 3 / 2;  // a lone last pixel: its most significant byte only
    case PixelLayout::YuvUyvy:
    case PixelLayout::YuvYuyv:
        return pixels * 2;
    default:
        return tight * height;
    }
}

int convertFrame(PixelLayout layout, const void* data, int width, int height, unsigned int pitch,
                 QImage* out)
{
    // Only the description of the frame is checked. The length of the buffer is not passed in, so
    // the caller must ensure that it holds at least frameBytes() bytes.
    if (!data || !out || frameBytes(layout, width, height, pitch) <= 0)
        return StatusInvalidArgument;
    const qint64 tight = tightRowBytes(layout, width);
    const qint64 stride = pitch != 0 ? qint64(pitch) : tight;

    // The image is reused from frame to frame while its size and format fit and nobody else shares
    // its pixels. For a shared one, scanLine() would first copy the old pixels just to have them
    // overwritten; a new image avoids that and leaves the other holder's picture alone.
    if (out->width() != width || out->height() != height || out->format() != QImage::Format_RGB32 ||
        !out->isDetached())
        *out = QImage(width, height, QImage::Format_RGB32);
    if (out->isNull())
        return StatusNoMemory;

    const uint8_t* src = static_cast<const uint8_t*>(data);
    switch (layout) {
    case PixelLayout::Mono8:
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = src + y * stride;
            QRgb* row = reinterpret_cast<QRgb*>(out->scanLine(y));
            for (int x = 0; x < width; ++x)
                row[x] = grey(in[x]);
        }
        break;
    case PixelLayout::Mono10:
    case PixelLayout::Mono12: {
        const int shift = layout == PixelLayout::Mono10 ? 2 : 4;
        const int limit = layout == PixelLayout::Mono10 ? 0x3FF : 0xFFF;
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = src + y * stride;
            QRgb* row = reinterpret_cast<QRgb*>(out->scanLine(y));
            for (int x = 0; x < width; ++x) {
                // Samples are two bytes, low byte first. The limit matters when bits above the
                // depth are set: for Mono10, 1024 is cut to 1023 and gives 255, whereas 1024 >> 2
                // is 256, which would wrap to 0 in a byte and show black.
                const int v = std::min(limit, in[2 * x] | (in[2 * x + 1] << 8));
                row[x] = grey(uint8_t(v >> shift));
            }
        }
        break;
    }
    case PixelLayout::Mono10Packed:
    case PixelLayout::Mono12Packed:
        convertPacked(src, width, height, out);
        break;
    case PixelLayout::YuvUyvy:
    case PixelLayout::YuvYuyv:
        // Through the codec, as a saved picture or a recording converts them: the live view
        // shows the colours the files hold.
        return convertYuv(layout, src, width, height, pitch, out);
    case PixelLayout::Rgb24:
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = src + y * stride;
            QRgb* row = reinterpret_cast<QRgb*>(out->scanLine(y));
            for (int x = 0; x < width; ++x, in += 3)
                row[x] = 0xFF000000u | (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
        }
        break;
    case PixelLayout::BayerGR8:
    case PixelLayout::BayerRG8:
    case PixelLayout::BayerGB8:
    case PixelLayout::BayerBG8:
        // Returns the status straight away, as the YUV case does: convertMosaic closes up the rows
        // itself and also refuses frames less than two pixels wide or high.
        return convertMosaic(layout, kBayerNearest, data, width, height, pitch, out);
    case PixelLayout::Bgrx32:
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = src + y * stride;
            QRgb* row = reinterpret_cast<QRgb*>(out->scanLine(y));
            std::memcpy(row, in, size_t(width) * 4);  // B, G, R, X is QRgb in memory
            for (int x = 0; x < width; ++x)
                row[x] |= 0xFF000000u;  // the unused byte may hold anything
        }
        break;
    }
    return StatusOk;
}

}  // namespace dorvdisplay

namespace dorvdisplay {
namespace {

uint32_t codecPixelType(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::BayerGR8: return WOX_IC_PIXEL_BAYER_GR8;
    case PixelLayout::BayerRG8: return WOX_IC_PIXEL_BAYER_RG8;
    case PixelLayout::BayerGB8: return WOX_IC_PIXEL_BAYER_GB8;
    case PixelLayout::BayerBG8: return WOX_IC_PIXEL_BAYER_BG8;
    case PixelLayout::YuvUyvy: return WOX_IC_PIXEL_YUV422_UYVY;
    case PixelLayout::YuvYuyv: return WOX_IC_PIXEL_YUV422_YUYV;
    // Mono8 takes this path from frameRow. Other layouts without a case would be read as 8-bit
    // mono too, so they must not get this far.
    default: return WOX_IC_PIXEL_MONO8;
    }
}

// Expects `out` to be a 32-bit image of width x height already, since the codec writes straight
// into its pixels. The sides must fit in 16 bits and the byte counts in 32, as the parameter block
// stores them that way.
int convertWithCodec(PixelLayout layout, unsigned int bayerMethod, const uint8_t* bytes, size_t length, int width,
                     int height, QImage* out)
{
    WOX_IC_HANDLE codec = WOX_IC_CreateHandle();
    if (!codec)
        return StatusNoMemory;
    WOX_IC_PixelConvertParam param;
    // Fields not set below reach the codec as zero rather than as leftover stack contents.
    std::memset(&param, 0, sizeof param);
    param.width = uint16_t(width);
    param.height = uint16_t(height);
    param.srcPixelType = codecPixelType(layout);
    param.srcData = const_cast<uint8_t*>(bytes);
    param.srcLength = uint32_t(length);
    param.dstPixelType = WOX_IC_PIXEL_DISPLAY32;
    param.dstData = out->bits();
    param.dstBufferSize = uint32_t(out->sizeInBytes());
    param.bayerMethod = bayerMethod;
    const int status = WOX_IC_ConvertPixelType(codec, &param);
    // Released before the status is looked at, so success and failure both free the handle.
    WOX_IC_DestroyHandle(codec);
    // Lack of memory keeps its own status; whatever else the codec reports becomes
    // StatusInvalidArgument.
    if (status == WOX_IC_E_NO_MEMORY)
        return StatusNoMemory;
    return status == WOX_IC_OK ? StatusOk : StatusInvalidArgument;
}

int convertYuv(PixelLayout layout, const uint8_t* data, int width, int height, unsigned int pitch, QImage* out)
{
    // The codec reads one stream of pixel pairs; rows with gaps (even widths only) are closed up.
    const size_t rowBytes = size_t(width) * 2;
    std::vector<uint8_t> tight;
    // At width 640 a row takes 1280 bytes; with a pitch of 1536 the copy drops 256 bytes after
    // each row. Rows that already touch are passed on without a copy.
    if (pitch != 0 && pitch != rowBytes) {
        tight.resize(rowBytes * size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(tight.data() + size_t(y) * rowBytes, data + size_t(y) * pitch, rowBytes);
        data = tight.data();
    }
    return convertWithCodec(layout, 0, data, rowBytes * size_t(height), width, height, out);
}

}  // namespace

bool isBayer(PixelLayout layout)
{
    return layout == PixelLayout::BayerGR8 || layout == PixelLayout::BayerRG8 ||
           layout == PixelLayout::BayerGB8 || layout == PixelLayout::BayerBG8;
}

// Tells whether rows and parts can be made from the raw frame on demand; other layouts have to be
// converted whole first. Bayer methods are compared by number, so one numbered above kBayerEdge
// counts as whole-frame only.
bool convertsWhereShown(PixelLayout layout, unsigned int bayerMethod)
{
    return layout == PixelLayout::Mono8 || (isBayer(layout) && bayerMethod <= kBayerEdge);
}

int convertMosaic(PixelLayout layout, unsigned int bayerMethod, const void* data, int width, int height,
                  unsigned int pitch, QImage* out)
{
    if (!data || !out || !isBayer(layout) || frameBytes(layout, width, height, pitch) <= 0 ||
        width < 2 || height < 2)
        return StatusInvalidArgument;
    if (out->width() != width || out->height() != height || out->format() != QImage::Format_RGB32 ||
        !out->isDetached())
        *out = QImage(width, height, QImage::Format_RGB32);
    if (out->isNull())
        return StatusNoMemory;
    // The codec reads rows without gaps.
    std::vector<uint8_t> tight;
    const uint8_t* mosaic = static_cast<const uint8_t*>(data);
    // `tight` is declared outside this block because `mosaic` may point into it until the codec
    // has returned.
    if (pitch != 0 && pitch != unsigned(width)) {
        tight.resize(size_t(width) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(tight.data() + size_t(y) * width, mosaic + size_t(y) * pitch, size_t(width));
        mosaic = tight.data();
    }
    return convertWithCodec(layout, bayerMethod, mosaic, size_t(width) * height, width, height, out);
}

namespace {

bool isEdge(const RawFrame& raw)
{
    return isBayer(raw.layout) && raw.bayerMethod == kBayerEdge;
}

// Rows y0 to y0 + rows - 1 of a raw frame, columns [x0, x0 + n), with the edge-aware method:
// row k into out + k * stride (QRgb pixels).
bool edgeRows(const RawFrame& raw, int y0, int rows, int x0, int n, QRgb* out, qsizetype stride)
{
    EdgeSampler sampler;
    // Rows are checked here and columns by buildRun, which must succeed before Rows is made from
    // the sampler.
    if (y0 < 0 || rows <= 0 || y0 + rows > raw.height || !sampler.buildRun(raw.layout, raw.width, raw.height, x0, n))
        return false;
    // Holds a reference to the sampler, so it must not outlive it. One object serves all the rows,
    // going down, so that green rows worked out for one row are still there for the next.
    EdgeSampler::Rows converted(sampler, raw.data());
    std::vector<uint8_t> planes(3 * size_t(n));
    for (int k = 0; k < rows; ++k) {
        converted.planes(y0 + k, planes.data());
        QRgb* row = out + k * stride;
        // Gathers each pixel from the three planes laid end to end: with n = 4, pixel 1 comes from
        // bytes 1 (red), 5 (green) and 9 (blue).
        for (int x = 0; x < n; ++x)
            row[x] = qRgb(planes[size_t(x)], planes[size_t(n + x)], planes[size_t(2 * n + x)]);
    }
    return true;
}

}  // namespace

// Gives a pointer to n pixels of row y from column x0, or null when the raw frame cannot be
// converted there. For a converted frame it points into the image itself, leaves `scratch`
// untouched and checks no bounds, so the caller must keep the run inside the frame and the frame
// alive. For a raw one the pixels are in `scratch`, which needs room for n.
const QRgb* frameRow(const SourceFrame& frame, int y, int x0, int n, QRgb* scratch)
{
    if (!frame.raw)
        return reinterpret_cast<const QRgb*>(frame.converted.constScanLine(y)) + x0;
    const RawFrame& raw = *frame.raw;
    if (isEdge(raw))
        return edgeRows(raw, y, 1, x0, n, scratch, 0) ? scratch : nullptr;
    const int status = WOX_IC_ConvertDisplayRow(codecPixelType(raw.layout), raw.data(), raw.size(),
                                                uint32_t(raw.width), uint32_t(raw.height), raw.bayerMethod,
                                                uint32_t(y), uint32_t(x0), uint32_t(n),
                                                reinterpret_cast<uint8_t*>(scratch));
    return status == WOX_IC_OK ? scratch : nullptr;
}

bool rawPlanes(const RawFrame& raw, int y, int x0, int n, std::uint8_t* scratch, const std::uint8_t* planes[3])
{
    if (raw.layout == PixelLayout::Mono8) {
        if (y < 0 || y >= raw.height || x0 < 0 || n <= 0 || x0 + n > raw.width)
            return false;
        // Grey has equal channels, so all three planes are the frame's own row: nothing is copied,
        // `scratch` stays unused, and the pointers last only as long as the raw data.
        planes[0] = planes[1] = planes[2] = raw.data() + size_t(y) * size_t(raw.width) + size_t(x0);
        return true;
    }
    for (int c = 0; c < 3; ++c)
        planes[c] = scratch + size_t(c) * size_t(n);
    if (isEdge(raw)) {
        EdgeSampler sampler;
        if (y < 0 || y >= raw.height || !sampler.buildRun(raw.layout, raw.width, raw.height, x0, n))
            return false;
        // The green rows kept by this temporary are lost after the one row, so neighbouring rows
        // asked for singly work them out again; framePart keeps them over a whole part.
        EdgeSampler::Rows(sampler, raw.data()).planes(y, scratch);
        return true;
    }
    return WOX_IC_ConvertDisplayPlanes(codecPixelType(raw.layout), raw.data(), raw.size(),
                                       uint32_t(raw.width), uint32_t(raw.height), raw.bayerMethod, uint32_t(y),
                                       uint32_t(x0), uint32_t(n), scratch, scratch + n, scratch + 2 * size_t(n)) ==
           WOX_IC_OK;
}

QImage framePart(const SourceFrame& frame, const QRect& part)
{
    // The full rectangle returns the image itself, sharing its pixels; a smaller part is a copy of
    // its own.
    if (!frame.raw)
        return part == frame.converted.rect() ? frame.converted : frame.converted.copy(part);
    QImage out(part.size(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    if (isEdge(*frame.raw)) {
        // Green rows kept from row to row: each worked out once.
        const bool done = edgeRows(*frame.raw, part.top(), part.height(), part.left(), part.width(),
                                   reinterpret_cast<QRgb*>(out.bits()), out.bytesPerLine() / qsizetype(sizeof(QRgb)));
        return done ? out : QImage();
    }
    for (int y = 0; y < part.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        // The image row serves as the scratch buffer, so the pixels land in place and the returned
        // pointer only needs a test for failure. One failed row gives up the whole part and
        // returns a null image.
        if (!frameRow(frame, part.top() + y, part.left(), part.width(), row))
            return QImage();
    }
    return out;
}

}  // namespace dorvdisplay
