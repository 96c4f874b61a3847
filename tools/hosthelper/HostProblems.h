// What the privileged helper reports, in words the calling program translates: the helper runs
// as the administrator, in the administrator's language or none, and the user reads the reasons
// in the window's language. Each report is one line, a fixed code and its arguments separated
// by tabs; arguments never hold a tab or a line break.
#pragma once

#include <QString>
#include <QStringList>

namespace HostProblems {

// The codes and their arguments.
inline const QString kRunFailed = QStringLiteral("run-failed");          // program, arguments, its output
inline const QString kNotInstalled = QStringLiteral("not-installed");    // program
inline const QString kCannotWrite = QStringLiteral("cannot-write");      // path, reason
inline const QString kCannotRemove = QStringLiteral("cannot-remove");    // path, reason
inline const QString kNoClient = QStringLiteral("no-client");            // client
inline const QString kClientNotSafe = QStringLiteral("client-not-safe");  // client
inline const QString kLibraryNotSafe = QStringLiteral("library-not-safe");  // client, library
inline const QString kLibrariesUnknown = QStringLiteral("libraries-unknown");  // client
inline const QString kNeedsAdministrator = QStringLiteral("needs-administrator");
inline const QString kNoAdapter = QStringLiteral("no-adapter");          // interface
inline const QString kVirtualLink = QStringLiteral("virtual-link");      // interface, its kind (may be empty)
inline const QString kBadValue = QStringLiteral("bad-value");            // what, value
inline const QString kNicRefused = QStringLiteral("nic-refused");        // interface, reason
inline const QString kNoNetworkAdministration = QStringLiteral("no-network-administration");  // interface
inline const QString kLastsUntilReboot = QStringLiteral("lasts-until-reboot");  // interface
inline const QString kKeptByNetworkManager = QStringLiteral("kept-by-networkmanager");  // interface

QString encode(const QString& code, const QStringList& arguments = QStringList());
// The reports of several lines (the helper's output), each in the user's language; a line of
// no known code is kept as it is.
QString describe(const QString& lines);
QString describeLine(const QString& line);

}  // namespace HostProblems
