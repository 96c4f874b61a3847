// The ThreadSanitizer options of every program the tests run in that build (tsan.supp holds its
// suppressions, which the environment names).
//
// Qt, Aravis and GLib are not built with ThreadSanitizer. ignore_noninstrumented_modules leaves
// what is read and written through the C library out of view (their copies into their own
// buffers and into ours, their frees), and keeps what is ordered through the C library in view:
// pthread locks, condition variables, thread joins and descriptors. A called_from_lib
// suppression of a library would drop that order as well, and a lock of the library around our
// code would look like none. What these libraries order through futexes and atomics of their own
// (QMutex, GMutex, GCond, GAsyncQueue, a GObject signal's lock) stays out of view either way: the
// hand-overs of our code across them are marked (QtThreadOrder.cpp, platform/camsdk/ThreadOrder.h).
//
// The runtime of this toolchain (GCC's libtsan) tells no module on Linux as instrumented, so the
// option covers our own code's calls into the C library too: a race made through memcpy, memset,
// strlen and the like, or an access on one thread to memory another thread frees, is not
// reported (only accesses the compiler instruments are). Nothing a module links or is named
// changes that: on Linux the runtime records every loaded module without the mark, and the
// "libclang_rt.tsan_" it holds only hides its own frames in a report. Turning the option off is
// no way out either: Qt's, GLib's and Aravis's own copies, allocations and frees through the C
// library then make hundreds of reports a run.
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
