// Looking a camera up in the registry from the GUI thread, where entries and tasks are
// created and deleted: the registry, the camera's entry, the entry's task. Null when a step
// yields nothing; a negative id (no camera) never touches the registry.
#pragma once

class QCameraBasicTask;
class QCameraTask;

namespace liveview {

QCameraBasicTask* FindEntry(int cameraId);
QCameraTask* FindTask(int cameraId);

}  // namespace liveview
