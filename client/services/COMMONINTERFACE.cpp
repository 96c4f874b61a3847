/*
 * Holds the client's shared state in file statics and carries events between its parts. Widgets
 * are created on first request, kept in maps by camera id, and shared under the id -1 when the
 * registry does not hold the camera. Events go through a listener list: on the GUI thread they are
 * delivered directly, while from another thread the payload is copied and delivery is queued. Only
 * the listener list is guarded by a mutex; the other statics have no lock. The lookup and the
 * factories should be set before the first widget is requested, since widgets already made are not
 * rebuilt.
 */
#include "COMMONINTERFACE.h"

#include "Evlog.h"
#include "WindowRemoval.h"
#include "ZELPlaceholderWidget.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QSet>
#include <QThread>
#include <QWidget>

#include <memory>
#include <mutex>

namespace COMMONINTERFACE {

namespace {

// Serves both as the map key of the shared widget and as the current camera id before one is set.
constexpr int kNoCamera = -1;

CameraLookup s_cameraLookup;
WidgetFactory s_renderFactory;
WidgetFactory s_featureFactory;

QMap<int, QWidget*> s_featureWidgets;
QMap<int, QWidget*> s_renderWidgets;
// Ids whose removal is being announced; this is what stops removeRenderWidget() from recursing.
QSet<int> s_renderWidgetsBeingRemoved;
int s_currentCameraId = kNoCamera;
int s_renderLayout = 0;
QString s_projectFilePath;
QMap<QString, QString> s_favorites;
// Not owned: clearCollectionWidget() only forgets the pointer, so the table must clear it before
// it goes away.
IZELCollectionTable* s_collection = nullptr;

std::mutex s_listenerLock;  // guards s_listeners and the contents of every listener list
QVector<IZELListen*>* s_listeners = nullptr;

// False for a negative id and also while no lookup is set; until then every new widget request
// ends up at the key -1.
bool registryHolds(int cameraId)
{
    return cameraId >= 0 && s_cameraLookup && s_cameraLookup(cameraId);
}

// A factory may return null. The callers do not store that, so the next request for the same id
// tries again.
QWidget* createWidget(const WidgetFactory& factory, int cameraId, const char* objectName)
{
    QWidget* widget = factory ? factory(cameraId) : new ZELPlaceholderWidget(cameraId);
    if (widget)
        widget->setObjectName(QLatin1String(objectName));
    return widget;
}

// Without an application object there is no event loop to queue on, so the caller counts as being
// on the GUI thread and its post is made directly.
bool onGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// A post made off the GUI thread, with its own copy of the payload.
struct DeferredPost {
    int event = 0;
    bool hasData = false;
    int number = 0;
    SaveStoppedEvent saveStopped{};
    QByteArray nodeName;
    FeatureChangedEvent featureChanged{};

