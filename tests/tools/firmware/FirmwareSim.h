// Simulated cameras and firmware packages for the firmware updater tests.
#pragma once

#include "Binfold.h"
#include "StructDeviceInfo.h"
#include "TestEnvironment.h"
#include "WOXCameraControl.h"
#include "WOXSim.h"

#include <cstring>
#include <vector>

// Gives firmware tests a simulator reset around each test, and builds what an upgrade needs:
// device records, firmware images and package files. A test wraps the bytes from image() in parts,
// has package() write them to a temporary path, and can read the result back through versionOf().
// Lookups enumerate the cameras anew on each call, so nothing is cached between them.
constexpr uint32_t kMonoBoard = 0x1310D;
constexpr uint32_t kColourBoard = 0x2010C;

class FirmwareSimTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        qunsetenv("DORV_SIM_CAMERAS");
        WOXSIM_Reset();
        WOXSIM_SetUpgradeDuration(300);
    }
    void TearDown() override
    {
        // The duration lives in the simulator, not in the fixture, so a later test in the same
        // process would otherwise inherit 300.
        WOXSIM_SetUpgradeDuration(3000);
        WOXSIM_Reset();
        dorvtest::IsolatedTest::TearDown();
    }

    static std::vector<CameraDeviceInfo> devices()
    {
        // The value-initialised element starts zeroed: if enumeration fails and writes nothing,
        // nDeviceNum is 0 and the result is empty.
        std::vector<WOX_CC_DEVICE_INFO_LIST> list(1);
        EXPECT_EQ(WOX_CC_EnumDevices(WOX_GIGE_DEVICE | WOX_USB_DEVICE, list.data()), 0);
        return std::vector<CameraDeviceInfo>(list[0].stDeviceInfo, list[0].stDeviceInfo + list[0].nDeviceNum);
    }
    static StructDeviceInfo camera(const char* model, long id)
    {
        for (const CameraDeviceInfo& d : devices()) {
            // The transport type decides which SpecialInfo member holds the model name.
            const bool gige = d.nTLayerType == WOX_GIGE_DEVICE;
            if (std::strcmp(gige ? d.SpecialInfo.stGigEInfo.chModelName : d.SpecialInfo.stUsb3VInfo.chModelName,
                            model) == 0) {
                StructDeviceInfo info;
                info.deviceId = static_cast<qint32>(id);
                info.transportLayer = d.nTLayerType;
                info.deviceState = gige ? 1 : 7;
                info.cameraInfo = d;
                return info;
            }
        }
        // This marks the test failed but does not stop it; the caller goes on with a default
        // record.
        ADD_FAILURE() << "no camera " << model;
        return StructDeviceInfo{};
    }
    static QString versionOf(const char* model)
    {
        const StructDeviceInfo info = camera(model, 0);
        return QString::fromLatin1(info.transportLayer == TransportGigE
                                       ? info.cameraInfo.SpecialInfo.stGigEInfo.chDeviceVersion
                                       : info.cameraInfo.SpecialInfo.stUsb3VInfo.chDeviceVersion);
    }
    // A firmware image the camera of `board` accepts, reporting `version` afterwards.
    static QByteArray image(uint32_t board, const char* version)
    {
        WOX_FIRMWARE_HEADER header{};
        std::memcpy(header.chMagic, WOX_FIRMWARE_MAGIC, 8);
        header.nBoardType = board;
        const QByteArray body(64, 'f');
        // The size counts the body alone, 64, without the header.
        header.nImageSize = uint32_t(body.size());
        // Copying at most size - 1 characters into the zeroed header keeps the last byte as
        // terminator.
        std::strncpy(header.chVersion, version, sizeof header.chVersion - 1);
        return QByteArray(reinterpret_cast<const char*>(&header), sizeof header) + body;
    }
    QString package(const QString& name, const QVector<BinfoldPart>& parts)
    {
        const QString path = tempPath(name);
        // ASSERT_TRUE cannot be used in a function that returns a value, so the path is returned
        // even when packing fails.
        EXPECT_TRUE(binfoldPack(path, parts));
        return path;
    }
};
