// GigE Vision operations of the real-camera backend against a GVCP camera of the test's
// own, which checks the bytes on the wire: the discovery record, FORCEIP, the IP
// configuration, action commands, a camera held by another host, the camera's zipped
// GenICam description and file access through the standard features.
#include "AravisFixture.h"
#include "GvcpTestCamera.h"

#include <QFile>
#include <QTextCodec>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Command numbers the tests use to pick packets out of what the test camera received. Each test
// calls the SDK, then compares three views of the result: the SDK's own answer, the raw packet the
// camera took in, and the camera's registers or identity afterwards.
constexpr uint16_t kForceIpCmd = 0x0004;
constexpr uint16_t kActionCmd = 0x0100;

// Reads four bytes in network order: 7F 01 02 03 gives 0x7F010203. Nothing checks the bounds, so a
// test asserts the packet's size before it reads at an offset. The unsigned cast keeps bytes from
// 0x80 up from being sign-extended into the upper bits.
uint32_t word(const QByteArray& bytes, int at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The two-byte counterpart of word(), with the same precondition on size: bytes 00 38 give 56.
uint16_t half(const QByteArray& bytes, int at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    return uint16_t((p[0] << 8) | p[1]);
}

// Gives each test a running test camera that discovery has already listed in m_info. A test that
// needs another identity calls startTestCamera() again, which replaces the first camera.
class AravisGigeTest : public AravisTest
{
protected:
    void SetUp() override
    {
        AravisTest::SetUp();
        // A skip in the base SetUp() leaves that function alone and not this one, so without this
        // check a camera would be started outside the private network.
        if (IsSkipped())
            return;
        startTestCamera(GvcpTestCamera::Identity());
    }

    void startTestCamera(const GvcpTestCamera::Identity& identity, bool zipped = false)
    {
        // The old camera has to go first: make_unique builds the new one before the assignment
        // would destroy the old, and the two would then compete for the GVCP port.
        m_camera.reset();
        m_camera = std::make_unique<GvcpTestCamera>(identity, zipped);
        ASSERT_TRUE(m_camera->running()) << "the GVCP port is taken";
        // Matches the serial as the SDK lists it against the identity's own bytes, so this helper
        // suits serials that discovery passes on unchanged.
        ASSERT_TRUE(waitForCamera(identity.serial.toStdString(), m_info));
    }

    void TearDown() override
    {
        // The base class destroys the open handles, and the camera is still there to answer while
        // they close; it is removed afterwards.
        AravisTest::TearDown();
        m_camera.reset();
    }

    std::unique_ptr<GvcpTestCamera> m_camera;
    // The camera as discovery last listed it. A findCamera() that succeeds overwrites it, one that
    // fails leaves it as it was.
    CameraDeviceInfo m_info{};
};

}  // namespace

TEST_F(AravisGigeTest, TheDiscoveryAnswerFillsTheWholeRecord)
{
    // SetUp() started the camera with a default identity, so another default one holds the
    // expected values.
    const GvcpTestCamera::Identity id;
    const WOX_GIGE_DEVICE_INFO& g = m_info.SpecialInfo.stGigEInfo;
    EXPECT_EQ(m_info.nMajorVer, 1);
    EXPECT_EQ(m_info.nMinorVer, 2);
    // The 48-bit MAC is split into its upper 16 and lower 32 bits: 001122334455 would give 0x0011
    // and 0x22334455.
    EXPECT_EQ(m_info.nMacAddrHigh, uint32_t(id.mac >> 32));
    EXPECT_EQ(m_info.nMacAddrLow, uint32_t(id.mac));
    EXPECT_EQ(g.nIpCfgOption, id.ipConfigOptions);
    EXPECT_EQ(g.nIpCfgCurrent, id.ipConfigCurrent);
    EXPECT_EQ(g.nCurrentIp, id.ip);
    EXPECT_EQ(g.nCurrentSubNetMask, id.mask);
    EXPECT_EQ(g.nDefultGateWay, id.gateway);
    EXPECT_EQ(QByteArray(g.chManufacturerName), id.vendor);
    EXPECT_EQ(QByteArray(g.chModelName), id.model);
    EXPECT_EQ(QByteArray(g.chDeviceVersion), id.version);
    EXPECT_EQ(QByteArray(g.chManufacturerSpecificInfo), id.info);
    EXPECT_EQ(QByteArray(g.chSerialNumber), id.serial);
    EXPECT_EQ(QByteArray(g.chUserDefinedName), id.userName);
    EXPECT_EQ(g.nNetExport, 0x7F000001u);

    // Only discovery went out: nothing forced, nothing triggered.
    EXPECT_TRUE(m_camera->received(kForceIpCmd).empty());
    // 0x0002 is GVCP's discovery command. Finding it recorded also shows that the empty result for
    // FORCEIP above does not come from a camera that records nothing.
    EXPECT_FALSE(m_camera->received(0x0002).empty());
    EXPECT_EQ(m_camera->received(0x0002).front().flags & 0x01, 0x01) << "an answer is asked for";
}

