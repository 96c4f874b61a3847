/*
 * Implements the C interface: each handle-based call looks its handle up in a registry of live
 * ones, checks its parameters and passes the work to the converters, the JPEG coder, the recorder
 * or the white balance code. A handle owns one JPEG coder and one recorder, and the recorder is
 * used only under the handle's recordLock. The registry has a lock of its own, held just for the
 * lookup or change. Saving an image chains conversion and encoding, going through scratch memory
 * when the source pixels do not suit the writer.
 */
#include "ImgCodec.h"

#include "Convert.h"
#include "Encoders.h"
#include "PixelFormat.h"
#include "Recorder.h"
#include "Scratch.h"
#include "WhiteBalance.h"

#include <turbojpeg.h>

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

using namespace imgcodec;

// Longest record path in bytes, without the terminator.
constexpr size_t kMaxPathBytes = 255;

// Only the recorder needs recordLock. The coder does its own locking, so saving or decoding
// pictures does not wait for a recording on the same handle.
struct Handle {
    JpegCoder jpeg;
    std::mutex recordLock;  // guards recorder
    Recorder recorder;
};

// Live handles, so that a stale or foreign pointer is refused instead of followed.
std::mutex g_handlesLock;  // guards g_handles
// Built on first use, so it exists even if a handle is created during static initialisation.
// Callers hold g_handlesLock.
std::unordered_set<Handle*>& handles()
{
    static std::unordered_set<Handle*> set;
    return set;
}

// Compares the pointer by value and does not dereference it. Null is refused too, since it is
// never inserted.
Handle* lookup(WOX_IC_HANDLE h)
{
    std::lock_guard<std::mutex> lock(g_handlesLock);
    auto* p = static_cast<Handle*>(h);
    return handles().count(p) ? p : nullptr;
}

// Saturates instead of wrapping: 5000000000 becomes 4294967295, not a small number that looks
// plausible.
uint32_t clampU32(uint64_t v)
{
    return v > UINT32_MAX ? UINT32_MAX : uint32_t(v);
}

// Brings the source into a form the writer accepts, then writes BMP or JPEG. Grey stays grey,
// reduced to 8 bits if deeper; RGB is used in place where the writer can read its order;
// everything else is converted to RGB8 first.
int saveImage(Handle& h, WOX_IC_SaveImageParam& p)
{
    // Cleared first, so that every failure below leaves a length of 0.
    p.outLength = 0;
    const Frame src{p.srcPixelType, p.srcData, p.srcLength, p.width, p.height};
    if (const int st = checkFrame(src))
        return st;
    if (!p.outData)
        return WOX_IC_E_PARAM;
    if (p.imageType != WOX_IC_IMAGE_BMP && p.imageType != WOX_IC_IMAGE_JPEG)
        return WOX_IC_E_NOT_SUPPORTED;
    if (p.bayerMethod > WOX_IC_BAYER_EDGE)
        return WOX_IC_E_PARAM;
    // The quality is checked for JPEG only, so a BMP caller may leave it unset.
    if (p.imageType == WOX_IC_IMAGE_JPEG && (p.jpegQuality < 1 || p.jpegQuality > 100))
        return WOX_IC_E_PARAM;

    const FormatInfo f = formatInfo(p.srcPixelType);
    const bool mono = f.family == Family::Mono;
    const size_t n = size_t(p.width) * p.height;
    const uint8_t* pixels = p.srcData;
    int tjFormat = TJPF_RGB;
    if (mono) {
        tjFormat = TJPF_GRAY;
        if (f.storage != Storage::Bytes8) {
            // Both writers take one byte per grey sample. The scratch slot holds n of them and has
            // to stay untouched until the writer has finished.
            uint8_t* tmp = scratch(ScratchSlot::Mosaic8, n);
            if (!tmp)
                return WOX_IC_E_NO_MEMORY;
            reduceTo8(src, tmp);
            pixels = tmp;
        }
    } else if (f.family == Family::Rgb && (p.imageType == WOX_IC_IMAGE_JPEG || !f.bgr)) {
        tjFormat = f.bgr ? TJPF_BGR : TJPF_RGB;  // the encoder reads either order itself
    } else {
        // Reached by Bayer and other colour formats, and by BGR sources bound for BMP, since
        // writeBmp expects red first. tjFormat keeps its initial TJPF_RGB, which matches the
        // converted pixels.
        uint8_t* rgb = scratch(ScratchSlot::Rgb, n * 3);
        if (!rgb)
            return WOX_IC_E_NO_MEMORY;
        uint64_t written = 0;
        if (const int st = convertFrame(src, WOX_IC_PIXEL_RGB8, rgb, n * 3, p.bayerMethod, &written))
            return st;
        pixels = rgb;
    }
    uint64_t len = 0;
    // `mono` selects the palette form of BMP, while the JPEG coder learns the same from tjFormat
    // being TJPF_GRAY.
    const int st = p.imageType == WOX_IC_IMAGE_BMP
                       ? writeBmp(pixels, p.width, p.height, mono, p.outData, p.outBufferSize, &len)
                       : h.jpeg.encode(pixels, p.width, p.height, tjFormat, int(p.jpegQuality), p.outData,
                                       p.outBufferSize, &len);
    if (st == WOX_IC_OK)
        p.outLength = uint32_t(len);
    return st;
}

}  // namespace

