// Aravis's fake GigE Vision camera serving descriptions as field cameras ship them (OddDescriptions.h):
// every odd feature reads, writes where it is writable and refuses what it must refuse through
// the SDK, whether the description comes plain, zipped, with a byte order mark, a DOCTYPE or
// the other schema version; a broken description is refused at open with its reason, quickly.
#include "AravisFixture.h"
#include "GvcpTestCamera.h"
#include "OddDescriptions.h"

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kFirstUrlRegister = 0x200;
constexpr uint32_t kDescriptionAddress = 0x10000;  // where the fake camera keeps its description

// Writes `data` (a multiple of 4 bytes) into the fake camera's memory with a GVCP WRITEMEM of
// our own, as a camera's maker writes its URL register: no program holds the camera meanwhile.
bool writeCameraMemory(uint32_t address, QByteArray data)
{
    while (data.size() % 4)
        data.append('\0');
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(3956);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray packet;
    const uint16_t length = uint16_t(4 + data.size());
    packet.append(char(0x42)).append(char(0x01)).append(char(0x00)).append(char(0x86));
    packet.append(char(length >> 8)).append(char(length & 0xFF)).append(char(0x12)).append(char(0x34));
    for (int shift = 24; shift >= 0; shift -= 8)
        packet.append(char(address >> shift));
    packet.append(data);
    bool acknowledged = false;
    for (int attempt = 0; attempt < 5 && !acknowledged; ++attempt) {
        ::sendto(fd, packet.constData(), size_t(packet.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 1000 * dorvtest::waitScale()) == 1) {
            unsigned char answer[64];
            const ssize_t got = ::recv(fd, answer, sizeof answer, 0);
            acknowledged = got >= 8 && answer[0] == 0 && answer[1] == 0 && answer[2] == 0x00 && answer[3] == 0x87;
        }
    }
    ::close(fd);
    return acknowledged;
}

class AravisOddDescriptionTest : public AravisTest
{
protected:
    QByteArray fakeDescription() { return dorvtest::fakeCameraDescription(m_fake); }

    // Starts the fake camera serving `content`; `urlName` (when given) is the file name its URL
    // register then names, as a camera storing a zipped description names it.
    ::testing::AssertionResult startServing(const QByteArray& content, const QByteArray& urlName = QByteArray())
    {
        const QString file = homePath() + "/served-description";
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            return ::testing::AssertionFailure() << "cannot write " << file.toStdString();
        out.close();
        const QString why = m_fake.start(QStringLiteral("GV01"), {QStringLiteral("-g"), file});
        if (!why.isEmpty())
            return ::testing::AssertionFailure() << why.toStdString();
        if (!urlName.isEmpty()) {
            const QByteArray url = "Local:" + urlName + ";" + QByteArray::number(kDescriptionAddress, 16) + ";" +
                                   QByteArray::number(content.size(), 16);
            if (!writeCameraMemory(kFirstUrlRegister, url + QByteArray(4, '\0')))
                return ::testing::AssertionFailure() << "the fake camera does not take its new URL";
        }
        return waitForCamera("GV01", m_fakeInfo);
    }

    static uint64_t registerOf(WOX_HANDLE h, uint32_t address, int bytes = 4)
    {
        unsigned char b[8] = {};
        EXPECT_EQ(WOX_CC_PortRead(WOX_CC_GetTlProxy(h), address, b, bytes), 0);
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | b[i];
        return v;
    }

