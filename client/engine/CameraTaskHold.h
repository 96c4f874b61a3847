// CameraTaskHold: keeps one camera's task alive for the scope of a call made off the GUI
// thread, or across a call that may take long. The camera is looked up in the registry
// when the hold is made; closing or removing the camera meanwhile waits for the hold to end.
#pragma once

class QCameraBasicTask;
class QCameraTask;

class CameraTaskHold
{
public:
    // Holds the task of the camera with this index; empty when the registry, the entry or
    // the task is missing.
    explicit CameraTaskHold(int cameraIndex);
    ~CameraTaskHold();
    CameraTaskHold(const CameraTaskHold&) = delete;
    CameraTaskHold& operator=(const CameraTaskHold&) = delete;

    QCameraTask* task() const { return m_task; }
    QCameraBasicTask* entry() const { return m_entry; }
    explicit operator bool() const { return m_task != nullptr; }

    // Ends the hold early; task() and entry() are null afterwards.
    void release();

private:
    QCameraBasicTask* m_entry = nullptr;
    QCameraTask* m_task = nullptr;
};
