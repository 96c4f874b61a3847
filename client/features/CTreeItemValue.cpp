/*
 * Turns feature values into display text and creates the holder for a feature type. For integers,
 * GetRepresentation first picks a notation from the XML's representation and the node's name, and
 * toString then formats the value accordingly. The stored values are not changed by any of this.
 */
#include "CTreeItemValue.h"

#include "QFunction.h"
#include "ZELInterface.h"

#include <QLatin1String>

QString CTreeBooleanItemValue::toString() const
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString CTreeFloatItemValue::toString() const
{
    // Always two decimals: 1234.5 reads "1234.50" and 0.004 reads "0.00".
    return QString::number(double(value), 'f', 2);
}

IntegerRepresentation CTreeIntergerItemValue::GetRepresentation() const
{
    // Any other representation is decimal, whatever the node's name.
    if (representation != QLatin1String("HexNumber") && representation != QLatin1String("IPV4Address")
        && representation != QLatin1String("MACAddress"))
        return INT_REPRESENTATION_DECIMAL;
    static const char* const kAddressNodes[] = {
        "GevCurrentIPAddress",    "GevCurrentSubnetMask",        "GevCurrentDefaultGateway",
        "GevPersistentIPAddress", "GevPersistentSubnetMask", "GevPersistentDefaultGateway",
        "GevSCDA",
    };
    bool addressNode = false;
    for (const char* node : kAddressNodes)
        addressNode = addressNode || name == QLatin1String(node);
    // For the listed nodes the name outweighs the representation: GevCurrentIPAddress given as
    // HexNumber still reads as an IP address, while an unlisted node given as HexNumber reads as
    // hex.
    if (!addressNode && representation != QLatin1String("IPV4Address")) {
        if (name == QLatin1String("GevMACAddress") || representation == QLatin1String("MACAddress"))
            return INT_REPRESENTATION_MAC;
        return INT_REPRESENTATION_HEX;
    }
    if (name == QLatin1String("GevCurrentSubnetMask") || name == QLatin1String("GevPersistentSubnetMask"))
        return INT_REPRESENTATION_MASK;
    return INT_REPRESENTATION_IPV4;
}

QString CTreeIntergerItemValue::toString() const
{
    int64_t v = value;
    // Only the text is limited: 12 in a range of 0 to 10 reads "10".
    if (v < minimum)
        v = minimum;
    else if (v >= maximum)
        v = maximum;
    switch (GetRepresentation()) {
    case INT_REPRESENTATION_IPV4:
    case INT_REPRESENTATION_MASK:
        return ZELInterface::numIP2StrIP(int(uint32_t(uint64_t(v) & 0xFFFFFFFFu)));
    case INT_REPRESENTATION_MAC:
        return QFunction::MacToString(uint64_t(v) & 0xFFFFFFFFFFFFull);
    case INT_REPRESENTATION_HEX:
        return QFunction::ToHexString(uint32_t(uint64_t(v) & 0xFFFFFFFFu));
    default:
        return QString::number(v);
    }
}

// Type names are compared exactly, including case. An unknown or empty type gets the plain base
// holder, so the result is not null; the caller owns it.
CTreeItemValue* CreateItemValue(const QString& type)
{
    if (type == QLatin1String("Boolean"))
        return new CTreeBooleanItemValue;
    if (type == QLatin1String("Command"))
        return new CTreeCommandItemValue;
    if (type == QLatin1String("Integer"))
        return new CTreeIntergerItemValue;
    if (type == QLatin1String("Enumeration"))
        return new CTreeEnumationItemValue;
    if (type == QLatin1String("Float"))
        return new CTreeFloatItemValue;
    if (type == QLatin1String("StringReg"))
        return new CTreeStringItemValue;
    return new CTreeItemValue;
}
