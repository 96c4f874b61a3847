/*
 * WOXCameraControl: the camera SDK of the suite.
 *
 * A C interface over camera backends: device list, handles, GenICam XML and
 * features, acquisition, callbacks, GigE network operations, camera file
 * storage, feature files and firmware. Every call returns an int status,
 * WOX_OK (0) on success, else one of the WOX_E_* values (0x8000xxxx).
 *
 * Records with a fixed layout are little-endian plain structs; their sizes and
 * offsets are checked at compile time below and must never change.
 *
 * Threads: every function may be called from any thread. One handle may be
 * used by several threads at once; the calls on one handle are serialised
 * inside the SDK, except that WOX_CC_GetOneFrameTimeout waits for a frame
 * without holding the handle, so feature access goes on while a thread waits.
 */
#ifndef WOX_CAMERA_CONTROL_H
#define WOX_CAMERA_CONTROL_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(WOXCAMERACONTROL_LIBRARY)
#define WOXCC_API __attribute__((visibility("default")))
#else
#define WOXCC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------- statuses */

#define WOX_OK                      0x00000000
#define WOX_E_HANDLE                0x80000000 /* null, unknown or destroyed handle */
#define WOX_E_SUPPORT               0x80000001 /* function not supported by this device or backend */
#define WOX_E_BUFOVER               0x80000002 /* the data is larger than the caller's buffer */
#define WOX_E_CALLORDER             0x80000003 /* wrong call order (not open, not grabbing, ...) */
#define WOX_E_PARAMETER             0x80000004 /* incorrect parameter */
#define WOX_E_RESOURCE              0x80000006 /* resource allocation failed */
#define WOX_E_NODATA                0x80000007 /* no image data within the time-out */
#define WOX_E_PRECONDITION          0x80000008 /* running environment changed: device lost or restarting */
#define WOX_E_VERSION               0x80000009 /* version mismatch (firmware package for another board) */
#define WOX_E_UNKNOW                0x800000FF /* unknown error */

#define WOX_E_GC_GENERIC            0x80000100 /* GenICam: general error (XML cannot be loaded) */
#define WOX_E_GC_ARGUMENT           0x80000101 /* GenICam: invalid parameter (empty or unknown node name) */
#define WOX_E_GC_RANGE              0x80000102 /* GenICam: value out of range or off the increment */
#define WOX_E_GC_PROPERTY           0x80000103 /* GenICam: feature of another type, or not implemented */
#define WOX_E_GC_RUNTIME            0x80000104 /* GenICam: running environment error */
#define WOX_E_GC_LOGICAL            0x80000105 /* GenICam: logical error */
#define WOX_E_GC_ACCESS             0x80000106 /* GenICam: access denied (read-only, locked, not available) */
#define WOX_E_GC_TIMEOUT            0x80000107 /* GenICam: time-out */
#define WOX_E_GC_DYNAMICCAST        0x80000108 /* GenICam: conversion error */

#define WOX_E_NOT_SUPPORT           0x80000200 /* GigE: command not supported by the device */
#define WOX_E_INVALID_ADDRESS       0x80000201 /* GigE: invalid address */
#define WOX_E_WRITE_PROTECT         0x80000202 /* GigE: address is read-only */
#define WOX_E_ACCESS_DENIED         0x80000203 /* GigE/USB3: device in use elsewhere */
#define WOX_E_BUSY                  0x80000204 /* GigE: device busy or unreachable */
#define WOX_E_PACKET                0x80000205 /* GigE: packet error */
#define WOX_E_NETER                 0x80000206 /* GigE: network error (other subnet, no route) */
#define WOX_E_IP_CONFLICT           0x80000221 /* GigE: address used by another device */
#define WOX_E_USB_DRIVER            0x80000305 /* USB3: no driver */

/* -------------------------------------------------------------- constants */

/* Transport layers (CameraDeviceInfo.nTLayerType, and bit masks for WOX_CC_EnumDevices). */
#define WOX_GIGE_DEVICE             0x00000001
#define WOX_1394_DEVICE             0x00000002
#define WOX_USB_DEVICE              0x00000004
#define WOX_CAMERALINK_DEVICE       0x00000008

/* Access modes of WOX_CC_OpenDevice. */
#define WOX_ACCESS_EXCLUSIVE                    1 /* only this handle may open the device */
#define WOX_ACCESS_EXCLUSIVE_WITH_SWITCH        2
#define WOX_ACCESS_CONTROL                      3 /* control; others may still monitor */
#define WOX_ACCESS_CONTROL_WITH_SWITCH          4
#define WOX_ACCESS_CONTROL_SWITCH_ENABLE        5
#define WOX_ACCESS_CONTROL_SWITCH_ENABLE_KEY    6
#define WOX_ACCESS_MONITOR                      7 /* reads and multicast receive only */

/* GenICam access modes reported by WOX_XML_GetNodeAccessMode. */
typedef enum WOX_XML_AccessMode {
    WOX_AM_NI = 0,        /* not implemented */
    WOX_AM_NA = 1,        /* implemented but not available now */
    WOX_AM_WO = 2,        /* write only */
    WOX_AM_RO = 3,        /* read only (also: locked, or written through a read-only handle) */
    WOX_AM_RW = 4,        /* read and write */
    WOX_AM_Undefined = 5, /* unknown node */
    WOX_AM_CycleDetect = 6
} WOX_XML_AccessMode;

