/*
 * Turns 8-bit grey or RGB pixels into BMP or JPEG files in memory, and JPEG back into pixels. The
 * BMP writer builds its headers byte by byte and flips the rows. JPEG encoding uses a compressor
 * that belongs to the calling thread, so it takes no lock, while decoding shares the coder's
 * single decompressor under a mutex. Both writers refuse a buffer that is too small for the
 * result; the size functions tell a caller beforehand how much is enough.
 */
#include "Encoders.h"

#include "ImgCodec.h"

#include <turbojpeg.h>

#include <climits>
#include <cstring>

namespace imgcodec {

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kPaletteBytes = 256 * 4;
constexpr int32_t kPixelsPerMetre = 2835;  // 72 dpi

uint64_t bmpStride(uint32_t width, bool mono)
{
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 takes 8 bytes in grey and 16 in
    // colour (15 plus 1).
    return (uint64_t(width) * (mono ? 1 : 3) + 3) / 4 * 4;
}

// Stores the low byte first, as BMP requires, whatever the byte order of the host.
void put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

// BMP keeps blue first. The __restrict qualifiers require that source and destination do not
// overlap.
void rgbRowToBgr(const uint8_t* __restrict src, uint32_t width, uint8_t* __restrict dst)
{
    for (uint32_t x = 0; x < width; ++x) {
        dst[3 * x] = src[3 * x + 2];
        dst[3 * x + 1] = src[3 * x + 1];
        dst[3 * x + 2] = src[3 * x];
    }
}

}  // namespace

uint64_t bmpSize(uint32_t width, uint32_t height, bool mono)
{
    return kFileHeaderBytes + kInfoHeaderBytes + (mono ? kPaletteBytes : 0) + bmpStride(width, mono) * height;
}

int writeBmp(const uint8_t* pixels, uint32_t width, uint32_t height, bool mono, uint8_t* out, uint64_t outSize,
             uint64_t* outLength)
{
    const uint64_t total = bmpSize(width, height, mono);
    // The header's file size field has 32 bits, so a larger picture cannot be described and is
    // refused before anything is written.
    if (total > UINT32_MAX)
        return WOX_IC_E_PARAM;
    if (outSize < total)
        return WOX_IC_E_BUFFER_SMALL;
    const uint64_t stride = bmpStride(width, mono);
    const uint32_t offset = kFileHeaderBytes + kInfoHeaderBytes + (mono ? kPaletteBytes : 0);

    uint8_t* h = out;
    // Fields not set below stay zero, among them the reserved words and the compression field,
    // where zero means uncompressed.
    std::memset(h, 0, offset);
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, uint32_t(total));
    // The pixels start after the headers and palette: at byte 54 for colour, 1078 for grey.
    put32(h + 10, offset);
    uint8_t* info = h + kFileHeaderBytes;
    put32(info, kInfoHeaderBytes);
    put32(info + 4, width);
    put32(info + 8, height);  // positive: rows bottom-up
    put16(info + 12, 1);
    put16(info + 14, mono ? 8 : 24);
    put32(info + 20, uint32_t(stride * height));
    put32(info + 24, kPixelsPerMetre);
    put32(info + 28, kPixelsPerMetre);
    put32(info + 32, mono ? 256 : 0);
    if (mono) {
        uint8_t* pal = info + kInfoHeaderBytes;
        for (int i = 0; i < 256; ++i) {
            // An identity palette: index v shows as grey level v, so the samples can be stored
            // unchanged.
            pal[4 * i] = pal[4 * i + 1] = pal[4 * i + 2] = uint8_t(i);
            pal[4 * i + 3] = 0;
        }
    }
    const uint64_t rowBytes = uint64_t(width) * (mono ? 1 : 3);
    for (uint32_t y = 0; y < height; ++y) {
        // The first row in the file is the bottom one, so y = 0 reads source row height - 1.
        const uint8_t* src = pixels + uint64_t(height - 1 - y) * rowBytes;
        uint8_t* dst = out + offset + y * stride;
        if (mono)
            std::memcpy(dst, src, rowBytes);
        else
            rgbRowToBgr(src, width, dst);
        // Clears the 0 to 3 padding bytes, which would otherwise carry whatever the caller's
        // buffer held before.
        std::memset(dst + rowBytes, 0, stride - rowBytes);
    }
    *outLength = total;
    return WOX_IC_OK;
}

uint64_t jpegBound(uint32_t width, uint32_t height, bool mono)
{
    // Uses the same subsampling as JpegCoder::encode, so a buffer of this size takes the direct
    // path there.
    return tjBufSize(int(width), int(height), mono ? TJSAMP_GRAY : TJSAMP_420);
}

namespace {

// One compressor per thread: pictures of one camera are encoded on several threads at
// once, and a compressor serves one thread at a time.
struct ThreadCompressor {
    tjhandle handle = tjInitCompress();
    unsigned char* spill = nullptr;  // output when the caller's buffer is below the worst case
    unsigned long spillSize = 0;
    ThreadCompressor() = default;
    ThreadCompressor(const ThreadCompressor&) = delete;
    ThreadCompressor& operator=(const ThreadCompressor&) = delete;
    // The spill block is allocated by the library and therefore has to go back through tjFree,
    // which accepts null.
    ~ThreadCompressor()
    {
        if (handle)
            tjDestroy(handle);
        tjFree(spill);
    }
};

// Built at a thread's first encode and destroyed when that thread ends, so the spill buffer is
// reused between pictures and between JpegCoder objects.
ThreadCompressor& threadCompressor()
{
    thread_local ThreadCompressor compressor;
    return compressor;
}

}  // namespace

