// Where the time of a picture goes, step by step: for measurements of the display path. Off
// unless a measurement switches it on; then every step of every picture adds its wall time to
// that step's total, and its thread's CPU where asked (a read of that clock is a system call,
// about a microsecond here, which the step it ends carries), and every drawing adds the drawing
// thread's CPU over the whole call.
#pragma once

#include <cstdint>

namespace dorvdisplay {
namespace steptimes {

enum class Step : int {
    // The drawing thread, in the order a picture passes them.
    Take,      // the port's view and the newest frame taken under the handle's lock
    Target,    // the window's hand-over point found, its size read
    Canvas,    // a picture to draw into: one the window gave back, or new shared memory
    Fill,      // black outside the target rectangle
    Plan,      // the sampling plan matched to the frame and view (built anew when they differ)
    Sample,    // the frame sampled into the picture: the kernel
    Finish,    // overlays, the picture's pixel ratio
    Drop,      // the share of the frame dropped, the plan put back
    HandOver,  // the picture handed to the window, the GUI thread told
    Record,    // what the port shows noted, the presented callback
    // The GUI thread.
    GuiTake,   // the newest picture taken; the server's reading of the one before awaited
    GuiPut,    // the part shown worked out, the server asked to copy the picture
};
constexpr int kSteps = int(Step::GuiPut) + 1;

const char* name(Step step);

enum class Counting { Off, Wall, WallAndCpu };
// Any thread: switches the counting (off by default).
void setCounting(Counting counting);

// Any thread: the totals since the last reset.
struct Totals {
    std::uint64_t ns[kSteps] = {};
    std::uint64_t cpuNs[kSteps] = {};  // with Counting::WallAndCpu
    std::uint64_t drawings = 0;       // display calls that drew a picture
    std::uint64_t drawingCpuNs = 0;   // the drawing thread's CPU over those calls
    std::uint64_t presents = 0;       // pictures the GUI thread took
};
Totals totals();
void reset();

// The calling thread begins a picture (or the GUI thread its turn): the clock of its steps starts.
void begin();
// The step that ends now: the time since begin() or the mark before is added to it.
void mark(Step step);
// The drawing thread ends a picture it drew: its CPU since begin() is counted.
void endDrawing();
// The GUI thread ends a turn that took a picture.
void endPresent();

}  // namespace steptimes
}  // namespace dorvdisplay