    // Every odd feature through the SDK, as an application uses it.
    void checkOddFeatures(WOX_HANDLE h)
    {
        // Limits and increment read through other nodes, and following them.
        ASSERT_EQ(WOX_CC_SetIntValueEx(h, "OddLimit", 4096), 0);
        WOX_CC_INTVALUE_EX indirect{};
        ASSERT_EQ(WOX_CC_GetIntValueEx(h, "OddIndirect", &indirect), 0);
        EXPECT_EQ(indirect.nMin, 16);
        EXPECT_EQ(indirect.nMax, 4096);
        EXPECT_EQ(indirect.nInc, 8);
        EXPECT_EQ(WOX_CC_SetIntValueEx(h, "OddIndirect", 1000), 0);
        EXPECT_EQ(registerOf(h, dorvtest::kOddIndirectRegister), 1000u);
        EXPECT_EQ(unsigned(WOX_CC_SetIntValueEx(h, "OddIndirect", 1001)), WOX_E_GC_RANGE) << "off the increment";
        EXPECT_EQ(unsigned(WOX_CC_SetIntValueEx(h, "OddIndirect", 5000)), WOX_E_GC_RANGE) << "past the limit";
        EXPECT_EQ(WOX_CC_SetIntValueEx(h, "OddLimit", 900), 0);
        ASSERT_EQ(WOX_CC_GetIntValueEx(h, "OddIndirect", &indirect), 0);
        EXPECT_EQ(indirect.nMin, 0) << "the minimum's formula follows the limit";
        EXPECT_EQ(indirect.nMax, 900);

        // A float through a converter, an integer converter and formulas with variables.
        WOX_CC_FLOATVALUE chain{};
        EXPECT_EQ(WOX_CC_SetFloatValue(h, "OddChain", 2.5f), 0);
        EXPECT_EQ(registerOf(h, dorvtest::kOddChainRegister), 2u * 100u + 50u + 5u);
        ASSERT_EQ(WOX_CC_GetFloatValue(h, "OddChain", &chain), 0);
        EXPECT_FLOAT_EQ(chain.fCurValue, 2.5f);
        EXPECT_FLOAT_EQ(chain.fMax, 100.0f);
        EXPECT_EQ(unsigned(WOX_CC_SetFloatValue(h, "OddChain", 101.0f)), WOX_E_GC_RANGE);

        // A logarithmic float of eight bytes without an increment.
        WOX_CC_FLOATVALUE log{};
        for (float v : {0.001f, 0.5f, 123456.0f, 1000000.0f}) {
            SCOPED_TRACE(v);
            EXPECT_EQ(WOX_CC_SetFloatValue(h, "OddLog", v), 0);
            ASSERT_EQ(WOX_CC_GetFloatValue(h, "OddLog", &log), 0);
            EXPECT_FLOAT_EQ(log.fCurValue, v);
        }
        EXPECT_FLOAT_EQ(log.fMin, 0.001f);
        EXPECT_FLOAT_EQ(log.fMax, 1000000.0f);
        EXPECT_EQ(unsigned(WOX_CC_SetFloatValue(h, "OddLog", 0.0f)), WOX_E_GC_RANGE);

        // An integer of 64 bits whose range is past 32 bits both ways.
        WOX_CC_INTVALUE_EX wide{};
        ASSERT_EQ(WOX_CC_GetIntValueEx(h, "OddWide", &wide), 0);
        EXPECT_EQ(wide.nMin, -(int64_t(1) << 40));
        EXPECT_EQ(wide.nMax, int64_t(1) << 40);
        for (int64_t v : {(int64_t(1) << 33) + 5, -(int64_t(1) << 35) - 3, int64_t(1) << 40}) {
            SCOPED_TRACE(v);
            EXPECT_EQ(WOX_CC_SetIntValueEx(h, "OddWide", v), 0);
            ASSERT_EQ(WOX_CC_GetIntValueEx(h, "OddWide", &wide), 0);
            EXPECT_EQ(wide.nCurValue, v);
        }
        EXPECT_EQ(unsigned(WOX_CC_SetIntValueEx(h, "OddWide", (int64_t(1) << 40) + 1)), WOX_E_GC_RANGE);
        // The 32-bit record holds what it can of it, never a value cut to its low bits.
        WOX_CC_INTVALUE narrow{};
        ASSERT_EQ(WOX_CC_GetIntValue(h, "OddWide", &narrow), 0);
        EXPECT_EQ(narrow.nCurValue, 0xFFFFFFFFu);
        EXPECT_EQ(narrow.nMin, 0u);
        EXPECT_EQ(narrow.nMax, 0xFFFFFFFFu);

        // An enumeration with an unavailable and an unimplemented entry, locked by another feature.
        WOX_CC_ENUMVALUE mode{};
        ASSERT_EQ(WOX_CC_GetEnumValue(h, "OddMode", &mode), 0);
        ASSERT_EQ(mode.nSupportedNum, 2u);
        EXPECT_EQ(mode.nSupportValue[0], 0u);
        EXPECT_EQ(mode.nSupportValue[1], 3u);
        EXPECT_NE(WOX_CC_SetEnumValueByString(h, "OddMode", "Slow"), 0);
        EXPECT_NE(WOX_CC_SetEnumValueByString(h, "OddMode", "Hidden"), 0);
        EXPECT_NE(WOX_CC_SetEnumValue(h, "OddMode", 1), 0);
        EXPECT_EQ(registerOf(h, dorvtest::kOddModeRegister), 0u);
        EXPECT_EQ(WOX_CC_SetEnumValueByString(h, "OddMode", "Auto"), 0);
        EXPECT_EQ(registerOf(h, dorvtest::kOddModeRegister), 3u);
        ASSERT_EQ(WOX_CC_SetIntValueEx(h, "OddLock", 1), 0);
        WOX_XML_AccessMode access = WOX_AM_NI;
        EXPECT_EQ(WOX_XML_GetNodeAccessMode(h, "OddMode", &access), 0);
        EXPECT_EQ(access, WOX_AM_RO) << "locked";
        EXPECT_EQ(unsigned(WOX_CC_SetEnumValueByString(h, "OddMode", "Fast")), WOX_E_GC_ACCESS);
        EXPECT_EQ(registerOf(h, dorvtest::kOddModeRegister), 3u);
        ASSERT_EQ(WOX_CC_SetIntValueEx(h, "OddLock", 0), 0);
        EXPECT_EQ(WOX_CC_SetEnumValueByString(h, "OddMode", "Fast"), 0);
        EXPECT_EQ(registerOf(h, dorvtest::kOddModeRegister), 0u);

        // A selector: the selected feature reads and writes the register of the chosen entry.
        const struct {
            const char* entry;
            int64_t value;
        } selections[] = {{"First", 11}, {"Second", 22}, {"Third", 33}};
        for (const auto& s : selections) {
            ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "OddSelector", s.entry), 0);
            EXPECT_EQ(WOX_CC_SetIntValueEx(h, "OddSelected", s.value), 0);
        }
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(selections[i].entry);
            ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "OddSelector", selections[i].entry), 0);
            WOX_CC_INTVALUE_EX selected{};
            ASSERT_EQ(WOX_CC_GetIntValueEx(h, "OddSelected", &selected), 0);
            EXPECT_EQ(selected.nCurValue, selections[i].value);
            EXPECT_EQ(registerOf(h, dorvtest::kOddSelectedRegisters + 4u * unsigned(i)), uint64_t(selections[i].value));
        }

        // A string register: its length is its limit.
        WOX_CC_STRINGVALUE text{};
        EXPECT_EQ(WOX_CC_SetStringValue(h, "OddText", "line 7 \xC3\xA9"), 0);
        ASSERT_EQ(WOX_CC_GetStringValue(h, "OddText", &text), 0);
        EXPECT_STREQ(text.chCurValue, "line 7 \xC3\xA9");
        EXPECT_EQ(text.nMaxLength, 16);
        EXPECT_NE(WOX_CC_SetStringValue(h, "OddText", "far longer than sixteen bytes"), 0);
        ASSERT_EQ(WOX_CC_GetStringValue(h, "OddText", &text), 0);
        EXPECT_STREQ(text.chCurValue, "line 7 \xC3\xA9") << "a refused text leaves the register alone";

        // A command with pIsDone: executed once, at once, even though this camera never says done.
        EXPECT_EQ(WOX_CC_SetCommandValue(h, "OddCommand"), 0);
        EXPECT_EQ(registerOf(h, dorvtest::kOddCommandRegister), 1u);

        // Features with no display name and a tool tip beyond ASCII are features like any other.
        for (const char* name : {"OddIndirect", "OddChain", "OddLog", "OddWide", "OddSelected", "OddText"}) {
            EXPECT_EQ(WOX_XML_GetNodeAccessMode(h, name, &access), 0) << name;
            EXPECT_EQ(access, WOX_AM_RW) << name;
        }

        // And the camera's own features still work.
        WOX_CC_INTVALUE width{};
        EXPECT_EQ(WOX_CC_SetIntValue(h, "Width", 320), 0);
        EXPECT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);
        EXPECT_EQ(width.nCurValue, 320u);
    }
};

}  // namespace

