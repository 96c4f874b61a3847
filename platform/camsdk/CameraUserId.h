// A camera's user-defined name as the camera keeps it: bytes of the "GBK" code page in a
// 16-byte field (the device information's, and the DeviceUserID register's). The suite's
// programs fill at most 15 of them, so that a zero byte always ends the name, and cut a name
// only between characters. The simulated cameras take the names of their settings file the
// same way.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextCodec;

namespace camerauserid {

constexpr char kCodecName[] = "GBK";
constexpr int kFieldBytes = 16;
constexpr int kTextBytes = kFieldBytes - 1;

// The code page's codec; null where Qt has none.
QTextCodec* codec();
// The characters of `text`, a surrogate pair as one.
QStringList characters(const QString& text);
// The longest start of `text` whose whole characters take at most `bytes` bytes of the code
// page; a character it has no bytes for goes out as one byte, "?".
QString fit(const QString& text, int bytes = kTextBytes);
// The bytes of fit(text, bytes) in the code page.
QByteArray encodeFitted(const QString& text, int bytes = kTextBytes);

}  // namespace camerauserid