/* Length value that WOX_XML_GetGenICamXML never reports: callers set it before the
   call to see whether the SDK reported a length. */
#define WOX_XML_LENGTH_UNSET        0xFFFFFFFFu

/* Exception message types of the exception callback. */
#define WOX_EXCEPTION_DEV_DISCONNECT 0x00008001 /* the device is lost */
#define WOX_EXCEPTION_VERSION_CHECK  0x00008002

/* GigE Vision pixel format codes generated by the simulated cameras, and the JPEG marker. */
#define WOX_PIXEL_Mono8             0x01080001
#define WOX_PIXEL_Mono10            0x01100003
#define WOX_PIXEL_Mono10_Packed     0x010C0004
#define WOX_PIXEL_Mono12            0x01100005
#define WOX_PIXEL_Mono12_Packed     0x010C0006
#define WOX_PIXEL_BayerGR8          0x01080008
#define WOX_PIXEL_BayerRG8          0x01080009
#define WOX_PIXEL_BayerGB8          0x0108000A
#define WOX_PIXEL_BayerBG8          0x0108000B
#define WOX_PIXEL_BayerGR10         0x0110000C
#define WOX_PIXEL_BayerRG10         0x0110000D
#define WOX_PIXEL_BayerGB10         0x0110000E
#define WOX_PIXEL_BayerBG10         0x0110000F
#define WOX_PIXEL_BayerGR12         0x01100010
#define WOX_PIXEL_BayerRG12         0x01100011
#define WOX_PIXEL_BayerGB12         0x01100012
#define WOX_PIXEL_BayerBG12         0x01100013
#define WOX_PIXEL_BayerGR10_Packed  0x010C0026
#define WOX_PIXEL_BayerRG10_Packed  0x010C0027
#define WOX_PIXEL_BayerGB10_Packed  0x010C0028
#define WOX_PIXEL_BayerBG10_Packed  0x010C0029
#define WOX_PIXEL_BayerGR12_Packed  0x010C002A
#define WOX_PIXEL_BayerRG12_Packed  0x010C002B
#define WOX_PIXEL_BayerGB12_Packed  0x010C002C
#define WOX_PIXEL_BayerBG12_Packed  0x010C002D
#define WOX_PIXEL_RGB8_Packed       0x02180014
#define WOX_PIXEL_BGR8_Packed       0x02180015
#define WOX_PIXEL_YUV422_Packed     0x0210001F /* UYVY */
#define WOX_PIXEL_YUV422_YUYV_Packed 0x02100032
#define WOX_PIXEL_JPEG              0x80180001

/* Transmission types (WOX_TRANSMISSION_TYPE.enTransmissionType). */
#define WOX_TRANSTYPE_UNICAST              0x00000000
#define WOX_TRANSTYPE_MULTICAST            0x00000001
#define WOX_TRANSTYPE_MULTICAST_WITHOUT_RECV 0x00010001

/* IP configuration modes of WOX_GIGE_SetIpConfig, and the bits of nIpCfgCurrent/nIpCfgOption. */
#define WOX_IP_CFG_LLA              0x04000000
#define WOX_IP_CFG_STATIC           0x05000000
#define WOX_IP_CFG_DHCP             0x06000000
#define WOX_IP_CFG_BIT_STATIC       0x00000001
#define WOX_IP_CFG_BIT_DHCP         0x00000002
#define WOX_IP_CFG_BIT_LLA          0x00000004

/* Match-info types of WOX_CC_GetAllMatchInfo. */
#define WOX_MATCH_TYPE_NET_DETECT   0x00000001

/* Debug-info types of WOX_CC_ReadDebugInfo. */
#define WOX_DEBUG_INFO_BOARD_TYPE   6

#define WOX_MAX_DEVICE_NUM          256
#define WOX_MAX_INTERFACE_NUM       32
#define WOX_MAX_ENUM_ENTRIES        64
#define WOX_MAX_ACTION_RESULTS      128

/* ----------------------------------------------------------------- records */

/* Device information: 572 bytes. The GigE and USB3 blocks overlay each other from
   byte 32; nTLayerType tells which one is valid. Text fields are NUL-terminated
   8-bit text unless they fill their field completely. */
typedef struct WOX_GIGE_DEVICE_INFO {
    uint32_t nIpCfgOption;            /* 32: supported IP configurations (WOX_IP_CFG_BIT_*) */
    uint32_t nIpCfgCurrent;           /* 36: current IP configuration (WOX_IP_CFG_BIT_*) */
    uint32_t nCurrentIp;              /* 40: first octet in the high byte */
    uint32_t nCurrentSubNetMask;      /* 44 */
    uint32_t nDefultGateWay;          /* 48 */
    char chManufacturerName[32];      /* 52 */
    char chModelName[32];             /* 84 */
    char chDeviceVersion[32];         /* 116 */
    char chManufacturerSpecificInfo[48]; /* 148 */
    char chSerialNumber[16];          /* 196 */
    char chUserDefinedName[16];       /* 212 */
    uint32_t nNetExport;              /* 228: IPv4 of the host adapter the camera answers through */
    uint32_t nReserved[4];            /* 232 */
} WOX_GIGE_DEVICE_INFO;               /* 216 bytes, ends at 248 */

