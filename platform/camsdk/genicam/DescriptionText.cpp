#include "DescriptionText.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QTextCodec>

namespace wox {
namespace genicam {
namespace {

const char kUtf8Bom[] = "\xEF\xBB\xBF";

// Whether the bytes are UTF-8 as an XML parser takes it: well-formed sequences, none longer
// than needed, no surrogate and nothing past U+10FFFF.
bool isUtf8(const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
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

std::string utf8Description(const std::string& bytes, std::string& how)
{
    how.clear();
    const size_t bom = bytes.compare(0, 3, kUtf8Bom) == 0 ? 3 : 0;
    // The declaration is ASCII in every encoding a camera uses for its description.
    QString declared;
    int encodingStart = -1;
    int encodingLength = 0;
    if (bytes.compare(bom, 5, "<?xml") == 0) {
        const size_t end = bytes.find("?>", bom);
        if (end != std::string::npos && end - bom < 512) {
            const QString declaration = QString::fromLatin1(bytes.data() + bom, int(end - bom));
            static const QRegularExpression encoding(QStringLiteral("\\sencoding\\s*=\\s*([\"'])([^\"']*)\\1"));
            const QRegularExpressionMatch match = encoding.match(declaration);
            if (match.hasMatch()) {
                declared = match.captured(2).trimmed();
                encodingStart = int(bom) + match.capturedStart(2);
                encodingLength = match.capturedLength(2);
            }
        }
    }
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
        // A text of 16 or 32 bits a character was cut at its first zero byte on its way here;
        // one no codec knows is refused by the XML check with the reason.
        if (codec == nullptr || declared.contains(QLatin1String("16")) || declared.contains(QLatin1String("32")))
            return bytes;
        how = "a text in " + declared.toStdString() + ", read as such";
    }
    if (codec == nullptr)
        return bytes;
    const QByteArray raw = QByteArray::fromRawData(bytes.data() + bom, int(bytes.size() - bom));
    QString text = codec->toUnicode(raw);
    if (encodingStart >= 0) {
        // The declaration is ASCII: its characters stand where its bytes stood.
        text.replace(encodingStart - int(bom), encodingLength, QStringLiteral("UTF-8"));
    }
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

}  // namespace genicam
}  // namespace wox
