#include "DisplayContext.h"

#include "DisplayWindow.h"
#include "FrameConverter.h"
#include "PortRenderer.h"
#include "SharedPicture.h"
#include "StepTimes.h"

#include <QPainter>
#include <QPen>

#include <atomic>
#include <cmath>
#include <cstring>

namespace dorvdisplay {
namespace {

// The draw callback in progress on this thread, if any: HB_DrawRect paints through it.
struct DrawingScope {
    const DisplayContext* context;
    unsigned int port;
    QPainter* painter;
    QRectF picture;
};
thread_local DrawingScope* t_drawing = nullptr;

// Marks every picture handed to a window, across all handles.
std::atomic<std::uint64_t> g_pictureTokens{0};

bool validRect(const RectF& r)
{
    const auto inUnit = [](float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; };
    return inUnit(r.left) && inUnit(r.right) && inUnit(r.top) && inUnit(r.bottom) &&
           r.left < r.right && r.top < r.bottom;
}

}  // namespace

DisplayContext::DisplayContext(Features features) : m_features(features) {}

int DisplayContext::record(unsigned int port, int status)
{
    m_portOutcomes[port] = Outcome{++m_sequence, status};
    return status;
}

int DisplayContext::recordHandle(int status)
{
    m_handleOutcome = Outcome{++m_sequence, status};
    return status;
}

int DisplayContext::report(unsigned int port, int status)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return record(port, status);
}

int DisplayContext::lastError(unsigned int port) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_portOutcomes.find(port);
    if (it != m_portOutcomes.end() && it->second.sequence > m_handleOutcome.sequence)
        return it->second.status;
    return m_handleOutcome.status;
}

int DisplayContext::init(PixelLayout layout)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_layout = layout;
    m_initialised = true;
    SourceFrame dropped;
    std::swap(dropped, m_frame);
    m_spare = QImage();
    m_spareRaw.reset();
    ++m_frameSerial;
    const int status = recordHandle(StatusOk);
    waitUntilUnread(lock, dropped);
    return status;
}

void DisplayContext::waitUntilUnread(std::unique_lock<std::mutex>& lock, const SourceFrame& dropped)
{
    // Displays drop their shares under m_lock, so the count cannot rise again meanwhile.
    if (dropped.raw && dropped.raw->lent)
        m_frameDropped.wait(lock, [&] { return dropped.raw.use_count() == 1; });
}

void DisplayContext::releaseLentFrame()
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_frame.raw || !m_frame.raw->lent)
        return;
    SourceFrame dropped;
    std::swap(dropped, m_frame);
    ++m_frameSerial;
    waitUntilUnread(lock, dropped);
}

int DisplayContext::addPort(unsigned int port, Filter filter)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_ports.count(port))
        return record(port, StatusPortExists);
    Port& added = m_ports[port];
    added.view.filter = m_features.filters ? filter : m_features.fixedFilter;
    return record(port, StatusOk);
}

int DisplayContext::deletePort(unsigned int port)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_ports.erase(port) == 0)
        return record(port, StatusNoPort);
    return record(port, StatusOk);
}

int DisplayContext::setVerticalSync(unsigned int port, unsigned int period)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_ports.find(port);
    if (it == m_ports.end())
        return record(port, StatusNoPort);
    if (period > kMaxSyncPeriod)
        return record(port, StatusInvalidArgument);
    it->second.syncPeriod = m_features.verticalSync ? period : 0;
    return record(port, StatusOk);
}

int DisplayContext::setCallback(unsigned int port, unsigned int kind, PortCallback callback)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_ports.find(port);
    if (it == m_ports.end())
        return record(port, StatusNoPort);
    if (kind == kCallbackPresented)
        it->second.presented = std::move(callback);
    else if (kind == kCallbackDraw)
        it->second.draw = std::move(callback);
    else
        return record(port, StatusInvalidArgument);
    return record(port, StatusOk);
}