namespace {

void noEvent(WOX_EVENT_OUT_INFO*, void*) {}

// Whether the bytes read back the same through the codec: text of it as they stand.
bool readsAs(const QByteArray& bytes, const char* codec)
{
    // Bytes the codec cannot decode become a replacement character and encode differently. A lone
    // E9 read as UTF-8 comes back as EF BF BD, so the comparison fails. An unknown codec name
    // counts as not readable.
    QTextCodec* c = QTextCodec::codecForName(codec);
    return c != nullptr && c->fromUnicode(c->toUnicode(bytes)) == bytes;
}

}  // namespace

// An odd camera's texts in its discovery answer (another code page, Latin-1, bytes that are
// no text, a control character, more than its field holds as UTF-8): the record carries each
// as valid text, its user-defined name in the camera code page and the rest in UTF-8, text
// that is so already byte for byte; the SDK log that names the camera is valid UTF-8.
TEST_F(AravisGigeTest, AnOddCamerasTextsAreListedAsValidText)
{
    const QString hanzi = QString::fromUtf8("\xE7\x9B\xB8\xE6\x9C\xBA");  // "相机"
    // The first four texts are raw bytes as the camera sends them, the other four are what the
    // record should hold once decoded.
    struct Case {
        const char* what;
        QByteArray userName, model, vendor, serial;
        QString expectedUserName, expectedModel, expectedVendor, expectedSerial;
    };
    // Bytes that are not UTF-8 are expected to be read as GBK, and as Latin-1 where GBK does not
    // fit either: C0 AF FF becomes three Latin-1 letters. A control character turns into U+FFFD in
    // the UTF-8 fields but into "?" in the user name, since GBK has no such character. Literals
    // such as "\xE9" "01" are split because a hex escape would swallow the digits after it.
    const Case cases[] = {
        {"GBK", QByteArray("\xB9\xA4\xCE\xBB 4"), QByteArray("\xCF\xE0\xBB\xFA-1"), "DORV Test", "TST0001",
         QString::fromUtf8("\xE5\xB7\xA5\xE4\xBD\x8D 4"), hanzi + "-1", "DORV Test", "TST0001"},
        {"Latin-1 and UTF-8", QByteArray("Caf\xE9"), QByteArray("Kamera Gro\xDF"), QByteArray("M\xC3\xBCller"),
         QByteArray("TST\xE9" "01"), QString::fromUtf8("Caf\xC3\xA9"), QString::fromUtf8("Kamera Gro\xC3\x9F"),
         QString::fromUtf8("M\xC3\xBCller"), QString::fromUtf8("TST\xC3\xA9" "01")},
        {"no text, control characters", QByteArray("\xFF\xFE" "Line\nTwo"), QByteArray("Cam\x1B[2J"),
         QByteArray("\xC0\xAF\xFF"), QByteArray("TST\r01"), QStringLiteral("??Line?Two"),
         QString::fromUtf8("Cam\xEF\xBF\xBD[2J"), QString::fromUtf8("\xC3\x80\xC2\xAF\xC3\xBF"),
         QString::fromUtf8("TST\xEF\xBF\xBD" "01")},
        // Sixteen characters of two bytes each fill the model's 32 bytes; in UTF-8 ten fit.
        {"a full field", QByteArray("Gate"), QByteArray("\xCF\xE0\xBB\xFA").repeated(8), "DORV Test", "TST0001",
         "Gate", hanzi.repeated(5), "DORV Test", "TST0001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GvcpTestCamera::Identity id;
        id.userName = c.userName;
        id.model = c.model;
        id.vendor = c.vendor;
        id.serial = c.serial;
        // Frees the port before the next camera is built, as startTestCamera() does.
        m_camera.reset();
        m_camera = std::make_unique<GvcpTestCamera>(id);
        ASSERT_TRUE(m_camera->running());
        // startTestCamera() cannot serve here, as it would wait for the raw serial. The list
        // carries the converted one: TST, E9, 01 is listed with C3 A9 in place of E9.
        ASSERT_TRUE(waitForCamera(c.expectedSerial.toStdString(), m_info));
        const WOX_GIGE_DEVICE_INFO& g = m_info.SpecialInfo.stGigEInfo;
        // The length is capped at the field's size, so a field filled to its last byte is not read
        // past its end.
        const QByteArray userName(g.chUserDefinedName, int(strnlen(g.chUserDefinedName, sizeof g.chUserDefinedName)));
        EXPECT_TRUE(readsAs(userName, "GBK"));
        EXPECT_EQ(QTextCodec::codecForName("GBK")->toUnicode(userName), c.expectedUserName);
        const QByteArray fields[] = {
            QByteArray(g.chModelName, int(strnlen(g.chModelName, sizeof g.chModelName))),
            QByteArray(g.chManufacturerName, int(strnlen(g.chManufacturerName, sizeof g.chManufacturerName))),
            QByteArray(g.chSerialNumber, int(strnlen(g.chSerialNumber, sizeof g.chSerialNumber)))};
        // In the same order as `fields`: model, vendor, serial. The vendor check below relies on
        // index 1.
        const QString expected[] = {c.expectedModel, c.expectedVendor, c.expectedSerial};
        for (int i = 0; i < 3; ++i) {
            // Checked apart from the text itself, because fromUtf8() would quietly replace a
            // character cut in half at the field's end. In the full-field case ten characters take
            // 30 of the 32 bytes and an eleventh would need 33.
            EXPECT_TRUE(readsAs(fields[i], "UTF-8")) << fields[i].toHex().constData();
            EXPECT_EQ(QString::fromUtf8(fields[i]), expected[i]);
        }
        // Text that is valid as it came stays byte for byte.
        if (readsAs(c.userName, "GBK") && !c.userName.contains('\n')) {
            // A name with a line break is left out, because the break is replaced even where the
            // bytes are valid text.
            EXPECT_EQ(userName, c.userName);
        }
        if (readsAs(c.vendor, "UTF-8")) {
            EXPECT_EQ(fields[1], c.vendor);
        }

        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr);
        // The registration is expected to fail. It is made for the log line it causes, which names
        // the camera by its model and is looked for below.
        EXPECT_NE(WOX_CC_RegisterAllEventCallBack(h, noEvent, nullptr), 0);
        EXPECT_EQ(WOX_CC_CloseDevice(h), 0);
        destroy(h);
        const QByteArray log = sdkLogText();
        EXPECT_TRUE(readsAs(log, "UTF-8"));
        // The log grows over all cases of this test, but the four models differ, so a line left by
        // an earlier case cannot satisfy this.
        EXPECT_TRUE(log.contains("Real camera " + c.expectedModel.toUtf8() + ": delivering device events"))
            << log.constData();
    }
}

