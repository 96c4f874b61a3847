#include "DisplayWindow.h"

#include "DisplayTypes.h"
#include "SharedPicture.h"
#include "StepTimes.h"

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace dorvdisplay {

// The painter installed on a display window; a child of the widget, so it dies with it.
class DisplayWindowPainter : public QObject
{
public:
    explicit DisplayWindowPainter(QWidget* widget);
    ~DisplayWindowPainter() override;

    const std::shared_ptr<DisplayTarget>& target() const { return m_target; }
    void readGeometry();
    // Takes the pending picture, if any, and puts the newest picture on screen.
    void present();
    std::uint64_t presented() const { return m_presented; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QImage takeNewest();  // counts a picture not shown before
    void drawPicture(QPainter& painter, const QImage& picture, const QPoint& at) const;
    bool paint();
    void watchNativeWindow();
    void watchTopLevel();
    void postRedraw();
    // The picture into the top-level's backing store, within `area` (top-level coordinates).
    void drawIntoStore(const QImage& picture, const QRegion& area, const QPoint& inTop);
    void refreshStore();

    QWidget* m_host;  // only a key once the widget is being destroyed
    std::shared_ptr<DisplayTarget> m_target;
    QPointer<QWindow> m_nativeWindow;  // the native window whose exposes are watched
    // While pictures go to the server straight from shared memory, the top-level's backing store
    // lags behind the screen. The toolkit flushes it without painting on exposes alone (a repaint
    // of the window paints the picture in): it gets the picture first then.
    QPointer<QWindow> m_topWindow;
    bool m_storeStale = false;  // the screen shows a picture the backing store lacks
    bool m_putsPending = false;  // the server may still read a picture put
    // The native window pictures were last put into straight from shared memory: forgotten by
    // the shared-picture module once they go elsewhere or the painter goes (window ids are
    // many over a long session, and the server may give a closed one's id to another window).
    std::uint32_t m_putWindow = 0;
    bool m_redrawPosted = false;
    std::uint64_t m_presented = 0;  // new pictures put on screen
};

namespace {

// Which window id belongs to which target. Never destroyed: painters of widgets that outlive
// main() still unregister themselves.
struct Registry {
    std::mutex lock;  // guards byWindow, queued and missing
    std::unordered_map<std::uintptr_t, std::shared_ptr<DisplayTarget>> byWindow;
    std::unordered_set<std::uintptr_t> queued;   // lookups posted to the GUI thread
    std::unordered_set<std::uintptr_t> missing;  // ids no widget had when last looked up

    std::unordered_map<QWidget*, DisplayWindowPainter*> painters;  // GUI thread only

    void bind(std::uintptr_t window, const std::shared_ptr<DisplayTarget>& target)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (auto it = byWindow.begin(); it != byWindow.end();)
            it = it->second == target ? byWindow.erase(it) : std::next(it);
        if (window != 0) {
            byWindow[window] = target;
            missing.erase(window);
        }
    }
};

Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

// What the screen shows of the widget: its visible region, less the native windows stacked
// above it (siblings of it or of a parent, later in their parent's children). The toolkit
// leaves out only the widgets it knows to be opaque, but the server gives a native window its
// own pixels whatever it paints (a line coloured by a style sheet), and on an expose the toolkit
// flushes into it what the backing store holds there: never the picture.
QRegion shownRegion(QWidget* host)
{
    QRegion shown = host->visibleRegion();
    for (QWidget* child = host; !shown.isEmpty() && !child->isWindow(); child = child->parentWidget()) {
        QWidget* parent = child->parentWidget();
        if (!parent)
            break;
        const QObjectList& children = parent->children();
        for (int i = children.indexOf(child) + 1; i < children.size(); ++i) {
            const auto* above = qobject_cast<const QWidget*>(children.at(i));
            if (above && !above->isWindow() && above->isVisible() && above->internalWinId())
                shown -= QRect(host->mapFrom(parent, above->pos()), above->size());
        }
    }
    return shown;
}

QApplication* guiApplication()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

bool onGuiThread(const QApplication* app)
{
    return QThread::currentThread() == app->thread();
}

}  // namespace

DisplayTarget::Geometry DisplayTarget::geometry() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return Geometry{m_pixels, m_ratio, m_alive};
}

std::uint64_t DisplayTarget::owner() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_owner;
}

