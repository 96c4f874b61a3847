// Evlog: the suite's internal event log. One call per event; lines go to
// <user data>/Log/<module>_<yyyyMMdd>.log with a time stamp in front.
#pragma once

#include <functional>

// Levels the suite uses.
enum EvlogLevel {
    EVLOG_INFO = 3,   // successful steps, "In"/"out" traces, tolerated failures
    EVLOG_ERROR = 5,  // failures
};

// Appends one line. Safe from any thread; a line is never interleaved with another.
void Evlog_Write(int level, const char* module, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The folder the log files go to; empty restores the default (<home>/DORV/Log).
void Evlog_SetFolder(const char* folder);

// Test hook: every line written is also handed to the hook (level, module, the
// formatted text without time stamp). Pass an empty function to remove it.
using EvlogCaptureHook = std::function<void(int level, const char* module, const char* text)>;
void Evlog_SetCaptureHook(EvlogCaptureHook hook);

// Standard prefix: "<line>\t<Class::Method>," followed by the event's own format.
#define EVLOG_AT(level, module, where, format, ...) \
    Evlog_Write((level), (module), "<%d>\t<%s>," format, __LINE__, (where), ##__VA_ARGS__)
