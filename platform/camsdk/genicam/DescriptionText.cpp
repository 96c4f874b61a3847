#include "DescriptionText.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QTextCodec>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace wox {
namespace genicam {
namespace {

const char kUtf8Bom[] = "\xEF\xBB\xBF";

// The declaration's encoding in a text whose declaration (if any) is ASCII: its value, where
// it stands and how long it is; "" and -1 when the text says none.
QString declaredEncoding(const QString& text, int from, int& start, int& length)
{
    start = -1;
    length = 0;
    if (!text.midRef(from, 5).startsWith(QLatin1String("<?xml")))
        return QString();
    const int end = text.indexOf(QLatin1String("?>"), from);
    if (end < 0 || end - from >= 512)
        return QString();
    // Never destroyed, as the SDK's threads may read a description while the program exits.
    static const QRegularExpression* encoding =
        new QRegularExpression(QStringLiteral("\\sencoding\\s*=\\s*([\"'])([^\"']*)\\1"));
    const QRegularExpressionMatch match = encoding->match(text.mid(from, end - from));
    if (!match.hasMatch())
        return QString();
    start = from + match.capturedStart(2);
    length = match.capturedLength(2);
    return match.captured(2).trimmed();
}

// The text as UTF-8, its declaration's encoding (at `start`, `length` characters) made "UTF-8".
std::string asUtf8(QString text, int start, int length)
{
    if (start >= 0)
        text.replace(start, length, QStringLiteral("UTF-8"));
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

enum class Wide { No, LittleEndian, BigEndian, LittleEndian32, BigEndian32 };

// Whether the text is one of 16 or 32 bits a character: its first character "<" (or a byte
// order mark) has zero bytes. A 32-bit mark is told first: its little-endian one begins as
// the 16-bit one does.
Wide wideText(const std::string& bytes)
{
    if (bytes.size() < 2)
        return Wide::No;
    const auto at = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0xFFu; };
    const unsigned char a = at(0);
    const unsigned char b = at(1);
    if (bytes.size() >= 4) {
        if ((a == 0xFF && b == 0xFE && at(2) == 0 && at(3) == 0) || (a != 0 && a < 0x80 && b == 0 && at(2) == 0 && at(3) == 0))
            return Wide::LittleEndian32;
        if ((a == 0 && b == 0 && at(2) == 0xFE && at(3) == 0xFF) || (a == 0 && b == 0 && at(2) == 0 && at(3) != 0 && at(3) < 0x80))
            return Wide::BigEndian32;
    }
    if ((a == 0xFF && b == 0xFE) || (a != 0 && a < 0x80 && b == 0))
        return Wide::LittleEndian;
    if ((a == 0xFE && b == 0xFF) || (a == 0 && b != 0 && b < 0x80))
        return Wide::BigEndian;
    return Wide::No;
}

// A text of 32 bits a character: read as its byte order mark says. "" and `refusal` set
// without one (the order and encoding of its bytes would be a guess), or when its
// declaration names another encoding, or on a value that is no character.
std::string wide32ToUtf8(const std::string& bytes, Wide order, std::string& how, std::string& refusal)
{
    const bool little = order == Wide::LittleEndian32;
    const std::string name = little ? "UTF-32LE" : "UTF-32BE";
    const auto unit = [&](size_t i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + i);
        return little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                      : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
    };
    const bool marked = unit(0) == 0xFEFF;
    if (!marked) {
        refusal = "a text of 32 bits a character (" + name + " by its first character) without a byte order mark";
        return std::string();
    }
    size_t end = bytes.size() & ~size_t(3);
    // A camera's memory past the text, or the terminating zero Aravis adds, is no character.
    while (end >= 8 && unit(end - 4) == 0)
        end -= 4;
    QString text;
    text.reserve(int(std::min<size_t>(end / 4, size_t(1) << 28)));
    for (size_t i = 4; i + 3 < end; i += 4) {
        const uint32_t code = unit(i);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            refusal = "a text in " + name + " with a value that is no character (0x" +
                      QString::number(code, 16).toStdString() + " at byte " + std::to_string(i) + ")";
            return std::string();
        }
        if (QChar::requiresSurrogates(code)) {
            text.append(QChar(QChar::highSurrogate(code)));
            text.append(QChar(QChar::lowSurrogate(code)));
        } else {
            text.append(QChar(ushort(code)));
        }
    }
    int start = -1;
    int length = 0;
    const QString declared = declaredEncoding(text, 0, start, length);
    if (!declared.isEmpty() && !declared.startsWith(QLatin1String("UTF-32"), Qt::CaseInsensitive) &&
        !declared.startsWith(QLatin1String("UCS-4"), Qt::CaseInsensitive)) {
        refusal = "a text of 32 bits a character (" + name + ") whose declaration says it is " + declared.toStdString();
        return std::string();
    }
    how = "a text in " + name + " with a byte order mark, read as such";
    return asUtf8(text, start, length);
}

