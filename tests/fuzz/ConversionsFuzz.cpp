// The common library's conversions between texts, numbers and the SDK's fixed-width fields.
#include "FuzzSupport.h"
#include "ZELInterface.h"

#include <QTextCodec>

#include <cstring>
#include <memory>

namespace {

const char* const kCodecs[] = {"GBK", "UTF-8", "GB2312", "ISO-8859-1", "no-such-codec"};

QTextCodec* codecOf(const char* name)
{
    QTextCodec* codec = QTextCodec::codecForName(name);
    return codec ? codec : QTextCodec::codecForName("UTF-8");
}

// True when `part` is `whole` cut after some of its characters (a surrogate pair is one).
bool isWholeCharacterPrefix(const QString& part, const QString& whole)
{
    if (!whole.startsWith(part))
        return false;
    const int n = part.size();
    return n == 0 || n == whole.size() || !(whole.at(n - 1).isHighSurrogate() && whole.at(n).isLowSurrogate());
}

void checkFieldConversions(dorvfuzz::Input& in)
{
    const char* codecName = kCodecs[in.range(0, int(sizeof kCodecs / sizeof kCodecs[0]) - 1)];
    const int len = in.range(-2, 300);
    const QString text = in.flag() ? QString::fromUtf8(in.bytes(in.range(0, 400))) : in.units(in.range(0, 200));
    QTextCodec* codec = codecOf(codecName);

    const QString cut = ZELInterface::cutString(text, len, codecName);
    FUZZ_CHECK(isWholeCharacterPrefix(cut, text), QStringLiteral("cutString(%1, %2)").arg(text).arg(len));
    FUZZ_CHECK(codec->fromUnicode(cut).size() <= qMax(len, 0) || cut == text, cut);

    // The buffer has exactly `len` bytes: a write past it is caught.
    const int size = qMax(len, 0);
    std::unique_ptr<char[]> field(new char[size + 1]);
    std::memset(field.get(), 0x5A, size_t(size) + 1);
    ZELInterface::string2Char(text, field.get(), len, codecName);
    if (len < 0)
        return;
    FUZZ_CHECK(field[size] == 0x5A, QStringLiteral("byte after the field written"));
    // The field holds the encoding of the text's first k whole characters (a surrogate pair
    // is one), for the largest k that fits, then zeros.
    const QByteArray written(field.get(), size);
    QByteArray expected;
    for (int k = 0; k <= text.size(); ++k) {
        if (k > 0 && k < text.size() && text.at(k - 1).isHighSurrogate() && text.at(k).isLowSurrogate())
            continue;
        const QByteArray prefix = codec->fromUnicode(text.left(k));
        if (prefix.size() > size)
            break;
        expected = prefix;
    }
    expected += QByteArray(size - expected.size(), '\0');
    FUZZ_CHECK(written == expected, QStringLiteral("string2Char(%1, %2) wrote %3, not %4")
                                        .arg(QString::fromLatin1(codecName))
                                        .arg(len)
                                        .arg(QString::fromLatin1(written.toHex()), QString::fromLatin1(expected.toHex())));

    // A fixed-width field read back is never read past its width.
    const QString back = ZELInterface::char2QString(field.get(), size, codecName);
    FUZZ_CHECK(back.size() <= size, back);
}

void checkNumbers(dorvfuzz::Input& in)
{
    const QString text = QString::fromLatin1(in.bytes(in.range(0, 24)));
    ZELInterface::string2Int(text);
    const int low = int(in.u32());
    const int high = int(in.u32());
    const int width = in.range(-1, 20);
    const QString hex = ZELInterface::toHexadecimalString(low, high, width);
    FUZZ_CHECK(hex.startsWith(QLatin1String("0x")), hex);

    const quint32 ip = in.u32();
    FUZZ_CHECK(ZELInterface::strIP2IntIP(ZELInterface::numIP2StrIP(int(ip))) == ip,
               ZELInterface::numIP2StrIP(int(ip)));
    ZELInterface::strIP2IntIP(text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dorvfuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dorvfuzz::Input in(data, size);
    if (in.flag())
        checkNumbers(in);
    else
        checkFieldConversions(in);
    return 0;
}
