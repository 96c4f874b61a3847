/*
 * Resolves a camera id in two steps, with FindTask building on FindEntry, so both share the same
 * handling of negative ids and missing entries.
 */
#include "CameraLookup.h"

#include "QCameraBasicTask.h"
#include "QCameraTaskList.h"

namespace liveview {

QCameraBasicTask* FindEntry(int cameraId)
{
    if (cameraId < 0)
        return nullptr;
    QCameraTaskList* list = QCameraTaskList::GetInstance();
    return list ? list->GetCamera(cameraId) : nullptr;
}

QCameraTask* FindTask(int cameraId)
{
    QCameraBasicTask* entry = FindEntry(cameraId);
    return entry ? entry->GetCameraTask() : nullptr;
}

}  // namespace liveview