TEST_F(AravisGigeTest, ACameraOnAnotherSubnetIsListedButUnreachableUntilItsAddressIsForced)
{
    GvcpTestCamera::Identity elsewhere;
    elsewhere.ip = 0xC0A80A0B;  // 192.168.10.11, a subnet this host has no adapter in
    elsewhere.mask = 0xFFFFFF00;
    // Replaces the camera from SetUp(). It keeps the default serial, TST0001, by which it is
    // looked up below.
    startTestCamera(elsewhere);
    EXPECT_EQ(m_info.SpecialInfo.stGigEInfo.nCurrentIp, elsewhere.ip);
    EXPECT_FALSE(WOX_CC_IsDeviceAccessible(&m_info, WOX_ACCESS_CONTROL));
    // A handle can be made for a camera that cannot be reached; the open is what reports the
    // network error.
    WOX_HANDLE h = handleFor(m_info);
    EXPECT_EQ(unsigned(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0)), WOX_E_NETER);

    ASSERT_EQ(WOX_GIGE_ForceIpEx(h, 0x7F000009, 0xFF000000, 0), 0);
    // Each try runs a new discovery and refreshes m_info, so the address compared is the current
    // one and the access check below uses it too.
    ASSERT_TRUE(dorvtest::waitUntil(
        [&] { return findCamera("TST0001", m_info) && m_info.SpecialInfo.stGigEInfo.nCurrentIp == 0x7F000009u; },
        10000));
    EXPECT_TRUE(WOX_CC_IsDeviceAccessible(&m_info, WOX_ACCESS_CONTROL));
    // The handle was made from the record with the old address, so this open succeeds only if the
    // SDK uses the camera's new one.
    EXPECT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0), 0);
}

