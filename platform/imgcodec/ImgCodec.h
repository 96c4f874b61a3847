// ImgCodec: pixel-format conversion, BMP/JPEG encoding, JPEG decoding, software white
// balance and AVI/MP4 recording for the camera engine.
//
// Every call returns 0 on success or a 0x8000xxxx status (the camera SDK's status
// space, so the engine maps them with its usual table). Records have fixed layouts;
// fields not named are reserved and must be zero.
//
// Pixel types are codec values, not camera pixel-format codes:
//   0 Mono8, 1 Mono10, 2 Mono12 (16-bit little-endian words, value in the low bits),
//   3 Mono10Packed, 4 Mono12Packed (GigE Vision packing: two pixels in three bytes,
//     byte 0 and byte 2 hold the eight most significant bits of each pixel),
//   5..8 BayerGR8, BayerRG8, BayerGB8, BayerBG8,
//   9..24 Bayer 10/12-bit, plain and packed (see the WOX_IC_PIXEL_* list),
//   25 YUV422Packed (U Y V Y), 26 YUV422_YUYV_Packed (Y U Y V), full-range BT.601,
//   27 RGB8 (R, G, B bytes), 28 BGR8 (B, G, R bytes),
//   32 the display format: four bytes per pixel B, G, R, 255 (a 32-bit 0xFFRRGGBB
//      word on little-endian machines, as QImage::Format_RGB32 reads it).
// Conversions produce Mono8, RGB8, BGR8 or the display format. Formats deeper than eight bits
// are reduced to their eight most significant bits before any further step.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(IMGCODEC_BUILD)
#define WOX_IC_API __attribute__((visibility("default")))
#else
#define WOX_IC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void* WOX_IC_HANDLE;

// Statuses.
enum {
    WOX_IC_OK = 0,
    WOX_IC_E_HANDLE = (int)0x80000000,        // null or destroyed handle
    WOX_IC_E_NOT_SUPPORTED = (int)0x80000001,  // pixel type, image type, container or codec not available
    WOX_IC_E_BUFFER_SMALL = (int)0x80000002,   // output buffer smaller than the result
    WOX_IC_E_CALL_ORDER = (int)0x80000003,     // e.g. input without a recording
    WOX_IC_E_PARAM = (int)0x80000004,          // null pointer, zero or too small size, short source
    WOX_IC_E_NO_MEMORY = (int)0x80000006,      // allocation or encoder set-up failed
    WOX_IC_E_BAD_DATA = (int)0x80000007,       // compressed data that cannot be decoded
    WOX_IC_E_FILE_OPEN = (int)0x80000010,      // record file cannot be created
    WOX_IC_E_FILE_WRITE = (int)0x80000011,     // record file cannot be written (full disk, I/O error)
    WOX_IC_E_ENCODE = (int)0x80000012,         // the encoder refused the frame
};

// Codec pixel values.
enum {
    WOX_IC_PIXEL_MONO8 = 0,
    WOX_IC_PIXEL_MONO10 = 1,
    WOX_IC_PIXEL_MONO12 = 2,
    WOX_IC_PIXEL_MONO10_PACKED = 3,
    WOX_IC_PIXEL_MONO12_PACKED = 4,
    WOX_IC_PIXEL_BAYER_GR8 = 5,
    WOX_IC_PIXEL_BAYER_RG8 = 6,
    WOX_IC_PIXEL_BAYER_GB8 = 7,
    WOX_IC_PIXEL_BAYER_BG8 = 8,
    WOX_IC_PIXEL_BAYER_GB10 = 9,
    WOX_IC_PIXEL_BAYER_GB10_PACKED = 10,
    WOX_IC_PIXEL_BAYER_BG10 = 11,
    WOX_IC_PIXEL_BAYER_BG10_PACKED = 12,
    WOX_IC_PIXEL_BAYER_RG10 = 13,
    WOX_IC_PIXEL_BAYER_RG10_PACKED = 14,
    WOX_IC_PIXEL_BAYER_GR10 = 15,
    WOX_IC_PIXEL_BAYER_GR10_PACKED = 16,
    WOX_IC_PIXEL_BAYER_GB12 = 17,
    WOX_IC_PIXEL_BAYER_GB12_PACKED = 18,
    WOX_IC_PIXEL_BAYER_BG12 = 19,
    WOX_IC_PIXEL_BAYER_BG12_PACKED = 20,
    WOX_IC_PIXEL_BAYER_RG12 = 21,
    WOX_IC_PIXEL_BAYER_RG12_PACKED = 22,
    WOX_IC_PIXEL_BAYER_GR12 = 23,
    WOX_IC_PIXEL_BAYER_GR12_PACKED = 24,
    WOX_IC_PIXEL_YUV422_UYVY = 25,
    WOX_IC_PIXEL_YUV422_YUYV = 26,
    WOX_IC_PIXEL_RGB8 = 27,
    WOX_IC_PIXEL_BGR8 = 28,
    WOX_IC_PIXEL_DISPLAY32 = 32,
};

