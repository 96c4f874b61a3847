// QCameraTask: saving pictures and recording video; the save thread.
#include "QCameraTask.h"

#include "AppErrorCode.h"
#include "COMMONINTERFACE.h"
#include "Evlog.h"
#include "IZELListen.h"
#include "QFunction.h"
#include "QImageCodecProc.h"
#include "QLocalCfg.h"
#include "QRenderManager.h"
#include "SaveRules.h"
#include "ThreadPriority.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace {

constexpr const char* kSaveModule = "ZEL";
// WritePicture's answer when a new-only file already exists (never an AppErrorCode).
constexpr int kFileExists = 1;
// Names tried before a continuous picture gives up finding a free one.
constexpr int kNameAttempts = 1000;
constexpr int kIdleWaitMs = 1000;
constexpr int kIdleSliceMs = 10;
constexpr float kNoRate = 0.0001f;

int mapCodec(int status)
{
    return status == 0 ? 0 : QFunction::SdkToAppError(unsigned(status));
}

// Writes `length` bytes to a new file (`newOnly`) or over the file at `path`. A file that
// cannot be opened gives -25 and none is left; a failed write deletes what was written. A
// file written over is written beside it and moved over it only when whole, so a failed
// write leaves the earlier picture as it was.
int writeFile(const QString& path, const uint8_t* data, size_t length, bool newOnly, const char* removeText)
{
    const auto writeAll = [data, length](QFileDevice& file) {
        size_t written = 0;
        while (written < length) {
            const qint64 n = file.write(reinterpret_cast<const char*>(data) + written, qint64(length - written));
            if (n <= 0)
                return false;
            written += size_t(n);
        }
        return file.flush();
    };
    if (!newOnly) {
        QSaveFile file(path);  // unbuffered: a write the disk takes only in part is seen here
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            EVLOG_AT(5, kSaveModule, "QCameraTask::WritePicture", "Open %s failed.", qUtf8Printable(path));
            return CAMERA_DISK_FULL;
        }
        if (writeAll(file) && file.commit())
            return 0;
        file.cancelWriting();
        EVLOG_AT(5, kSaveModule, "QCameraTask::WritePicture", "Write %s failed: %s", qUtf8Printable(path),
                 qUtf8Printable(file.errorString()));
        return CAMERA_DISK_FULL;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFileInfo::exists(path))
            return kFileExists;
        EVLOG_AT(5, kSaveModule, "QCameraTask::WritePicture", "Open %s failed.", qUtf8Printable(path));
        return CAMERA_DISK_FULL;
    }
    bool ok = writeAll(file);
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
    if (ok)
        return 0;
    if (!file.remove()) {
        EVLOG_AT(5, kSaveModule, "QCameraTask::WritePicture", "%s", removeText);
        return CAMERA_FILE_NOT_REMOVABLE;
    }
    return CAMERA_DISK_FULL;
}

// Bytes of the frame itself: its record's length, never more than the buffer holds.
size_t frameLength(const GrabFrameInfo& record, size_t payload)
{
    if (record.nFrameLen == 0)
        return payload;
    return std::min<size_t>(record.nFrameLen, payload);
}

// The picture encoder's output of the calling thread (the save thread or a pool thread),
// reused picture after picture.
struct PictureOutput {
    std::unique_ptr<uint8_t[]> buffer;
    size_t size = 0;
};

PictureOutput& pictureOutput()
{
    thread_local PictureOutput output;
    return output;
}

// "name_<n>.ext" for "name.ext".
QString withSuffix(const QString& path, int n)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash)
        return QStringLiteral("%1_%2").arg(path).arg(n);
    return QStringLiteral("%1_%2%3").arg(path.left(dot)).arg(n).arg(path.mid(dot));
}

// The nearest folder of `path` that exists (the output folder may not exist yet).
QString existingFolder(const QString& path)
{
    QFileInfo info(path);
    QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

}  // namespace

// ---- Clock, free space, stop report ------------------------------------------------------

QDateTime QCameraTask::SaveNow() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

qint64 QCameraTask::FreeSpace(const QString& path) const
{
    if (m_freeSpaceProbe)
        return m_freeSpaceProbe(path);
    const QStorageInfo storage(existingFolder(path));
    if (!storage.isValid() || !storage.isReady())
        return -1;
    return storage.bytesAvailable();
}

