#include "SdkLog.h"

#include <QDateTime>
#include <QDir>
#include <QString>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace wox {
namespace {

std::mutex g_logLock;  // protects g_folder and the appends to the file
std::string g_folder;
std::atomic<unsigned> g_logNumber{1};  // counts the logs started

}  // namespace

bool setSdkLogFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    if (!QDir().mkpath(QString::fromLocal8Bit(folder.c_str())))
        return false;
    std::lock_guard<std::mutex> lock(g_logLock);
    g_folder = folder;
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

    const QDateTime now = QDateTime::currentDateTime();
    std::lock_guard<std::mutex> lock(g_logLock);
    if (g_folder.empty())
        return;
    const std::string path = g_folder + "/WOXCameraControl_" + now.toString("yyyyMMdd").toStdString() + ".log";
    if (FILE* file = std::fopen(path.c_str(), "a")) {
        std::fprintf(file, "%s %s\n", now.toString("yyyy-MM-dd hh:mm:ss.zzz").toLatin1().constData(), text);
        std::fclose(file);
    }
}

}  // namespace wox