// Bayer interpolation methods.
enum {
    WOX_IC_BAYER_NEAREST = 0,   // nearest site of each colour (left/up first)
    WOX_IC_BAYER_BILINEAR = 1,  // mean of the nearest sites of each colour
    WOX_IC_BAYER_EDGE = 2,      // edge-directed green with colour-difference red/blue
};

// Image types of the save record.
enum {
    WOX_IC_IMAGE_BMP = 0,   // 8-bit with a grey palette for mono sources, 24-bit otherwise
    WOX_IC_IMAGE_JPEG = 1,  // grey JPEG for mono sources, 4:2:0 colour otherwise
};

// Containers of the record parameters.
enum {
    WOX_IC_CONTAINER_MP4 = 0,  // H.264
    WOX_IC_CONTAINER_AVI = 1,  // Motion JPEG
};

// Compressed formats of the decode record.
enum {
    WOX_IC_COMPRESSED_JPEG = 1,
};

// Pixel conversion.
typedef struct WOX_IC_PixelConvertParam {
    uint16_t width;             // 0
    uint16_t height;            // 2
    uint32_t srcPixelType;      // 4
    const uint8_t* srcData;     // 8
    uint32_t srcLength;         // 16
    uint32_t dstPixelType;      // 20: Mono8, RGB8, BGR8 or the display format
    uint8_t* dstData;           // 24
    uint32_t dstLength;         // 32: bytes written, filled by the library
    uint32_t dstBufferSize;     // 36
    uint32_t bayerMethod;       // 40
    uint32_t reserved[9];       // 44
} WOX_IC_PixelConvertParam;

// Picture encoding into a caller's buffer.
typedef struct WOX_IC_SaveImageParam {
    uint32_t srcPixelType;      // 0
    uint32_t reserved0;         // 4
    const uint8_t* srcData;     // 8
    uint32_t srcLength;         // 16
    uint16_t width;             // 20
    uint16_t height;            // 22
    uint32_t imageType;         // 24: WOX_IC_IMAGE_*
    uint32_t reserved1;         // 28
    uint8_t* outData;           // 32
    uint32_t outLength;         // 40: bytes of the encoded picture, filled by the library
    uint32_t outBufferSize;     // 44
    uint32_t jpegQuality;       // 48: 1 to 100
    uint32_t bayerMethod;       // 52
    uint32_t reserved2[8];      // 56
} WOX_IC_SaveImageParam;

// Decoding of a compressed frame.
typedef struct WOX_IC_DecodeParam {
    const uint8_t* srcData;     // 0
    uint32_t srcLength;         // 8
    uint32_t compressedFormat;  // 12: WOX_IC_COMPRESSED_JPEG
    uint32_t width;             // 16: filled by the library
    uint32_t height;            // 20: filled by the library
    uint8_t* outData;           // 24
    uint32_t outBufferSize;     // 32
    uint32_t outLength;         // 36: bytes written, filled by the library
    uint32_t outPixelType;      // 40: 0 (the display's request) and 27 give RGB8; 32 the display format
    uint32_t reserved;          // 44
} WOX_IC_DecodeParam;