bool DisplayTarget::handOver(QImage picture, unsigned int syncPeriod, std::uint64_t owner)
{
    bool post = false;
    QImage dropped;  // released after the lock
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (syncPeriod > 0 && m_alive && !m_pending.isNull())
            m_shown.wait_for(guard, std::chrono::milliseconds(int(syncPeriod) * m_refreshMs),
                             [this] { return m_pending.isNull() || !m_alive; });
        if (!m_alive)
            return false;
        m_pending.swap(picture);
        m_owner = owner;
        // A picture never shown: the server never read it.
        recycle(picture, dropped);
        if (!m_presentPosted)
            post = m_presentPosted = true;
    }
    if (post)
        postPresent();
    return true;
}

void DisplayTarget::recycle(QImage& picture, QImage& dropped)
{
    if (picture.isNull())
        return;
    if (!m_recycled[1].isNull()) {
        dropped.swap(m_recycled[0]);
        m_recycled[0].swap(m_recycled[1]);
    }
    (m_recycled[0].isNull() ? m_recycled[0] : m_recycled[1]).swap(picture);
}

QImage DisplayTarget::takeRecycled()
{
    QImage picture;
    std::lock_guard<std::mutex> guard(m_lock);
    // The newest: the likeliest to be in the caches still.
    if (!m_recycled[1].isNull())
        picture.swap(m_recycled[1]);
    else
        picture.swap(m_recycled[0]);
    return picture;
}

void DisplayTarget::postPresent()
{
    QApplication* app = guiApplication();
    if (!app)
        return;
    std::weak_ptr<DisplayTarget> weak = shared_from_this();
    QMetaObject::invokeMethod(
        app,
        [weak] {
            const std::shared_ptr<DisplayTarget> t = weak.lock();
            if (!t)
                return;
            {
                std::lock_guard<std::mutex> guard(t->m_lock);
                t->m_presentPosted = false;
            }
            if (DisplayWindowPainter* painter = t->m_painter.data())
                painter->present();
        },
        Qt::QueuedConnection);
}

DisplayWindowPainter::DisplayWindowPainter(QWidget* widget)
    : QObject(widget), m_host(widget), m_target(std::make_shared<DisplayTarget>())
{
    m_target->m_painter = this;
    sharedpicture::available();  // decided on the GUI thread
    readGeometry();
    widget->installEventFilter(this);
    registry().painters[widget] = this;
    watchNativeWindow();
}

DisplayWindowPainter::~DisplayWindowPainter()
{
    Registry& reg = registry();
    reg.painters.erase(m_host);
    reg.bind(0, m_target);
    if (m_nativeWindow)
        m_nativeWindow->removeEventFilter(this);
    if (m_topWindow)
        m_topWindow->removeEventFilter(this);
    if (m_putsPending)
        sharedpicture::waitForPuts();  // before the pictures are drawn into elsewhere
    sharedpicture::forgetWindow(m_putWindow);
    std::lock_guard<std::mutex> guard(m_target->m_lock);
    m_target->m_alive = false;
    m_target->m_pending = QImage();
    m_target->m_current = QImage();
    m_target->m_recycled[0] = QImage();
    m_target->m_recycled[1] = QImage();
    m_target->m_shown.notify_all();
}

void DisplayWindowPainter::readGeometry()
{
    QWidget* widget = m_host;
    const qreal ratio = widget->devicePixelRatioF();
    const QSize pixels(int(std::lround(widget->width() * ratio)),
                       int(std::lround(widget->height() * ratio)));
    int refreshMs = kDefaultRefreshMs;
    if (const QScreen* screen = widget->screen()) {
        if (screen->refreshRate() >= 1.0)
            refreshMs = int(std::ceil(1000.0 / screen->refreshRate()));
    }
    std::lock_guard<std::mutex> guard(m_target->m_lock);
    m_target->m_pixels = pixels;
    m_target->m_ratio = ratio;
    m_target->m_refreshMs = refreshMs;
}

// The widget's own native window, when it has one, reports exposes that the toolkit does not
// repaint while the widget's updates are off.
void DisplayWindowPainter::watchNativeWindow()
{
    QWindow* native = m_host->internalWinId() ? m_host->windowHandle() : nullptr;
    if (native == m_nativeWindow.data())
        return;
    if (m_nativeWindow)
        m_nativeWindow->removeEventFilter(this);
    m_nativeWindow = native;
    if (native)
        native->installEventFilter(this);
}

