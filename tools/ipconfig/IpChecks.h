// Checks of dotted IPv4 texts typed by the user, and the IP configuration texts.
#pragma once

#include <QString>

#include <cstdint>

namespace ipchecks {

// Strict checks of the window's editors: four non-empty parts of digits only, each at
// most 255. Address: first part 1-223 and not 127. Gateway: first part below 224 and
// not 127. Mask: exactly 255.255.255.0, 255.255.0.0 or 255.0.0.0.
bool isValidIpAddress(const QString& text);
bool isValidGateway(const QString& text);
bool isValidSubnetMask(const QString& text);

// The prefix length of a subnet mask a camera can use: strict dotted text whose ones are
// contiguous from the left, 1 to 30 of them (a /31 or /32 leaves no room for hosts).
// -1 for anything else.
int maskPrefixLength(const QString& text);
// The address of strict dotted text (first octet in the high byte); false when it is not one.
bool parseAddress(const QString& text, uint32_t* address);

// Lenient checks of the single-camera dialog: four parts, the first
// not empty; a part that is empty or not a number reads as 0; a negative part or a number
// above 255 fails. Start address: first part 1-223, not 127. Gateway: first part 0-223,
// not 127. Mask: every part 0-255. A start address must not end with its dot.
bool isValidStartIp(const QString& text);
bool isValidLenientGateway(const QString& text);
bool isValidLenientMask(const QString& text);

// "Static IP", "DHCP" or "LLA" of a camera's current IP configuration bits.
const char* ipConfigTextKey(uint32_t ipConfigBits);

// "a.b.c." and "a.b.c.254" of a host adapter address, the proposals for a camera.
QString proposedAddressPrefix(uint32_t hostIp);
QString proposedGateway(uint32_t hostIp);

}  // namespace ipchecks