// Recording. Frames are converted (Bayer: bilinear) and encoded as 4:2:0 video, so an
// odd last row or column is left out of the picture. AVI holds Motion JPEG, MP4 H.264
// (libx264 where FFmpeg has it); the path always names a plain file, never a URL.
typedef struct WOX_IC_RecordParam {
    uint32_t pixelType;         // 0: codec value of the frames handed to WOX_IC_InputData
    uint16_t width;             // 4
    uint16_t height;            // 6
    float frameRate;            // 8: frames per second, above 0
    uint32_t bitRate;           // 12: kbit/s
    uint32_t container;         // 16: WOX_IC_CONTAINER_*
    uint32_t reserved0;         // 20
    const char* filePath;       // 24: UTF-8, zero-terminated, at most 255 bytes
    uint32_t reserved1[6];      // 32
} WOX_IC_RecordParam;

// Software white balance: multipliers per channel, 1.0 leaves a channel as it is.
typedef struct WOX_IC_WhiteBalanceGains {
    float red;                  // 0
    float green;                // 4
    float blue;                 // 8
    uint32_t reserved[7];       // 12
} WOX_IC_WhiteBalanceGains;

// The image white balance works on: RGB8, the display format or a Bayer 8-bit mosaic.
typedef struct WOX_IC_WhiteBalanceParam {
    uint32_t pixelType;         // 0
    uint16_t width;             // 4
    uint16_t height;            // 6
    uint8_t* data;              // 8: changed in place by WOX_IC_WhiteBalanceProcess
    uint32_t length;            // 16
    uint32_t reserved;          // 20
    WOX_IC_WhiteBalanceGains gains;  // 24: filled by WOX_IC_GetWhiteBalance, read by the process call
} WOX_IC_WhiteBalanceParam;

#ifdef __cplusplus
static_assert(sizeof(WOX_IC_PixelConvertParam) == 80, "pixel conversion record");
static_assert(offsetof(WOX_IC_PixelConvertParam, srcPixelType) == 4, "");
static_assert(offsetof(WOX_IC_PixelConvertParam, srcData) == 8, "");
static_assert(offsetof(WOX_IC_PixelConvertParam, srcLength) == 16, "");
static_assert(offsetof(WOX_IC_PixelConvertParam, dstPixelType) == 20, "");
static_assert(offsetof(WOX_IC_PixelConvertParam, dstData) == 24, "");
static_assert(offsetof(WOX_IC_PixelConvertParam, dstBufferSize) == 36, "");
static_assert(offsetof(WOX_IC_PixelConvertParam, bayerMethod) == 40, "");

static_assert(sizeof(WOX_IC_SaveImageParam) == 88, "image save record");
static_assert(offsetof(WOX_IC_SaveImageParam, srcData) == 8, "");
static_assert(offsetof(WOX_IC_SaveImageParam, srcLength) == 16, "");
static_assert(offsetof(WOX_IC_SaveImageParam, width) == 20, "");
static_assert(offsetof(WOX_IC_SaveImageParam, height) == 22, "");
static_assert(offsetof(WOX_IC_SaveImageParam, imageType) == 24, "");
static_assert(offsetof(WOX_IC_SaveImageParam, outData) == 32, "");
static_assert(offsetof(WOX_IC_SaveImageParam, outLength) == 40, "");
static_assert(offsetof(WOX_IC_SaveImageParam, outBufferSize) == 44, "");
static_assert(offsetof(WOX_IC_SaveImageParam, jpegQuality) == 48, "");
static_assert(offsetof(WOX_IC_SaveImageParam, bayerMethod) == 52, "");

static_assert(sizeof(WOX_IC_DecodeParam) == 48, "decode record");
static_assert(offsetof(WOX_IC_DecodeParam, srcLength) == 8, "");
static_assert(offsetof(WOX_IC_DecodeParam, compressedFormat) == 12, "");
static_assert(offsetof(WOX_IC_DecodeParam, outData) == 24, "");
static_assert(offsetof(WOX_IC_DecodeParam, outBufferSize) == 32, "");
static_assert(offsetof(WOX_IC_DecodeParam, outPixelType) == 40, "");