TEST_F(AravisGigeTest, ForceIpSendsTheCameraItsNewAddressOnTheWire)
{
    WOX_HANDLE h = handleFor(m_info);
    ASSERT_EQ(WOX_GIGE_ForceIpEx(h, 0x7F010203, 0xFF000000, 0x7F0000FE), 0);

    const auto sent = m_camera->received(kForceIpCmd);
    ASSERT_EQ(sent.size(), 1u);
    const QByteArray& p = sent.front().bytes;
    // An 8-byte GVCP header and the 56-byte payload. This must hold before the reads below, which
    // do not check bounds.
    ASSERT_EQ(p.size(), 8 + 56);
    // The key byte that starts a GVCP command.
    EXPECT_EQ(uint8_t(p[0]), 0x42);
    EXPECT_EQ(uint8_t(p[1]) & 0x01, 0x01) << "acknowledge required";
    EXPECT_EQ(half(p, 2), kForceIpCmd);
    // The length field counts the payload without the header.
    EXPECT_EQ(half(p, 4), 56);
    const GvcpTestCamera::Identity id;
    // Offsets are written as header plus payload position. The MAC's upper 16 bits stand at 2 and
    // its lower 32 at 4. The address, mask and gateway each fill the last word of a 16-byte field,
    // hence 20, 36 and 52.
    EXPECT_EQ(half(p, 8 + 2), uint16_t(id.mac >> 32));
    EXPECT_EQ(word(p, 8 + 4), uint32_t(id.mac));
    EXPECT_EQ(word(p, 8 + 20), 0x7F010203u);
    EXPECT_EQ(word(p, 8 + 36), 0xFF000000u);
    EXPECT_EQ(word(p, 8 + 52), 0x7F0000FEu);
    // Each step covers four bytes from its offset. Together they take in 8 to 19, 24 to 35 and 40
    // to 51, the gaps around the three addresses; some steps overlap, which does no harm.
    for (int reserved : {8, 10, 12, 14, 16, 24, 28, 32, 40, 44, 48})
        EXPECT_EQ(half(p, 8 + reserved) | half(p, 8 + reserved + 2), 0) << "reserved at " << reserved;
    EXPECT_EQ(m_camera->identity().ip, 0x7F010203u);

    // A camera on a static address keeps the new one after a restart.
    EXPECT_EQ(m_camera->registerValue(0x064C), 0x7F010203u);
    EXPECT_EQ(m_camera->registerValue(0x065C), 0xFF000000u);
    EXPECT_EQ(m_camera->registerValue(0x066C), 0x7F0000FEu);

    // The record follows: the handle's camera is found at its new address.
    CameraDeviceInfo now{};
    // Uses a record of its own, so that m_info, from which the handle was made, still holds the
    // old address.
    ASSERT_TRUE(findCamera("TST0001", now));
    EXPECT_EQ(now.SpecialInfo.stGigEInfo.nCurrentIp, 0x7F010203u);
    EXPECT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0), 0);
}

