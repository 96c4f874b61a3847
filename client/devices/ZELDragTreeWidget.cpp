/*
 * Turns a camera node into drag data when its camera is open, and signals the end of each drag
 * attempt. mimeData checks the node and the camera's state, and dragData encodes the id.
 */
#include "ZELDragTreeWidget.h"

#include "DeviceRecordValues.h"
#include "RegistryState.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QSize>

const char* const kDragTreeFormat = "ZELDragTreeWidgetFormat";

ZELDragTreeWidget::ZELDragTreeWidget(QWidget* parent) : JUXCustomTreeWidget(parent)
{
    setDragEnabled(true);
    setIdentifyString(QStringLiteral("DeviceTree"));
}

QByteArray ZELDragTreeWidget::dragData(qint32 cameraId)
{
    // Camera id 5 becomes the four bytes 00 00 00 05.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << cameraId;
    return bytes;
}

QMimeData* ZELDragTreeWidget::mimeData(const QList<QTreeWidgetItem*> items) const
{
    if (items.size() != 1 || !items.first())
        return nullptr;
    // The node's QSize is a pair of numbers, not a size: width holds the node kind, height the
    // camera id.
    const QSize node = items.first()->data(0, kDeviceTreeDataRole).toSize();
    if (!isCameraNodeKind(node.width()))
        return nullptr;
    const int state = registryTaskState(node.height());
    if (state != 1 && state != 2)
        return nullptr;  // closed cameras cannot be placed in a cell
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kDragTreeFormat), dragData(node.height()));
    return data;
}

void ZELDragTreeWidget::startDrag(Qt::DropActions supportedActions)
{
    JUXCustomTreeWidget::startDrag(supportedActions);
    emit SigEndDrag();
}