// An unknown handle gives false, the same answer as a recorder that is not picture backed.
bool imgcodec::recordingPictureBacked(WOX_IC_HANDLE handle)
{
    Handle* h = lookup(handle);
    if (!h)
        return false;
    std::lock_guard<std::mutex> lock(h->recordLock);
    return h->recorder.pictureBacked();
}

extern "C" {

WOX_IC_HANDLE WOX_IC_CreateHandle(void)
{
    // With nothrow a failed allocation becomes a null handle, which a C caller can test.
    auto* h = new (std::nothrow) Handle;
    if (!h)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_handlesLock);
    handles().insert(h);
    return h;
}

// Removes the handle from the registry first, so a second destroy of the same handle gets
// WOX_IC_E_HANDLE instead of deleting twice. Closing the recording happens after the registry lock
// is released, so calls on other handles are not held up by it.
int WOX_IC_DestroyHandle(WOX_IC_HANDLE handle)
{
    Handle* h = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_handlesLock);
        auto* p = static_cast<Handle*>(handle);
        if (!handles().erase(p))
            return WOX_IC_E_HANDLE;
        h = p;
    }
    int st = WOX_IC_OK;
    {
        // Waits for a recorder call in progress. The inner block ends before the delete, because
        // the mutex must be unlocked when it is destroyed along with the handle.
        std::lock_guard<std::mutex> lock(h->recordLock);
        st = h->recorder.close();  // a recording is never left without its index
    }
    delete h;
    // The status is that of closing the recording; the handle is gone even when it reports an
    // error.
    return st;
}

int WOX_IC_ConvertPixelType(WOX_IC_HANDLE handle, WOX_IC_PixelConvertParam* param)
{
    // The handle is only tested for being live; the conversion uses nothing stored in it.
    if (!lookup(handle))
        return WOX_IC_E_HANDLE;
    if (!param)
        return WOX_IC_E_PARAM;
    const Frame src{param->srcPixelType, param->srcData, param->srcLength, param->width, param->height};
    uint64_t written = 0;
    // `written` starts at 0, so the caller's length field is overwritten on failure as well and
    // does not keep an old value.
    const int st = convertFrame(src, param->dstPixelType, param->dstData, param->dstBufferSize, param->bayerMethod,
                                &written);
    param->dstLength = uint32_t(written);
    return st;
}

// Takes no handle and so never touches the registry or its lock, which suits a call made once per
// row.
int WOX_IC_ConvertDisplayRow(uint32_t pixelType, const uint8_t* data, uint64_t length, uint32_t width,
                             uint32_t height, uint32_t bayerMethod, uint32_t row, uint32_t x0, uint32_t count,
                             uint8_t* out)
{
    return convertDisplayRow(Frame{pixelType, data, length, width, height}, bayerMethod, row, x0, count, out);
}

int WOX_IC_ConvertDisplayPlanes(uint32_t pixelType, const uint8_t* data, uint64_t length, uint32_t width,
                                uint32_t height, uint32_t bayerMethod, uint32_t row, uint32_t x0, uint32_t count,
                                uint8_t* red, uint8_t* green, uint8_t* blue)
{
    // Null pointers need no test here: convertDisplayPlanes refuses the call if one of the three
    // is missing.
    uint8_t* const rgb[3] = {red, green, blue};
    return convertDisplayPlanes(Frame{pixelType, data, length, width, height}, bayerMethod, row, x0, count, rgb);
}

int WOX_IC_SaveImage(WOX_IC_HANDLE handle, WOX_IC_SaveImageParam* param)
{
    Handle* h = lookup(handle);
    if (!h)
        return WOX_IC_E_HANDLE;
    if (!param)
        return WOX_IC_E_PARAM;
    return saveImage(*h, *param);
}

