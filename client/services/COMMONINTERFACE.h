// The client's shared state: per-camera render cells and feature panels, the current
// camera, the window division, the project path, the favourites, the "Status" table hook,
// the network adapter list and the listener bus. Everything is used on the GUI thread,
// except the listener bus, whose posts may come from any thread.
#pragma once

#include "IZELCollectionTable.h"
#include "IZELListen.h"

#include <QMap>
#include <QString>
#include <QVector>

#include <functional>

class QWidget;

namespace COMMONINTERFACE {

// Seams to the subsystems built on top of this one. The camera registry answers whether
// it holds a camera; the factories build a camera's render cell or feature panel (the
// default factory builds a ZELPlaceholderWidget). Set once at start-up.
using CameraLookup = std::function<bool(int cameraId)>;
using WidgetFactory = std::function<QWidget*(int cameraId)>;
void setCameraLookup(CameraLookup lookup);
void setRenderWidgetFactory(WidgetFactory factory);
void setFeatureTreeWidgetFactory(WidgetFactory factory);

// Feature panels, owned by the map; an id the registry does not hold gets the panel of -1.
QWidget* getFeatureTreeWidget(int cameraId);
bool hasFeatureTreeWidget(int cameraId);
void removeFeatureTreeWidget(int cameraId);
void deleteAllFeatureTreeWidgets();

// Render cells, owned by the map; an id neither in the map nor in the registry gets the cell of -1.
QWidget* getRenderWidget(int cameraId);
// Posts event 2 with the id while the cell is still alive, then deletes it.
void removeRenderWidget(int cameraId);
void deleteAllRenderWidgets();

// Setting these posts nothing; the caller posts event 1 or 0.
int getCurrentCameraID();
void setCurrentCameraID(int cameraId);
int getRenderLayout();  // 0 one cell, 1 four cells, 2 nine cells
void setRenderLayout(const int& layout);

const QString& getProjectFilePath();
void setProjectFilePath(const QString& path);

// Feature node name -> display name, shared by every camera; kept in "FavoriteFeatures.xml".
QMap<QString, QString>& getFavoritesMap();
void loadFavoritesXml();
void saveFavoritesXml();
QString favoritesFilePath();

// The "Status" table of the live view; calls are forwarded while one is set.
void setCollectionWidget(IZELCollectionTable* table);
void clearCollectionWidget();
void addCollectionCamera(int cameraId);
void removeCollectionCamera(int cameraId);
void setCollectionCell(int cameraId, int column, const QString& text);

// Network adapters with a hardware device: the interface name and the driver bound to it.
struct NetAdapter {
    QString name;
    QString driverKey;
};
void refreshNetAdapters();
const QVector<NetAdapter>& getNetAdapters();
// False only when the adapter carrying the host-order IPv4 address has an MTU of 1500 or
// less; true when jumbo frames are on or the adapter cannot be found.
bool isJumboPacketEnabled(unsigned int hostAddress);

// The listener bus.
QVector<IZELListen*>* getListenerList();
// Appends the listener unless it is already registered. GUI thread.
void addListener(QVector<IZELListen*>* list, IZELListen* listener);
// Removes the listener; nothing when it is not registered. GUI thread.
void removeListener(QVector<IZELListen*>* list, IZELListen* listener);
// Calls OnNotify of every listener in registration order over a snapshot taken when the
// post begins; a listener that leaves during the post is not called after it left.
// On the GUI thread the post is synchronous. From any other thread the payload is copied
// and the post is made on the GUI thread; the call returns at once.
void notifyListeners(QVector<IZELListen*>* list, int event, void* data);
// Deletes the list at exit; a later getListenerList creates a new empty one.
void releaseListenerList();

}  // namespace COMMONINTERFACE
