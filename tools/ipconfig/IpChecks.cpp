#include "IpChecks.h"

#include <QCoreApplication>
#include <QStringList>
#include <QVector>

namespace ipchecks {

namespace {

bool strictParts(const QString& text, QVector<unsigned>* values)
{
    if (text.isEmpty())
        return false;
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty())
            return false;
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        bool ok = false;
        const unsigned value = part.toUInt(&ok);
        if (!ok || value > 255)
            return false;
        values->append(value);
    }
    return true;
}

// Values of the lenient reading; false when the text cannot be an address at all.
bool lenientParts(const QString& text, QVector<qint64>* values)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4 || parts.first().isEmpty())
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        qint64 value = part.trimmed().toLongLong(&ok);
        if (!ok) {
            // Digits that do not fit are still a number, and far too big.
            bool digits = !part.isEmpty();
            for (QChar c : part)
                digits = digits && c.isDigit();
            value = digits ? 256 : 0;
        }
        values->append(value);
    }
    return true;
}

bool inByteRange(qint64 value)
{
    return value >= 0 && value <= 255;
}

}  // namespace

bool isValidIpAddress(const QString& text)
{
    QVector<unsigned> v;
    return strictParts(text, &v) && v[0] >= 1 && v[0] <= 223 && v[0] != 127;
}

bool isValidGateway(const QString& text)
{
    QVector<unsigned> v;
    return strictParts(text, &v) && v[0] < 224 && v[0] != 127;
}

bool isValidSubnetMask(const QString& text)
{
    return text == QLatin1String("255.255.255.0") || text == QLatin1String("255.255.0.0") ||
           text == QLatin1String("255.0.0.0");
}

bool parseAddress(const QString& text, uint32_t* address)
{
    QVector<unsigned> v;
    if (!strictParts(text, &v))
        return false;
    *address = v[0] << 24 | v[1] << 16 | v[2] << 8 | v[3];
    return true;
}

int maskPrefixLength(const QString& text)
{
    uint32_t mask = 0;
    if (!parseAddress(text, &mask))
        return -1;
    const uint32_t hostBits = ~mask;
    if ((hostBits & (hostBits + 1)) != 0)  // the zeros must all be on the right
        return -1;
    int prefix = 0;
    for (uint32_t bit = 0x80000000u; bit != 0 && (mask & bit); bit >>= 1)
        ++prefix;
    return prefix >= 1 && prefix <= 30 ? prefix : -1;
}

bool isValidStartIp(const QString& text)
{
    QVector<qint64> v;
    // A start address still being typed ("10.0.3.") is not complete yet.
    if (text.endsWith(QLatin1Char('.')) || !lenientParts(text, &v))
        return false;
    return v[0] >= 1 && v[0] <= 223 && v[0] != 127 && inByteRange(v[1]) && inByteRange(v[2]) && inByteRange(v[3]);
}

bool isValidLenientGateway(const QString& text)
{
    QVector<qint64> v;
    if (!lenientParts(text, &v))
        return false;
    return v[0] >= 0 && v[0] <= 223 && v[0] != 127 && inByteRange(v[1]) && inByteRange(v[2]) && inByteRange(v[3]);
}

bool isValidLenientMask(const QString& text)
{
    QVector<qint64> v;
    if (!lenientParts(text, &v))
        return false;
    return inByteRange(v[0]) && inByteRange(v[1]) && inByteRange(v[2]) && inByteRange(v[3]);
}

const char* ipConfigTextKey(uint32_t bits)
{
    // Translated in the QObject context by the window.
    if (bits & 1u)
        return QT_TRANSLATE_NOOP("QObject", "Static IP");
    if (bits & 2u)
        return QT_TRANSLATE_NOOP("QObject", "DHCP");
    return QT_TRANSLATE_NOOP("QObject", "LLA");
}

QString proposedAddressPrefix(uint32_t ip)
{
    return QString::asprintf("%d.%d.%d.", int(ip >> 24 & 0xFF), int(ip >> 16 & 0xFF), int(ip >> 8 & 0xFF));
}

QString proposedGateway(uint32_t ip)
{
    return QString::asprintf("%d.%d.%d.254", int(ip >> 24 & 0xFF), int(ip >> 16 & 0xFF), int(ip >> 8 & 0xFF));
}

}  // namespace ipchecks