int WOX_IC_Decode(WOX_IC_HANDLE handle, WOX_IC_DecodeParam* param)
{
    Handle* h = lookup(handle);
    if (!h)
        return WOX_IC_E_HANDLE;
    if (!param)
        return WOX_IC_E_PARAM;
    // The outputs are cleared before the remaining checks. If only the buffer is too small, the
    // decoder still fills in width and height while outLength stays 0, so the caller can tell how
    // much to allocate.
    param->outLength = 0;
    param->width = 0;
    param->height = 0;
    if (param->compressedFormat != WOX_IC_COMPRESSED_JPEG)
        return WOX_IC_E_NOT_SUPPORTED;
    if (!param->srcData || param->srcLength == 0 || !param->outData)
        return WOX_IC_E_PARAM;
    uint64_t len = 0;
    const int st = h->jpeg.decode(param->srcData, param->srcLength, param->outPixelType, param->outData,
                                  param->outBufferSize, &param->width, &param->height, &len);
    param->outLength = clampU32(len);
    return st;
}

int WOX_IC_SetRecordParam(WOX_IC_HANDLE handle, const WOX_IC_RecordParam* param)
{
    Handle* h = lookup(handle);
    if (!h)
        return WOX_IC_E_HANDLE;
    if (!param || !param->filePath)
        return WOX_IC_E_PARAM;
    if (param->container != WOX_IC_CONTAINER_AVI && param->container != WOX_IC_CONTAINER_MP4)
        return WOX_IC_E_NOT_SUPPORTED;
    // Looks at no more than 256 bytes, so a path without a terminator is not followed further. A
    // length of 255 passes; 256 means too long.
    const size_t pathBytes = strnlen(param->filePath, kMaxPathBytes + 1);
    if (pathBytes == 0 || pathBytes > kMaxPathBytes)
        return WOX_IC_E_PARAM;
    RecordSettings s;
    s.pixelType = param->pixelType;
    s.width = param->width;
    s.height = param->height;
    s.frameRate = param->frameRate;
    s.bitRateKbps = param->bitRate;
    s.avi = param->container == WOX_IC_CONTAINER_AVI;
    // Copies the text, so the settings do not depend on the caller's string.
    s.path.assign(param->filePath, pathBytes);
    // Taken only once the settings are complete, so a rejected call never waits for a recording in
    // progress.
    std::lock_guard<std::mutex> lock(h->recordLock);
    return h->recorder.open(s);
}

int WOX_IC_InputData(WOX_IC_HANDLE handle, const uint8_t* data, uint32_t length)
{
    Handle* h = lookup(handle);
    if (!h)
        return WOX_IC_E_HANDLE;
    if (!data)
        return WOX_IC_E_PARAM;
    // Frames for one handle enter the recorder one at a time, and none can arrive while it is
    // being opened or closed.
    std::lock_guard<std::mutex> lock(h->recordLock);
    return h->recorder.input(data, length);
}

int WOX_IC_StopRecord(WOX_IC_HANDLE handle)
{
    Handle* h = lookup(handle);
    if (!h)
        return WOX_IC_E_HANDLE;
    std::lock_guard<std::mutex> lock(h->recordLock);
    return h->recorder.close();
}

uint32_t WOX_IC_GetPixelSize(uint32_t pixelType, uint32_t width, uint32_t height)
{
    return clampU32(frameBytes(pixelType, width, height));
}

uint32_t WOX_IC_GetSaveBufferSize(uint32_t pixelType, uint32_t width, uint32_t height, uint32_t imageType)
{
    // A result of 0 means that no size can be given: unknown pixel type, empty picture or unknown
    // image type.
    const FormatInfo f = formatInfo(pixelType);
    if (f.family == Family::Unknown || width == 0 || height == 0)
        return 0;
    // Depends on the family and not on the depth, since saveImage reduces deep grey to 8 bits
    // before writing.
    const bool mono = f.family == Family::Mono;
    switch (imageType) {
    case WOX_IC_IMAGE_BMP: return clampU32(bmpSize(width, height, mono));
    // This is the worst case, so the finished JPEG is normally smaller; saveImage reports the real
    // length.
    case WOX_IC_IMAGE_JPEG: return clampU32(jpegBound(width, height, mono));
    default: return 0;
    }
}

int WOX_IC_GetWhiteBalance(WOX_IC_HANDLE handle, WOX_IC_WhiteBalanceParam* param)
{
    // As in the pixel conversion, the handle serves only as proof of a live session; the work
    // depends on the parameter block alone.
    if (!lookup(handle))
        return WOX_IC_E_HANDLE;
    if (!param)
        return WOX_IC_E_PARAM;
    return greyWorldGains(*param);
}

int WOX_IC_WhiteBalanceProcess(WOX_IC_HANDLE handle, WOX_IC_WhiteBalanceParam* param)
{
    if (!lookup(handle))
        return WOX_IC_E_HANDLE;
    if (!param)
        return WOX_IC_E_PARAM;
    return applyGains(*param);
}

}  // extern "C"
