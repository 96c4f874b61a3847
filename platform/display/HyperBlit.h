// HyperBlit: draws camera frames into native windows. A handle keeps the newest frame of one
// pixel layout; ports draw it into windows, each with its own display rectangle, target
// rectangle, filter, vertical sync, rotation and callbacks.
//
// Every call returns HB_OK (1) on success and an HB_E_* code otherwise; the code is also kept
// for HB_GetLastError. A handle may be used by several threads at once (say one thread pushing
// frames and displaying port 0, another displaying port 1, the GUI thread changing rectangles).
// A destroyed or made-up handle is refused with HB_E_INVALID_HANDLE, never dereferenced.
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct HyperBlitContext* HB_HANDLE;  // opaque; only compared, never dereferenced
typedef std::uintptr_t HB_WINDOW;            // native window id (QWidget::winId)

enum HB_STATUS : int {
    HB_OK = 1,
    HB_E_INVALID_HANDLE = 0x101,    // null, destroyed or unknown handle
    HB_E_INVALID_ARGUMENT = 0x102,  // null pointer, bad size, bad rectangle, unsupported angle
    HB_E_NOT_INITIALISED = 0x103,   // frame pushed before HB_Init
    HB_E_BAD_FORMAT = 0x104,        // format value not in HB_FORMAT, or a wrong interface version
    HB_E_NO_PORT = 0x105,           // port not added
    HB_E_PORT_EXISTS = 0x106,       // port added twice
    HB_E_NO_FRAME = 0x107,          // nothing to display yet
    HB_E_NO_WINDOW = 0x108,         // window id null, unknown, or its window is gone
    HB_E_WINDOW_PENDING = 0x109,    // window seen for the first time off the GUI thread: it is
                                    // being attached there; the next display draws into it
    HB_E_NOT_DRAWING = 0x10A,       // HB_DrawRect outside a draw callback of that port
    HB_E_NO_MEMORY = 0x10B,
    HB_E_NO_GUI = 0x10C,            // no QApplication to show windows with
};

// Frame layouts accepted by HB_Init (the bytes that HB_UpdateFrameData receives). Odd-width
// packed and YUV frames are read as one stream of pixels across row ends.
enum HB_FORMAT : unsigned int {
    HB_FORMAT_YUV422_UYVY = 0x8,          // U0 Y0 V0 Y1 per two pixels (ITU-R BT.601)
    HB_FORMAT_BGRX32 = 0x1000,            // 4 bytes a pixel in memory: B, G, R, unused
    HB_FORMAT_RGB24 = 0x2000,             // 3 bytes a pixel in memory: R, G, B
    HB_FORMAT_YUV422_YUYV = 0x22000,      // Y0 U0 Y1 V0 per two pixels
    HB_FORMAT_MONO8 = 0x40000,
    HB_FORMAT_MONO10 = 0x40002,           // 16-bit little-endian words, 10 significant bits
    HB_FORMAT_MONO12 = 0x40004,           // 16-bit little-endian words, 12 significant bits
    HB_FORMAT_MONO10_PACKED = 0x40006,    // two pixels in 3 bytes, GigE Vision packing
    HB_FORMAT_MONO12_PACKED = 0x40008,    // two pixels in 3 bytes, GigE Vision packing
    // 8-bit Bayer mosaics, named by the first row of the top-left 2x2 cell. They are kept as
    // they come and demosaiced at display time, only where a port shows them and at the size
    // it shows them (HB_SetBayerInterpolation chooses the method).
    HB_FORMAT_BAYER_GR8 = 0x50000,
    HB_FORMAT_BAYER_RG8 = 0x50001,
    HB_FORMAT_BAYER_GB8 = 0x50002,
    HB_FORMAT_BAYER_BG8 = 0x50003,
};

// Bayer interpolation of the mosaic formats.
enum HB_BAYER_METHOD : unsigned int {
    HB_BAYER_NEAREST = 0,   // nearest site of each colour (the default)
    HB_BAYER_BILINEAR = 1,  // mean of the nearest sites of each colour
    HB_BAYER_EDGE = 2,      // edge-directed; converted where shown too, green around the rows shown
};

// Interface version the caller was written against: HB_Init(handle, format, 1, 1).
constexpr unsigned int HB_INTERFACE_MAJOR = 1;
constexpr unsigned int HB_INTERFACE_MINOR = 1;

// Scaling filters of HB_AddSubPortEx. NONE and POINT take the nearest pixel, LINEAR
// interpolates; the last three average every source pixel that falls into a window pixel
// when the frame is shrunk (and interpolate when it is enlarged).
enum HB_FILTER : unsigned int {
    HB_FILTER_NONE = 0,
    HB_FILTER_POINT = 1,
    HB_FILTER_LINEAR = 2,
    HB_FILTER_ANISOTROPIC = 3,
    HB_FILTER_PYRAMID = 6,
    HB_FILTER_GAUSSIAN = 7,
};

// Callback kinds of HB_SetCallBack. Both run on the thread that called HB_Display.
enum HB_CALLBACK_KIND : unsigned int {
    HB_CALLBACK_PRESENTED = 1,  // after every successful display of the port
    HB_CALLBACK_DRAW = 2,       // after the frame was drawn, before hand-over: overlays
                                // (HB_DrawRect with this handle and port) go on top of it
};
typedef void (*HB_CALLBACK)(HB_HANDLE handle, unsigned int port, void* user);

