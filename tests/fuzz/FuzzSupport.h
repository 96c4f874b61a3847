// What the fuzz targets share: reading typed values off the fuzz input, stopping a run
// when a reader breaks a promise (the fuzzer then keeps the input as a crash), and the
// process set-up of targets that need Qt.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace dorvfuzz {

// Consumes the input from the front; once it is used up every value reads as zero.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t remaining() const { return m_size - m_at; }
    bool empty() const { return m_at >= m_size; }
    uint8_t byte();
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    bool flag() { return (byte() & 1) != 0; }
    // A value in [low, high].
    int range(int low, int high);
    // The next `count` bytes (fewer at the end).
    QByteArray bytes(size_t count);
    // Bytes up to the next `separator` (which is consumed) or the end.
    QByteArray until(char separator);
    QByteArray rest();
    // Text of up to `maxUnits` UTF-16 units, any unit value allowed (lone surrogates included).
    QString units(size_t maxUnits);

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Reports a broken promise of the code under test and aborts.
[[noreturn]] void fail(const char* condition, const char* file, int line, const QString& detail);

// Points HOME and the XDG folders into a fresh folder of this process, silences Qt's
// warnings (a broken input makes plenty) and creates the application object: a
// QCoreApplication, or with `gui` a QApplication on the offscreen platform.
void startApplication(bool gui = false);

// A folder of this process for files the target writes.
QString scratchFolder();

}  // namespace dorvfuzz

#define FUZZ_CHECK(condition, detail)                                          \
    do {                                                                       \
        if (!(condition))                                                      \
            ::dorvfuzz::fail(#condition, __FILE__, __LINE__, (detail));         \
    } while (false)
