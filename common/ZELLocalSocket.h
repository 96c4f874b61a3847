// Where the suite's local sockets live: every program that listens on one or talks to
// one asks here for its path. All of them sit in the user's private runtime folder, so
// another local user can neither take a name first (and make a tool believe it already
// runs) nor listen in a tool's place and receive what is meant for it.
#pragma once

#include "DORVCommonExport.h"

#include <QByteArray>
#include <QString>

namespace ZELLocalSocket {

// The private folder of this user's sockets: "<XDG_RUNTIME_DIR>/DORV" when that runtime
// folder is a folder of this user closed to everybody else, otherwise
// "<temporary folder>/dorv-runtime-<uid>". Created with mode 0700 when missing. Empty when
// no such folder can be had (a name already taken by something that is not a folder of
// this user with mode 0700 is never used): the caller then does without the socket.
DORVCOMMON_EXPORT QString runtimeFolder();

// "<runtime folder>/<name>"; empty when there is no private folder or `name` is not a plain
// file name. Socket addresses hold at most 107 bytes: a path that would be longer takes a
// short name derived from `name` in the same folder, and where even that does not fit, the
// private folder "/tmp/dorv-runtime-<uid>". Every caller asking for `name` gets the same path.
DORVCOMMON_EXPORT QString path(const QString& name);

// Sends one request line to the socket at `socketPath` and, when `answer` is given, waits
// for one answer line. False when nobody listens there (or the path is empty). Any thread.
DORVCOMMON_EXPORT bool sendRequest(const QString& socketPath, const QByteArray& request, QString* answer,
                                   int timeoutMs);

}  // namespace ZELLocalSocket
