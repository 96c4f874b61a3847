/*
 * Answers questions about a camera by id: each function holds the camera's task in the registry,
 * copies what it needs and releases the entry again.
 */
#include "RegistryState.h"

#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"

int registryTaskState(int cameraId)
{
    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    if (!registry)
        return kNotConnected;
    QCameraTask* task = nullptr;
    QCameraBasicTask* entry = registry->HoldCameraTask(cameraId, &task);
    if (!entry)
        return kNotConnected;
    // Copied before the release, because the task may be gone once the entry is released; each
    // successful hold needs exactly one release.
    const int state = task->GetState();
    entry->ReleaseCameraTask();
    return state;
}

bool registryTaskSaving(int cameraId)
{
    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    if (!registry)
        return false;
    QCameraTask* task = nullptr;
    QCameraBasicTask* entry = registry->HoldCameraTask(cameraId, &task);
    if (!entry)
        return false;
    const bool saving = task->IsRecording() || task->IsSavingImages();
    entry->ReleaseCameraTask();
    return saving;
}