TEST_F(AravisOddDescriptionTest, OddFeaturesReadAndWriteInEveryFormTheDescriptionComesIn)
{
    const QByteArray odd = dorvtest::withOddFeatures(fakeDescription());
    ASSERT_TRUE(odd.contains("OddFeatures"));
    const struct {
        const char* what;
        QByteArray content;
        QByteArray urlName;
    } forms[] = {
        {"plain", dorvtest::wrapped(odd, dorvtest::Wrapping::Plain), {}},
        {"with a byte order mark", dorvtest::wrapped(odd, dorvtest::Wrapping::ByteOrderMark), {}},
        {"with a DOCTYPE", dorvtest::wrapped(odd, dorvtest::Wrapping::Doctype), {}},
        {"of schema 1.1", dorvtest::wrapped(odd, dorvtest::Wrapping::Schema11), {}},
        {"zipped", GvcpTestCamera::zipped("odd.xml", odd), "odd.zip"},
        {"zipped with a byte order mark",
         GvcpTestCamera::zipped("odd.xml", dorvtest::wrapped(odd, dorvtest::Wrapping::ByteOrderMark)), "odd.zip"},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.what);
        ASSERT_TRUE(startServing(f.content, f.urlName));
        WOX_HANDLE h = nullptr;
        ASSERT_TRUE(returnsWithin([&] { h = openCamera(m_fakeInfo); }, 20000));
        ASSERT_NE(h, nullptr) << sdkLogText().toStdString();
        // What the SDK hands out is the description the camera serves, unpacked.
        unsigned length = 0;
        WOX_XML_GetGenICamXML(h, nullptr, 0, &length);
        QByteArray xml(int(length), '\0');
        ASSERT_EQ(WOX_XML_GetGenICamXML(h, reinterpret_cast<unsigned char*>(xml.data()), length, &length), 0);
        EXPECT_TRUE(xml.contains("<pFeature>OddCommand</pFeature>"));
        EXPECT_TRUE(xml.contains(dorvtest::oddToolTip().toUtf8()));
        ASSERT_TRUE(returnsWithin([&] { checkOddFeatures(h); }, 20000));
        destroy(h);
        stopFakeCamera();
    }
}