int DisplayContext::setBayerMethod(unsigned int method)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (method > kBayerEdge)
        return recordHandle(StatusInvalidArgument);
    m_bayerMethod = method;
    return recordHandle(StatusOk);
}

namespace {

// Whether a frame of `layout` kept as it came can be made of these arguments.
bool rawFrameFits(PixelLayout layout, const void* data, int width, int height, unsigned int pitch)
{
    return data && frameBytes(layout, width, height, pitch) > 0 && (!isBayer(layout) || (width >= 2 && height >= 2));
}

// Fills `raw` with the caller's frame, rows packed without gaps.
void copyRawFrame(RawFrame* raw, PixelLayout layout, unsigned int method, const void* data, int width, int height,
                  unsigned int pitch)
{
    raw->layout = layout;
    raw->width = width;
    raw->height = height;
    raw->bayerMethod = method;
    raw->bytes.resize(size_t(width) * size_t(height));
    const auto* in = static_cast<const std::uint8_t*>(data);
    if (pitch == 0 || pitch == unsigned(width)) {
        std::memcpy(raw->bytes.data(), in, raw->bytes.size());
    } else {
        for (int y = 0; y < height; ++y)
            std::memcpy(raw->bytes.data() + size_t(y) * width, in + size_t(y) * pitch, size_t(width));
    }
}

}  // namespace

int DisplayContext::updateFrame(const void* data, int width, int height, unsigned int pitch)
{
    PixelLayout layout;
    unsigned int method;
    QImage converted;
    std::shared_ptr<RawFrame> raw;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_initialised)
            return recordHandle(StatusNotInitialised);
        layout = m_layout;
        method = m_bayerMethod;
        if (convertsWhereShown(layout, method)) {
            if (!rawFrameFits(layout, data, width, height, pitch))
                return recordHandle(StatusInvalidArgument);
            if (m_frame.raw && !m_frame.raw->lent && m_frame.raw.use_count() == 1) {
                // No display reads the newest frame, and none can take it while the lock is
                // held: its own buffer takes the next frame, in place. It is the buffer the last
                // picture was drawn from, warmer in the caches than the spare (two frames old),
                // and one frame buffer less is in play.
                copyRawFrame(std::const_pointer_cast<RawFrame>(m_frame.raw).get(), layout, method, data, width,
                             height, pitch);
                ++m_frameSerial;
                return recordHandle(StatusOk);
            }
            // Whatever display held the spare frame has dropped it (under this lock).
            if (m_spareRaw && m_spareRaw.use_count() == 1)
                raw.swap(m_spareRaw);
        } else {
            converted.swap(m_spare);
        }
    }
    // Copied or converted off the lock: displays of the previous frame go on meanwhile.
    int status = StatusOk;
    if (convertsWhereShown(layout, method)) {
        // Kept as it came; a port converts the pixels it shows when it draws them.
        if (!raw)
            raw = std::make_shared<RawFrame>();
        copyRawFrame(raw.get(), layout, method, data, width, height, pitch);
    } else {
        // Every Bayer method is kept raw (setBayerMethod takes no other): only the other layouts
        // are converted whole here.
        status = convertFrame(layout, data, width, height, pitch, &converted);
    }
    std::unique_lock<std::mutex> lock(m_lock);
    if (status != StatusOk)
        return recordHandle(status);
    if (layout != m_layout)  // HB_Init with another layout came in between: drop the frame
        return recordHandle(StatusOk);
    SourceFrame next;
    if (raw) {
        next.raw = raw;
        if (m_frame.raw && !m_frame.raw->lent)
            m_spareRaw = std::const_pointer_cast<RawFrame>(m_frame.raw);
    } else {
        next.converted.swap(converted);
        if (!m_frame.converted.isNull())
            m_spare.swap(m_frame.converted);
    }
    std::swap(next, m_frame);
    ++m_frameSerial;
    status = recordHandle(StatusOk);
    waitUntilUnread(lock, next);  // a lent frame replaced: its owner may reuse it on return
    return status;
}