void QCameraTask::NotifySaveStopped(bool finished, bool recording)
{
    SaveStoppedEvent event;
    std::memset(&event, 0, sizeof event);
    event.cameraIndex = m_cameraIndex;
    event.finished = finished ? 1 : 0;
    event.recording = recording ? 1 : 0;
    // Off the GUI thread the bus copies the payload and delivers it there.
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_SAVE_STOPPED, &event);
}

// ---- Picture writer ----------------------------------------------------------------------

int QCameraTask::WritePicture(const QString& path, int format, const GrabFrameInfo& record, const uint8_t* image,
                              size_t length, std::unique_ptr<uint8_t[]>& out, size_t& outSize, bool newOnly)
{
    const uint32_t pixelType = record.enPixelType;
    const bool jpeg = IsJpegPixelType(pixelType);
    const int codecType = QImageCodecProc::ToCodecPixelType(pixelType);
    if (path.isEmpty() || !image || !m_codec || (!jpeg && codecType < 0)) {
        EVLOG_AT(5, kSaveModule, "QCameraTask::WritePicture", "CAMERA_POINT_NULL_RETURN");
        return CAMERA_POINT_NULL_RETURN;
    }
    if (format != 0 && format != 1 && format != 2) {
        EVLOG_AT(5, kSaveModule, "QCameraTask::WritePicture", "Picture format %d unknown.", format);
        return CAMERA_SAVE_PICTURE_FAILED;
    }
    // Raw pictures, and JPEG frames kept as JPEG, are the camera's own bytes.
    if (format == 2)
        return writeFile(path, image, length, newOnly, "SnapRawData remove file failed.");
    if (jpeg && format == 1)
        return writeFile(path, image, length, newOnly, "SnapPicture remove file failed.");

    const uint32_t width = record.nWidth;
    const uint32_t height = record.nHeight;
    const uint32_t imageType = format == 0 ? WOX_IC_IMAGE_BMP : WOX_IC_IMAGE_JPEG;
    uint32_t sourceType = uint32_t(codecType);
    const uint8_t* source = image;
    size_t sourceLength = length;

    // A JPEG frame asked for as BMP is decoded first.
    std::unique_ptr<uint8_t[]> decoded;
    if (jpeg) {
        const size_t rgbSize = size_t(width) * height * 3;
        decoded.reset(new (std::nothrow) uint8_t[rgbSize]);
        if (!decoded || rgbSize == 0) {
            EVLOG_AT(5, kSaveModule, "QCameraTask::WritePicture", "CAMERA_CREAT_BUF_FAILED");
            return CAMERA_CREAT_BUF_FAILED;
        }
        WOX_IC_DecodeParam decode;
        std::memset(&decode, 0, sizeof decode);
        decode.srcData = image;
        decode.srcLength = uint32_t(length);
        decode.compressedFormat = WOX_IC_COMPRESSED_JPEG;
        decode.outData = decoded.get();
        decode.outBufferSize = uint32_t(rgbSize);
        decode.outPixelType = WOX_IC_PIXEL_RGB8;
        const int status = m_codec->Decode(&decode);
        if (status != 0) {
            EVLOG_AT(5, kSaveModule, "QCameraTask::WritePicture", "ParseJpg FAILED");
            return mapCodec(status);
        }
        sourceType = WOX_IC_PIXEL_RGB8;
        source = decoded.get();
        sourceLength = decode.outLength ? decode.outLength : rgbSize;
    }

    // Three bytes a pixel and room for headers, or what the encoder says it may need.
    const size_t need = std::max<size_t>(size_t(width) * height * 3 + 1024,
                                         WOX_IC_GetSaveBufferSize(sourceType, width, height, imageType));
    if (!out || outSize < need) {
        out.reset(new (std::nothrow) uint8_t[need]);
        outSize = out ? need : 0;
        if (!out) {
            EVLOG_AT(5, kSaveModule, "QCameraTask::WritePicture", "CAMERA_CREAT_BUF_FAILED");
            return CAMERA_CREAT_BUF_FAILED;
        }
    }

    WOX_IC_SaveImageParam param;
    std::memset(&param, 0, sizeof param);
    param.srcPixelType = sourceType;
    param.srcData = source;
    param.srcLength = uint32_t(sourceLength);
    param.width = uint16_t(width);
    param.height = uint16_t(height);
    param.imageType = imageType;
    param.outData = out.get();
    param.outBufferSize = uint32_t(std::min<size_t>(outSize, 0xFFFFFFFFu));
    QLocalCfg* settings = QLocalCfg::GetInstance();
    param.jpegQuality = SaveRules::JpegQuality(settings ? settings->GetImgQuality() : 40);
    param.bayerMethod = m_interpolation.load();
    const int status = m_codec->SaveImage(&param);
    if (status != 0) {
        EVLOG_AT(5, kSaveModule, "QCameraTask::WritePicture", "SaveImage failed.Error Code:0x%x", unsigned(status));
        return mapCodec(status);
    }
    const size_t outLength = std::min<size_t>(param.outLength, outSize);
    return writeFile(path, out.get(), outLength, newOnly, "SnapPicture remove file failed.");
}

