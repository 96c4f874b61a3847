// One set of simulated cameras for all the programs of the suite that a user runs: this test
// and the camera client, started as a child, see the same cameras.
#include "SimFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QProcess>

namespace {

const char kSet[] = "[Cameras]\nCount=2\n"
                    "[Camera1]\nModel=GigEMono\nSerial=SHAREDMONO\nIp=192.168.10.11\n"
                    "[Camera2]\nModel=GigEColor\nSerial=SHAREDCOLOUR\nIp=192.168.20.12\n";

class SharedCamerasTest : public SimTest
{
protected:
    CameraDeviceInfo deviceWithSerial(const std::string& serial)
    {
        for (const CameraDeviceInfo& d : devices())
            if (serialOf(d) == serial)
                return d;
        ADD_FAILURE() << "no camera " << serial;
        return CameraDeviceInfo{};
    }

    // The client started on this test's cameras and runtime folder with a project that opens
    // the colour camera (and names its user "FromChild").
    void startClient(QProcess& client)
    {
        const QString home = tempPath(QStringLiteral("client-home"));
        ASSERT_TRUE(QDir().mkpath(home));
        const QString project = tempPath(QStringLiteral("shared.yvcfg"));
        QFile file(project);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\r\n7d93cf56-39fb-424b-94d0-1d10f6057f2f\r\nSHAREDCOLOUR\r\n"
                   "34be7aa9-f6a1-4a50-9edf-8205286ad0c9\r\n"
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Features>\r\n"
                   "<DeviceModelName>DV-GC2010C</DeviceModelName>\r\n"
                   "<Feature>\r\n<Name>DeviceUserID</Name>\r\n<Type>StringReg</Type>\r\n"
                   "<Value>FromChild</Value>\r\n</Feature>\r\n</Features>");
        file.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // cameras and runtime folder
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DORV_CAMERA_BACKENDS"), QStringLiteral("sim"));
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(QCoreApplication::applicationDirPath() + QStringLiteral("/DORV_CAPTURE"), {project});
        ASSERT_TRUE(client.waitForStarted(30000));
    }
};

}  // namespace

TEST_F(SharedCamerasTest, clientChildSeesAForcedAddressHoldsTheCameraAndFreesItWhenKilled)
{
    useCameraSet(kSet);
    const CameraDeviceInfo colour = deviceWithSerial("SHAREDCOLOUR");
    const CameraDeviceInfo mono = deviceWithSerial("SHAREDMONO");

    // The colour camera sits on another subnet: nobody can open it until its address is forced.
    EXPECT_EQ(WOX_CC_IsDeviceAccessible(&colour, WOX_ACCESS_CONTROL), 0);
    WOX_HANDLE forcer = handleFor(colour);
    const uint32_t address = QHostAddress(QStringLiteral("192.168.10.12")).toIPv4Address();
    ASSERT_EQ(WOX_GIGE_ForceIpEx(forcer, address, 0xFFFFFF00u, 0), 0);
    ASSERT_EQ(WOX_CC_IsDeviceAccessible(&colour, WOX_ACCESS_CONTROL), 1);

    // The client finds the camera at its forced address and opens it from the project.
    QProcess client;
    startClient(client);
    const bool held = dorvtest::waitUntil(
        [&] { return WOX_CC_IsDeviceAccessible(&colour, WOX_ACCESS_CONTROL) == 0; }, 60000);
    const bool named = held && dorvtest::waitUntil(
        [&] {
            for (const CameraDeviceInfo& d : devices())
                if (serialOf(d) == "SHAREDCOLOUR")
                    return std::string(d.SpecialInfo.stGigEInfo.chUserDefinedName) == "FromChild";
            return false;
        },
        30000);
    if (!held)
        client.kill();
    ASSERT_TRUE(held) << "the client holds the camera it opened";
    EXPECT_TRUE(named) << "the user name the client gave the camera";

    // In use for this program: it cannot take control, and cannot force its address away.
    WOX_HANDLE h = handleFor(colour);
    EXPECT_EQ(unsigned(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0)), WOX_E_ACCESS_DENIED);
    EXPECT_EQ(unsigned(WOX_GIGE_ForceIpEx(forcer, address + 1, 0xFFFFFF00u, 0)), WOX_E_ACCESS_DENIED);
    EXPECT_EQ(WOX_CC_IsDeviceAccessible(&mono, WOX_ACCESS_CONTROL), 1) << "the camera it did not open is free";

    // Killed, the client leaves nothing behind: the camera is free at once.
    client.kill();
    ASSERT_TRUE(client.waitForFinished(30000));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return WOX_CC_IsDeviceAccessible(&colour, WOX_ACCESS_CONTROL) == 1; },
                                    5000));
    EXPECT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0), 0);
}
