// WoxRender: the plain frame display. Like HyperBlit (HyperBlit.h) without filters, vertical
// sync or rotation: a handle keeps the newest frame of one pixel layout; ports draw it into
// windows through a display rectangle and a target rectangle, scaled with linear interpolation.
//
// Every call returns WOXR_OK (1) on success and a WOXR_E_* code otherwise; the code is also kept
// for WOXR_GetLastError. A handle may be used by several threads at once. A destroyed or made-up
// handle is refused with WOXR_E_INVALID_HANDLE, never dereferenced.
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct WoxRenderContext* WOXR_HANDLE;  // opaque; only compared, never dereferenced
typedef std::uintptr_t WOXR_WINDOW;            // native window id (QWidget::winId)

enum WOXR_STATUS : int {
    WOXR_OK = 1,
    WOXR_E_INVALID_HANDLE = 0x101,
    WOXR_E_INVALID_ARGUMENT = 0x102,
    WOXR_E_NOT_INITIALISED = 0x103,
    WOXR_E_BAD_FORMAT = 0x104,
    WOXR_E_NO_PORT = 0x105,
    WOXR_E_PORT_EXISTS = 0x106,
    WOXR_E_NO_FRAME = 0x107,
    WOXR_E_NO_WINDOW = 0x108,
    WOXR_E_WINDOW_PENDING = 0x109,  // window seen for the first time off the GUI thread; the
                                    // next display draws into it
    WOXR_E_NOT_DRAWING = 0x10A,
    WOXR_E_NO_MEMORY = 0x10B,
    WOXR_E_NO_GUI = 0x10C,
};

// Frame layouts accepted by WOXR_Init.
enum WOXR_FORMAT : unsigned int {
    WOXR_FORMAT_RGB24 = 1,   // 3 bytes a pixel in memory: R, G, B
    WOXR_FORMAT_BGRX32 = 2,  // 4 bytes a pixel in memory: B, G, R, unused
    WOXR_FORMAT_MONO8 = 3,
    // 8-bit Bayer mosaics; see HB_FORMAT_BAYER_GR8
    WOXR_FORMAT_BAYER_GR8 = 4,
    WOXR_FORMAT_BAYER_RG8 = 5,
    WOXR_FORMAT_BAYER_GB8 = 6,
    WOXR_FORMAT_BAYER_BG8 = 7,
};

constexpr unsigned int WOXR_INTERFACE_MAJOR = 1;
constexpr unsigned int WOXR_INTERFACE_MINOR = 1;

enum WOXR_CALLBACK_KIND : unsigned int {
    WOXR_CALLBACK_PRESENTED = 1,  // after every successful display of the port
    WOXR_CALLBACK_DRAW = 2,       // after the frame was drawn: overlays with WOXR_DrawRect
};
typedef void (*WOXR_CALLBACK)(WOXR_HANDLE handle, unsigned int port, void* user);

// A rectangle as fractions of a frame or a window, in the order left, right, top, bottom.
struct WOXR_RECTF {
    float fLeft;
    float fRight;
    float fTop;
    float fBottom;
};
static_assert(sizeof(WOXR_RECTF) == 16, "WOXR_RECTF layout");
static_assert(offsetof(WOXR_RECTF, fRight) == 4 && offsetof(WOXR_RECTF, fTop) == 8 &&
                  offsetof(WOXR_RECTF, fBottom) == 12,
              "WOXR_RECTF layout");

// A colour as fractions: red, green, blue, alpha.
struct WOXR_COLORF {
    float fRed;
    float fGreen;
    float fBlue;
    float fAlpha;
};
static_assert(sizeof(WOXR_COLORF) == 16, "WOXR_COLORF layout");

WOXR_HANDLE WOXR_CreateHandle();
int WOXR_DestroyHandle(WOXR_HANDLE handle);
int WOXR_Init(WOXR_HANDLE handle, unsigned int format, unsigned int interfaceMajor,
              unsigned int interfaceMinor);
int WOXR_AddSubPort(WOXR_HANDLE handle, unsigned int port);
int WOXR_DelSubPort(WOXR_HANDLE handle, unsigned int port);
int WOXR_SetCallBack(WOXR_HANDLE handle, unsigned int port, unsigned int kind,
                     WOXR_CALLBACK function, void* user);
// nPitch: byte distance between rows, 0 for rows without gaps.
int WOXR_UpdateFrameData(WOXR_HANDLE handle, const void* pData, int width, int height,
                         unsigned int nPitch);
// Takes the frame without copying it where it can; see HB_LendFrameData.
int WOXR_LendFrameData(WOXR_HANDLE handle, const void* pData, int width, int height,
                       unsigned int nPitch);
// Bayer interpolation of the mosaic formats (0 nearest, 1 bilinear, 2 edge-directed).
int WOXR_SetBayerInterpolation(WOXR_HANDLE handle, unsigned int method);
int WOXR_Display(WOXR_HANDLE handle, unsigned int port, WOXR_WINDOW window);
int WOXR_SetDisplayRect(WOXR_HANDLE handle, unsigned int port, const WOXR_RECTF* display,
                        const WOXR_RECTF* target);
// Only inside a draw callback of the port; see HB_DrawRect.
int WOXR_DrawRect(WOXR_HANDLE handle, unsigned int port, const WOXR_RECTF* rect,
                  const WOXR_COLORF* colour, int lineWidth);
int WOXR_GetLastError(WOXR_HANDLE handle, unsigned int port, int* pError);