typedef struct WOX_USB3_DEVICE_INFO {
    uint8_t CrtlInEndPoint;           /* 32: 0 while the camera is in its boot loader */
    uint8_t CrtlOutEndPoint;          /* 33 */
    uint8_t StreamEndPoint;           /* 34 */
    uint8_t EventEndPoint;            /* 35 */
    uint16_t idVendor;                /* 36 */
    uint16_t idProduct;               /* 38 */
    uint32_t nDeviceNumber;           /* 40 */
    char chDeviceGUID[64];            /* 44 */
    char chVendorName[64];            /* 108 */
    char chModelName[64];             /* 172 */
    char chFamilyName[64];            /* 236 */
    char chDeviceVersion[64];         /* 300 */
    char chManufacturerName[64];      /* 364 */
    char chSerialNumber[64];          /* 428 */
    char chUserDefinedName[64];       /* 492 */
    uint32_t nbcdUSB;                 /* 556: USB version, 0x0300 for USB 3.0 */
    uint32_t nDeviceAddress;          /* 560 */
    uint32_t nReserved[2];            /* 564 */
} WOX_USB3_DEVICE_INFO;               /* 540 bytes, ends at 572 */

typedef struct CameraDeviceInfo {
    uint16_t nMajorVer;               /* 0 */
    uint16_t nMinorVer;               /* 2 */
    uint32_t nMacAddrHigh;            /* 4: low 16 bits are the first two MAC bytes */
    uint32_t nMacAddrLow;             /* 8: the last four MAC bytes, most significant first */
    uint32_t nTLayerType;             /* 12: WOX_GIGE_DEVICE or WOX_USB_DEVICE */
    uint32_t nReserved[4];            /* 16 */
    union {
        WOX_GIGE_DEVICE_INFO stGigEInfo;
        WOX_USB3_DEVICE_INFO stUsb3VInfo;
    } SpecialInfo;                    /* 32 */
} CameraDeviceInfo;

typedef struct WOX_CC_DEVICE_INFO_LIST {
    uint32_t nDeviceNum;
    uint32_t nReserved;
    CameraDeviceInfo stDeviceInfo[WOX_MAX_DEVICE_NUM];
} WOX_CC_DEVICE_INFO_LIST;

/* One host network adapter as the SDK sees it (real or simulated). */
typedef struct WOX_CC_INTERFACE_INFO {
    uint32_t nTLayerType;             /* 0: WOX_GIGE_DEVICE */
    uint32_t nIp;                     /* 4 */
    uint32_t nSubNetMask;             /* 8 */
    uint32_t nDefultGateWay;          /* 12 */
    uint32_t nMtu;                    /* 16 */
    uint8_t chMac[6];                 /* 20 */
    uint8_t nReserved0[2];            /* 26 */
    char chName[64];                  /* 28 */
    char chDescription[128];          /* 92 */
    uint32_t nReserved[7];            /* 220 */
} WOX_CC_INTERFACE_INFO;              /* 248 bytes */

typedef struct WOX_CC_INTERFACE_INFO_LIST {
    uint32_t nInterfaceNum;
    uint32_t nReserved;
    WOX_CC_INTERFACE_INFO stInterfaceInfo[WOX_MAX_INTERFACE_NUM];
} WOX_CC_INTERFACE_INFO_LIST;

/* Feature value records. */
typedef struct WOX_CC_INTVALUE {
    uint32_t nCurValue;               /* 0 */
    uint32_t nMax;                    /* 4 */
    uint32_t nMin;                    /* 8 */
    uint32_t nInc;                    /* 12 */
    uint32_t nReserved[4];            /* 16 */
} WOX_CC_INTVALUE;                    /* 32 bytes */

typedef struct WOX_CC_INTVALUE_EX {
    int64_t nCurValue;                /* 0 */
    int64_t nMax;                     /* 8 */
    int64_t nMin;                     /* 16 */
    int64_t nInc;                     /* 24 */
    uint32_t nReserved[16];           /* 32 */
} WOX_CC_INTVALUE_EX;                 /* 96 bytes */

typedef struct WOX_CC_FLOATVALUE {
    float fCurValue;                  /* 0 */
    float fMax;                       /* 4 */
    float fMin;                       /* 8 */
    uint32_t nReserved[5];            /* 12 */
} WOX_CC_FLOATVALUE;                  /* 32 bytes */

typedef struct WOX_CC_ENUMVALUE {
    uint32_t nCurValue;               /* 0 */
    uint32_t nSupportedNum;           /* 4: entries now available, in XML order */
    uint32_t nSupportValue[WOX_MAX_ENUM_ENTRIES]; /* 8 */
    uint32_t nReserved[4];            /* 264 */
} WOX_CC_ENUMVALUE;                   /* 280 bytes */

typedef struct WOX_CC_STRINGVALUE {
    char chCurValue[256];             /* 0: NUL-terminated */
    int64_t nMaxLength;               /* 256 */
    uint32_t nReserved[2];            /* 264 */
} WOX_CC_STRINGVALUE;                 /* 272 bytes */