int DisplayContext::lendFrame(const void* data, int width, int height, unsigned int pitch)
{
    // From a draw callback the wait for the displays reading the frame before would wait for
    // the very display that called.
    if (t_drawing && t_drawing->context == this)
        return report(t_drawing->port, StatusInvalidArgument);
    auto raw = std::make_shared<RawFrame>();
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_initialised)
            return recordHandle(StatusNotInitialised);
        const bool inPlace = convertsWhereShown(m_layout, m_bayerMethod) && (pitch == 0 || pitch == unsigned(width));
        if (inPlace) {
            if (!rawFrameFits(m_layout, data, width, height, pitch))
                return recordHandle(StatusInvalidArgument);
            raw->layout = m_layout;
            raw->width = width;
            raw->height = height;
            raw->bayerMethod = m_bayerMethod;
            raw->lent = static_cast<const std::uint8_t*>(data);
            SourceFrame dropped;
            dropped.raw = std::move(raw);
            std::swap(dropped, m_frame);
            if (dropped.raw && !dropped.raw->lent)
                m_spareRaw = std::const_pointer_cast<RawFrame>(dropped.raw);
            ++m_frameSerial;
            const int status = recordHandle(StatusOk);
            waitUntilUnread(lock, dropped);
            return status;
        }
    }
    // Converted whole (or rows with gaps): read during the call alone, as updateFrame does.
    return updateFrame(data, width, height, pitch);
}

int DisplayContext::display(unsigned int port, std::uintptr_t window)
{
    steptimes::begin();
    PortView view;
    std::uint64_t viewVersion = 0;
    unsigned int syncPeriod = 0;
    PortCallback presented;
    PortCallback draw;
    SourceFrame frame;
    std::shared_ptr<SamplePlan> plan;
    std::uint64_t frameSerial = 0;
    bool unchanged = false;
    std::uint64_t shownToken = 0;
    QSize shownPixels;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_ports.find(port);
        if (it == m_ports.end())
            return record(port, StatusNoPort);
        if (m_frame.isNull())
            return record(port, StatusNoFrame);
        Port& p = it->second;
        view = p.view;
        viewVersion = p.viewVersion;
        syncPeriod = p.syncPeriod;
        presented = p.presented;
        draw = p.draw;
        frame = m_frame;
        frameSerial = m_frameSerial;
        unchanged = !draw && p.shownToken != 0 && p.shownFrame == frameSerial &&
                    p.shownView == viewVersion;
        shownToken = p.shownToken;
        shownPixels = p.shownPixels;
        if (!unchanged)
            plan.swap(p.plan);
    }
    steptimes::mark(steptimes::Step::Take);
    // The share of a raw frame is dropped under the lock, before its buffer may be reused.
    const auto dropFrame = [this, &frame] {
        std::lock_guard<std::mutex> guard(m_lock);
        frame = SourceFrame();
        m_frameDropped.notify_all();
    };

    int status = StatusOk;
    const std::shared_ptr<DisplayTarget> target = findDisplayTarget(window, &status);
    if (!target) {
        dropFrame();
        return report(port, status);
    }
    const DisplayTarget::Geometry geometry = target->geometry();
    steptimes::mark(steptimes::Step::Target);
    if (!geometry.alive || geometry.pixels.isEmpty()) {
        dropFrame();
        // a window of no size shows nothing
        return report(port, geometry.alive ? int(StatusOk) : int(StatusNoWindow));
    }
    if (unchanged && geometry.pixels == shownPixels && target->owner() == shownToken) {
        dropFrame();
        report(port, StatusOk);  // the window already shows exactly this picture
        if (presented)
            presented();
        return StatusOk;
    }

    OverlayPainter overlay;
    if (draw) {
        overlay = [this, port, &draw](QPainter& painter, const QRectF& picture) {
            DrawingScope scope{this, port, &painter, picture};
            DrawingScope* outer = t_drawing;
            t_drawing = &scope;
            draw();
            t_drawing = outer;
        };
    }
    // The picture drawn into: one the window gave back (two pictures take turns while the window
    // keeps up); a new one only when it has none of its size.
    QImage canvas = target->takeRecycled();
    if (canvas.size() != geometry.pixels)
        canvas = QImage();
    // A picture the server can copy from our memory, where it can: the GUI thread need not.
    if (geometry.ratio == 1.0 && (canvas.size() != geometry.pixels || !sharedpicture::isShared(canvas)))
        if (QImage shared = sharedpicture::allocate(geometry.pixels); !shared.isNull())
            canvas = std::move(shared);
    steptimes::mark(steptimes::Step::Canvas);
    QImage picture = renderPort(frame, view, geometry.pixels, geometry.ratio, overlay, std::move(canvas), &plan);
    steptimes::mark(steptimes::Step::Finish);
    dropFrame();
    if (plan) {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_ports.find(port);
        if (it != m_ports.end() && !it->second.plan)
            it->second.plan.swap(plan);
    }
    steptimes::mark(steptimes::Step::Drop);
    if (picture.isNull())
        return report(port, StatusNoMemory);
    const std::uint64_t token = ++g_pictureTokens;
    if (!target->handOver(std::move(picture), syncPeriod, token))
        return report(port, StatusNoWindow);
    steptimes::mark(steptimes::Step::HandOver);

    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_ports.find(port);
        if (it != m_ports.end()) {
            it->second.shownFrame = frameSerial;
            it->second.shownView = viewVersion;
            it->second.shownToken = token;
            it->second.shownPixels = geometry.pixels;
        }
        record(port, StatusOk);
    }
    if (presented)
        presented();
    steptimes::mark(steptimes::Step::Record);
    steptimes::endDrawing();
    return StatusOk;
}

