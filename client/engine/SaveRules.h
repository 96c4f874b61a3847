// Rules of saving pictures and recording that need no camera: the quality and bit-rate
// formulas, time units, the disk-full test, picture names and the record parameters.
#pragma once

#include "ImgCodec.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace SaveRules {

// JPEG quality of Recording/ImgQuality 0..100: 50..99 (out-of-range values are clamped).
uint32_t JpegQuality(int imgQuality);
// Bit rate in kbit/s of Recording/VideoQuality 0..100: 128..8164 (clamped likewise).
uint32_t VideoBitRate(int videoQuality);
// Milliseconds of one unit: 1 second, 2 minute, 3 hour; 0 for any other unit.
int64_t TimeUnitMs(int unit);
// Frames between two pictures; a span below 1 counts as 1.
uint32_t FrameSpan(int spanFrames);

// The output folder has run full: free space is known (not negative), below 4 GiB and at
// most width x height / 2 bytes (four times that while recording).
bool IsDiskFull(int64_t freeBytes, uint32_t width, uint32_t height, bool recording);

// Seconds of video the frame queue holds at least while saving or recording: enough to
// ride out an encoder warming up or a machine busy for a moment.
constexpr double kQueueSeconds = 2.0;
// Frame rate assumed for that when the camera's rate is not known.
constexpr double kQueueFallbackRate = 30.0;
// Nodes of `blockBytes` the frame queue gets while saving or recording: as many as the
// buffer setting asks for and at least kQueueSeconds of frames at `frameRate`, within
// `memoryCap` bytes (but always one node).
uint32_t QueueNodes(int settingNodes, size_t blockBytes, double frameRate, uint64_t memoryCap);
// Bytes one camera's frame queue may take: an eighth of the machine's memory, and no more
// than half of what is free now.
uint64_t QueueMemoryCap();

// Picture file extension of Recording/ImgFormat: 0 "bmp", 1 "jpg", any other "raw".
QString PictureExtension(int imgFormat);
// The highest number N of the files "<prefix>N.bmp|jpg|raw" in `folder`; 0 when none.
uint32_t HighestPictureIndex(const QString& folder, const QString& prefix);
// The output folder with "/" separators and without one trailing "/"; the default data
// folder when the setting is empty.
QString OutputFolder(const QString& setting);

// Longest record path in UTF-8 bytes (the record's buffer holds it with its NUL).
constexpr int kMaxRecordPathBytes = 255;
// Fills the record parameters; false when the path does not fit (nothing is cut).
// `pathBuffer` (256 bytes, zero-filled here) keeps the path the record points at.
bool FillRecordParam(WOX_IC_RecordParam& record, uint32_t codecPixelType, uint32_t width, uint32_t height,
                     float frameRate, int videoQuality, int recordFormat, const QString& path,
                     char (&pathBuffer)[kMaxRecordPathBytes + 1]);

}  // namespace SaveRules
