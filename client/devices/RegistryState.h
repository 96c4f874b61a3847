// How the device tree asks the camera registry about a camera.
#pragma once

// No entry for the id, or an entry without a camera task: the camera is not connected.
constexpr int kNotConnected = -1;

// The state of the camera's task (0 closed, 1 open, 2 acquiring), or kNotConnected.
// The task is held while it is read, so a camera closing on another thread is safe.
int registryTaskState(int cameraId);

// Whether the camera records video or saves pictures continuously now.
bool registryTaskSaving(int cameraId);
