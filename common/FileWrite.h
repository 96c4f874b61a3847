// Replacing a file whole or not at all: the bytes go to a temporary file beside the
// target, which is renamed over it only once every byte is on disk. A write that falls
// short (a full disk, a file size limit) is seen as such: Qt's buffered writes would
// report it as success and rename half a file into place.
#pragma once

#include "DORVCommonExport.h"

#include <QByteArray>
#include <QString>

namespace ZELInterface {

// True when `path` now holds exactly `bytes`; otherwise the earlier file, if any, is left as
// it was and `error` (when given) says why, in the interface's language where Qt has the words.
DORVCOMMON_EXPORT bool writeFileWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr);

}  // namespace ZELInterface