// ---- Single pictures ---------------------------------------------------------------------

int QCameraTask::SaveCurrentFrame(const QString& path, int format)
{
    // The newest frame is copied into a buffer of this call's own: the save thread keeps
    // the save buffer for the frame it is writing or recording.
    std::unique_ptr<uint8_t[]> frame;
    size_t payload = 0;
    {
        std::lock_guard<std::mutex> guard(m_frameLock);
        if (!m_frameBuffer) {
            EVLOG_AT(5, kSaveModule, "QCameraTask::SaveCurrentFrame", "CAMERA_POINT_NULL_RETURN");
            return CAMERA_POINT_NULL_RETURN;
        }
        if (!m_hasFrame.load())
            return CAMERA_NO_FRAME_DATA;
        payload = std::min(m_payloadSize.load(), m_frameCapacity);
    }
    // Made and filled with no lock held: the grab thread goes on publishing meanwhile.
    frame.reset(new (std::nothrow) uint8_t[payload + kFrameRecordSize]);
    if (!frame) {
        EVLOG_AT(5, kSaveModule, "QCameraTask::SaveCurrentFrame", "CAMERA_CREAT_BUF_FAILED");
        return CAMERA_CREAT_BUF_FAILED;
    }
    bool copied = false;
    // The last frame of an acquisition that ended counts too.
    ReadNewestFrame(false, [&](const uint8_t* bytes, size_t newestPayload) {
        // A format change meanwhile: the frame of the other format is not this picture.
        if (newestPayload != payload)
            return;
        std::memcpy(frame.get(), bytes, payload + kFrameRecordSize);
        copied = true;
    });
    if (!copied)
        return CAMERA_NO_FRAME_DATA;
    GrabFrameInfo record;
    std::memcpy(&record, frame.get() + payload, sizeof record);
    // Buffers that just grew for a new format hold no frame yet.
    if (record.nWidth == 0 || record.nHeight == 0)
        return CAMERA_NO_FRAME_DATA;

    std::unique_ptr<uint8_t[]> picture;
    size_t pictureSize = 0;
    return WritePicture(path, format, record, frame.get(), frameLength(record, payload), picture, pictureSize,
                        false);
}

// ---- Continuous picture saving -----------------------------------------------------------

void QCameraTask::ReserveSaveQueue()
{
    std::shared_ptr<QFrameBufManager> queue;
    {
        std::lock_guard<std::mutex> guard(m_saveLock);
        queue = m_frameQueue;
    }
    if (!queue)
        return;
    QLocalCfg* settings = QLocalCfg::GetInstance();
    const int settingNodes = settings ? settings->GetImgSaveBufferSize() : 0;
    // The rate the camera runs at: measured, or what it says it will deliver.
    double rate = m_frameRate.load();
    WOX_CC_FLOATVALUE resulting;
    std::memset(&resulting, 0, sizeof resulting);
    if (GetFloatNodeValue(QStringLiteral("ResultingFrameRate"), &resulting))
        rate = std::max(rate, double(resulting.fCurValue));
    const uint32_t nodes = SaveRules::QueueNodes(settingNodes, queue->NodeSize(), rate, SaveRules::QueueMemoryCap());
    if (!queue->Reserve(nodes))
        EVLOG_AT(5, kSaveModule, "QCameraTask::ReserveSaveQueue", "CAMERA_CREAT_BUF_FAILED");
}

