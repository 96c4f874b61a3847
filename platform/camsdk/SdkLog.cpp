#include "SdkLog.h"

#include <QDir>
#include <QString>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace wox {
namespace {

std::mutex g_logLock;  // protects folder() and the appends to the file
// Never destroyed: the SDK's threads and Aravis's may still log while the program exits (a
// silent camera's device let go on a thread of its own), after static objects are gone.
std::string& folder()
{
    static std::string* value = new std::string;
    return *value;
}
std::atomic<unsigned> g_logNumber{1};  // counts the logs started

}  // namespace

bool setSdkLogFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    if (!QDir().mkpath(QString::fromLocal8Bit(folder.c_str())))
        return false;
    std::lock_guard<std::mutex> lock(g_logLock);
    wox::folder() = folder;
    g_logNumber.fetch_add(1);
    return true;
}

bool firstInThisLog(std::atomic<unsigned>& saidInLog)
{
    const unsigned number = g_logNumber.load();
    return saidInLog.exchange(number) != number;
}

void sdkLog(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);

    // The local time from the C library, not from Qt: the SDK logs from its own threads and
    // Aravis's (a stream's receiving thread among them), where Qt's first use of the time zone
    // on the thread took seconds under ThreadSanitizer while packets piled up.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    char day[16];
    char stamp[32];
    std::strftime(day, sizeof day, "%Y%m%d", &local);
    const size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(stamp + length, sizeof stamp - length, ".%03ld", now.tv_nsec / 1000000);
    std::lock_guard<std::mutex> lock(g_logLock);
    if (folder().empty())
        return;
    const std::string path = folder() + "/WOXCameraControl_" + day + ".log";
    if (FILE* file = std::fopen(path.c_str(), "a")) {
        std::fprintf(file, "%s %s\n", stamp, text);
        std::fclose(file);
    }
}

}  // namespace wox