// A rectangle as fractions of a frame or a window, in the order left, right, top, bottom.
struct HB_RECTF {
    float fLeft;
    float fRight;
    float fTop;
    float fBottom;
};
static_assert(sizeof(HB_RECTF) == 16, "HB_RECTF layout");
static_assert(offsetof(HB_RECTF, fLeft) == 0 && offsetof(HB_RECTF, fRight) == 4 &&
                  offsetof(HB_RECTF, fTop) == 8 && offsetof(HB_RECTF, fBottom) == 12,
              "HB_RECTF layout");

// A colour as fractions: red, green, blue, alpha.
struct HB_COLORF {
    float fRed;
    float fGreen;
    float fBlue;
    float fAlpha;
};
static_assert(sizeof(HB_COLORF) == 16, "HB_COLORF layout");
static_assert(offsetof(HB_COLORF, fGreen) == 4 && offsetof(HB_COLORF, fBlue) == 8 &&
                  offsetof(HB_COLORF, fAlpha) == 12,
              "HB_COLORF layout");

// Rotation of a port: nCount turns in degrees read from pAngles, applied one after the other
// about the axis (0, 0, 1), the only axis a flat picture can turn about. A positive angle
// turns the picture counter-clockwise. The sum must be a multiple of 90 degrees (any size,
// any sign); nCount 0 turns the port back upright. The display rectangle is always given in
// the upright frame; the target rectangle in the window.
struct HB_ROTATION {
    const float* pAngles;
    unsigned int nCount;
    unsigned char axis[3];
    unsigned char reserved;
};
static_assert(sizeof(HB_ROTATION) == 16, "HB_ROTATION layout");
static_assert(offsetof(HB_ROTATION, nCount) == 8 && offsetof(HB_ROTATION, axis) == 12,
              "HB_ROTATION layout");

// Handles. A null return means no memory.
HB_HANDLE HB_CreateHandle();
int HB_DestroyHandle(HB_HANDLE handle);

// Sets the frame layout (HB_FORMAT) and drops a kept frame.
int HB_Init(HB_HANDLE handle, unsigned int format, unsigned int interfaceMajor,
            unsigned int interfaceMinor);

// Ports. A new port shows the whole frame in the whole window, upright, without sync.
// nFlags: none are defined; pass 0. HB_AddSubPort scales with HB_FILTER_LINEAR.
int HB_AddSubPort(HB_HANDLE handle, unsigned int port, unsigned int nFlags);
int HB_AddSubPortEx(HB_HANDLE handle, unsigned int port, unsigned int nFlags, unsigned int filter);
int HB_DelSubPort(HB_HANDLE handle, unsigned int port);

// Vertical sync: with a period of n (1 to 4) a port hands a picture to its window only after the
// previous one was shown, waiting at most n screen refreshes; 0 lets a newer picture replace
// one not yet shown.
int HB_SetVerticalSyncPeriod(HB_HANDLE handle, unsigned int port, unsigned int period);

// Registers (or, with a null function, removes) a callback of the kind.
int HB_SetCallBack(HB_HANDLE handle, unsigned int port, unsigned int kind, HB_CALLBACK function,
                   void* user);

// Copies and converts one frame; every port shows it from its next display. nPitch is the
// byte distance between rows, 0 for rows without gaps (required by formats whose pixel pairs
// can cross row ends: the packed ones, and YUV with an odd width).
int HB_UpdateFrameData(HB_HANDLE handle, const void* pData, int width, int height,
                       unsigned int nPitch);

// HB_UpdateFrameData without the copy, for a caller that keeps its frame buffer: a Bayer or
// Mono8 frame with rows without gaps (nPitch 0 or the width) is read in place by every port,
// converted where shown, until the next HB_UpdateFrameData, HB_LendFrameData, HB_Init or
// HB_DestroyHandle on the handle returns; each of those waits for the displays still reading it.
// Until then the caller keeps pData allocated and unchanged. Other frames are copied or
// converted as HB_UpdateFrameData does. Not from a draw callback of the handle.
int HB_LendFrameData(HB_HANDLE handle, const void* pData, int width, int height,
                     unsigned int nPitch);

// Bayer interpolation (HB_BAYER_METHOD) for the frames pushed from now on.
int HB_SetBayerInterpolation(HB_HANDLE handle, unsigned int method);

// Draws the kept frame through the port into the window: the display rectangle of the frame,
// turned by the port's rotation, fills the target rectangle of the window; the rest of the
// window is black. Called off the GUI thread, the picture is made on the calling thread and
// the window only copies it to the screen on the GUI thread.
int HB_Display(HB_HANDLE handle, unsigned int port, HB_WINDOW window);

// Display rectangle (fractions of the upright frame) and target rectangle (fractions of the
// window); both need 0 <= left < right <= 1 and 0 <= top < bottom <= 1.
int HB_SetDisplayRect(HB_HANDLE handle, unsigned int port, const HB_RECTF* display,
                      const HB_RECTF* target);

int HB_Rotate(HB_HANDLE handle, unsigned int port, const HB_ROTATION* rotation);

// Only inside a draw callback of the port: outlines the rectangle (fractions of the port's
// target rectangle, as the picture is shown) with a line of the width in window pixels, drawn
// inside the rectangle so that an outline of the whole picture stays visible. nFlags: pass 0.
int HB_DrawRect(HB_HANDLE handle, const HB_RECTF* rect, const HB_COLORF* colour, int lineWidth,
                unsigned int port, unsigned int nFlags);

// The status of the newest call on the port or on the whole handle (HB_OK after a success).
int HB_GetLastError(HB_HANDLE handle, unsigned int port, int* pError);