// The top-level window, watched once pictures bypass the backing store.
void DisplayWindowPainter::watchTopLevel()
{
    QWindow* window = m_host->window()->windowHandle();
    if (window != m_topWindow.data()) {
        if (m_topWindow)
            m_topWindow->removeEventFilter(this);
        m_topWindow = window;
        if (window && window != m_nativeWindow.data())
            window->installEventFilter(this);
    }
}

bool DisplayWindowPainter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_nativeWindow.data() || watched == m_topWindow.data()) {
        if (event->type() == QEvent::Expose) {
            refreshStore();  // before the toolkit flushes the backing store
            postRedraw();
        }
        return false;
    }
    if (watched != m_host)
        return false;
    switch (event->type()) {
    case QEvent::Paint:
        return paint();
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::ScreenChangeInternal:
        readGeometry();
        postRedraw();
        break;
    case QEvent::WinIdChange:
        registry().bind(m_host->internalWinId(), m_target);
        watchNativeWindow();
        break;
    default:
        break;
    }
    return false;
}

// Puts the picture back once the event at hand is done (the geometry is final by then).
void DisplayWindowPainter::postRedraw()
{
    if (m_redrawPosted)
        return;
    m_redrawPosted = true;
    QPointer<DisplayWindowPainter> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            self->m_redrawPosted = false;
            self->present();
        },
        Qt::QueuedConnection);
}

QImage DisplayWindowPainter::takeNewest()
{
    if (m_putsPending) {
        // The picture shown so far goes back to the display threads below: the server must be
        // done reading it.
        sharedpicture::waitForPuts();
        m_putsPending = false;
    }
    QImage dropped;  // released after the lock
    std::lock_guard<std::mutex> guard(m_target->m_lock);
    if (!m_target->m_pending.isNull()) {
        m_target->m_current.swap(m_target->m_pending);
        // The GUI thread is done with the picture it showed before: a display thread draws
        // into it next.
        m_target->recycle(m_target->m_pending, dropped);
        m_target->m_shown.notify_all();
        ++m_presented;
    }
    return m_target->m_current;  // shared, not copied
}

void DisplayWindowPainter::drawPicture(QPainter& painter, const QImage& picture, const QPoint& at) const
{
    const qreal ratio = picture.devicePixelRatio();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (picture.size() == QSize(int(std::lround(m_host->width() * ratio)),
                                int(std::lround(m_host->height() * ratio))))
        painter.drawImage(QPointF(at), picture);
    else
        painter.drawImage(QRectF(QPointF(at), QSizeF(m_host->size())), picture);  // until the next picture
}

void DisplayWindowPainter::present()
{
    steptimes::begin();
    const QImage picture = takeNewest();
    steptimes::mark(steptimes::Step::GuiTake);
    if (picture.isNull() || !m_host->isVisible())
        return;  // a hidden window shows the newest picture when it is painted
    // The picture covers the whole window: the toolkit need not paint anything beneath it.
    if (!m_host->testAttribute(Qt::WA_OpaquePaintEvent))
        m_host->setAttribute(Qt::WA_OpaquePaintEvent);

    QWidget* top = m_host->window();
    QBackingStore* store = m_host->backingStore();
    QWindow* topWindow = top->windowHandle();
    if (!store || !topWindow || !topWindow->isExposed() || store->size().isEmpty() ||
        store->size() != top->size()) {
        // Not drawn by the toolkit yet: its first paint shows the picture.
        m_host->update();
        return;
    }
    // Only what the window shows: clipped by its parents, without opaque widgets and native
    // windows above it.
    const QRegion visible = shownRegion(m_host);
    if (visible.isEmpty())
        return;

    // Flushed through the native window that holds the widget.
    QWidget* native = m_host->internalWinId() ? m_host : m_host->nativeParentWidget();
    QWindow* handle = native ? native->windowHandle() : nullptr;
    if (!handle) {
        native = top;
        handle = topWindow;
    }
    const QPoint nativeInTop = native == top ? QPoint(0, 0) : native->mapTo(top, QPoint(0, 0));
    const QPoint inTop = m_host->mapTo(top, QPoint(0, 0));
    const QPoint inNative = inTop - nativeInTop;

    // A picture in shared memory of the window's very size is copied by the server alone.
    const qreal ratio = picture.devicePixelRatio();
    if (ratio == 1.0 && m_host->devicePixelRatioF() == 1.0 && picture.size() == m_host->size() &&
        sharedpicture::isShared(picture)) {
        watchTopLevel();
        const auto window = std::uint32_t(handle->winId());
        if (window != m_putWindow) {
            sharedpicture::forgetWindow(m_putWindow);
            m_putWindow = window;
        }
        if (sharedpicture::put(picture, window, inNative, visible.translated(inNative))) {
            m_storeStale = true;
            m_putsPending = true;
            steptimes::mark(steptimes::Step::GuiPut);
            steptimes::endPresent();
            return;
        }
    }

    const QRegion area = visible.translated(inTop);
    drawIntoStore(picture, area, inTop);
    store->flush(area.translated(-nativeInTop), handle, nativeInTop);
    steptimes::mark(steptimes::Step::GuiPut);
    steptimes::endPresent();
}