int QCameraTask::SetSaveImageEnable(bool enable)
{
    if (enable) {
        // A capture that stopped by itself may still be writing its last pictures.
        m_pictureLane.Drain();
        QLocalCfg* settings = QLocalCfg::GetInstance();
        const QString folder = SaveRules::OutputFolder(settings ? settings->GetOutputFolder() : QString());
        {
            std::lock_guard<std::mutex> guard(m_textLock);
            m_savePath = folder;
            m_pictureFolder = folder;
            m_driveRoot = folder;
        }
        m_savingStep = 0;
        m_picturesWritten = 0;
        m_pictureIndexScanned = false;
        m_pictureFailed = false;
        m_pictureAbort = false;
        ReserveSaveQueue();
        {
            std::lock_guard<std::mutex> guard(m_saveLock);
            StartDropCountLocked();
            m_pictureFeed = true;
        }
        m_savingPictures = true;
        return 0;
    }

    const bool wasSaving = m_savingPictures.exchange(false);
    SaveStops stops;
    {
        // Frames grabbed before the stop still get their pictures: the round in flight and
        // the frames queued are handled, then every picture ordered is written and counted.
        if (wasSaving)
            WaitForPush();
        std::lock_guard<std::mutex> guard(m_saveLock);
        if (wasSaving && m_pictureFeed.load())
            stops = FinishQueuedFrames(true, m_recordFeed.load());
        m_pictureFeed = false;
        m_pictureLane.Drain();
        // Frames queued for a recording still running stay. The nodes stay prepared for the
        // next capture or recording of this frame size.
        if (m_frameQueue && !m_recordFeed.load())
            m_frameQueue->Reset(true);
    }
    m_queueFillPercent = 0;
    m_queueTakenOut = 0;
    m_queueDropped = 0;
    m_savingStep = 0;
    // A recording running beside the capture that stopped meanwhile is reported.
    if (stops.recording.pending && stops.recording.recording)
        NotifySaveStopped(stops.recording.finished, true);
    return int(m_picturesWritten.exchange(0));
}

int QCameraTask::NextPicturePath(QString& path, int& format)
{
    QLocalCfg* settings = QLocalCfg::GetInstance();
    if (!settings) {
        EVLOG_AT(5, kSaveModule, "QCameraTask::WriteContinuousPicture", "CAMERA_POINT_NULL_RETURN");
        return CAMERA_POINT_NULL_RETURN;
    }
    QString outputFolder;
    QString cameraFolder;
    {
        std::lock_guard<std::mutex> guard(m_textLock);
        outputFolder = m_pictureFolder;
        cameraFolder = m_cameraFolderName;
    }
    const QString folder = QStringLiteral("%1/%2").arg(outputFolder, cameraFolder);
    if (!QDir().mkpath(folder)) {
        EVLOG_AT(5, kSaveModule, "QCameraTask::WriteContinuousPicture", "Create %s failed.", qUtf8Printable(folder));
        return CAMERA_DISK_FULL;
    }
    const QString prefix = settings->GetImgSavePreFileName();
    const bool numbered = settings->GetImgSaveFileNameIndex() == 1;
    const int imgFormat = settings->GetImgFormat();
    format = imgFormat == 0 || imgFormat == 1 ? imgFormat : 2;
    const QString extension = SaveRules::PictureExtension(imgFormat);

    // Numbers go on after the highest one already in the folder.
    if (numbered && !m_pictureIndexScanned.exchange(true))
        m_pictureIndex = std::max(m_pictureIndex.load(), SaveRules::HighestPictureIndex(folder, prefix));

    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        QString stamp;
        if (numbered) {
            stamp = QString::number(++m_pictureIndex);
        } else {
            const QString time = SaveNow().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
            if (attempt == 0) {
                if (time == m_lastTimeStamp)
                    ++m_sameStampCount;
                else
                    m_sameStampCount = 0;
                m_lastTimeStamp = time;
            } else {
                ++m_sameStampCount;  // the name is taken: the next suffix
            }
            stamp = m_sameStampCount ? QStringLiteral("%1_%2").arg(time).arg(m_sameStampCount) : time;
        }
        path = QStringLiteral("%1/%2%3.%4").arg(folder, prefix, stamp, extension);
        if (!QFileInfo::exists(path))
            return 0;
    }
    EVLOG_AT(5, kSaveModule, "QCameraTask::WriteContinuousPicture", "No free picture name in %s.",
             qUtf8Printable(folder));
    return CAMERA_DISK_FULL;
}

int QCameraTask::WriteNewPicture(const QString& path, int format, const GrabFrameInfo& record, const uint8_t* image,
                                 size_t length)
{
    PictureOutput& out = pictureOutput();
    // The name was free when it was chosen; a file made since then is never overwritten.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString candidate = attempt == 0 ? path : withSuffix(path, attempt);
        const int result = WritePicture(candidate, format, record, image, length, out.buffer, out.size, true);
        if (result != kFileExists)
            return result;
    }
    return CAMERA_DISK_FULL;
}

int QCameraTask::WriteContinuousPicture(const GrabFrameInfo& record, const uint8_t* image, size_t length)
{
    QString path;
    int format = 0;
    const int named = NextPicturePath(path, format);
    return named != 0 ? named : WriteNewPicture(path, format, record, image, length);
}