TEST_F(AravisOddDescriptionTest, ABrokenDescriptionIsRefusedAtOpenWithItsReasonAndTheNextCameraOpens)
{
    const QByteArray odd = dorvtest::withOddFeatures(fakeDescription());
    const QByteArray misspelt = QByteArray(odd).replace("RegisterDescription", "RegisterDescriptio");
    const struct {
        const char* what;
        QByteArray content;
        QByteArray urlName;
        const char* reason;
    } broken[] = {
        {"cut off in its middle", odd.left(odd.size() / 2), {}, "not well-formed XML (line"},
        {"with its root element misspelt", misspelt, {}, "root element is \"RegisterDescriptio\""},
        {"not XML at all", QByteArray(4096, '\x7F'), {}, "not well-formed XML (line 1"},
        {"zipped and cut off", GvcpTestCamera::zipped("odd.xml", odd).left(1000), "odd.zip", "zip archive"},
        {"named a zip but plain text", odd, "odd.zip", "zip archive"},
        {"zipped under a name in capitals", GvcpTestCamera::zipped("odd.xml", odd), "ODD.ZIP",
         "names the zip archive \"ODD.ZIP\", which Aravis reads as plain text"},
        {"zipped with its root element misspelt", GvcpTestCamera::zipped("odd.xml", misspelt), "odd.zip",
         "root element is \"RegisterDescriptio\""},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.what);
        ASSERT_TRUE(startServing(b.content, b.urlName));
        WOX_HANDLE h = handleFor(m_fakeInfo);
        ASSERT_NE(h, nullptr);
        int opened = 0;
        ASSERT_TRUE(returnsWithin([&] { opened = WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0); }, 20000));
        EXPECT_EQ(unsigned(opened), WOX_E_GC_GENERIC);
        WOX_CC_INTVALUE width{};
        EXPECT_NE(WOX_CC_GetIntValue(h, "Width", &width), 0);
        const QByteArray log = sdkLogText();
        EXPECT_TRUE(log.contains("description is refused")) << log.toStdString();
        const int said = log.lastIndexOf("description is refused");
        EXPECT_TRUE(said >= 0 && log.indexOf(b.reason, said) > said) << log.toStdString();
        destroy(h);
        stopFakeCamera();
    }
    // The same program opens a camera with a sound description afterwards.
    ASSERT_TRUE(startServing(odd));
    WOX_HANDLE h = openCamera(m_fakeInfo);
    ASSERT_NE(h, nullptr);
    WOX_CC_INTVALUE_EX wide{};
    EXPECT_EQ(WOX_CC_GetIntValueEx(h, "OddWide", &wide), 0);
}