    // The returned pointer leads into this object, so the post must outlive the delivery. The
    // event number selects the member that copyPayload() filled.
    void* payload()
    {
        if (!hasData)
            return nullptr;
        switch (event) {
        case LISTEN_SAVE_STOPPED:
            return &saveStopped;
        case LISTEN_FEATURE_CHANGED:
            // Set only here, so the pointer refers to the post's own byte array and not to the
            // poster's string.
            featureChanged.nodeName = nodeName.constData();
            return &featureChanged;
        default:
            return &number;
        }
    }
};

// Copies a payload so the poster may free it as soon as the call returns.
bool copyPayload(int event, void* data, DeferredPost& post)
{
    post.event = event;
    post.hasData = data != nullptr;
    // An event without data needs no known payload type, so any event number is accepted here.
    if (!data)
        return true;
    switch (event) {
    case LISTEN_SELECTION_CHANGED:
    case LISTEN_RENDER_CELL_REMOVED:
    case LISTEN_FAVORITES_CHANGED:
        post.number = *static_cast<int*>(data);
        return true;
    case LISTEN_SAVE_STOPPED:
        post.saveStopped = *static_cast<SaveStoppedEvent*>(data);
        return true;
    case LISTEN_FEATURE_CHANGED: {
        const auto* changed = static_cast<FeatureChangedEvent*>(data);
        post.featureChanged = *changed;
        // Takes a deep copy of the name; a null name becomes an empty string, so listeners of a
        // deferred post get a valid pointer.
        post.nodeName = QByteArray(changed->nodeName ? changed->nodeName : "");
        return true;
    }
    default:
        // The size and type behind the pointer are unknown for other events, so nothing can be
        // copied. A new event with a payload needs a case here, and one in payload() unless it is
        // an int.
        return false;
    }
}

void postNow(QVector<IZELListen*>* list, int event, void* data)
{
    QVector<IZELListen*> snapshot;
    bool isGlobal = false;
    {
        std::lock_guard<std::mutex> guard(s_listenerLock);
        if (!list)
            return;
        // Iterating over a copy keeps the loop valid when listeners join or leave during the post.
        // One that joins during it is first called for the next event.
        snapshot = *list;
        // Remembered now because a released list must not be touched again: the loop compares the
        // pointers before it reads through the list.
        isGlobal = list == s_listeners;
    }
    for (int i = 0; i < snapshot.size(); ++i) {
        IZELListen* listener = snapshot.at(i);
        {
            // Listeners leave in their destructors: one that left during this post may be
            // gone already and is not called.
            std::lock_guard<std::mutex> guard(s_listenerLock);
            if (isGlobal && list != s_listeners)
                return;  // the list was released during the post
            if (!list->contains(listener))
                continue;
        }
        // Called without the lock, which is not recursive: a listener may itself add, remove or
        // notify.
        listener->OnNotify(event, data);
    }
}

}  // namespace

void setCameraLookup(CameraLookup lookup) { s_cameraLookup = std::move(lookup); }
void setRenderWidgetFactory(WidgetFactory factory) { s_renderFactory = std::move(factory); }
void setFeatureTreeWidgetFactory(WidgetFactory factory) { s_featureFactory = std::move(factory); }

QWidget* getFeatureTreeWidget(int cameraId)
{
    // Unlike getRenderWidget(), the registry is asked before the map, so a camera it no longer
    // holds gets the shared panel even if its own is still stored.
    const int key = registryHolds(cameraId) ? cameraId : kNoCamera;
    QWidget* existing = s_featureWidgets.value(key, nullptr);
    if (existing)
        return existing;
    QWidget* created = createWidget(s_featureFactory, key, "ZELFeatureTreeWidget");
    if (created)
        s_featureWidgets.insert(key, created);
    return created;
}

// Tests the exact id, so a camera that is only shown the shared panel of -1 answers false.
bool hasFeatureTreeWidget(int cameraId)
{
    return s_featureWidgets.contains(cameraId);
}

void removeFeatureTreeWidget(int cameraId)
{
    const auto it = s_featureWidgets.find(cameraId);
    if (it == s_featureWidgets.end())
        return;
    QWidget* widget = it.value();
    // Leaves the map before the removal, so a request made meanwhile creates a new panel and does
    // not return the one on its way out.
    s_featureWidgets.erase(it);
    // A box or dialog of the panel may be up: the panel goes once it has returned.
    WindowRemoval::Remove(widget);
}

void deleteAllFeatureTreeWidgets()
{
    const QMap<int, QWidget*> widgets = s_featureWidgets;
    // Emptied before the widgets are deleted, so code run by their destructors finds no dying
    // widget in the map.
    s_featureWidgets.clear();
    qDeleteAll(widgets);
}

QWidget* getRenderWidget(int cameraId)
{
    // A stored cell wins even when the registry has dropped the camera; the registry only decides
    // about ids without a cell.
    const auto given = s_renderWidgets.constFind(cameraId);
    if (given != s_renderWidgets.constEnd())
        return given.value();
    int key = cameraId;
    if (!registryHolds(cameraId)) {
        key = kNoCamera;
        const auto shared = s_renderWidgets.constFind(kNoCamera);
        if (shared != s_renderWidgets.constEnd())
            return shared.value();
    }
    QWidget* created = createWidget(s_renderFactory, key, "ZELRenderWidget");
    if (created)
        s_renderWidgets.insert(key, created);
    return created;
}

void removeRenderWidget(int cameraId)
{
    // A listener that removes the same cell while it is told about it changes nothing.
    if (!s_renderWidgets.contains(cameraId) || s_renderWidgetsBeingRemoved.contains(cameraId))
        return;
    s_renderWidgetsBeingRemoved.insert(cameraId);
    // A local copy is posted; its address stays valid because this delivery is complete when
    // notifyListeners() returns on the GUI thread.
    int id = cameraId;
    notifyListeners(getListenerList(), LISTEN_RENDER_CELL_REMOVED, &id);
    s_renderWidgetsBeingRemoved.remove(cameraId);
    // Looked up only after the post, since a listener may have changed the map, for instance
    // through deleteAllRenderWidgets().
    const auto it = s_renderWidgets.find(cameraId);
    if (it == s_renderWidgets.end())
        return;
    QWidget* widget = it.value();
    s_renderWidgets.erase(it);
    delete widget;
}

void deleteAllRenderWidgets()
{
    const QMap<int, QWidget*> widgets = s_renderWidgets;
    s_renderWidgets.clear();
    qDeleteAll(widgets);
}

int getCurrentCameraID() { return s_currentCameraId; }
void setCurrentCameraID(int cameraId) { s_currentCameraId = cameraId; }
int getRenderLayout() { return s_renderLayout; }
void setRenderLayout(const int& layout) { s_renderLayout = layout; }
const QString& getProjectFilePath() { return s_projectFilePath; }
void setProjectFilePath(const QString& path) { s_projectFilePath = path; }
// Hands out the map itself, so edits take effect at once but post no event and write no file.
QMap<QString, QString>& getFavoritesMap() { return s_favorites; }

void setCollectionWidget(IZELCollectionTable* table) { s_collection = table; }
void clearCollectionWidget() { s_collection = nullptr; }

void addCollectionCamera(int cameraId)
{
    if (s_collection)
        s_collection->AddCamera(cameraId);
}

void removeCollectionCamera(int cameraId)
{
    if (s_collection)
        s_collection->RemoveCamera(cameraId);
}

void setCollectionCell(int cameraId, int column, const QString& text)
{
    if (s_collection)
        s_collection->SetCellText(cameraId, column, text);
}

// The list is created on first use and its address stays the same until releaseListenerList().
QVector<IZELListen*>* getListenerList()
{
    std::lock_guard<std::mutex> guard(s_listenerLock);
    if (!s_listeners)
        s_listeners = new QVector<IZELListen*>;
    return s_listeners;
}

// A null list or listener is ignored, and a listener already present keeps its place in the order.
void addListener(QVector<IZELListen*>* list, IZELListen* listener)
{
    std::lock_guard<std::mutex> guard(s_listenerLock);
    if (list && listener && !list->contains(listener))
        list->append(listener);
}

void removeListener(QVector<IZELListen*>* list, IZELListen* listener)
{
    std::lock_guard<std::mutex> guard(s_listenerLock);
    if (list)
        list->removeAll(listener);
}

void notifyListeners(QVector<IZELListen*>* list, int event, void* data)
{
    if (onGuiThread()) {
        postNow(list, event, data);
        return;
    }
    // Listeners are widgets and GUI-thread objects: the post is made there, on the list as
    // it is then. Only the process-wide list can be reached later.
    {
        std::lock_guard<std::mutex> guard(s_listenerLock);
        if (!list || list != s_listeners) {
            EVLOG_AT(EVLOG_ERROR, "ZEL", "COMMONINTERFACE::notifyListeners",
                     "Event %d posted off the GUI thread to a list that is not the listener list.", event);
            return;
        }
    }
    // Shared ownership keeps the post alive until the queued call has run. It also lets the
    // lambda, whose call operator is const, use the non-const payload().
    auto post = std::make_shared<DeferredPost>();
    if (!copyPayload(event, data, *post)) {
        EVLOG_AT(EVLOG_ERROR, "ZEL", "COMMONINTERFACE::notifyListeners",
                 "Event %d with a payload cannot be posted off the GUI thread.", event);
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [post] {
            QVector<IZELListen*>* current = nullptr;
            {
                std::lock_guard<std::mutex> guard(s_listenerLock);
                // Read again at delivery, because the list known to the poster may have been
                // released since then.
                current = s_listeners;
            }
            if (current)  // released at exit: nobody is listening any more
                postNow(current, post->event, post->payload());
        },
        Qt::QueuedConnection);
}

void releaseListenerList()
{
    QVector<IZELListen*>* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(s_listenerLock);
        old = s_listeners;
        s_listeners = nullptr;
    }
    // Frees only the list; the listeners in it are not owned.
    delete old;
}

}  // namespace COMMONINTERFACE