/* Frame record filled by WOX_CC_GetOneFrameTimeout. The chunk fields are filled
   while ChunkModeActive is on, each only when its ChunkEnable bit is set. */
typedef struct GrabFrameInfo {
    uint16_t nWidth;                  /* 0 */
    uint16_t nHeight;                 /* 2 */
    uint32_t enPixelType;             /* 4 */
    uint32_t nFrameNum;               /* 8: counts from 1 after every start */
    uint32_t nDevTimeStampHigh;       /* 12 */
    uint32_t nDevTimeStampLow;        /* 16 */
    uint32_t nReserved0;              /* 20 */
    int64_t nHostTimeStamp;           /* 24: milliseconds since the epoch */
    uint32_t nFrameLen;               /* 32: bytes of the frame, also when larger than the buffer */
    uint32_t nSecondCount;            /* 36 */
    uint32_t nCycleCount;             /* 40 */
    uint32_t nCycleOffset;            /* 44 */
    float fGain;                      /* 48 */
    float fExposureTime;              /* 52 */
    uint32_t nAverageBrightness;      /* 56 */
    uint32_t nRed;                    /* 60 */
    uint32_t nGreen;                  /* 64 */
    uint32_t nBlue;                   /* 68 */
    uint32_t nFrameCounter;           /* 72 */
    uint32_t nTriggerIndex;           /* 76 */
    uint32_t nInput;                  /* 80 */
    uint32_t nOutput;                 /* 84 */
    uint16_t nOffsetX;                /* 88 */
    uint16_t nOffsetY;                /* 90 */
    uint16_t nChunkWidth;             /* 92 */
    uint16_t nChunkHeight;            /* 94 */
    uint32_t nLostPacket;             /* 96: packets lost in this frame */
    uint32_t nReserved[39];           /* 100 */
} GrabFrameInfo;                      /* 256 bytes */

/* Match-info request of WOX_CC_GetAllMatchInfo. */
typedef struct WOX_ALL_MATCH_INFO {
    uint32_t nType;                   /* 0: WOX_MATCH_TYPE_* */
    uint32_t nReserved0;              /* 4 */
    void* pInfo;                      /* 8: caller's block */
    uint32_t nInfoSize;               /* 16: size of the caller's block */
    uint32_t nReserved[3];            /* 20 */
} WOX_ALL_MATCH_INFO;                 /* 32 bytes */

/* Network-detection block (WOX_MATCH_TYPE_NET_DETECT); counts since the last start. */
typedef struct WOX_MATCH_INFO_NET_DETECT {
    int64_t nReceiveDataSize;         /* 0: bytes received */
    int64_t nLostPacketCount;         /* 8 */
    uint32_t nLostFrameCount;         /* 16 */
    uint32_t nNetRecvFrameCount;      /* 20: frames received */
    int64_t nRequestResendPacketCount;/* 24 */
    int64_t nResendPacketCount;       /* 32 */
} WOX_MATCH_INFO_NET_DETECT;          /* 40 bytes */

/* Camera file access. */
typedef struct WOX_CC_FILE_ACCESS {
    const char* pUserFileName;        /* 0: local file, 8-bit text */
    const char* pDevFileName;         /* 8: entry of the camera's FileSelector */
    uint32_t nReserved[32];           /* 16 */
} WOX_CC_FILE_ACCESS;                 /* 144 bytes */

typedef struct WOX_CC_FILE_ACCESS_PROGRESS {
    int64_t nCompleted;               /* 0 */
    int64_t nTotal;                   /* 8 */
    uint32_t nReserved[8];            /* 16 */
} WOX_CC_FILE_ACCESS_PROGRESS;        /* 48 bytes */

/* GigE stream transmission. */
typedef struct WOX_TRANSMISSION_TYPE {
    uint32_t enTransmissionType;      /* 0: WOX_TRANSTYPE_* */
    uint32_t nDestIp;                 /* 4: multicast group */
    uint16_t nDestPort;               /* 8 */
    uint16_t nReserved0;              /* 10 */
    uint32_t nReserved[32];           /* 12 */
} WOX_TRANSMISSION_TYPE;              /* 140 bytes */

/* Device event handed to the event callback. */
typedef struct WOX_EVENT_OUT_INFO {
    char EventName[128];              /* 0: NUL-terminated */
    uint16_t nEventID;                /* 128 */
    uint16_t nStreamChannel;          /* 130 */
    uint32_t nBlockIdHigh;            /* 132 */
    uint32_t nBlockIdLow;             /* 136 */
    uint32_t nTimestampHigh;          /* 140 */
    uint32_t nTimestampLow;           /* 144 */
    uint32_t nReserved0;              /* 148 */
    void* pEventData;                 /* 152 */
    uint32_t nEventDataSize;          /* 160 */
    uint32_t nReserved[15];           /* 164 */
} WOX_EVENT_OUT_INFO;                 /* 224 bytes */

