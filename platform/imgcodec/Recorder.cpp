#include "Recorder.h"

#include "Convert.h"
#include "CpuCount.h"
#include "ImgCodec.h"
#include "PixelFormat.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace imgcodec {

namespace {

constexpr uint32_t kMinBitRateKbps = 16;
constexpr double kMaxFrameRate = 10000.0;

// Recordings open in the process, of every handle.
std::atomic<unsigned> g_openRecordings{0};

// FFmpeg's libraries are loaded at the first recording, not with this library: they bring
// about ninety more libraries with them (codecs, network and image libraries), which every
// program of the suite and every test process would otherwise load, relocate and, under the
// leak checker, scan at exit without ever recording.
#define IMGCODEC_FFMPEG_FUNCTIONS(X) \
    X(av_log_set_level) \
    X(avcodec_find_encoder) \
    X(avcodec_find_encoder_by_name) \
    X(avformat_alloc_output_context2) \
    X(avcodec_alloc_context3) \
    X(av_frame_alloc) \
    X(av_packet_alloc) \
    X(av_d2q) \
    X(av_opt_set) \
    X(avcodec_open2) \
    X(avformat_new_stream) \
    X(avcodec_parameters_from_context) \
    X(av_dict_set) \
    X(avio_open2) \
    X(av_dict_free) \
    X(avformat_write_header) \
    X(av_frame_get_buffer) \
    X(sws_getContext) \
    X(sws_getCoefficients) \
    X(sws_setColorspaceDetails) \
    X(avcodec_send_frame) \
    X(avcodec_receive_packet) \
    X(av_packet_rescale_ts) \
    X(av_interleaved_write_frame) \
    X(av_frame_is_writable) \
    X(av_frame_unref) \
    X(sws_scale) \
    X(av_write_trailer) \
    X(avio_flush) \
    X(avio_closep) \
    X(sws_freeContext) \
    X(av_frame_free) \
    X(av_packet_free) \
    X(avcodec_free_context) \
    X(avformat_free_context)

struct Ffmpeg {
#define IMGCODEC_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    IMGCODEC_FFMPEG_FUNCTIONS(IMGCODEC_FFMPEG_POINTER)
#undef IMGCODEC_FFMPEG_POINTER
    bool loaded = false;
};

// The libraries this build was compiled against (by their major versions), loaded once and
// kept; `loaded` is false when one of them or one of the functions is missing.
const Ffmpeg& ffmpeg()
{
    static const Ffmpeg api = [] {
        Ffmpeg f;
        const char* const names[] = {
            "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
            "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
            "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
            "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
        };
        std::vector<void*> handles;
        for (const char* name : names) {
            void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
            if (!handle)
                return f;
            handles.push_back(handle);
        }
        const auto find = [&handles](const char* symbol) -> void* {
            for (void* handle : handles) {
                if (void* address = dlsym(handle, symbol))
                    return address;
            }
            return nullptr;
        };
        bool all = true;
#define IMGCODEC_FFMPEG_RESOLVE(name)                                   \
    f.name = reinterpret_cast<decltype(&::name)>(find(#name)); \
    all = all && f.name != nullptr;
        IMGCODEC_FFMPEG_FUNCTIONS(IMGCODEC_FFMPEG_RESOLVE)
#undef IMGCODEC_FFMPEG_RESOLVE
        f.loaded = all;
        return f;
    }();
    return api;
}


// The bytes of one plane of a 4:2:0 picture `height` rows high: chroma planes have half its rows.
size_t planeBytes(const AVFrame* frame, int plane, int height)
{
    const int rows = plane == 0 ? height : (height + 1) / 2;
    return size_t(frame->linesize[plane]) * size_t(rows);
}

// Writes every byte of a 4:2:0 picture's planes, so that their pages are backed; each frame
// fed writes them anew.
void touchPlanes(AVFrame* frame, int height)
{
    for (int plane = 0; plane < 3 && frame->data[plane]; ++plane)
        std::memset(frame->data[plane], 0, planeBytes(frame, plane, height));
}

}  // namespace

int encoderThreads(unsigned cores, unsigned openRecordings)
{
    const unsigned all = std::clamp(cores, 1u, kMaxEncoderThreads);
    const unsigned share = 2 * all / (openRecordings + 1);
    return int(std::clamp(share, std::min(2u, all), all));
}

Recorder::~Recorder()
{
    close();
}

void Recorder::release()
{
    if (m_counted) {
        --g_openRecordings;
        m_counted = false;
    }
    const Ffmpeg& ff = ffmpeg();  // loaded: nothing of FFmpeg is held otherwise
    ff.sws_freeContext(m_scaler);
    m_scaler = nullptr;
    ff.av_frame_free(&m_frame);
    ff.av_packet_free(&m_packet);
    ff.avcodec_free_context(&m_encoder);
    if (m_format) {
        if (m_format->pb)
            ff.avio_closep(&m_format->pb);
        ff.avformat_free_context(m_format);
        m_format = nullptr;
    }
    m_stream = nullptr;
    m_converted.clear();
    m_converted.shrink_to_fit();
    m_failed = false;
    m_bayerInput = false;
    m_nextPts = 0;
}

int Recorder::open(const RecordSettings& s)
{
    close();
    const int status = openStreams(s);
    if (status == WOX_IC_OK) {
        m_counted = true;
        ++g_openRecordings;
    }
    return status;
}

int Recorder::openStreams(const RecordSettings& s)
{
    const Ffmpeg& ff = ffmpeg();
    if (!ff.loaded)
        return WOX_IC_E_NOT_SUPPORTED;
    // The encoders' statistics lines are no news to the camera client's users.
    static std::once_flag quiet;
    std::call_once(quiet, [&ff] { ff.av_log_set_level(AV_LOG_ERROR); });
    const FormatInfo f = formatInfo(s.pixelType);
    if (f.family == Family::Unknown || f.family == Family::Display)
        return WOX_IC_E_NOT_SUPPORTED;
    // 4:2:0 video needs even sizes: a last odd row or column is left out.
    if (s.width < 2 || s.height < 2 || !std::isfinite(s.frameRate) || s.frameRate <= 0.0
        || s.frameRate > kMaxFrameRate || s.path.empty())
        return WOX_IC_E_PARAM;
    m_settings = s;
    m_monoInput = f.family == Family::Mono;
    const int ew = int(s.width & ~1u);
    const int eh = int(s.height & ~1u);

    const AVCodec* codec = nullptr;
    if (s.avi) {
        codec = ff.avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    } else {
        codec = ff.avcodec_find_encoder_by_name("libx264");
        if (!codec)
            codec = ff.avcodec_find_encoder(AV_CODEC_ID_H264);
    }
    if (!codec)
        return WOX_IC_E_NOT_SUPPORTED;

    if (ff.avformat_alloc_output_context2(&m_format, nullptr, s.avi ? "avi" : "mp4", nullptr) < 0 || !m_format) {
        release();
        return WOX_IC_E_NOT_SUPPORTED;
    }
    m_encoder = ff.avcodec_alloc_context3(codec);
    m_frame = ff.av_frame_alloc();
    m_packet = ff.av_packet_alloc();
    if (!m_encoder || !m_frame || !m_packet) {
        release();
        return WOX_IC_E_NO_MEMORY;
    }
    const AVRational rate = ff.av_d2q(s.frameRate, 1001000);
    m_encoder->width = ew;
    m_encoder->height = eh;
    m_encoder->time_base = av_inv_q(rate);
    m_encoder->framerate = rate;
    // Motion JPEG carries full-range YUV, H.264 the video range.
    m_encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    m_encoder->color_range = s.avi ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    m_encoder->colorspace = AVCOL_SPC_SMPTE170M;
    m_encoder->bit_rate = int64_t(std::max(s.bitRateKbps, kMinBitRateKbps)) * 1000;
    m_encoder->gop_size = std::clamp(int(std::lround(s.frameRate)) * 2, 1, 600);
    // FFmpeg's own threads: whole frames in parallel for H.264 (a recording needs no low
    // latency, so the encoder may hold a few frames), slices of each frame for Motion
    // JPEG; frames leave the encoder in the order they went in.
    m_encoder->thread_count = encoderThreads(usableCpus(), g_openRecordings.load());
    m_encoder->thread_type = s.avi ? FF_THREAD_SLICE : FF_THREAD_FRAME;
    if (!s.avi)
        ff.av_opt_set(m_encoder->priv_data, "preset", kH264Preset, 0);
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (ff.avcodec_open2(m_encoder, codec, nullptr) < 0) {
        release();
        return WOX_IC_E_NO_MEMORY;
    }
    m_stream = ff.avformat_new_stream(m_format, nullptr);
    if (!m_stream || ff.avcodec_parameters_from_context(m_stream->codecpar, m_encoder) < 0) {
        release();
        return WOX_IC_E_NO_MEMORY;
    }
    m_stream->time_base = m_encoder->time_base;
    m_stream->avg_frame_rate = rate;
    m_stream->r_frame_rate = rate;

    // Plain files only: a path that looks like a URL must not reach another protocol.
    AVDictionary* options = nullptr;
    ff.av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + s.path;
    const int opened = ff.avio_open2(&m_format->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    ff.av_dict_free(&options);
    if (opened < 0) {
        release();
        return WOX_IC_E_FILE_OPEN;
    }
    if (ff.avformat_write_header(m_format, nullptr) < 0 || m_format->pb->error) {
        release();
        return WOX_IC_E_FILE_WRITE;
    }
    m_frame->format = m_encoder->pix_fmt;
    m_frame->width = ew;
    m_frame->height = eh;
    m_frame->color_range = m_encoder->color_range;
    if (ff.av_frame_get_buffer(m_frame, 0) < 0) {
        release();
        return WOX_IC_E_NO_MEMORY;
    }
    // The picture's planes are written once here, by the thread that opens the recording,
    // before any frame is fed: megabytes of fresh pages whose first writes would otherwise
    // cost the first frame's conversion milliseconds, while the camera's stream runs beside it.
    touchPlanes(m_frame, eh);
    // Bayer mosaics are demosaiced straight into the encoder's planes.
    m_bayerInput = f.family == Family::Bayer;
    if (m_bayerInput)
        return WOX_IC_OK;
    // Other colour goes in as BGR24: FFmpeg converts that order to video-range 4:2:0 on a
    // fast path. Motion JPEG needs full range, which only the "J" variant of the same
    // layout gives (slower).
    m_scaler = ff.sws_getContext(ew, eh, m_monoInput ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_BGR24, ew, eh,
                              s.avi ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr,
                              nullptr);
    if (!m_scaler) {
        release();
        return WOX_IC_E_NO_MEMORY;
    }
    const int* bt601 = ff.sws_getCoefficients(SWS_CS_ITU601);
    ff.sws_setColorspaceDetails(m_scaler, bt601, 1, bt601, s.avi ? 1 : 0, 0, 1 << 16, 1 << 16);
    const bool direct = s.pixelType == WOX_IC_PIXEL_BGR8 || s.pixelType == WOX_IC_PIXEL_MONO8;
    if (!direct) {
        try {
            m_converted.resize(size_t(s.width) * s.height * (m_monoInput ? 1 : 3));
        } catch (...) {
            release();
            return WOX_IC_E_NO_MEMORY;
        }
    }
    return WOX_IC_OK;
}

int Recorder::encode(AVFrame* frame)
{
    const Ffmpeg& ff = ffmpeg();
    int r = ff.avcodec_send_frame(m_encoder, frame);
    if (r < 0 && r != AVERROR_EOF)
        return WOX_IC_E_ENCODE;
    for (;;) {
        r = ff.avcodec_receive_packet(m_encoder, m_packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return WOX_IC_OK;
        if (r < 0)
            return WOX_IC_E_ENCODE;
        ff.av_packet_rescale_ts(m_packet, m_encoder->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        r = ff.av_interleaved_write_frame(m_format, m_packet);
        if (r < 0 || m_format->pb->error) {
            m_failed = true;
            return WOX_IC_E_FILE_WRITE;
        }
    }
}

int Recorder::input(const uint8_t* data, uint64_t length)
{
    if (!isOpen())
        return WOX_IC_E_CALL_ORDER;
    if (m_failed)
        return WOX_IC_E_FILE_WRITE;
    const Ffmpeg& ff = ffmpeg();
    const Frame src{m_settings.pixelType, data, length, m_settings.width, m_settings.height};
    if (const int st = checkFrame(src))
        return st;
    // Every byte of the picture is written anew: while the encoder still holds the last
    // one, a fresh buffer instead of a copy of it.
    if (!ff.av_frame_is_writable(m_frame)) {
        ff.av_frame_unref(m_frame);
        m_frame->format = m_encoder->pix_fmt;
        m_frame->width = m_encoder->width;
        m_frame->height = m_encoder->height;
        m_frame->color_range = m_encoder->color_range;
        if (ff.av_frame_get_buffer(m_frame, 0) < 0)
            return WOX_IC_E_NO_MEMORY;
    }
    if (m_bayerInput) {
        if (const int st = bayerToYuv420(src, WOX_IC_BAYER_BILINEAR, m_frame->data, m_frame->linesize, m_settings.avi))
            return st;
        m_frame->pts = m_nextPts++;
        return encode(m_frame);
    }
    const uint8_t* pixels = data;
    int stride = int(m_settings.width) * (m_monoInput ? 1 : 3);
    if (!m_converted.empty()) {
        if (m_monoInput) {
            reduceTo8(src, m_converted.data());
        } else {
            uint64_t written = 0;
            if (const int st = convertFrame(src, WOX_IC_PIXEL_BGR8, m_converted.data(), m_converted.size(),
                                            WOX_IC_BAYER_BILINEAR, &written))
                return st;
        }
        pixels = m_converted.data();
    }
    ff.sws_scale(m_scaler, &pixels, &stride, 0, m_encoder->height, m_frame->data, m_frame->linesize);
    m_frame->pts = m_nextPts++;
    return encode(m_frame);
}

bool Recorder::pictureBacked() const
{
    if (!isOpen() || !m_frame)
        return false;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    for (int plane = 0; plane < 3 && m_frame->data[plane]; ++plane) {
        const uintptr_t from = reinterpret_cast<uintptr_t>(m_frame->data[plane]) / page * page;
        const uintptr_t to =
            reinterpret_cast<uintptr_t>(m_frame->data[plane]) + planeBytes(m_frame, plane, m_encoder->height);
        std::vector<unsigned char> resident((to - from + page - 1) / page);
        if (mincore(reinterpret_cast<void*>(from), to - from, resident.data()) != 0)
            return false;
        if (std::any_of(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) == 0; }))
            return false;
    }
    return true;
}

int Recorder::close()
{
    if (!isOpen())
        return WOX_IC_OK;
    const Ffmpeg& ff = ffmpeg();
    int st = m_failed ? WOX_IC_E_FILE_WRITE : WOX_IC_OK;
    if (!m_failed) {
        const int drained = encode(nullptr);
        if (drained)
            st = drained;
    }
    // The index is written even after a failure, so that what reached the disk stays playable.
    if (ff.av_write_trailer(m_format) < 0 && st == WOX_IC_OK)
        st = WOX_IC_E_FILE_WRITE;
    if (m_format->pb) {
        ff.avio_flush(m_format->pb);
        if (m_format->pb->error && st == WOX_IC_OK)
            st = WOX_IC_E_FILE_WRITE;
        if (ff.avio_closep(&m_format->pb) < 0 && st == WOX_IC_OK)
            st = WOX_IC_E_FILE_WRITE;
    }
    release();
    return st;
}

}  // namespace imgcodec
