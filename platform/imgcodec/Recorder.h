// One AVI (Motion JPEG) or MP4 (H.264) recording through FFmpeg's libraries.
#pragma once

#include "ImgCodec.h"

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace imgcodec {

// The H.264 preset: fast enough for several 1920x1080 cameras at once; the benchmarks hand
// the same one to the ffmpeg program.
constexpr const char* kH264Preset = "superfast";
// More threads than this give a 1920x1080 frame no more speed, only more memory.
constexpr unsigned kMaxEncoderThreads = 16;

// Threads of an encoder opened while `openRecordings` others are open: the cores shared
// among the recordings, twice over (a camera whose neighbours idle still finds room), at
// least two and at most one per core. Exported for the tests.
WOX_IC_API int encoderThreads(unsigned cores, unsigned openRecordings);

// Whether every page of the picture an open recording of `handle` converts each frame into is
// backed by memory now (false when none is open). For the tests: the recording writes it once
// as it opens, so that the first frame does not pay for it beside the camera's stream.
WOX_IC_API bool recordingPictureBacked(WOX_IC_HANDLE handle);

struct RecordSettings {
    uint32_t pixelType;
    uint32_t width;
    uint32_t height;
    double frameRate;
    uint32_t bitRateKbps;
    bool avi;
    std::string path;
};

// Not thread-safe; the owner serialises the calls.
class Recorder
{
public:
    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Creates the file and the encoder. Returns 0 or a WOX_IC_E_* status.
    int open(const RecordSettings& settings);
    // Converts and encodes one frame. After a write failure every call fails.
    int input(const uint8_t* data, uint64_t length);
    // Drains the encoder, writes the index and closes the file; frees everything.
    int close();

    bool isOpen() const { return m_format != nullptr; }
    // Every page of the picture's planes backed by memory (recordingPictureBacked).
    bool pictureBacked() const;

private:
    int openStreams(const RecordSettings& settings);
    int encode(AVFrame* frame);
    void release();

    RecordSettings m_settings{};
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVStream* m_stream = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
    bool m_monoInput = false;
    bool m_bayerInput = false;
    bool m_failed = false;
    bool m_counted = false;  // counted among the open recordings
    int64_t m_nextPts = 0;
    std::vector<uint8_t> m_converted;  // the frame as BGR8 or Mono8
};

}  // namespace imgcodec
