/*
 * Passes the parent to QWidget and keeps the camera id.
 */
#include "ZELPlaceholderWidget.h"

ZELPlaceholderWidget::ZELPlaceholderWidget(int cameraId, QWidget* parent)
    : QWidget(parent), m_cameraId(cameraId)
{
}