/* GigE Vision action command. */
typedef struct WOX_ACTION_CMD_INFO {
    uint32_t nDeviceKey;              /* 0 */
    uint32_t nGroupKey;               /* 4 */
    uint32_t nGroupMask;              /* 8 */
    uint32_t bActionTimeEnable;       /* 12 */
    int64_t nActionTime;              /* 16: device time stamp at which to act */
    const char* pBroadcastAddress;    /* 24: dotted IPv4 target, e.g. "255.255.255.255" */
    uint32_t nTimeOut;                /* 32: acknowledgement wait in ms, 0 = no acknowledgement */
    uint32_t nReserved[9];            /* 36 */
} WOX_ACTION_CMD_INFO;                /* 72 bytes */

typedef struct WOX_ACTION_CMD_RESULT {
    char strDeviceAddress[16];        /* 0: dotted IPv4 text */
    int32_t nStatus;                  /* 16: 0 = success */
    uint32_t nReserved[4];            /* 20 */
} WOX_ACTION_CMD_RESULT;              /* 36 bytes */

typedef struct WOX_ACTION_CMD_RESULT_LIST {
    uint32_t nNumResults;             /* 0 */
    uint32_t nReserved0;              /* 4 */
    WOX_ACTION_CMD_RESULT* pResults;  /* 8: valid until the next call on the same thread */
} WOX_ACTION_CMD_RESULT_LIST;         /* 16 bytes */

/* Board type of the camera, for firmware packages. */
typedef struct WOX_BOARD_DEVICE_TYPE {
    uint32_t nBoardType;              /* 0 */
    uint32_t nReserved[7];            /* 4 */
} WOX_BOARD_DEVICE_TYPE;              /* 32 bytes */

/* Firmware image accepted by WOX_CC_LocalUpgrade: this header, then the image.
   A camera refuses an image whose board type is not its own. */
#define WOX_FIRMWARE_MAGIC "WOXFIRM1"
typedef struct WOX_FIRMWARE_HEADER {
    char chMagic[8];                  /* 0: WOX_FIRMWARE_MAGIC without NUL */
    uint32_t nBoardType;              /* 8 */
    uint32_t nImageSize;              /* 12: bytes after the header */
    char chVersion[32];               /* 16: version the camera reports afterwards */
    uint32_t nReserved[4];            /* 48 */
} WOX_FIRMWARE_HEADER;                /* 64 bytes */

typedef void* WOX_HANDLE;

typedef void (*WOX_ExceptionCallBack)(unsigned int nMsgType, void* pUser);
typedef void (*WOX_EventCallBack)(WOX_EVENT_OUT_INFO* pEventInfo, void* pUser);
typedef void (*WOX_ImageCallBack)(unsigned char* pData, GrabFrameInfo* pFrameInfo, void* pUser);

/* ------------------------------------------------------------ SDK global */

/* Version as 0xMMmmrrbb (major, minor, revision, build). */
WOXCC_API unsigned int WOX_CC_GetSDKVersion(void);
/* Folder of the SDK's own log ("WOXCameraControl_<date>.log"); created when missing. */
WOXCC_API int WOX_CC_SetSDKLogPath(const char* pSDKLogPath);

/* Devices of the transport layers in nTLayerType (bit mask), current on each call. */
WOXCC_API int WOX_CC_EnumDevices(unsigned int nTLayerType, WOX_CC_DEVICE_INFO_LIST* pstDevList);
/* Host adapters the SDK sees (simulated adapters among them). */
WOXCC_API int WOX_CC_EnumInterfaces(WOX_CC_INTERFACE_INFO_LIST* pstIfList);
/* Non-zero when the device could be opened with nAccessMode now. */
WOXCC_API int WOX_CC_IsDeviceAccessible(const CameraDeviceInfo* pstDevInfo, unsigned int nAccessMode);

/* --------------------------------------------------------------- handles */

WOXCC_API int WOX_CC_CreateHandle(WOX_HANDLE* handle, const CameraDeviceInfo* pstDevInfo);
WOXCC_API int WOX_CC_CreateHandleWithoutLog(WOX_HANDLE* handle, const CameraDeviceInfo* pstDevInfo);
/* Closes the device when open; the handle value is invalid afterwards. */
WOXCC_API int WOX_CC_DestroyHandle(WOX_HANDLE handle);
WOXCC_API int WOX_CC_OpenDevice(WOX_HANDLE handle, unsigned int nAccessMode, unsigned short nSwitchoverKey);
/* Opens a device for firmware loading, also while it is in its boot loader. */
WOXCC_API int WOX_CC_OpenDeviceForUpgrade(WOX_HANDLE handle, unsigned int nAccessMode, unsigned short nSwitchoverKey);
WOXCC_API int WOX_CC_CloseDevice(WOX_HANDLE handle);
/* Transport-layer port of an open handle for a GenICam node map; null on failure. */
WOXCC_API void* WOX_CC_GetTlProxy(WOX_HANDLE handle);
/* Register access through a port from WOX_CC_GetTlProxy. */
WOXCC_API int WOX_CC_PortRead(void* pPort, int64_t nAddress, void* pBuffer, int64_t nLength);
WOXCC_API int WOX_CC_PortWrite(void* pPort, int64_t nAddress, const void* pBuffer, int64_t nLength);

/* ------------------------------------------------------- GenICam and features */

/* Copies the XML text with a terminating NUL. *pnXMLLen receives the bytes needed
   (text + NUL); when nBufSize is smaller nothing is copied and WOX_E_BUFOVER returned. */
