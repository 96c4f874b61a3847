// The camera task's access to the image codec library: picture encoding, pixel
// conversion and JPEG decoding for the display, and recording (AVI, MP4 or raw bytes).
#pragma once

#include "ImgCodec.h"

#include <QMutex>
#include <QString>

#include <cstdio>

class QImageCodecProc
{
public:
    // Record formats.
    enum RecordFormat { RecordAvi = 0, RecordMp4 = 1, RecordRaw = 2, RecordNone = 3 };

    QImageCodecProc() = default;
    ~QImageCodecProc();
    QImageCodecProc(const QImageCodecProc&) = delete;
    QImageCodecProc& operator=(const QImageCodecProc&) = delete;

    // Creates the library handle when there is none; 0 or a library status.
    int CreateHandle();
    // Destroys the handle (finalising an open recording); 0 when there is none.
    int DestroyHandle();
    bool HasHandle() const { return m_handle != nullptr; }

    int ConvertPixelType(WOX_IC_PixelConvertParam* param);
    int Decode(WOX_IC_DecodeParam* param);
    int SaveImage(WOX_IC_SaveImageParam* param);

    // Starts a recording of `format` (RecordFormat) into `path`; the record carries the
    // same path for the library. Returns 0, -4 without a path, -25 when a raw file cannot
    // be created, or the library's status.
    int StartRecord(WOX_IC_RecordParam* record, int format, const QString& path);
    // One frame: 0, or -25 when it cannot be written. Ignored (0) after StopRecord.
    int InputRecordData(const unsigned char* data, unsigned int length);
    // Finalises the recording: the library's status, or 0/-25 for raw files.
    int StopRecord();

    bool IsRecordStopped() const;
    int GetRecordFormat() const;
    QString GetRecordPath() const;

    // Bytes of one frame of a codec pixel value; 0 for an unknown one.
    static unsigned int GetPixelSize(unsigned int pixelType, unsigned int width, unsigned int height);
    int GetWhiteBalance(WOX_IC_WhiteBalanceParam* param);
    int WhiteBalanceProcess(WOX_IC_WhiteBalanceParam* param);

    // Codec value of a camera pixel format (GigE Vision code); -1 for formats the codec lacks.
    static int ToCodecPixelType(unsigned int cameraPixelFormat);

private:
    static constexpr int kMissingObject = -4;    // no path
    static constexpr int kFileWriteFailed = -25;  // raw file cannot be created or written

    mutable QMutex m_lock;  // guards everything below but m_handle (set only at connect/disconnect)
    quint32 m_recordStopped = 1;
    WOX_IC_HANDLE m_handle = nullptr;
    std::FILE* m_rawFile = nullptr;
    QString m_recordPath;
    int m_recordFormat = RecordNone;
};
