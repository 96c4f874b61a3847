#include "CameraTaskHold.h"

#include "QCameraBasicTask.h"
#include "QCameraTaskList.h"

CameraTaskHold::CameraTaskHold(int cameraIndex)
{
    // No camera (-1) needs no registry: the registry is never created from here.
    if (cameraIndex < 0)
        return;
    if (QCameraTaskList* list = QCameraTaskList::GetInstance())
        m_entry = list->HoldCameraTask(cameraIndex, &m_task);
    if (!m_task)
        m_entry = nullptr;
}

CameraTaskHold::~CameraTaskHold()
{
    release();
}

void CameraTaskHold::release()
{
    QCameraBasicTask* entry = m_entry;
    m_entry = nullptr;
    m_task = nullptr;
    if (entry)
        entry->ReleaseCameraTask();
}
