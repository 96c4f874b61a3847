// One display handle of either library: the newest frame, the ports that show it, and the
// status of the last calls. The HyperBlit and WoxRender entry points are thin layers over it.
#pragma once

#include "DisplayTypes.h"
#include "FrameConverter.h"

#include <QColor>
#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

namespace dorvdisplay {

struct SamplePlan;

class DisplayContext
{
public:
    // What the library offers beyond WoxRender's common set.
    struct Features {
        bool filters = false;
        bool verticalSync = false;
        bool rotation = false;
        Filter fixedFilter = Filter::Linear;  // used when `filters` is off
    };

    explicit DisplayContext(Features features);

    int init(PixelLayout layout);
    int addPort(unsigned int port, Filter filter);
    int deletePort(unsigned int port);
    int setVerticalSync(unsigned int port, unsigned int period);
    int setCallback(unsigned int port, unsigned int kind, PortCallback callback);
    int updateFrame(const void* data, int width, int height, unsigned int pitch);
    // As updateFrame, except that a frame kept as it came (a layout converted where shown, rows
    // without gaps) is not copied: the ports read `data` in place until the next frame, init or
    // releaseLentFrame returns, each of which waits for the displays still reading it.
    int lendFrame(const void* data, int width, int height, unsigned int pitch);
    // Drops a lent frame; returns once no display reads it any more.
    void releaseLentFrame();
    int setBayerMethod(unsigned int method);
    int display(unsigned int port, std::uintptr_t window);
    int setDisplayRect(unsigned int port, const RectF* display, const RectF* target);
    int rotate(unsigned int port, int quarterTurns);
    int drawRect(unsigned int port, const RectF* rect, const QColor& colour, int lineWidth);
    int lastError(unsigned int port) const;

    // Records the outcome of a call on a port that took no lock on the way (and returns it).
    int report(unsigned int port, int status);

    static constexpr unsigned int kCallbackPresented = 1;
    static constexpr unsigned int kCallbackDraw = 2;
    static constexpr unsigned int kMaxSyncPeriod = 4;

private:
    struct Port {
        PortView view;
        std::uint64_t viewVersion = 0;  // rises with every change of `view`
        unsigned int syncPeriod = 0;
        PortCallback presented;
        PortCallback draw;
        // What the port last handed over, to skip drawing the same picture again.
        std::uint64_t shownFrame = 0;
        std::uint64_t shownView = 0;
        std::uint64_t shownToken = 0;
        QSize shownPixels;
        std::shared_ptr<SamplePlan> plan;  // how the last picture sampled the frame
    };

    struct Outcome {
        std::uint64_t sequence = 0;
        int status = StatusOk;
    };

    // Waits (on `lock`, which holds m_lock) until no display shares `dropped`, when it is a lent frame.
    void waitUntilUnread(std::unique_lock<std::mutex>& lock, const SourceFrame& dropped);

    int record(unsigned int port, int status);     // outcome of a call on one port
    int recordHandle(int status);                  // outcome of a call on the whole handle

    const Features m_features;
    mutable std::mutex m_lock;  // guards every field below
    bool m_initialised = false;
    PixelLayout m_layout = PixelLayout::Mono8;
    unsigned int m_bayerMethod = kBayerNearest;
    SourceFrame m_frame;  // newest frame, shared with displays in progress
    std::condition_variable m_frameDropped;  // a display dropped its share of a frame
    QImage m_spare;  // buffer of the frame before, reused when no display holds it
    // Raw buffer of the frame before, reused when no display holds it; displays drop their
    // share of a raw frame under m_lock, so that its reuse follows their last read. A frame that
    // comes while no display holds the newest goes into the newest's own buffer instead, under
    // m_lock (the spare is the colder of the two).
    std::shared_ptr<RawFrame> m_spareRaw;
    std::uint64_t m_frameSerial = 0;
    std::map<unsigned int, Port> m_ports;
    std::uint64_t m_sequence = 0;
    Outcome m_handleOutcome;
    std::map<unsigned int, Outcome> m_portOutcomes;
};

}  // namespace dorvdisplay
