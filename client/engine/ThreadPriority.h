// Priorities of the engine's threads. Work that may fall behind without losing a frame of
// the camera (recording, picture files) runs below the threads that must keep pace with
// it: when the CPUs are busy, the kernel gives a grab thread its turn first, and a frame
// the recording cannot take is the recording's drop, never a frame lost by the camera.
#pragma once

namespace threadpriority {

// Nice steps a background thread runs below the process's main thread.
constexpr int kBackgroundSteps = 8;

// Lowers the calling thread to background priority, kBackgroundSteps below the main
// thread (at most to the lowest), and makes it a batch thread (see
// BatchCallingThread); a thread there already stays as it is, and threads it starts
// afterwards inherit both. No privilege is needed, and none can undo it: only a thread
// that does background work alone calls it. False when the kernel refuses.
bool LowerCallingThread();

// Makes the calling thread a batch thread at its nice value: it keeps its share of the
// CPUs, but its wake-ups never take a core from the thread running there; it waits for that
// thread's turn to end (or for it to sleep). A thread woken by the grab thread for every
// frame would otherwise push it off its core at once, in the middle of its frame, and leave
// it waiting for a core while the camera's next frames come. No privilege is needed; threads
// it starts afterwards inherit it. False when the kernel refuses.
bool BatchCallingThread();

// The calling thread's nice value (what the kernel weighs its CPU share by).
int CallingThreadNice();

}  // namespace threadpriority