WOXCC_API int WOX_XML_GetGenICamXML(WOX_HANDLE handle, unsigned char* pData, unsigned int nBufSize, unsigned int* pnXMLLen);
WOXCC_API int WOX_XML_GetNodeAccessMode(WOX_HANDLE handle, const char* strName, WOX_XML_AccessMode* penAccessMode);

WOXCC_API int WOX_CC_GetIntValue(WOX_HANDLE handle, const char* strKey, WOX_CC_INTVALUE* pIntValue);
WOXCC_API int WOX_CC_SetIntValue(WOX_HANDLE handle, const char* strKey, unsigned int nValue);
WOXCC_API int WOX_CC_GetIntValueEx(WOX_HANDLE handle, const char* strKey, WOX_CC_INTVALUE_EX* pIntValue);
WOXCC_API int WOX_CC_SetIntValueEx(WOX_HANDLE handle, const char* strKey, int64_t nValue);
WOXCC_API int WOX_CC_GetEnumValue(WOX_HANDLE handle, const char* strKey, WOX_CC_ENUMVALUE* pEnumValue);
WOXCC_API int WOX_CC_SetEnumValue(WOX_HANDLE handle, const char* strKey, unsigned int nValue);
WOXCC_API int WOX_CC_SetEnumValueByString(WOX_HANDLE handle, const char* strKey, const char* strValue);
WOXCC_API int WOX_CC_GetFloatValue(WOX_HANDLE handle, const char* strKey, WOX_CC_FLOATVALUE* pFloatValue);
WOXCC_API int WOX_CC_SetFloatValue(WOX_HANDLE handle, const char* strKey, float fValue);
WOXCC_API int WOX_CC_GetBoolValue(WOX_HANDLE handle, const char* strKey, bool* pBoolValue);
WOXCC_API int WOX_CC_SetBoolValue(WOX_HANDLE handle, const char* strKey, bool bValue);
WOXCC_API int WOX_CC_GetStringValue(WOX_HANDLE handle, const char* strKey, WOX_CC_STRINGVALUE* pStringValue);
WOXCC_API int WOX_CC_SetStringValue(WOX_HANDLE handle, const char* strKey, const char* strValue);
WOXCC_API int WOX_CC_SetCommandValue(WOX_HANDLE handle, const char* strKey);

/* SDK feature file of our own text format: every writable user-set feature. */
WOXCC_API int WOX_CC_FeatureSave(WOX_HANDLE handle, const char* pFileName);
WOXCC_API int WOX_CC_FeatureLoad(WOX_HANDLE handle, const char* pFileName);

/* ------------------------------------------------------------ acquisition */

WOXCC_API int WOX_CC_StartGrabbing(WOX_HANDLE handle);
WOXCC_API int WOX_CC_StopGrabbing(WOX_HANDLE handle);
/* Waits at most nMsec for the next frame. On success the frame is in pData and
   pFrameInfo is filled. When the frame does not fit, pFrameInfo->nFrameLen tells its
   length, nothing is written to pData and WOX_E_BUFOVER is returned. */
WOXCC_API int WOX_CC_GetOneFrameTimeout(WOX_HANDLE handle, unsigned char* pData, unsigned int nDataSize,
                                        GrabFrameInfo* pFrameInfo, unsigned int nMsec);
/* Frames the SDK keeps queued for the caller (1 to 256; the oldest is dropped when full). */
WOXCC_API int WOX_CC_SetImageNodeNum(WOX_HANDLE handle, unsigned int nNum);
/* true: incomplete frames are dropped inside the SDK. */
WOXCC_API int WOX_CC_SetThrowAbnormalImage(WOX_HANDLE handle, bool bThrow);
/* Frames are handed to the callback on an SDK thread instead of being queued. */
WOXCC_API int WOX_CC_RegisterImageCallBack(WOX_HANDLE handle, WOX_ImageCallBack cbOutput, void* pUser);
/* Native drawing into a window is not offered on this platform: WOX_E_SUPPORT. */
WOXCC_API int WOX_CC_Display(WOX_HANDLE handle, void* hWnd);
WOXCC_API int WOX_CC_GetAllMatchInfo(WOX_HANDLE handle, WOX_ALL_MATCH_INFO* pstInfo);

/* -------------------------------------------------------------- callbacks */

/* Both callbacks run on an SDK thread of the device; null unregisters. */
WOXCC_API int WOX_CC_RegisterExceptionCallBack(WOX_HANDLE handle, WOX_ExceptionCallBack cbException, void* pUser);
WOXCC_API int WOX_CC_RegisterAllEventCallBack(WOX_HANDLE handle, WOX_EventCallBack cbEvent, void* pUser);

/* ------------------------------------------------------------------- GigE */

/* A positive packet size suited to the adapter's MTU, or a WOX_E_* status. */
WOXCC_API int WOX_CC_GetOptimalPacketSize(WOX_HANDLE handle);
/* Non-zero when the streaming driver is active. */
WOXCC_API int WOX_CC_IsDriverWorking(WOX_HANDLE handle);
WOXCC_API int WOX_GIGE_SetTransmissionType(WOX_HANDLE handle, const WOX_TRANSMISSION_TYPE* pstTransmissionType);
WOXCC_API int WOX_GIGE_SetResend(WOX_HANDLE handle, unsigned int bEnable, unsigned int nMaxResendPercent,
                                 unsigned int nResendTimeout);
