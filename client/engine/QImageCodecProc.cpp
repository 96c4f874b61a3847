/*
 * Wraps one codec library handle for conversion, decoding, saving and white balance, and adds a
 * recorder with two paths. AVI and MP4 recordings go through the library, raw ones straight into a
 * C file. CreateHandle comes before the calls that use the handle, and a recording runs through
 * StartRecord, InputRecordData for each frame and StopRecord. The recording state is shared under
 * m_lock, so frames and a stop may come from different threads.
 */
#include "QImageCodecProc.h"

#include <QFile>
#include <QMutexLocker>

namespace {

// The codec value is signed, so that ToCodecPixelType can use -1 for a code that is not in the
// table.
struct PixelFormatEntry {
    unsigned int camera;
    int codec;
};

// GigE Vision pixel-format codes and the codec values they convert from.
constexpr PixelFormatEntry kPixelFormats[] = {
    {0x01080001, WOX_IC_PIXEL_MONO8},            {0x01100003, WOX_IC_PIXEL_MONO10},
    {0x01100005, WOX_IC_PIXEL_MONO12},           {0x010C0004, WOX_IC_PIXEL_MONO10_PACKED},
    {0x010C0006, WOX_IC_PIXEL_MONO12_PACKED},    {0x01080008, WOX_IC_PIXEL_BAYER_GR8},
    {0x01080009, WOX_IC_PIXEL_BAYER_RG8},        {0x0108000A, WOX_IC_PIXEL_BAYER_GB8},
    {0x0108000B, WOX_IC_PIXEL_BAYER_BG8},        {0x0110000E, WOX_IC_PIXEL_BAYER_GB10},
    {0x010C0028, WOX_IC_PIXEL_BAYER_GB10_PACKED}, {0x0110000F, WOX_IC_PIXEL_BAYER_BG10},
    {0x010C0029, WOX_IC_PIXEL_BAYER_BG10_PACKED}, {0x0110000D, WOX_IC_PIXEL_BAYER_RG10},
    {0x010C0027, WOX_IC_PIXEL_BAYER_RG10_PACKED}, {0x0110000C, WOX_IC_PIXEL_BAYER_GR10},
    {0x010C0026, WOX_IC_PIXEL_BAYER_GR10_PACKED}, {0x01100012, WOX_IC_PIXEL_BAYER_GB12},
    {0x010C002C, WOX_IC_PIXEL_BAYER_GB12_PACKED}, {0x01100013, WOX_IC_PIXEL_BAYER_BG12},
    {0x010C002D, WOX_IC_PIXEL_BAYER_BG12_PACKED}, {0x01100011, WOX_IC_PIXEL_BAYER_RG12},
    {0x010C002B, WOX_IC_PIXEL_BAYER_RG12_PACKED}, {0x01100010, WOX_IC_PIXEL_BAYER_GR12},
    {0x010C002A, WOX_IC_PIXEL_BAYER_GR12_PACKED}, {0x0210001F, WOX_IC_PIXEL_YUV422_UYVY},
    {0x02100032, WOX_IC_PIXEL_YUV422_YUYV},       {0x02180014, WOX_IC_PIXEL_RGB8},
};

}  // namespace

QImageCodecProc::~QImageCodecProc()
{
    // The recording is stopped while the handle still exists, since finalising an AVI or MP4 file
    // needs it. This also closes an open raw file.
    StopRecord();
    DestroyHandle();
}

int QImageCodecProc::CreateHandle()
{
    // A second call keeps the existing handle, so repeated connects do not leak one.
    if (!m_handle)
        m_handle = WOX_IC_CreateHandle();
    return m_handle ? 0 : WOX_IC_E_NO_MEMORY;
}

int QImageCodecProc::DestroyHandle()
{
    if (!m_handle)
        return 0;
    const int st = WOX_IC_DestroyHandle(m_handle);
    // Cleared whatever the status was, so the handle is not destroyed twice and CreateHandle can
    // make a new one.
    m_handle = nullptr;
    return st;
}

int QImageCodecProc::ConvertPixelType(WOX_IC_PixelConvertParam* param)
{
    return WOX_IC_ConvertPixelType(m_handle, param);
}

int QImageCodecProc::Decode(WOX_IC_DecodeParam* param)
{
    return WOX_IC_Decode(m_handle, param);
}

int QImageCodecProc::SaveImage(WOX_IC_SaveImageParam* param)
{
    return WOX_IC_SaveImage(m_handle, param);
}

