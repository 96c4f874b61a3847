// The node map over a simulated camera's own XML and port, and over broken descriptions.
#include "GenApi.h"
#include "TestEnvironment.h"
#include "WOXCameraControl.h"
#include "WOXSim.h"

#include <vector>

namespace {

// Opens the first simulated camera and keeps its handle and its XML description. The tests build
// their own node maps from that XML and connect them through the handle.
class NodeMapTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        // Cleared before the simulator is reset and searched, so a value from the surrounding
        // shell does not reach the test.
        qunsetenv("DORV_SIM_CAMERAS");
        WOXSIM_Reset();
        std::vector<WOX_CC_DEVICE_INFO_LIST> list(1);
        ASSERT_EQ(WOX_CC_EnumDevices(WOX_GIGE_DEVICE, list.data()), 0);
        ASSERT_GT(list[0].nDeviceNum, 0u);
        info = list[0].stDeviceInfo[0];
        ASSERT_EQ(WOX_CC_CreateHandle(&handle, &info), 0);
        ASSERT_EQ(WOX_CC_OpenDevice(handle, WOX_ACCESS_EXCLUSIVE, 0), 0);
        unsigned length = 0;
        // The first call passes no buffer and only asks for the length; the second fetches the
        // text into a buffer of that size.
        WOX_XML_GetGenICamXML(handle, nullptr, 0, &length);
        std::vector<unsigned char> buffer(length);
        ASSERT_EQ(WOX_XML_GetGenICamXML(handle, buffer.data(), length, &length), 0);
        // The last byte counted by the length is left out of the XML.
        xml = QByteArray(reinterpret_cast<const char*>(buffer.data()), int(length) - 1);
    }
    void TearDown() override
    {
        WOX_CC_DestroyHandle(handle);
        WOXSIM_Reset();
        dorvtest::IsolatedTest::TearDown();
    }

    CameraDeviceInfo info{};
    WOX_HANDLE handle = nullptr;
    QByteArray xml;
};

TEST_F(NodeMapTest, WritesAndVerifiesTheUserIdRegister)
{
    GenApi::CNodeMapRef map(QStringLiteral("Device"));
    ASSERT_TRUE(map._LoadXMLFromString(xml).ok);
    ASSERT_TRUE(map._Connect(WOX_CC_GetTlProxy(handle), QStringLiteral("Device")).ok);
    GenApi::IRegister* reg = map.GetRegister(QStringLiteral("DeviceUserID"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg->GetLength(), 16);
    // The register is written at its full length of 16: the six characters of the name replace the
    // first six zeros, and ten zeros remain behind them.
    QByteArray name(16, '\0');
    name.replace(0, 6, "Line 3");
    ASSERT_TRUE(reg->Set(reinterpret_cast<const uint8_t*>(name.constData()), 16, true).ok);
    WOX_CC_STRINGVALUE value{};
    // Read back through the camera interface instead of the map, which shows that the value
    // reached the camera.
    ASSERT_EQ(WOX_CC_GetStringValue(handle, "DeviceUserID", &value), 0);
    EXPECT_STREQ(value.chCurValue, "Line 3");
}

TEST_F(NodeMapTest, RefusesWhatItCannotDo)
{
    GenApi::CNodeMapRef map;
    ASSERT_TRUE(map._LoadXMLFromString(xml).ok);
    EXPECT_TRUE(map.hasNode(QStringLiteral("Width")));
    EXPECT_EQ(map.GetRegister(QStringLiteral("Width")), nullptr);  // an Integer is no register
    // The register can be looked up before the map is connected, and the same pointer is used
    // again after _Connect. The unconnected write must therefore be tried first.
    GenApi::IRegister* reg = map.GetRegister(QStringLiteral("DeviceUserID"));
    ASSERT_NE(reg, nullptr);
    const uint8_t bytes[16] = {'x'};
    GenApi::GenStatus status = reg->Set(bytes, 16, true);  // not connected yet
    EXPECT_FALSE(status.ok);
    EXPECT_FALSE(status.description.isEmpty());
    EXPECT_TRUE(status.sourceFile.endsWith(QLatin1String("GenApi.cpp")));
    ASSERT_TRUE(map._Connect(WOX_CC_GetTlProxy(handle), QStringLiteral("Device")).ok);
    EXPECT_FALSE(reg->Set(bytes, 8, true).ok);  // wrong length
    GenApi::IRegister* readOnly = map.GetRegister(QStringLiteral("DeviceSerialNumber"));
    ASSERT_NE(readOnly, nullptr);
    // The map is connected by now, so a missing connection cannot be the cause of this refusal.
    EXPECT_FALSE(readOnly->Set(bytes, 16, true).ok);

    // Empty text, a tag cut short, and well-formed XML with the wrong root element. A failed load
    // must also leave no nodes behind.
    for (const char* broken : {"", "<RegisterDescription", "<Other/>"}) {
        GenApi::CNodeMapRef other;
        EXPECT_FALSE(other._LoadXMLFromString(broken).ok) << broken;
        EXPECT_FALSE(other.hasNode(QStringLiteral("DeviceUserID")));
    }
}

// Needs no camera, so it runs without the fixture and loads its descriptions from literals.
TEST(NodeMapDescriptions, HostileDescriptionsAreRefusedOrReadWithoutHarm)
{
    // Nested too deep for a DOM to be built and freed by recursion: refused with the reason.
    QByteArray deep = "<RegisterDescription>";
    for (int i = 0; i < 50000; ++i)
        deep += "<Group>";
    GenApi::CNodeMapRef map;
    GenApi::GenStatus status = map._LoadXMLFromString(deep);
    EXPECT_FALSE(status.ok);
    // The groups are never closed, so the text would fail as malformed XML too. Checking the
    // reason proves that the depth limit is what stopped it.
    EXPECT_TRUE(status.description.contains(QLatin1String("deeper than"))) << qPrintable(status.description);

    // Address parts that add up past 64 bits: the register has no address and is left out.
    const QByteArray overflow = "<RegisterDescription><IntReg Name=\"R\"><Address>0x7fffffffffffffff</Address>"
                                "<Address>0x7fffffffffffffff</Address><Length>4</Length></IntReg>"
                                "<IntReg Name=\"S\"><Address>0x10</Address><Address>0x20</Address>"
                                "<Length>4</Length></IntReg></RegisterDescription>";
    // The map that refused the deep text is used again, so a failed load must not block a later
    // one. One register with an unusable address does not fail the whole description either.
    ASSERT_TRUE(map._LoadXMLFromString(overflow).ok);
    EXPECT_TRUE(map.hasNode(QStringLiteral("R")));
    // Twice 0x7fffffffffffffff is more than a signed 64-bit number holds. The node stays known by
    // name but is not handed out as a register.
    EXPECT_EQ(map.GetRegister(QStringLiteral("R")), nullptr);
    ASSERT_NE(map.GetRegister(QStringLiteral("S")), nullptr);
    // Several Address elements are added together: 0x10 + 0x20 = 0x30.
    EXPECT_EQ(map.GetRegister(QStringLiteral("S"))->GetAddress(), 0x30);
}

}  // namespace
