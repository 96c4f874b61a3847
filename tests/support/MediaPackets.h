// Reading back a recorded file with FFmpeg's own demuxer: the count of packets it finds.
// Header-only, for the tests and benchmarks that already link libavformat.
#pragma once

#include <QFile>
#include <QString>

extern "C" {
#include <libavformat/avformat.h>
}

namespace dorvtest {

// Packets FFmpeg reads from `file` over all its streams; -1 when it cannot open the file.
inline int packetsIn(const QString& file)
{
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(file).constData(), nullptr, nullptr) < 0)
        return -1;
    int packets = 0;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(context, packet) >= 0) {
        ++packets;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    return packets;
}

}  // namespace dorvtest