void QCameraTask::SubmitPicture(const PictureOrder& order, const GrabFrameInfo& record,
                                const std::shared_ptr<QFrameBufManager>& queue, JuxNode* node, size_t length)
{
    CPicturePool::Job job = [this, order, record, queue, node, length] {
        if (!m_pictureAbort.load()) {
            const int result = WriteNewPicture(order.path, order.format, record, node->buffer.get(), length);
            if (result == 0) {
                ++m_picturesWritten;
            } else if (result == CAMERA_DISK_FULL || result == CAMERA_FILE_NOT_REMOVABLE) {
                // The save thread reports it; the pictures still queued are not written.
                m_pictureAbort = true;
                m_savingPictures = false;
                m_pictureFailed = true;
            }
        }
        queue->ReturnFrame(node);
        ++m_saveRounds;
    };
    // Without a pool thread the save thread writes the picture itself.
    if (!m_pictureLane.Submit(std::move(job)))
        job();
}

bool QCameraTask::TakePictureFailure()
{
    return m_pictureFailed.exchange(false);
}

void QCameraTask::SavingStep(const GrabFrameInfo& record, const uint8_t* image, size_t length, SaveStop& stop,
                             PictureOrder& order)
{
    QLocalCfg* settings = QLocalCfg::GetInstance();
    if (!settings)
        return;
    // A full disk or a failed write stops the capture.
    auto failed = [&](int result) {
        if (result == CAMERA_DISK_FULL || result == CAMERA_FILE_NOT_REMOVABLE) {
            EndPictures();
            stop = {true, false, false};
        }
    };

    const int mode = settings->GetImgSaveMode();
    if (mode == 0) {
        // Every n-th frame, as fast as the camera runs: the picture is named here, in frame
        // order, and encoded and written by the pool.
        const uint32_t span = SaveRules::FrameSpan(settings->GetImgSaveSpanFrames());
        const uint32_t step = ++m_savingStep;
        if (step % span == 0) {
            const int named = NextPicturePath(order.path, order.format);
            if (named != 0) {
                failed(named);
                return;
            }
            order.due = true;
        }
        if (settings->GetImgSaveFixedFrames() &&
            int64_t(step / span) >= int64_t(settings->GetImgSaveFixedFramesNum())) {
            EndPictures();
            order.lastOfCapture = true;
        }
    } else if (mode == 1) {
        // At most a picture a second: written here, so that a failed one is tried again
        // with the next frame.
        const QDateTime now = SaveNow();
        const int64_t span = int64_t(settings->GetImgSaveSpanTime()) *
                             SaveRules::TimeUnitMs(settings->GetImgSaveSpanTimeUnit());
        if (m_savingStep.load() == 0) {
            m_savingStartTime = now;
            m_nextSavingTime = now;
            m_savingStep = 1;
        }
        if (m_nextSavingTime.msecsTo(now) >= span) {
            const int result = WriteContinuousPicture(record, image, length);
            if (result != 0) {
                failed(result);
                return;
            }
            ++m_picturesWritten;
            m_nextSavingTime = m_nextSavingTime.addMSecs(span);
            ++m_savingStep;
        }
        const int64_t fixed = int64_t(settings->GetImgSaveFixedTimeNum()) *
                              SaveRules::TimeUnitMs(settings->GetImgSaveFixedTimeUnit());
        if (settings->GetImgSaveFixedTime() && m_savingStartTime.msecsTo(now) > span / 2 + fixed) {
            EndPictures();
            stop = {true, true, false};
        }
    }
}

// ---- Recording ---------------------------------------------------------------------------

