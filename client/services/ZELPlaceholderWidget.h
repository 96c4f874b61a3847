// Stands in for a camera's render cell or feature panel in the per-camera maps until the
// client registers the real widget factories.
#pragma once

#include <QWidget>

class ZELPlaceholderWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ZELPlaceholderWidget(int cameraId, QWidget* parent = nullptr);

    int CameraId() const { return m_cameraId; }

private:
    int m_cameraId;
};
