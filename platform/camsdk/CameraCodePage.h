// The code page of the text a camera keeps: the model name, serial number and user-defined
// name of its device information, its string features. Every program of the suite reads and
// writes that text through this one name; the fixed-width fields are filled in whole
// characters, never cut inside one.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextCodec;

namespace cameracodepage {

constexpr char kName[] = "GBK";

// The code page's codec; null where Qt has none.
QTextCodec* codec();
// The characters of `text`, a surrogate pair as one.
QStringList characters(const QString& text);
// The longest start of `text` whose whole characters take at most `bytes` bytes of the code
// page; a character it has no bytes for goes out as one byte, "?".
QString fit(const QString& text, int bytes);
// The bytes of fit(text, bytes) in the code page.
QByteArray encodeFitted(const QString& text, int bytes);

}  // namespace cameracodepage