TEST_F(AravisGigeTest, ForceIpRefusesWhatTheSimulatedCamerasRefuseAndSendsNothing)
{
    WOX_HANDLE h = handleFor(m_info);
    struct Case {
        const char* what;
        uint32_t ip, mask, gateway;
        unsigned expected;
    };
    const Case cases[] = {
        {"mask with a hole", 0x7F000009, 0xFF00FF00, 0, WOX_E_PARAMETER},
        {"no mask", 0x7F000009, 0, 0, WOX_E_PARAMETER},
        {"host part zero", 0x7F000000, 0xFF000000, 0, WOX_E_PARAMETER},
        {"subnet broadcast", 0x7FFFFFFF, 0xFF000000, 0, WOX_E_PARAMETER},
        {"multicast address", 0xE0000001, 0xFF000000, 0, WOX_E_PARAMETER},
        {"gateway of another subnet", 0x7F000009, 0xFF000000, 0x0A000001, WOX_E_PARAMETER},
        {"an address this host has", 0x7F000001, 0xFF000000, 0, WOX_E_IP_CONFLICT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unsigned(WOX_GIGE_ForceIpEx(h, c.ip, c.mask, c.gateway)), c.expected) << c.what;

    // Open for control by us: its address stays as long as we use it.
    ASSERT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0), 0);
    // The address and mask are acceptable in themselves, so the refusal comes from the control we
    // hold.
    EXPECT_EQ(unsigned(WOX_GIGE_ForceIpEx(h, 0x7F000009, 0xFF000000, 0)), WOX_E_ACCESS_DENIED);
    // Covers the whole test: none of the refused calls put a FORCEIP packet on the wire.
    EXPECT_TRUE(m_camera->received(kForceIpCmd).empty());
    EXPECT_EQ(m_camera->identity().ip, GvcpTestCamera::Identity().ip);
}