int QCameraTask::StartRecord(const QString& path, int format)
{
    QLocalCfg* settings = QLocalCfg::GetInstance();
    if (path.isEmpty() || !settings) {
        EVLOG_AT(5, kSaveModule, "QCameraTask::StartRecord", "CAMERA_POINT_NULL_RETURN");
        return CAMERA_POINT_NULL_RETURN;
    }
    if (GetState() != CAMERA_STATE_GRABBING)
        return CAMERA_NOT_GRABBING;
    if (!m_codec) {
        EVLOG_AT(5, kSaveModule, "QCameraTask::StartRecord", "CAMERA_POINT_NULL_RETURN");
        return CAMERA_POINT_NULL_RETURN;
    }
    if (m_recording.load()) {
        EVLOG_AT(5, kSaveModule, "QCameraTask::StartRecord", "A recording is running.");
        return CAMEAR_OPERATE_ERROR;
    }

    const uint32_t pixelType = m_pixelType.load();
    const int codecType = IsJpegPixelType(pixelType) ? int(WOX_IC_PIXEL_RGB8)
                                                     : QImageCodecProc::ToCodecPixelType(pixelType);
    if (codecType < 0) {
        EVLOG_AT(5, kSaveModule, "QCameraTask::StartRecord", "CAMERA_POINT_NULL_RETURN");
        return CAMERA_POINT_NULL_RETURN;
    }
    // Before the first frame the format is the camera's.
    uint32_t width = m_width.load();
    uint32_t height = m_height.load();
    if (width == 0 || height == 0) {
        if (!GetWidth(width) || !GetHeight(height))
            return CAMEAR_OPERATE_ERROR;
    }

    float rate = 0.0f;
    if (settings->GetEnableSetFixedPlaybackSpeed() && settings->GetFixedPlaybackSpeed() > 0)
        rate = float(settings->GetFixedPlaybackSpeed());
    else
        rate = m_frameRate.load();
    // Not measured yet (-1 in the first second) or nothing arriving: the camera's own rate.
    if (rate < kNoRate) {
        WOX_CC_FLOATVALUE resulting;
        std::memset(&resulting, 0, sizeof resulting);
        if (!GetFloatNodeValue(QStringLiteral("ResultingFrameRate"), &resulting) ||
            resulting.fCurValue < kNoRate)
            return CAMERA_RECORD_NO_FRAME_RATE;
        rate = resulting.fCurValue;
    }

    const int recordFormat = format == 0 ? RECORD_FORMAT_AVI : format == 1 ? RECORD_FORMAT_MP4 : RECORD_FORMAT_RAW;
    WOX_IC_RecordParam record;
    char pathBuffer[SaveRules::kMaxRecordPathBytes + 1];
    if (!SaveRules::FillRecordParam(record, uint32_t(codecType), width, height, rate, settings->GetVideoQuality(),
                                    recordFormat, path, pathBuffer)) {
        EVLOG_AT(5, kSaveModule, "QCameraTask::StartRecord", "Record path too long: %s", qUtf8Printable(path));
        return CAMERA_DISK_FULL;
    }

    m_framesRecorded = 0;
    // The encoder's threads start with the recorder and inherit the priority of the thread
    // that opens it: a thread of the recording's own, at background priority, opens it.
    int status = 0;
    try {
        std::thread opener([&] {
            threadpriority::LowerCallingThread();
            status = m_codec->StartRecord(&record, recordFormat, path);
        });
        opener.join();
    } catch (const std::system_error&) {
        status = m_codec->StartRecord(&record, recordFormat, path);
    }
    if (status != 0) {
        EVLOG_AT(5, kSaveModule, "QCameraTask::StartRecord", "StartRecord failed.Error Code:0x%x", unsigned(status));
        return CAMEAR_OPERATE_ERROR;
    }
    m_recordFormat = recordFormat;
    {
        std::lock_guard<std::mutex> guard(m_textLock);
        m_savePath = path;
        m_driveRoot = QFileInfo(path).absolutePath();
    }
    m_queueFillPercent = 0;
    m_queueTakenOut = 0;
    m_queueDropped = 0;
    ReserveSaveQueue();
    {
        std::lock_guard<std::mutex> guard(m_saveLock);
        StartDropCountLocked();
        m_recordFeed = true;
    }
    m_recording = true;
    return 0;
}

int QCameraTask::StopRecord()
{
    SaveStops stops;
    {
        // Frames grabbed before the stop are part of the recording: the frame in flight
        // and those still queued reach the recorder before it is closed.
        const bool wasRecording = m_recording.exchange(false);
        if (wasRecording)
            WaitForPush();
        std::lock_guard<std::mutex> guard(m_saveLock);
        if (wasRecording && m_recordFeed.load())
            stops = FinishQueuedFrames(m_pictureFeed.load(), true);
        m_recordFeed = false;
    }
    // A capture running beside the recording that stopped meanwhile is reported (the
    // report may come back here: no lock is held).
    if (stops.pictures.pending)
        NotifySaveStopped(stops.pictures.finished, false);
    if (m_codec) {
        const int status = m_codec->StopRecord();
        if (status != 0) {
            EVLOG_AT(5, kSaveModule, "QCameraTask::StopRecord", "StopRecord failed.Error Code:0x%x", unsigned(status));
            return CAMEAR_OPERATE_ERROR;
        }
    }
    QString path;
    {
        std::lock_guard<std::mutex> guard(m_textLock);
        path = m_savePath;
        m_savePath.clear();
    }
    m_recordFormat = RECORD_FORMAT_NONE;
    {
        std::lock_guard<std::mutex> guard(m_saveLock);
        // Frames queued for a capture still running stay. The nodes stay prepared for the
        // next recording or capture of this frame size.
        if (m_frameQueue && !m_pictureFeed.load())
            m_frameQueue->Reset(true);
    }
    m_queueFillPercent = 0;
    m_queueTakenOut = 0;
    m_queueDropped = 0;
    if (m_framesRecorded.exchange(0) == 0) {
        // Nothing was recorded: no empty file is left behind.
        if (!path.isEmpty())
            QFile::remove(path);
        return CAMERA_NO_FRAME_DATA;
    }
    return 0;
}

