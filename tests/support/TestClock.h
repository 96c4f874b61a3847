#pragma once

#include <QDateTime>

#include <atomic>
#include <cstdint>

namespace dorvtest {

// A clock that tests move by hand. Code under test takes its time from a clock
// function it is given; tests hand it this one.
class TestClock
{
public:
    explicit TestClock(qint64 startMs = 1600000000000LL) : m_ms(startMs) {}

    qint64 nowMs() const { return m_ms.load(); }
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }
    void advanceMs(qint64 ms) { m_ms += ms; }
    void setMs(qint64 ms) { m_ms = ms; }

private:
    std::atomic<qint64> m_ms;
};

}  // namespace dorvtest