static_assert(sizeof(WOX_IC_RecordParam) == 56, "record parameter record");
static_assert(offsetof(WOX_IC_RecordParam, width) == 4, "");
static_assert(offsetof(WOX_IC_RecordParam, height) == 6, "");
static_assert(offsetof(WOX_IC_RecordParam, frameRate) == 8, "");
static_assert(offsetof(WOX_IC_RecordParam, bitRate) == 12, "");
static_assert(offsetof(WOX_IC_RecordParam, container) == 16, "");
static_assert(offsetof(WOX_IC_RecordParam, filePath) == 24, "");

static_assert(sizeof(WOX_IC_WhiteBalanceGains) == 40, "white-balance gains record");
static_assert(sizeof(WOX_IC_WhiteBalanceParam) == 64, "white-balance record");
static_assert(offsetof(WOX_IC_WhiteBalanceParam, gains) == 24, "");
#endif

// A handle holds the JPEG coders and at most one recording. Conversion, encoding,
// decoding and recording may be called from different threads at the same time.
WOX_IC_API WOX_IC_HANDLE WOX_IC_CreateHandle(void);
// Finalises an open recording, then frees the handle.
WOX_IC_API int WOX_IC_DestroyHandle(WOX_IC_HANDLE handle);

WOX_IC_API int WOX_IC_ConvertPixelType(WOX_IC_HANDLE handle, WOX_IC_PixelConvertParam* param);
WOX_IC_API int WOX_IC_SaveImage(WOX_IC_HANDLE handle, WOX_IC_SaveImageParam* param);
WOX_IC_API int WOX_IC_Decode(WOX_IC_HANDLE handle, WOX_IC_DecodeParam* param);

// Opens the record file and the encoder; an open recording is finalised first.
WOX_IC_API int WOX_IC_SetRecordParam(WOX_IC_HANDLE handle, const WOX_IC_RecordParam* param);
// One frame of the recording's pixel type; `length` may exceed the frame size.
WOX_IC_API int WOX_IC_InputData(WOX_IC_HANDLE handle, const uint8_t* data, uint32_t length);
// Flushes the encoder and writes the file's index; 0 when there is no recording.
WOX_IC_API int WOX_IC_StopRecord(WOX_IC_HANDLE handle);

// Converts part of one row of a Mono8 or 8-bit Bayer frame (`length` bytes, width x height)
// into the display format: row `row`, `count` pixels from column `x0`, written to `out`
// (count x 4 bytes), exactly as WOX_IC_ConvertPixelType converts them in the whole frame. A
// display that shows only part of a frame, or shrinks it, converts only the pixels it shows.
// Any thread, no handle. WOX_IC_E_NOT_SUPPORTED for other pixel types and for the edge-aware
// interpolation, whose pixels depend on the whole frame.
WOX_IC_API int WOX_IC_ConvertDisplayRow(uint32_t pixelType, const uint8_t* data, uint64_t length, uint32_t width,
                                        uint32_t height, uint32_t bayerMethod, uint32_t row, uint32_t x0,
                                        uint32_t count, uint8_t* out);
// The same pixels as three planar rows, `red`, `green` and `blue` (count bytes each): for a
// display that interpolates the converted pixels channel by channel.
WOX_IC_API int WOX_IC_ConvertDisplayPlanes(uint32_t pixelType, const uint8_t* data, uint64_t length, uint32_t width,
                                           uint32_t height, uint32_t bayerMethod, uint32_t row, uint32_t x0,
                                           uint32_t count, uint8_t* red, uint8_t* green, uint8_t* blue);

// Bytes of one frame of `pixelType` (conversion targets included); 0 for an unknown type.
WOX_IC_API uint32_t WOX_IC_GetPixelSize(uint32_t pixelType, uint32_t width, uint32_t height);
// Bytes an image save record's output buffer needs at most for this frame and image type.
WOX_IC_API uint32_t WOX_IC_GetSaveBufferSize(uint32_t pixelType, uint32_t width, uint32_t height,
                                             uint32_t imageType);

// Grey-world gains of the image (green is the reference).
WOX_IC_API int WOX_IC_GetWhiteBalance(WOX_IC_HANDLE handle, WOX_IC_WhiteBalanceParam* param);
// Applies param->gains to the image in place.
WOX_IC_API int WOX_IC_WhiteBalanceProcess(WOX_IC_HANDLE handle, WOX_IC_WhiteBalanceParam* param);

#ifdef __cplusplus
}
#endif