void QCameraTask::RecordFrame(const GrabFrameInfo& record, const uint8_t* image, size_t length, SaveStop& stop)
{
    if (!m_codec) {
        EVLOG_AT(5, kSaveModule, "QCameraTask::RecordFrame", "CAMERA_POINT_NULL_RETURN");
        return;
    }
    const uint8_t* data = image;
    size_t dataLength = length;
    if (IsJpegPixelType(record.enPixelType)) {
        const size_t rgbSize = size_t(record.nWidth) * record.nHeight * 3;
        if (!m_convBuffer || m_convBufferSize < rgbSize) {
            m_convBuffer.reset(new (std::nothrow) uint8_t[rgbSize]);
            m_convBufferSize = m_convBuffer ? rgbSize : 0;
        }
        if (!m_convBuffer || rgbSize == 0) {
            EVLOG_AT(5, kSaveModule, "QCameraTask::RecordFrame", "CAMERA_CREAT_BUF_FAILED");
            return;
        }
        WOX_IC_DecodeParam decode;
        std::memset(&decode, 0, sizeof decode);
        decode.srcData = image;
        decode.srcLength = uint32_t(length);
        decode.compressedFormat = WOX_IC_COMPRESSED_JPEG;
        decode.outData = m_convBuffer.get();
        decode.outBufferSize = uint32_t(std::min<size_t>(m_convBufferSize, 0xFFFFFFFFu));
        decode.outPixelType = WOX_IC_PIXEL_RGB8;
        if (m_codec->Decode(&decode) != 0) {
            EVLOG_AT(5, kSaveModule, "QCameraTask::RecordFrame", "ParseJpg FAILED");
            return;
        }
        data = m_convBuffer.get();
        dataLength = decode.outLength ? decode.outLength : rgbSize;
    }
    if (m_codec->InputRecordData(data, unsigned(dataLength)) != 0) {
        // Reported once: the client shell stops the recording on this report.
        EndRecording();
        stop = {true, false, true};
        return;
    }
    ++m_framesRecorded;
}

// ---- Save thread -------------------------------------------------------------------------

void QCameraTask::HandleSavedFrame(const std::shared_ptr<QFrameBufManager>& queue, JuxNode* node, bool pictures,
                                   bool record, SaveStops& stops)
{
    // The block is the image bytes followed by the frame record.
    const size_t imageBytes = node->length >= kFrameRecordSize ? node->length - kFrameRecordSize : 0;
    GrabFrameInfo frame;
    std::memset(&frame, 0, sizeof frame);
    if (node->length >= kFrameRecordSize)
        std::memcpy(&frame, node->buffer.get() + imageBytes, sizeof frame);
    const uint8_t* image = node->buffer.get();
    const size_t length = frameLength(frame, imageBytes);

    QString root;
    {
        std::lock_guard<std::mutex> guard(m_textLock);
        root = m_driveRoot;
    }
    if (SaveRules::IsDiskFull(FreeSpace(root), frame.nWidth, frame.nHeight, record)) {
        EVLOG_AT(5, kSaveModule, "QCameraTask::SaveThreadProc", "Disk of %s full.", qUtf8Printable(root));
        EndRecording();
        EndPictures();
        stops.recording = {true, false, record};  // one report for both
        queue->ReturnFrame(node);
        ++m_saveRounds;
        return;
    }
    PictureOrder order;
    if (pictures)
        SavingStep(frame, image, length, stops.pictures, order);
    // A picture that could not be written stops the capture, not the recording.
    if (record)
        RecordFrame(frame, image, length, stops.recording);
    // The recorder is done with the bytes: the node goes to the picture's job, or back.
    if (order.due)
        SubmitPicture(order, frame, queue, node, length);
    else
        queue->ReturnFrame(node);
    if (order.lastOfCapture) {
        // The capture is complete when its last pictures are on disk; a failure among
        // them is reported instead.
        m_pictureLane.Drain();
        if (!m_pictureFailed.load())
            stops.pictures = {true, true, false};
    }
    if (!order.due)
        ++m_saveRounds;
}