JpegCoder::JpegCoder()
    : m_decompressor(tjInitDecompress())
{
}

JpegCoder::~JpegCoder()
{
    if (m_decompressor)
        tjDestroy(m_decompressor);
}

int JpegCoder::encode(const uint8_t* pixels, uint32_t width, uint32_t height, int tjFormat, int quality,
                      uint8_t* out, uint64_t outSize, uint64_t* outLength)
{
    if (width > INT_MAX || height > INT_MAX)
        return WOX_IC_E_PARAM;
    const bool grey = tjFormat == TJPF_GRAY;
    const int subsamp = grey ? TJSAMP_GRAY : TJSAMP_420;
    ThreadCompressor& c = threadCompressor();
    if (!c.handle)
        return WOX_IC_E_NO_MEMORY;
    // The library takes a buffer passed with TJFLAG_NOREALLOC to hold the worst case, so a smaller
    // one must not be handed to it directly, even if the finished JPEG would probably fit.
    const unsigned long bound = tjBufSize(int(width), int(height), subsamp);
    if (outSize >= bound) {
        // Straight into the caller's buffer: it holds the worst case.
        unsigned char* dst = out;
        unsigned long len = (unsigned long)outSize;
        if (tjCompress2(c.handle, pixels, int(width), 0, int(height), tjFormat, &dst, &len, subsamp, quality,
                        TJFLAG_NOREALLOC) != 0)
            return WOX_IC_E_ENCODE;
        *outLength = len;
        return WOX_IC_OK;
    }
    // Without TJFLAG_NOREALLOC the library may allocate or enlarge the block and update c.spill;
    // on the first call it is null with size 0.
    unsigned long len = c.spillSize;
    if (tjCompress2(c.handle, pixels, int(width), 0, int(height), tjFormat, &c.spill, &len, subsamp, quality, 0) != 0)
        return WOX_IC_E_ENCODE;
    // On return len is the length of the JPEG, not the capacity of the block. Keeping the largest
    // length seen never overstates what the block holds.
    if (len > c.spillSize)
        c.spillSize = len;
    // The real size is known only now, so the caller's buffer stays untouched unless the whole
    // JPEG fits.
    if (len > outSize)
        return WOX_IC_E_BUFFER_SMALL;
    std::memcpy(out, c.spill, len);
    *outLength = len;
    return WOX_IC_OK;
}

void JpegCoder::resetDecompressor()
{
    // After a failed header the decompressor can keep half-read tables; start afresh.
    if (m_decompressor)
        tjDestroy(m_decompressor);
    // This may yield null; the next decode then reports lack of memory.
    m_decompressor = tjInitDecompress();
}

int JpegCoder::decode(const uint8_t* jpeg, uint64_t length, uint32_t outType, uint8_t* out, uint64_t outSize,
                      uint32_t* width, uint32_t* height, uint64_t* outLength)
{
    int tjFormat;
    int bpp;
    switch (outType) {
    case 0:
    case WOX_IC_PIXEL_RGB8:
        tjFormat = TJPF_RGB;
        bpp = 3;
        break;
    case WOX_IC_PIXEL_DISPLAY32:
        tjFormat = TJPF_BGRA;  // alpha filled with 0xFF
        bpp = 4;
        break;
    default: return WOX_IC_E_NOT_SUPPORTED;
    }
    // Matters where unsigned long has 32 bits: the casts below would otherwise cut the length
    // short.
    if (length > ULONG_MAX)
        return WOX_IC_E_PARAM;
    // Held from header to pixels, because both calls work on the same decompressor state.
    std::lock_guard<std::mutex> lock(m_decodeLock);
    if (!m_decompressor)
        return WOX_IC_E_NO_MEMORY;
    int w = 0, h = 0, subsamp = 0, colourspace = 0;
    if (tjDecompressHeader3(m_decompressor, jpeg, (unsigned long)length, &w, &h, &subsamp, &colourspace) != 0
        || w <= 0 || h <= 0) {
        resetDecompressor();
        return WOX_IC_E_BAD_DATA;
    }
    *width = uint32_t(w);
    *height = uint32_t(h);
    // The dimensions are already stored at this point, so a caller refused for a small buffer can
    // compute the size and try again. A 640 × 480 picture needs 921600 bytes as RGB8.
    const uint64_t need = uint64_t(w) * h * bpp;
    if (outSize < need)
        return WOX_IC_E_BUFFER_SMALL;
    // Pitch 0 means rows without padding, which is what `need` assumes.
    if (tjDecompress2(m_decompressor, jpeg, (unsigned long)length, out, w, 0, h, tjFormat, 0) != 0
        && tjGetErrorCode(m_decompressor) != TJERR_WARNING) {
        // A warning (e.g. a frame cut short) still leaves a usable picture.
        resetDecompressor();
        return WOX_IC_E_BAD_DATA;
    }
    *outLength = need;
    return WOX_IC_OK;
}

}  // namespace imgcodec
