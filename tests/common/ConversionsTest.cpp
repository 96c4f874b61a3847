/*
 * Checks the conversion helpers with tables of inputs and expected results: IP addresses to and
 * from integers, integer parsing, hexadecimal formatting, and text moved between QString and
 * fixed-width byte fields. Most tests loop over a local table and print the failing input, so a
 * new case is usually one more row. The tests share no state. The text tests depend on one rule:
 * lengths count encoded bytes, not characters, and a cut falls on a character boundary.
 */
#include "ZELInterface.h"

#include <gtest/gtest.h>

#include <QTextCodec>

#include <cstring>

using namespace ZELInterface;

TEST(Conversions, strIP2IntIP)
{
    struct Case {
        const char* text;
        unsigned int expected;
    } cases[] = {
        {"192.168.1.2", 0xC0A80102u},
        {"1.2.3", 0xFFFFFFFFu},
        {"1.2.3.4.5", 0xFFFFFFFFu},
        {"...", 0u},                 // four empty parts
        {"1.2.3.256", 0x01020400u},  // the excess carries into the next byte
        {"a.b.c.d", 0u},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"", 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strIP2IntIP(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(Conversions, numIP2StrIP)
{
    EXPECT_EQ(numIP2StrIP(int(0xC0A80102u)), "192.168.1.2");
    EXPECT_EQ(numIP2StrIP(-1), "255.255.255.255");
    EXPECT_EQ(numIP2StrIP(0), "0.0.0.0");
    EXPECT_EQ(numIP2StrIP(int(strIP2IntIP("10.0.200.7"))), "10.0.200.7");
}

TEST(Conversions, string2Int)
{
    // Only a lower-case 0x at the start, after trimming spaces, selects base 16. Text that doesn't
    // parse completely, or exceeds the range of int, yields 0, the same result as a real zero.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"0x10", 16},  {" 12 ", 12},        {"12abc", 0},      {"ab0x1", 0},
        {"0X10", 0},   {"0xFFFFFFFF", 0},   {"-5", -5},        {"", 0},
        {"10", 10},    {" 0x7fffffff ", 0x7FFFFFFF}, {"2147483648", 0}, {"ff", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(string2Int(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(Conversions, toHexadecimalString)
{
    // high supplies the upper 32 bits, and low must be taken as unsigned: low 5 with high 1 pads
    // the low half to eight digits, giving 0x100000005. width is a minimum digit count, so 0xABCDE
    // keeps its five digits at width 4. Without a width, zero has no digits at all.
    struct Case {
        int low, high, width;
        const char* expected;
    } cases[] = {
        {26, 0, -1, "0x1A"},
        {int(0x80000003u), 0, -1, "0x80000003"},
        {5, 1, -1, "0x100000005"},
        {42, 0, 4, "0x002A"},
        {0, 0, -1, "0x"},
        {0, 0, 4, "0x0000"},
        {0x1234, 0, 4, "0x1234"},
        {-1, -1, -1, "0xFFFFFFFFFFFFFFFF"},
        {0xABCDE, 0, 4, "0xABCDE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toHexadecimalString(c.low, c.high, c.width), QString::fromLatin1(c.expected))
            << c.low << "," << c.high << "," << c.width;
}

TEST(Conversions, codePageTexts)
{
    // Ten Chinese characters: 20 bytes in GBK.
    const QString chinese = QString::fromUtf8("\xe5\xb7\xa5\xe4\xb8\x9a\xe7\x9b\xb8\xe6\x9c\xba\xe6\xb5\x8b\xe8\xaf\x95\xe7\x94\xa8\xe4\xbe\x8b\xe4\xb8\x80\xe4\xba\x8c");
    // The limits below rely on this size: at two bytes per character, 16 bytes hold eight
    // characters and 20 hold all ten.
    ASSERT_EQ(QTextCodec::codecForName("GBK")->fromUnicode(chinese).size(), 20);
    EXPECT_EQ(cutString(chinese, 16, "GBK"), chinese.left(8));
    EXPECT_EQ(cutString(chinese, 20, "GBK"), chinese);
    EXPECT_EQ(cutString(chinese, 99, "GBK"), chinese);
    EXPECT_EQ(cutString("abc", -3, "GBK"), QString());
    // Unknown code pages fall back to UTF-8 both ways.
    EXPECT_EQ(char2QString("\xc3\xa9t\xc3\xa9", "no-such-codec"), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(char2QString(nullptr, "GBK"), QString());
}

TEST(Conversions, string2CharFillsExactlyItsBuffer)
{
    const QString chinese = QString::fromUtf8("\xe5\xb7\xa5\xe4\xb8\x9a\xe7\x9b\xb8\xe6\x9c\xba\xe6\xb5\x8b");
    struct Case {
        QString text;
        int len;
        int expectedUsed;  // bytes written before the zero fill; -1: not pinned
    } cases[] = {
        {QStringLiteral("abc"), 16, 3},
        {QString(40, QLatin1Char('x')), 16, 16},
        {chinese, 10, 10},  // five whole characters
        {chinese, 9, 8},    // the fifth character does not fit whole: four are written
        {QString(), 8, 0},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // The fill must be non-zero, or bytes that string2Char failed to clear would pass as zero
        // padding.
        std::memset(buffer, 0x5A, sizeof buffer);  // canaries
        string2Char(c.text, buffer, c.len, "GBK");
        // Counting stops at the first zero or at len, because a full field has no terminator: 40
        // letters in 16 bytes give used = 16.
        int used = 0;
        while (used < c.len && buffer[used] != 0)
            ++used;
        EXPECT_LE(used, c.len) << c.len;
        if (c.expectedUsed >= 0) {
            EXPECT_EQ(used, c.expectedUsed) << c.len;
        }
        for (int i = used; i < c.len; ++i)
            EXPECT_EQ(buffer[i], 0) << "byte " << i << " of " << c.len;
        for (int i = c.len; i < int(sizeof buffer); ++i)
            ASSERT_EQ(buffer[i], 0x5A) << "canary " << i << " overwritten for len " << c.len;
    }
    unsigned char ubuffer[4];
    string2Uchar(QStringLiteral("abcdef"), ubuffer, 4, "GBK");
    EXPECT_EQ(std::memcmp(ubuffer, "abcd", 4), 0);
    // The buffer still holds abcd from the call above, which is what the next check compares
    // against.
    string2Char(QStringLiteral("abc"), reinterpret_cast<char*>(ubuffer), -1, "GBK");  // negative length writes nothing
    EXPECT_EQ(std::memcmp(ubuffer, "abcd", 4), 0);
}

TEST(Conversions, CutsKeepWholeCharacters)
{
    const QString chinese = QString::fromUtf8("\xe5\xb7\xa5\xe4\xb8\x9a\xe7\x9b\xb8");  // 3 characters
    const QString emoji = QString::fromUtf8("a\xf0\x9f\x98\x80");                        // 'a' and a surrogate pair
    // len is again in bytes, so the result depends on the codec: three Chinese characters take 6
    // bytes in GBK but 9 in UTF-8, where a limit of 8 keeps two. The emoji needs 4 bytes after the
    // one for 'a', so at limit 4 both halves of its surrogate pair are dropped together.
    struct Case {
        const char* codec;
        QString text;
        int len;
        QString kept;
    } cases[] = {
        {"GBK", chinese, 5, chinese.left(2)},
        {"GBK", chinese, 1, QString()},
        {"UTF-8", chinese, 8, chinese.left(2)},
        {"UTF-8", chinese, 9, chinese},
        {"UTF-8", QString::fromUtf8("\xc3\xa9\xc3\xa9\xc3\xa9"), 5, QString::fromUtf8("\xc3\xa9\xc3\xa9")},
        {"UTF-8", emoji, 4, QStringLiteral("a")},
        {"UTF-8", emoji, 5, emoji},
        {"GB2312", QStringLiteral("ab") + chinese, 4, QStringLiteral("ab") + chinese.left(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codec << " " << c.len);
        EXPECT_EQ(cutString(c.text, c.len, c.codec), c.kept);
        // The field holds the encoding of the whole characters that fit, then zeros.
        char field[16];
        std::memset(field, 0x5A, sizeof field);
        string2Char(c.text, field, c.len, c.codec);
        // Encoding the expected text gives the exact byte count where the zero padding must begin,
        // for example 4 of 5 bytes in the first case.
        const QByteArray kept = QTextCodec::codecForName(c.codec)->fromUnicode(c.kept);
        EXPECT_EQ(QByteArray(field, kept.size()), kept);
        for (int i = kept.size(); i < c.len; ++i)
            EXPECT_EQ(field[i], 0) << "byte " << i;
    }
}

TEST(Conversions, boundedDecodeStopsAtFieldWidth)
{
    // A completely filled 16-byte field followed by unrelated bytes.
    const char record[] = "ABCDEFGHIJKLMNOPtrailing";
    // The array continues past the field, so only the length argument can stop decoding at P.
    EXPECT_EQ(char2QString(record, 16, "GBK"), "ABCDEFGHIJKLMNOP");
    // The rest of the array is zero, and decoding ends at the first zero instead of returning 16
    // characters.
    const char shortField[16] = "SN123";
    EXPECT_EQ(char2QString(shortField, 16, "GBK"), "SN123");
    const unsigned char gbk[4] = {0xB9, 0xA4, 0xD2, 0xB5};  // two GBK characters, no terminator
    EXPECT_EQ(uchar2QString(gbk, 4, "GBK"), QString::fromUtf8("\xe5\xb7\xa5\xe4\xb8\x9a"));
    EXPECT_EQ(char2QString(record, 0, "GBK"), QString());
}
