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

// Text as a camera sent it, whatever it is in: UTF-8, bytes of the code page, or bytes of
// neither (read as Latin-1: any byte is a character). `codePageFirst`: bytes that read both
// ways are the code page's (a user-defined name, which the suite writes in it); else UTF-8's.
// Control characters become replacement characters.
QString fromCamera(const QByteArray& bytes, bool codePageFirst);
// Whether the bytes are text of the code page, or of UTF-8, as they stand: decoded and
// encoded again they are the same bytes.
bool isCodePage(const QByteArray& bytes);
bool isUtf8(const QByteArray& bytes);
// The longest start of `text` whose whole characters take at most `bytes` bytes of UTF-8, in UTF-8.
QByteArray utf8Fitted(const QString& text, int bytes);

}  // namespace cameracodepage