int DisplayContext::setDisplayRect(unsigned int port, const RectF* display, const RectF* target)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_ports.find(port);
    if (it == m_ports.end())
        return record(port, StatusNoPort);
    if (!display || !target || !validRect(*display) || !validRect(*target))
        return record(port, StatusInvalidArgument);
    it->second.view.display = *display;
    it->second.view.target = *target;
    ++it->second.viewVersion;
    return record(port, StatusOk);
}

int DisplayContext::rotate(unsigned int port, int quarterTurns)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_ports.find(port);
    if (it == m_ports.end())
        return record(port, StatusNoPort);
    if (!m_features.rotation)
        return record(port, StatusInvalidArgument);
    it->second.view.quarterTurns = ((quarterTurns % 4) + 4) % 4;
    ++it->second.viewVersion;
    return record(port, StatusOk);
}

int DisplayContext::drawRect(unsigned int port, const RectF* rect, const QColor& colour,
                             int lineWidth)
{
    if (!t_drawing || t_drawing->context != this || t_drawing->port != port)
        return report(port, StatusNotDrawing);
    if (!rect || !validRect(*rect) || lineWidth <= 0 || !colour.isValid())
        return report(port, StatusInvalidArgument);
    const QRectF& picture = t_drawing->picture;
    QRectF box(picture.left() + rect->left * picture.width(),
               picture.top() + rect->top * picture.height(),
               (rect->right - rect->left) * picture.width(),
               (rect->bottom - rect->top) * picture.height());
    // Keep the whole line inside the rectangle, so that the outline of the whole picture shows.
    const qreal half = lineWidth / 2.0;
    box = box.adjusted(half, half, -half, -half);
    if (box.width() < 0)
        box.setWidth(0);
    if (box.height() < 0)
        box.setHeight(0);
    QPainter& painter = *t_drawing->painter;
    painter.save();
    QPen pen(colour);
    pen.setWidthF(lineWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    painter.restore();
    return report(port, StatusOk);
}

}  // namespace dorvdisplay