/* Works on a created handle that is not open (addresses in host order, first octet highest). */
WOXCC_API int WOX_GIGE_ForceIpEx(WOX_HANDLE handle, unsigned int nIP, unsigned int nSubNetMask,
                                 unsigned int nDefaultGateWay);
/* WOX_IP_CFG_LLA, WOX_IP_CFG_STATIC or WOX_IP_CFG_DHCP. */
WOXCC_API int WOX_GIGE_SetIpConfig(WOX_HANDLE handle, unsigned int nType);
WOXCC_API int WOX_GIGE_IssueActionCommand(const WOX_ACTION_CMD_INFO* pstActionCmdInfo,
                                          WOX_ACTION_CMD_RESULT_LIST* pstActionCmdResults);

/* ---------------------------------------------------------- camera files */

/* Both block until the copy ends; WOX_CC_GetFileAccessProgress may be polled meanwhile. */
WOXCC_API int WOX_CC_FileAccessRead(WOX_HANDLE handle, const WOX_CC_FILE_ACCESS* pstFileAccess);
WOXCC_API int WOX_CC_FileAccessWrite(WOX_HANDLE handle, const WOX_CC_FILE_ACCESS* pstFileAccess);
WOXCC_API int WOX_CC_GetFileAccessProgress(WOX_HANDLE handle, WOX_CC_FILE_ACCESS_PROGRESS* pstFileAccessProgress);

/* --------------------------------------------------------------- firmware */

/* Returns the number of bytes written to pBuffer (36 for WOX_DEBUG_INFO_BOARD_TYPE:
   "XWTQ", a zero word, reserved bytes, the board type at 32), or 0 on failure. */
WOXCC_API int WOX_CC_ReadDebugInfo(WOX_HANDLE handle, unsigned int nType, unsigned char* pBuffer, unsigned int nSize);
WOXCC_API int WOX_CC_GetBoardDeviceType(WOX_HANDLE handle, WOX_BOARD_DEVICE_TYPE* pstBoardType);
/* Starts loading a firmware image (see WOX_FIRMWARE_HEADER) and returns at once. */
WOXCC_API int WOX_CC_LocalUpgrade(WOX_HANDLE handle, const char* pFilePathName);
/* Progress 0 to 100; at 100 the camera restarts with the new version. */
WOXCC_API int WOX_CC_GetUpgradeProcess(WOX_HANDLE handle, unsigned int* pnProcess);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(WOX_GIGE_DEVICE_INFO) == 216, "GigE block layout");
static_assert(sizeof(WOX_USB3_DEVICE_INFO) == 540, "USB3 block layout");
static_assert(sizeof(CameraDeviceInfo) == 572, "CameraDeviceInfo layout");
static_assert(offsetof(CameraDeviceInfo, nMacAddrHigh) == 4, "CameraDeviceInfo layout");
static_assert(offsetof(CameraDeviceInfo, nMacAddrLow) == 8, "CameraDeviceInfo layout");
static_assert(offsetof(CameraDeviceInfo, nTLayerType) == 12, "CameraDeviceInfo layout");
static_assert(offsetof(CameraDeviceInfo, SpecialInfo) == 32, "CameraDeviceInfo layout");
static_assert(32 + offsetof(WOX_GIGE_DEVICE_INFO, nIpCfgCurrent) == 36, "GigE block layout");
static_assert(32 + offsetof(WOX_GIGE_DEVICE_INFO, nCurrentIp) == 40, "GigE block layout");
static_assert(32 + offsetof(WOX_GIGE_DEVICE_INFO, nCurrentSubNetMask) == 44, "GigE block layout");
static_assert(32 + offsetof(WOX_GIGE_DEVICE_INFO, nDefultGateWay) == 48, "GigE block layout");
static_assert(32 + offsetof(WOX_GIGE_DEVICE_INFO, chManufacturerName) == 52, "GigE block layout");
static_assert(32 + offsetof(WOX_GIGE_DEVICE_INFO, chModelName) == 84, "GigE block layout");
static_assert(32 + offsetof(WOX_GIGE_DEVICE_INFO, chDeviceVersion) == 116, "GigE block layout");
static_assert(32 + offsetof(WOX_GIGE_DEVICE_INFO, chSerialNumber) == 196, "GigE block layout");
static_assert(32 + offsetof(WOX_GIGE_DEVICE_INFO, chUserDefinedName) == 212, "GigE block layout");
static_assert(32 + offsetof(WOX_GIGE_DEVICE_INFO, nNetExport) == 228, "GigE block layout");
static_assert(32 + offsetof(WOX_USB3_DEVICE_INFO, chDeviceGUID) == 44, "USB3 block layout");
static_assert(32 + offsetof(WOX_USB3_DEVICE_INFO, chModelName) == 172, "USB3 block layout");
static_assert(32 + offsetof(WOX_USB3_DEVICE_INFO, chDeviceVersion) == 300, "USB3 block layout");
static_assert(32 + offsetof(WOX_USB3_DEVICE_INFO, chManufacturerName) == 364, "USB3 block layout");
static_assert(32 + offsetof(WOX_USB3_DEVICE_INFO, chSerialNumber) == 428, "USB3 block layout");
static_assert(32 + offsetof(WOX_USB3_DEVICE_INFO, chUserDefinedName) == 492, "USB3 block layout");
static_assert(sizeof(WOX_CC_INTERFACE_INFO) == 248, "interface record layout");
static_assert(sizeof(WOX_CC_INTVALUE) == 32, "integer record layout");
static_assert(offsetof(WOX_CC_INTVALUE, nMax) == 4 && offsetof(WOX_CC_INTVALUE, nMin) == 8 &&
              offsetof(WOX_CC_INTVALUE, nInc) == 12, "integer record layout");