int QImageCodecProc::StartRecord(WOX_IC_RecordParam* record, int format, const QString& path)
{
    QMutexLocker lock(&m_lock);
    // Format and path are stored before the checks, so the getters report the latest request even
    // when it fails.
    m_recordFormat = format;
    m_recordPath = path;
    if (!record || !record->filePath || record->filePath[0] == '\0' || path.isEmpty())
        return kMissingObject;
    if (format == RecordRaw) {
        if (m_rawFile) {
            std::fclose(m_rawFile);
            m_rawFile = nullptr;
        }
        // Mode "wb" empties an existing file of that name. encodeName turns the path into the byte
        // form the file system expects.
        m_rawFile = std::fopen(QFile::encodeName(path).constData(), "wb");
        if (!m_rawFile)
            return kFileWriteFailed;
        m_recordStopped = 0;
        return 0;
    }
    const int st = WOX_IC_SetRecordParam(m_handle, record);
    // Input stays ignored when the recorder did not start.
    if (st == 0)
        m_recordStopped = 0;
    return st;
}

int QImageCodecProc::InputRecordData(const unsigned char* data, unsigned int length)
{
    QMutexLocker lock(&m_lock);
    // For raw recordings the open file itself is the state: without one, frames are ignored and
    // count as accepted.
    if (m_recordFormat == RecordRaw) {
        if (!m_rawFile)
            return 0;
        // Flushed after each frame, so that a write error shows up with the frame that caused it
        // and not some frames later.
        const bool written = std::fwrite(data, 1, length, m_rawFile) == length && std::fflush(m_rawFile) == 0;
        if (!written) {
            // Closing the file makes the failure a single event: this call returns -25, and later
            // frames return 0 until a new StartRecord.
            std::fclose(m_rawFile);
            m_rawFile = nullptr;
            return kFileWriteFailed;
        }
        return 0;
    }
    if (m_recordStopped)
        return 0;
    return WOX_IC_InputData(m_handle, data, length) == 0 ? 0 : kFileWriteFailed;
}

int QImageCodecProc::StopRecord()
{
    QMutexLocker lock(&m_lock);
    if (m_recordFormat == RecordRaw) {
        m_recordStopped = 1;
        // A raw file that failed earlier or was stopped before is already closed, so stopping
        // again is harmless and returns 0.
        if (!m_rawFile)
            return 0;
        // Bytes still buffered can fail to reach the disk here; that is a lost frame too.
        const bool closed = std::fclose(m_rawFile) == 0;
        m_rawFile = nullptr;
        return closed ? 0 : kFileWriteFailed;
    }
    // True before a first StartRecord: there is nothing to finalise, and the library is not
    // called.
    if (m_recordFormat == RecordNone && m_recordStopped)
        return 0;
    const int st = WOX_IC_StopRecord(m_handle);
    m_recordStopped = 1;
    return st;
}

bool QImageCodecProc::IsRecordStopped() const
{
    QMutexLocker lock(&m_lock);
    return m_recordStopped != 0;
}

int QImageCodecProc::GetRecordFormat() const
{
    QMutexLocker lock(&m_lock);
    return m_recordFormat;
}

QString QImageCodecProc::GetRecordPath() const
{
    QMutexLocker lock(&m_lock);
    return m_recordPath;
}

unsigned int QImageCodecProc::GetPixelSize(unsigned int pixelType, unsigned int width, unsigned int height)
{
    return WOX_IC_GetPixelSize(pixelType, width, height);
}

int QImageCodecProc::GetWhiteBalance(WOX_IC_WhiteBalanceParam* param)
{
    return WOX_IC_GetWhiteBalance(m_handle, param);
}

int QImageCodecProc::WhiteBalanceProcess(WOX_IC_WhiteBalanceParam* param)
{
    return WOX_IC_WhiteBalanceProcess(m_handle, param);
}

int QImageCodecProc::ToCodecPixelType(unsigned int cameraPixelFormat)
{
    // The first match wins; 0x01080001 gives WOX_IC_PIXEL_MONO8. The JPEG code 0x80180001 is not
    // in the table and gives -1, which is why the display sends JPEG frames through Decode
    // instead.
    for (const PixelFormatEntry& e : kPixelFormats) {
        if (e.camera == cameraPixelFormat)
            return e.codec;
    }
    return -1;
}
