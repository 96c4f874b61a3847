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

// The turn on a core the grab thread asks for, in microseconds: longer than a frame of the
// link's full rate costs it (0.2 to 0.4 ms for 1080p), so that a waking thread does not take
// its core in the middle of one, and far shorter than the kernel's default (about 3 ms).
constexpr unsigned kShortTurnUs = 700;

// Asks the kernel for short turns on a core (kShortTurnUs) for the calling thread, a thread
// that wakes for each frame and does little then. An earliest-deadline scheduler puts a
// thread with a shorter turn on its core as soon as it wakes, even in the first part of the
// running thread's turn, which a wake-up may otherwise not cut short (up to a whole tick of
// waiting, longer than one SDK buffer gives at full rate). Its share of the CPUs stays what its
// nice value gives, so other programs lose nothing; its policy and nice value stay as they
// are. Threads it starts afterwards get the kernel's default turn (and, as the kernel resets
// them, no negative nice value or real-time policy). No privilege is needed. False when the
// kernel refuses or the thread runs under a policy someone chose (real-time, idle, batch).
bool ShortenCallingThreadTurns();

// The calling thread's nice value (what the kernel weighs its CPU share by).
int CallingThreadNice();

}  // namespace threadpriority
