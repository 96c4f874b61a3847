// Priorities of the engine's threads. Work that may fall behind without losing a frame of
// the camera (recording, picture files) runs below the threads that must keep pace with
// it: when the CPUs are busy, the kernel gives a grab thread its turn first, and a frame
// the recording cannot take is the recording's drop, never a frame lost by the camera.
#pragma once

namespace threadpriority {

// Nice steps a background thread runs below the process's main thread.
constexpr int kBackgroundSteps = 8;

// Lowers the calling thread to background priority, kBackgroundSteps below the main
// thread (at most to the lowest); a thread there already stays as it is, and threads it
// starts afterwards inherit it. No privilege is needed, and none can undo it: only a
// thread that does background work alone calls it. False when the kernel refuses.
bool LowerCallingThread();

// The calling thread's nice value (what the kernel weighs its CPU share by).
int CallingThreadNice();

}  // namespace threadpriority