static_assert(sizeof(WOX_CC_INTVALUE_EX) == 96 && offsetof(WOX_CC_INTVALUE_EX, nCurValue) == 0,
              "64-bit integer record layout");
static_assert(sizeof(WOX_CC_FLOATVALUE) == 32, "float record layout");
static_assert(offsetof(WOX_CC_FLOATVALUE, fMax) == 4 && offsetof(WOX_CC_FLOATVALUE, fMin) == 8, "float record layout");
static_assert(sizeof(WOX_CC_ENUMVALUE) == 280 && offsetof(WOX_CC_ENUMVALUE, nSupportValue) == 8,
              "enumeration record layout");
static_assert(sizeof(WOX_CC_STRINGVALUE) == 272 && offsetof(WOX_CC_STRINGVALUE, nMaxLength) == 256,
              "string record layout");
static_assert(sizeof(GrabFrameInfo) == 256, "GrabFrameInfo layout");
static_assert(offsetof(GrabFrameInfo, enPixelType) == 4 && offsetof(GrabFrameInfo, nFrameLen) == 32,
              "GrabFrameInfo layout");
static_assert(offsetof(GrabFrameInfo, nSecondCount) == 36 && offsetof(GrabFrameInfo, fGain) == 48 &&
              offsetof(GrabFrameInfo, fExposureTime) == 52 && offsetof(GrabFrameInfo, nAverageBrightness) == 56 &&
              offsetof(GrabFrameInfo, nBlue) == 68 && offsetof(GrabFrameInfo, nFrameCounter) == 72 &&
              offsetof(GrabFrameInfo, nOutput) == 84 && offsetof(GrabFrameInfo, nOffsetX) == 88 &&
              offsetof(GrabFrameInfo, nOffsetY) == 90, "GrabFrameInfo layout");
static_assert(sizeof(WOX_ALL_MATCH_INFO) == 32 && offsetof(WOX_ALL_MATCH_INFO, pInfo) == 8 &&
              offsetof(WOX_ALL_MATCH_INFO, nInfoSize) == 16, "match-info request layout");
static_assert(sizeof(WOX_MATCH_INFO_NET_DETECT) == 40 && offsetof(WOX_MATCH_INFO_NET_DETECT, nLostPacketCount) == 8 &&
              offsetof(WOX_MATCH_INFO_NET_DETECT, nLostFrameCount) == 16, "network-detection block layout");
static_assert(sizeof(WOX_CC_FILE_ACCESS) == 144 && offsetof(WOX_CC_FILE_ACCESS, pDevFileName) == 8,
              "file access request layout");
static_assert(sizeof(WOX_CC_FILE_ACCESS_PROGRESS) == 48 && offsetof(WOX_CC_FILE_ACCESS_PROGRESS, nTotal) == 8,
              "file access progress layout");
static_assert(sizeof(WOX_TRANSMISSION_TYPE) == 140 && offsetof(WOX_TRANSMISSION_TYPE, nDestIp) == 4 &&
              offsetof(WOX_TRANSMISSION_TYPE, nDestPort) == 8, "transmission type layout");
static_assert(sizeof(WOX_EVENT_OUT_INFO) == 224 && offsetof(WOX_EVENT_OUT_INFO, nEventID) == 128 &&
              offsetof(WOX_EVENT_OUT_INFO, nStreamChannel) == 130 && offsetof(WOX_EVENT_OUT_INFO, nTimestampHigh) == 140 &&
              offsetof(WOX_EVENT_OUT_INFO, nTimestampLow) == 144, "device event layout");
static_assert(sizeof(WOX_ACTION_CMD_INFO) == 72 && offsetof(WOX_ACTION_CMD_INFO, nActionTime) == 16 &&
              offsetof(WOX_ACTION_CMD_INFO, pBroadcastAddress) == 24 && offsetof(WOX_ACTION_CMD_INFO, nTimeOut) == 32,
              "action command layout");
static_assert(sizeof(WOX_ACTION_CMD_RESULT) == 36 && offsetof(WOX_ACTION_CMD_RESULT, nStatus) == 16,
              "action result layout");
static_assert(sizeof(WOX_ACTION_CMD_RESULT_LIST) == 16 && offsetof(WOX_ACTION_CMD_RESULT_LIST, pResults) == 8,
              "action result list layout");
static_assert(sizeof(WOX_BOARD_DEVICE_TYPE) == 32, "board type layout");
static_assert(sizeof(WOX_FIRMWARE_HEADER) == 64, "firmware header layout");
#endif

#endif /* WOX_CAMERA_CONTROL_H */