// Puts the picture on screen into the backing store too, without flushing it.
void DisplayWindowPainter::refreshStore()
{
    if (!m_storeStale)
        return;
    m_storeStale = false;
    QImage picture;
    {
        std::lock_guard<std::mutex> guard(m_target->m_lock);
        picture = m_target->m_current;
    }
    QWidget* top = m_host->window();
    QBackingStore* store = m_host->backingStore();
    if (picture.isNull() || !m_host->isVisible() || !store || store->size().isEmpty() ||
        store->size() != top->size())
        return;
    const QPoint inTop = m_host->mapTo(top, QPoint(0, 0));
    drawIntoStore(picture, shownRegion(m_host).translated(inTop), inTop);
}

void DisplayWindowPainter::drawIntoStore(const QImage& picture, const QRegion& area, const QPoint& inTop)
{
    m_storeStale = false;
    if (area.isEmpty())
        return;
    QBackingStore* store = m_host->backingStore();
    store->beginPaint(area);
    if (QPaintDevice* device = store->paintDevice()) {
        QPainter painter(device);
        painter.setClipRegion(area);
        drawPicture(painter, picture, inTop);
    }
    store->endPaint();
}

bool DisplayWindowPainter::paint()
{
    const QImage picture = takeNewest();
    if (picture.isNull())
        return false;  // nothing shown yet: the widget paints itself
    QPainter painter(m_host);
    painter.setClipRegion(shownRegion(m_host));
    drawPicture(painter, picture, QPoint(0, 0));
    m_storeStale = false;
    return true;
}

std::shared_ptr<DisplayTarget> attachDisplayWindow(QWidget* widget)
{
    if (!widget)
        return nullptr;
    Registry& reg = registry();
    DisplayWindowPainter* painter = nullptr;
    const auto known = reg.painters.find(widget);
    if (known != reg.painters.end()) {
        painter = known->second;
        painter->readGeometry();
    } else {
        painter = new DisplayWindowPainter(widget);
    }
    reg.bind(std::uintptr_t(widget->winId()), painter->target());
    return painter->target();
}

std::uint64_t presentedPictures(const QWidget* widget)
{
    Registry& reg = registry();
    const auto it = reg.painters.find(const_cast<QWidget*>(widget));
    return it == reg.painters.end() ? 0 : it->second->presented();
}

std::shared_ptr<DisplayTarget> findDisplayTarget(std::uintptr_t window, int* status)
{
    *status = StatusOk;
    if (window == 0) {
        *status = StatusNoWindow;
        return nullptr;
    }
    Registry& reg = registry();
    bool wasMissing = false;
    {
        std::lock_guard<std::mutex> guard(reg.lock);
        const auto it = reg.byWindow.find(window);
        if (it != reg.byWindow.end())
            return it->second;
        wasMissing = reg.missing.count(window) != 0;
    }
    QApplication* app = guiApplication();
    if (!app) {
        *status = StatusNoGui;
        return nullptr;
    }
    if (onGuiThread(app)) {
        QWidget* widget = QWidget::find(WId(window));
        if (!widget) {
            *status = StatusNoWindow;
            return nullptr;
        }
        return attachDisplayWindow(widget);
    }

    // QWidget::find is for the GUI thread only: look the window up there.
    bool post = false;
    {
        std::lock_guard<std::mutex> guard(reg.lock);
        post = reg.queued.insert(window).second;
    }
    if (post) {
        QMetaObject::invokeMethod(
            app,
            [window] {
                Registry& r = registry();
                QWidget* widget = QWidget::find(WId(window));
                {
                    std::lock_guard<std::mutex> guard(r.lock);
                    r.queued.erase(window);
                    if (!widget)
                        r.missing.insert(window);
                }
                if (widget)
                    attachDisplayWindow(widget);
            },
            Qt::QueuedConnection);
    }
    *status = wasMissing ? StatusNoWindow : StatusWindowPending;
    return nullptr;
}

}  // namespace dorvdisplay