void QCameraTask::StartDropCountLocked()
{
    uint32_t fill = 0;
    uint32_t taken = 0;
    uint32_t dropped = 0;
    if (m_frameQueue)
        m_frameQueue->GetStatus(&fill, &taken, &dropped);
    m_dropsBefore = dropped;
}

void QCameraTask::EndPictures()
{
    m_savingPictures = false;
    m_pictureFeed = false;
}

void QCameraTask::EndRecording()
{
    m_recording = false;
    m_recordFeed = false;
}

void QCameraTask::WaitForPush()
{
    // The caller has just cleared a flag: a push that saw it set is still copying.
    while (m_pushing.load() > 0)
        std::this_thread::yield();
}

QCameraTask::SaveStops QCameraTask::FinishQueuedFrames(bool pictures, bool record)
{
    SaveStops stops;
    const std::shared_ptr<QFrameBufManager> queue = m_frameQueue;
    if (!queue)
        return stops;
    // Only the frames queued now: while another activity goes on, pushes go on too.
    for (uint32_t waiting = queue->FilledCount(); waiting > 0; --waiting) {
        JuxNode* node = queue->TakeFrame();
        if (!node)
            break;
        HandleSavedFrame(queue, node, pictures, record, stops);
        if (stops.pictures.pending || stops.recording.pending)
            break;
    }
    return stops;
}

void QCameraTask::SaveThreadProc()
{
    pthread_setname_np(pthread_self(), "dorv-save");  // shown by top -H and the benchmarks
    // Converting and feeding the recorder may fall behind; the grab thread may not.
    threadpriority::LowerCallingThread();
    {
        std::lock_guard<std::mutex> guard(m_saveLock);
        if (!m_frameQueue)
            return;
    }
    auto idle = [this] { return !m_pictureFeed.load() && !m_recordFeed.load() && !m_pictureFailed.load(); };
    while (!m_saveStop.load()) {
        if (TakePictureFailure()) {
            {
                std::lock_guard<std::mutex> guard(m_saveLock);
                m_pictureFeed = false;
            }
            NotifySaveStopped(false, false);
        }
        if (idle()) {
            for (int waited = 0; waited < kIdleWaitMs && !m_saveStop.load() && idle(); waited += kIdleSliceMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(kIdleSliceMs));
            continue;
        }

        SaveStops stops;
        bool taken = false;
        {
            // Held while the frame is handled: a stop of saving or recording waits for it.
            std::lock_guard<std::mutex> guard(m_saveLock);
            const std::shared_ptr<QFrameBufManager> queue = m_frameQueue;
            JuxNode* node = queue ? queue->TakeFrame() : nullptr;
            if (node) {
                taken = true;
                HandleSavedFrame(queue, node, m_pictureFeed.load(), m_recordFeed.load(), stops);
                uint32_t fill = 0;
                uint32_t takenOut = 0;
                uint32_t dropped = 0;
                queue->GetStatus(&fill, &takenOut, &dropped);
                m_queueFillPercent = fill;
                m_queueTakenOut = takenOut;
                m_queueDropped = dropped - m_dropsBefore;
            }
        }
        for (const SaveStop& stop : {stops.pictures, stops.recording}) {
            if (stop.pending)
                NotifySaveStopped(stop.finished, stop.recording);
        }
        if (!taken)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ---- Small accessors ---------------------------------------------------------------------

QString QCameraTask::GetSavePath() const
{
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_savePath;
}

void QCameraTask::SetInterpolationMethod(uint32_t method)
{
    m_interpolation = method;
    if (m_renderer)
        m_renderer->SetInterpolationMethod(method);
}

bool QCameraTask::IsSupportedPixelFormat()
{
    uint32_t pixelType = m_pixelType.load();
    if (IsConnected())
        GetPixelFormat(pixelType);
    return IsJpegPixelType(pixelType) || QImageCodecProc::ToCodecPixelType(pixelType) >= 0;
}

void QCameraTask::SetClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

void QCameraTask::SetFreeSpaceProbe(std::function<qint64(const QString& path)> probe)
{
    m_freeSpaceProbe = std::move(probe);
}
