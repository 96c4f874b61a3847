#pragma once

#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

namespace dorvtest {

struct CapturedLine {
    int level;
    QString module;
    QString text;
};

// Captures every Evlog line written while it lives (from any thread).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<CapturedLine> lines() const;
    // True when some line contains `fragment`.
    bool contains(const QString& fragment) const;
    // Lines containing `fragment`.
    int count(const QString& fragment) const;
    void clear();

private:
    mutable std::mutex m_lock;  // guards m_lines
    std::vector<CapturedLine> m_lines;
};

}  // namespace dorvtest
