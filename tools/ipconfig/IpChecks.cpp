/*
 * Checks the static address settings and the camera name a user types, and words the first problem
 * found; an empty SettingProblem means no objection. The address and mask checks rest on
 * strictParts(), which accepts nothing but four decimal octets. staticSettingProblem() looks at
 * each field alone before it compares them, because the subnet arithmetic needs a valid prefix
 * length. Addresses are handled as numbers with the first octet in the high byte.
 */
#include "IpChecks.h"

#include "CameraCodePage.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextCodec>
#include <QVector>

namespace ipchecks {

namespace {

bool strictParts(const QString& text, QVector<unsigned>* values)
{
    if (text.isEmpty())
        return false;
    // Empty parts are kept so that "1.2.3.4." counts five parts and is refused; skipping them
    // would let it through.
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty())
            return false;
        // toUInt() by itself would also take a sign or spaces around the number, such as "+1".
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        bool ok = false;
        // Read in base 10, so "010" is 10; `ok` turns false when the digits overflow an unsigned.
        const unsigned value = part.toUInt(&ok);
        if (!ok || value > 255)
            return false;
        values->append(value);
    }
    return true;
}

uint32_t networkOf(uint32_t address, int prefix)
{
    return address & ~((1u << (32 - prefix)) - 1u);
}

// The subnet's own address or its broadcast address: no camera can have either.
bool isSubnetOrBroadcast(uint32_t address, int prefix)
{
    // Prefix 30 leaves two host bits, 0 to 3: last octets 4 and 7 are refused, 5 and 6 pass.
    const uint32_t hostBits = (1u << (32 - prefix)) - 1u;
    return (address & hostBits) == 0 || (address & hostBits) == hostBits;
}

}  // namespace

bool isValidIpAddress(const QString& text)
{
    QVector<unsigned> v;
    return strictParts(text, &v) && v[0] >= 1 && v[0] <= 223 && v[0] != 127;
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

bool isValidStaticAddress(const QString& text)
{
    return isValidIpAddress(text);
}

bool isValidStaticGateway(const QString& text)
{
    return text == QLatin1String("0.0.0.0") || isValidIpAddress(text);
}

bool isValidStaticMask(const QString& text)
{
    return maskPrefixLength(text) > 0;
}

SettingProblem staticSettingProblem(const QString& addressText, const QString& maskText, const QString& gatewayText,
                                    const QString& addressCaption, const QString& maskCaption,
                                    const QString& gatewayCaption)
{
    const auto problem = [](IpField field, const QString& caption, const QString& why) {
        return SettingProblem{field, caption + QLatin1Char(' ') + why};
    };
    if (!isValidStaticAddress(addressText))
        return problem(IpField::Address, addressCaption,
                       QCoreApplication::translate(
                           "IpChecks", "enter four numbers from 0 to 255, the first from 1 to 223 and not 127."));
    if (!isValidStaticMask(maskText))
        return problem(IpField::Mask, maskCaption,
                       QCoreApplication::translate(
                           "IpChecks", "the mask must be ones followed by zeros, such as 255.255.255.0."));
    if (!isValidStaticGateway(gatewayText))
        return problem(IpField::Gateway, gatewayCaption,
                       QCoreApplication::translate(
                           "IpChecks", "enter an address of the camera's subnet, or 0.0.0.0 for none."));
    uint32_t address = 0;
    uint32_t gateway = 0;
    // The results need no test: the checks above have already parsed the same texts.
    parseAddress(addressText, &address);
    parseAddress(gatewayText, &gateway);
    const int prefix = maskPrefixLength(maskText);
    const QString edge = QCoreApplication::translate(
        "IpChecks", "%1 is the address of the subnet itself or its broadcast address.");
    if (isSubnetOrBroadcast(address, prefix))
        return problem(IpField::Address, addressCaption, edge.arg(addressText));
    // No gateway was given, so the subnet tests below do not apply.
    if (gateway == 0)
        return {};
    if (networkOf(gateway, prefix) != networkOf(address, prefix))
        return problem(IpField::Gateway, gatewayCaption,
                       QCoreApplication::translate("IpChecks", "%1 is not in the subnet of the camera's address.")
                           .arg(gatewayText));
    if (isSubnetOrBroadcast(gateway, prefix))
        return problem(IpField::Gateway, gatewayCaption, edge.arg(gatewayText));
    return {};
}

SettingProblem userIdProblem(const QString& text, const QString& caption)
{
    QTextCodec* codec = cameracodepage::codec();
    QStringList refused;
    // Characters are tried one at a time so that the message can name just the refused ones, each
    // once. Without a codec nothing is refused.
    for (const QString& character : cameracodepage::characters(text))
        if (codec && !codec->canEncode(character) && !refused.contains(character))
            refused << character;
    if (refused.isEmpty())
        return {};
    return SettingProblem{IpField::UserId,
                          caption + QLatin1Char(' ') +
                              QCoreApplication::translate("IpChecks",
                                                          "the camera cannot store %1 in its name; use other "
                                                          "letters.")
                                  .arg(QStringLiteral("\"") + refused.join(QString()) + QStringLiteral("\""))};
}

const char* ipConfigTextKey(uint32_t bits)
{
    // Translated in the QObject context by the window.
    if (bits & 1u)
        return QT_TRANSLATE_NOOP("QObject", "Static IP");
    // Bit 0 was tested first, so 3 gives "Static IP"; with neither bit set, 0 included, the answer
    // is "LLA".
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
