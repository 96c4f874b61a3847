// Checks of dotted IPv4 texts typed by the user, and the IP configuration texts.
#pragma once

#include <QString>

#include <cstdint>

namespace ipchecks {

// Strict dotted text: four non-empty parts of digits only, each at most 255, the first
// from 1 to 223 and not 127.
bool isValidIpAddress(const QString& text);

// The prefix length of a subnet mask a camera can use: strict dotted text whose ones are
// contiguous from the left, 1 to 30 of them (a /31 or /32 leaves no room for hosts).
// -1 for anything else.
int maskPrefixLength(const QString& text);
// The address of strict dotted text (first octet in the high byte); false when it is not one.
bool parseAddress(const QString& text, uint32_t* address);

// The static setting a camera may be given: the address a host address of its subnet, the
// mask contiguous, the gateway 0.0.0.0 (none) or a host address of the same subnet.
// `field` names the editor at fault; `text` says why, after that editor's caption.
enum class IpField { None, Address, Mask, Gateway, UserId };
struct SettingProblem {
    IpField field = IpField::None;
    QString text;  // empty when nothing is wrong
};
SettingProblem staticSettingProblem(const QString& address, const QString& mask, const QString& gateway,
                                    const QString& addressCaption, const QString& maskCaption,
                                    const QString& gatewayCaption);
bool isValidStaticAddress(const QString& text);
bool isValidStaticGateway(const QString& text);
bool isValidStaticMask(const QString& text);

// The problem of a camera's user-defined name with characters its code page has no bytes for
// (CameraUserId.h), after `caption`.
SettingProblem userIdProblem(const QString& text, const QString& caption);

// "Static IP", "DHCP" or "LLA" of a camera's current IP configuration bits.
const char* ipConfigTextKey(uint32_t ipConfigBits);

// "a.b.c." and "a.b.c.254" of a host adapter address, the proposals for a camera.
QString proposedAddressPrefix(uint32_t hostIp);
QString proposedGateway(uint32_t hostIp);

}  // namespace ipchecks
