/*
 * Supplies fuzz targets with typed reads off one input, an abort on a failed check, and a one-time
 * Qt start-up. The readers share a single position: larger numbers are built from byte(), and
 * until() and rest() go through bytes(). The order of a target's reads therefore decides which
 * input bytes each value gets.
 */
#include "FuzzSupport.h"

#include "TestEnvironment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace dorvfuzz {

uint8_t Input::byte()
{
    return m_at < m_size ? m_data[m_at++] : 0;
}

uint16_t Input::u16()
{
    // The low byte is read in its own statement because operands of | have no fixed evaluation
    // order; bytes 34 12 give 0x1234.
    const uint16_t low = byte();
    return uint16_t(low | (uint16_t(byte()) << 8));
}

uint32_t Input::u32()
{
    const uint32_t low = u16();
    return low | (uint32_t(u16()) << 16);
}

uint64_t Input::u64()
{
    const uint64_t low = u32();
    return low | (uint64_t(u32()) << 32);
}

int Input::range(int low, int high)
{
    if (high <= low)
        return low;
    // The 64-bit span holds even the full int range, 2^32 values. For range(0, 8) the span is 9,
    // so a u32 of 20 gives 2.
    const uint64_t span = uint64_t(int64_t(high) - int64_t(low)) + 1;
    return int(int64_t(low) + int64_t(u32() % span));
}

QByteArray Input::bytes(size_t count)
{
    const size_t n = count < remaining() ? count : remaining();
    const QByteArray out(reinterpret_cast<const char*>(m_data + m_at), int(n));
    m_at += n;
    return out;
}

QByteArray Input::until(char separator)
{
    const void* found = empty() ? nullptr : std::memchr(m_data + m_at, separator, remaining());
    if (!found)
        return rest();
    const size_t n = size_t(static_cast<const uint8_t*>(found) - (m_data + m_at));
    const QByteArray out = bytes(n);
    // Steps over the separator, which bytes(n) left unread.
    ++m_at;
    return out;
}

QByteArray Input::rest()
{
    return bytes(remaining());
}

QString Input::units(size_t maxUnits)
{
    QString text;
    for (size_t i = 0; i < maxUnits && remaining() >= 2; ++i)
        text += QChar(u16());
    return text;
}

void fail(const char* condition, const char* file, int line, const QString& detail)
{
    std::fprintf(stderr, "%s:%d: %s does not hold: %s\n", file, line, condition, qUtf8Printable(detail));
    std::abort();
}

namespace {

void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
        std::abort();
    }
}

}  // namespace

void startApplication(bool gui)
{
    static std::unique_ptr<QCoreApplication> app;
    // The first call decides the application type; a later call with another gui value changes
    // nothing.
    if (app)
        return;
    dorvtest::isolateProcessEnvironment();
    // Simulated cameras only: no target ever looks for real cameras on the host's adapters.
    qputenv("DORV_CAMERA_BACKENDS", "sim");
    qInstallMessageHandler(quietMessages);
    // QCoreApplication keeps a reference to argc and uses argv later, so both must outlive this
    // call.
    static int argc = 1;
    static char name[] = "dorv_fuzz";
    static char* argv[] = {name, nullptr};
    if (gui) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app.reset(new QApplication(argc, argv));
    } else {
        app.reset(new QCoreApplication(argc, argv));
    }
    // The application lives as long as the process: libFuzzer ends it with exit().
    static struct Release {
        ~Release() { app.reset(); }
    } release;
}

QString scratchFolder()
{
    const QString folder = QDir::homePath() + QStringLiteral("/fuzz");
    QDir().mkpath(folder);
    return folder;
}

}  // namespace dorvfuzz