TEST_F(AravisGigeTest, TheIpConfigurationModeIsWrittenWithTheControlPrivilegeHeldBriefly)
{
    WOX_HANDLE h = handleFor(m_info);
    struct Case {
        unsigned mode;
        uint32_t bits;
    };
    // Bit 0 stands for the static address, bit 1 for DHCP and bit 2 for link-local, which stays
    // set in all three modes. DHCP is thus 4 + 2 = 6 and static 4 + 1 = 5.
    const Case cases[] = {{WOX_IP_CFG_DHCP, 0x6}, {WOX_IP_CFG_LLA, 0x4}, {WOX_IP_CFG_STATIC, 0x5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        ASSERT_EQ(WOX_GIGE_SetIpConfig(h, c.mode), 0);
        EXPECT_EQ(m_camera->registerValue(0x0014) & 0x7, c.bits);
        // The control privilege register. Zero means that no host holds the camera, so others can
        // open it after the call.
        EXPECT_EQ(m_camera->registerValue(0x0A00), 0u) << "control given back";
        CameraDeviceInfo now{};
        ASSERT_TRUE(findCamera("TST0001", now));
        EXPECT_EQ(now.SpecialInfo.stGigEInfo.nIpCfgCurrent, c.bits);
    }
    EXPECT_EQ(unsigned(WOX_GIGE_SetIpConfig(h, 0x07000000)), WOX_E_PARAMETER);

    // Held by another host: refused, and nothing written.
    m_camera->holdByAnotherHost(true);
    EXPECT_EQ(unsigned(WOX_GIGE_SetIpConfig(h, WOX_IP_CFG_DHCP)), WOX_E_ACCESS_DENIED);
    // Static was the last mode written in the loop, so 5 shows that nothing changed; a DHCP write
    // that got through would have left 6.
    EXPECT_EQ(m_camera->registerValue(0x0014) & 0x7, 0x5u);
}

TEST_F(AravisGigeTest, ACameraHeldByAnotherHostReportsAsInUse)
{
    m_camera->holdByAnotherHost(true);
    EXPECT_FALSE(WOX_CC_IsDeviceAccessible(&m_info, WOX_ACCESS_CONTROL));
    // Monitor access needs no control privilege, so another host's hold does not stand in its way.
    EXPECT_TRUE(WOX_CC_IsDeviceAccessible(&m_info, WOX_ACCESS_MONITOR));
    WOX_HANDLE h = handleFor(m_info);
    EXPECT_EQ(unsigned(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0)), WOX_E_ACCESS_DENIED);
    EXPECT_EQ(unsigned(WOX_CC_OpenDevice(h, WOX_ACCESS_EXCLUSIVE, 0)), WOX_E_ACCESS_DENIED);
    ASSERT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_MONITOR, 0), 0) << "a monitor only reads";
    WOX_CC_INTVALUE_EX width{};
    ASSERT_EQ(WOX_CC_GetIntValueEx(h, "Width", &width), 0);
    EXPECT_EQ(width.nCurValue, 640);
    // Bit 1 of the privilege register is control and bit 0 exclusive access. The value 2 is the
    // other host's control, which our monitor has left alone.
    EXPECT_EQ(m_camera->registerValue(0x0A00), 2u) << "the other host still controls it";
    ASSERT_EQ(WOX_CC_CloseDevice(h), 0);

    m_camera->holdByAnotherHost(false);
    EXPECT_TRUE(WOX_CC_IsDeviceAccessible(&m_info, WOX_ACCESS_CONTROL));
    // The same handle is used again after two refusals and a monitor session; neither leaves it
    // unusable.
    ASSERT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_EXCLUSIVE, 0), 0);
    EXPECT_EQ(m_camera->registerValue(0x0A00), 1u) << "exclusive access on the camera itself";
}