// A text of 16 bits a character: read as its byte order mark says, or, without one, as its
// declaration says it is UTF-16 (in the order its first character shows). "" and `refusal`
// set when it says neither: bytes whose order and encoding are a guess.
std::string wideToUtf8(const std::string& bytes, Wide order, std::string& how, std::string& refusal)
{
    const bool marked = (static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) ||
                        (static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF);
    const bool little = order == Wide::LittleEndian;
    size_t end = bytes.size() & ~size_t(1);
    // A camera's memory past the text, or the terminating zero Aravis adds, is no character.
    while (end >= 2 && bytes[end - 1] == '\0' && bytes[end - 2] == '\0')
        end -= 2;
    const size_t from = marked ? 2 : 0;
    QString text;
    text.reserve(int((end - from) / 2));
    for (size_t i = from; i + 1 < end; i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[i + (little ? 0 : 1)]);
        const auto hi = static_cast<unsigned char>(bytes[i + (little ? 1 : 0)]);
        text.append(QChar(ushort(lo | (hi << 8))));
    }
    int start = -1;
    int length = 0;
    const QString declared = declaredEncoding(text, 0, start, length);
    const QString order16 = little ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-16BE");
    const bool saysUtf16 = declared.compare(QLatin1String("UTF-16"), Qt::CaseInsensitive) == 0 ||
                           declared.compare(order16, Qt::CaseInsensitive) == 0;
    if (!marked && !saysUtf16) {
        refusal = "a text of 16 bits a character (" + order16.toStdString() +
                  " by its first character) with neither a byte order mark nor a declaration saying so";
        return std::string();
    }
    if (!declared.isEmpty() && !declared.startsWith(QLatin1String("UTF-16"), Qt::CaseInsensitive)) {
        refusal = "a text of 16 bits a character (" + order16.toStdString() + ") whose declaration says it is " +
                  declared.toStdString();
        return std::string();
    }
    // Unpaired surrogates are no characters: the XML check refuses the text with the place.
    how = "a text in " + order16.toStdString() + (marked ? " with a byte order mark" : "") + ", read as such";
    return asUtf8(text, start, length);
}

// Whether the bytes are UTF-8 as an XML parser takes it: well-formed sequences, none longer
// than needed, no surrogate and nothing past U+10FFFF.
bool isUtf8(const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        // ASCII, most of every description, eight bytes at a time.
        uint64_t word = 0;
        if (n - i >= 8 && (std::memcpy(&word, p + i, 8), (word & 0x8080808080808080ull) == 0)) {
            i += 8;
            continue;
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t more = 0;
        unsigned int code = 0;
        unsigned int least = 0;
        if ((c & 0xE0) == 0xC0) {
            more = 1, code = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, code = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, code = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (n - i - 1 < more)
            return false;
        for (size_t k = 1; k <= more; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

}  // namespace

std::string utf32Order(const std::string& bytes)
{
    const Wide wide = wideText(bytes);
    return wide == Wide::LittleEndian32 ? "UTF-32LE" : wide == Wide::BigEndian32 ? "UTF-32BE" : "";
}

size_t descriptionLength(const char* bytes, size_t size)
{
    if (bytes == nullptr)
        return 0;
    if (wideText(std::string(bytes, std::min<size_t>(size, 4))) != Wide::No)
        return size;
    return strnlen(bytes, size);
}

std::string utf8Description(const std::string& bytes, std::string& how, std::string* refusal)
{
    how.clear();
    if (refusal)
        refusal->clear();
    const Wide wide = wideText(bytes);
    if (wide != Wide::No) {
        std::string why;
        std::string text = wide == Wide::LittleEndian32 || wide == Wide::BigEndian32 ? wide32ToUtf8(bytes, wide, how, why)
                                                                                     : wideToUtf8(bytes, wide, how, why);
        if (!why.empty() && refusal)
            *refusal = why;
        return why.empty() ? text : bytes;
    }
    const size_t bom = bytes.compare(0, 3, kUtf8Bom) == 0 ? 3 : 0;
    // The declaration is ASCII in every 8-bit encoding a camera uses for its description.
    int encodingStart = -1;
    int encodingLength = 0;
    const QString declared = declaredEncoding(QString::fromLatin1(bytes.data(), int(std::min<size_t>(bytes.size(), 600))),
                                              int(bom), encodingStart, encodingLength);
    const bool saysUtf8 = declared.isEmpty() || declared.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 ||
                          declared.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0;
    QTextCodec* codec = nullptr;
    if (saysUtf8) {
        if (isUtf8(bytes))
            return bytes;
        // Not what it says, or says nothing: the 8-bit text of the Windows tools that made it.
        codec = QTextCodec::codecForName("windows-1252");
        how = declared.isEmpty() ? "a text that does not say its encoding and is not UTF-8, read as Windows-1252"
                                 : "a text that says it is UTF-8 and is not, read as Windows-1252";
    } else {
        codec = QTextCodec::codecForName(declared.toLatin1());
        // A text that says it is of 16 or 32 bits a character and is not (it has no zero byte
        // in its first character), or one no codec knows, is refused by the XML check with the
        // reason.
        if (codec == nullptr || declared.contains(QLatin1String("16")) || declared.contains(QLatin1String("32")))
            return bytes;
        how = "a text in " + declared.toStdString() + ", read as such";
    }
    if (codec == nullptr)
        return bytes;
    const QByteArray raw = QByteArray::fromRawData(bytes.data() + bom, int(bytes.size() - bom));
    // The declaration is ASCII: its characters stand where its bytes stood.
    return asUtf8(codec->toUnicode(raw), encodingStart < 0 ? -1 : encodingStart - int(bom), encodingLength);
}

}  // namespace genicam
}  // namespace wox
