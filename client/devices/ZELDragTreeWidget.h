// The tree view of the "Device" dock. An open camera's node can be dragged onto a cell
// of the live view's render grid; the drag carries only the camera id.
#pragma once

#include "JUXCustomTreeWidget.h"

#include <QByteArray>

class QMimeData;

// MIME format of the drag data: one signed 32-bit camera id, most significant byte first
// (what QDataStream writes for a qint32 with its default settings).
extern const char* const kDragTreeFormat;  // "ZELDragTreeWidgetFormat"

class ZELDragTreeWidget : public JUXCustomTreeWidget
{
    Q_OBJECT

public:
    explicit ZELDragTreeWidget(QWidget* parent = nullptr);

    // The drag data of a camera id.
    static QByteArray dragData(qint32 cameraId);

signals:
    // After every drag attempt: dropped, cancelled or refused.
    void SigEndDrag();

protected:
    // Data for exactly one camera node whose camera is open (state 1) or acquiring
    // (state 2); null otherwise, so no drag starts.
    QMimeData* mimeData(const QList<QTreeWidgetItem*> items) const override;
    void startDrag(Qt::DropActions supportedActions) override;
};