TEST_F(AravisGigeTest, ActionCommandsCarryTheirKeysAndCountTheAnswers)
{
    const GvcpTestCamera::Identity id;
    // The device key is what lasts from this setup: the loop sets the group key, mask, timeout and
    // address anew for each case.
    WOX_ACTION_CMD_INFO cmd{};
    cmd.nDeviceKey = id.deviceKey;
    cmd.nGroupKey = id.groupKey;
    cmd.nGroupMask = 0x00000002;
    cmd.pBroadcastAddress = "255.255.255.255";
    cmd.nTimeOut = 500;
    struct Case {
        const char* what;
        uint32_t groupKey;
        uint32_t groupMask;
        bool scheduled;
        uint32_t timeout;
        const char* address;
        uint32_t answers;
    };
    // The camera answers when the group key is equal and the masks share a bit. It answers to 0x2
    // and to 0x1 but not to 0x4. With a timeout of 0 no acknowledgement is requested, so the
    // command arrives but yields no result.
    const Case cases[] = {
        {"matching keys", id.groupKey, 0x2, false, 500, "255.255.255.255", 1},
        {"scheduled", id.groupKey, 0x1, true, 500, "255.255.255.255", 1},
        {"to the camera's own address", id.groupKey, 0x1, false, 500, "127.0.0.5", 1},
        {"another group", id.groupKey + 1, 0x3, false, 300, "255.255.255.255", 0},
        {"no group bit in common", id.groupKey, 0x4, false, 300, "255.255.255.255", 0},
        {"no answer asked for", id.groupKey, 0x1, false, 0, "255.255.255.255", 0},
    };
    // Action commands the camera had received before the current case. Its record grows over the
    // whole test, so each case expects one more.
    size_t heard = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cmd.nGroupKey = c.groupKey;
        cmd.nGroupMask = c.groupMask;
        cmd.bActionTimeEnable = c.scheduled;
        cmd.nActionTime = c.scheduled ? int64_t(0x0000012345678ABCll) : 0;
        cmd.nTimeOut = c.timeout;
        cmd.pBroadcastAddress = c.address;
        WOX_ACTION_CMD_RESULT_LIST results{};
        ASSERT_EQ(WOX_GIGE_IssueActionCommand(&cmd, &results), 0);
        ASSERT_EQ(results.nNumResults, c.answers);
        if (c.answers > 0) {
            EXPECT_STREQ(results.pResults[0].strDeviceAddress, "127.0.0.5");
            EXPECT_EQ(results.pResults[0].nStatus, 0);
        }
        // The camera got exactly one command, with the bytes asked for.
        ASSERT_TRUE(dorvtest::waitUntil([&] { return m_camera->received(kActionCmd).size() == heard + 1; }, 5000));
        const QByteArray p = m_camera->received(kActionCmd).back().bytes;
        ++heard;
        // Device key, group key and group mask take 12 bytes; a scheduled command adds an 8-byte
        // time.
        ASSERT_EQ(p.size(), 8 + (c.scheduled ? 20 : 12));
        EXPECT_EQ(half(p, 2), kActionCmd);
        EXPECT_EQ(half(p, 4), c.scheduled ? 20 : 12);
        // Bit 0 asks for an answer and 0x80 marks a scheduled command, so the scheduled case with
        // its 500 ms timeout sends 0x81.
        EXPECT_EQ(uint8_t(p[1]), uint8_t((c.timeout > 0 ? 0x01 : 0) | (c.scheduled ? 0x80 : 0)));
        EXPECT_EQ(word(p, 8), id.deviceKey);
        EXPECT_EQ(word(p, 12), c.groupKey);
        EXPECT_EQ(word(p, 16), c.groupMask);
        if (c.scheduled) {
            // The 64-bit time goes out upper half first: 0x0000012345678ABC is sent as 0x00000123,
            // then 0x45678ABC.
            EXPECT_EQ(word(p, 20), 0x00000123u);
            EXPECT_EQ(word(p, 24), 0x45678ABCu);
        }
    }
    cmd.pBroadcastAddress = "not an address";
    WOX_ACTION_CMD_RESULT_LIST results{};
    EXPECT_EQ(unsigned(WOX_GIGE_IssueActionCommand(&cmd, &results)), WOX_E_PARAMETER);
}

TEST_F(AravisGigeTest, AZippedDescriptionIsHandedOutAsItsText)
{
    for (bool zipped : {false, true}) {
        SCOPED_TRACE(zipped ? "zipped" : "plain");
        // Replaces the camera on each pass. The expected text is the same kind in both, so the
        // caller cannot tell how the camera stores its description.
        startTestCamera(GvcpTestCamera::Identity(), zipped);
        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr);
        unsigned length = 0;
        // The size query: with no buffer the call reports that it is too small and stores the
        // length needed.
        ASSERT_EQ(unsigned(WOX_XML_GetGenICamXML(h, nullptr, 0, &length)), WOX_E_BUFOVER);
        const QByteArray expected = m_camera->xml().toUtf8();
        // The length is in UTF-8 bytes and includes the terminating zero, which is checked at the
        // end of the text below.
        ASSERT_EQ(length, unsigned(expected.size() + 1));
        QByteArray text(int(length), '\0');
        ASSERT_EQ(WOX_XML_GetGenICamXML(h, reinterpret_cast<unsigned char*>(text.data()), length, &length), 0);
        EXPECT_EQ(text.left(expected.size()), expected);
        EXPECT_EQ(text.back(), '\0');
        WOX_CC_STRINGVALUE model{};
        // Reading a feature by name shows that the SDK can also work from the description, besides
        // handing it out.
        ASSERT_EQ(WOX_CC_GetStringValue(h, "DeviceModelName", &model), 0);
        EXPECT_STREQ(model.chCurValue, "GVCP-Test");
        // Done inside the loop, while this pass's camera is still running, as the next pass
        // removes it.
        destroy(h);
    }
}

