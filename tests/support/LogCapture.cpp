/*
 * A hook appends each log line to a list under a mutex that the readers also take, so tests can
 * read while other threads log.
 */
#include "LogCapture.h"

#include "Evlog.h"

namespace dorvtest {

LogCapture::LogCapture()
{
    Evlog_SetCaptureHook([this](int level, const char* module, const char* text) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back({level, QString::fromUtf8(module), QString::fromUtf8(text)});
    });
}

LogCapture::~LogCapture()
{
    // The installed lambda holds `this`, so it must be replaced before the object goes.
    Evlog_SetCaptureHook(EvlogCaptureHook());
}

std::vector<CapturedLine> LogCapture::lines() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
}

bool LogCapture::contains(const QString& fragment) const
{
    // Takes no lock itself: count() locks m_lock, which is not recursive.
    return count(fragment) > 0;
}

int LogCapture::count(const QString& fragment) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    int n = 0;
    for (const CapturedLine& line : m_lines)
        if (line.text.contains(fragment))
            ++n;
    return n;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.clear();
}

}  // namespace dorvtest
