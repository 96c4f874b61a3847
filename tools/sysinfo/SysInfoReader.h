// The facts the system information tool shows, read from the Linux system. `rootPrefix`
// goes in front of "/proc", "/sys" and "/etc" ("" on a real host), so that a test can
// give it a tree of its own.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

class SysInfoReader
{
public:
    explicit SysInfoReader(const QString& rootPrefix = QString());

    // The processor architecture the kernel runs ("x86_64", "arm64", ...); the host's by default.
    void setCpuArchitecture(const QString& architecture) { m_architecture = architecture; }

    QString processorName() const;     // first processor's model name, empty when unknown
    int processorCount() const;        // logical processors, 0 when unknown
    QString availableMemory() const;   // whole megabytes followed by "MB", empty when unknown
    static QString byteOrder();        // "Little Endian" or "Big Endian", in the interface language
    QString operatingSystem() const;   // "<name> (64-Bit) (Build <kernel release>)"
    QString graphicsChipset() const;   // empty when no display adapter is known
    // "<width> x <height>" of each screen in device pixels, the primary one first, separated
    // by ", "; empty when no screen is known.
    static QString screenResolution();
    // The sizes of the X server's monitors as its RandR extension has them set (the primary
    // one first), or of its screens where it has no RandR; empty when the server cannot be
    // reached. `display` is as in DISPLAY; empty means DISPLAY itself.
    static QList<QSize> xScreenSizes(const QByteArray& display = QByteArray());

private:
    QString m_prefix;
    QString m_architecture;
};