TEST_F(AravisGigeTest, CameraFilesGoBothWaysWithProgress)
{
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    QByteArray content;
    // The values start at 3, 10, 17 and wrap at 256. As 7 and 256 share no factor, all byte values
    // occur before the pattern repeats, zero and line breaks included. A block moved by anything
    // but a multiple of 256 bytes would show.
    for (int i = 0; i < 1000; ++i)
        content.append(char(i * 7 + 3));
    const QString upload = writtenFile(QStringLiteral("upload.bin"), content);

    // Progress is polled from another thread while the copy runs, as the client does.
    std::atomic<bool> copying{true};
    std::thread poller([&] {
        while (copying) {
            WOX_CC_FILE_ACCESS_PROGRESS progress{};
            // Progress may not be available at every moment, for instance before the copy begins,
            // so a failed query is passed over.
            if (WOX_CC_GetFileAccessProgress(h, &progress) == 0) {
                EXPECT_LE(progress.nCompleted, progress.nTotal);
            }
            std::this_thread::yield();
        }
    });
    WOX_CC_FILE_ACCESS request{};
    // A named variable, because the request keeps a pointer into these bytes and they must outlive
    // the call.
    const QByteArray uploadPath = upload.toLocal8Bit();
    request.pUserFileName = uploadPath.constData();
    request.pDevFileName = "UserFile2";
    const int written = WOX_CC_FileAccessWrite(h, &request);
    // The poller is stopped and joined before the result is asserted. A failed ASSERT returns from
    // the test, and destroying a thread that is still joinable ends the program.
    copying = false;
    poller.join();
    ASSERT_EQ(written, 0);
    EXPECT_EQ(m_camera->file(1), content);
    WOX_CC_FILE_ACCESS_PROGRESS progress{};
    // The progress of a finished copy can still be read, with both counts at the file's size.
    ASSERT_EQ(WOX_CC_GetFileAccessProgress(h, &progress), 0);
    EXPECT_EQ(progress.nCompleted, 1000);
    EXPECT_EQ(progress.nTotal, 1000);

    const QString download = tempPath(QStringLiteral("download.bin"));
    const QByteArray downloadPath = download.toLocal8Bit();
    // The request still names UserFile2, so this reads back what was just written, into a
    // different local file.
    request.pUserFileName = downloadPath.constData();
    ASSERT_EQ(WOX_CC_FileAccessRead(h, &request), 0);
    QFile in(download);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), content);

    request.pDevFileName = "NoSuchFile";
    EXPECT_EQ(unsigned(WOX_CC_FileAccessRead(h, &request)), WOX_E_GC_ARGUMENT);
}

namespace {
// At file scope because the callback is a plain function pointer and its lambda can capture
// nothing; atomic because the test polls it while the callback may run on another thread.
std::atomic<int> g_resetLosses{0};
}  // namespace

TEST_F(AravisGigeTest, ADeviceResetLosesTheCameraUntilItIsBack)
{
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    // The counter outlives a test run, so it is cleared in case the test is repeated in one
    // process.
    g_resetLosses = 0;
    ASSERT_EQ(WOX_CC_RegisterExceptionCallBack(
                  h, [](unsigned int type, void*) { g_resetLosses += type == WOX_EXCEPTION_DEV_DISCONNECT; }, nullptr),
              0);
    ASSERT_EQ(WOX_CC_SetCommandValue(h, "DeviceReset"), 0);
    ASSERT_TRUE(dorvtest::waitUntil([] { return g_resetLosses > 0; }, 15000));
    // The handle stays valid after the loss. It is closed here and opened again below without
    // being recreated.
    EXPECT_EQ(WOX_CC_CloseDevice(h), 0);

    // Restarted, it answers discovery again and opens afresh.
    ASSERT_TRUE(dorvtest::waitUntil(
        [&] { return findCamera("TST0001", m_info) && WOX_CC_IsDeviceAccessible(&m_info, WOX_ACCESS_CONTROL); },
        20000));
    // Opened through the original handle once the camera is both listed and free for control.
    EXPECT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0), 0);
    // Checked last, so that a second report of the same loss during the close, the wait or the new
    // open would be counted too.
    EXPECT_EQ(g_resetLosses, 1);
}
