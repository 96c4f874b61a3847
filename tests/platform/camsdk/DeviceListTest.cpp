/*
 * Checks how the simulated camera library lists its devices and how it answers bad arguments. The
 * camera set comes from the default, from text given to useCameraSet, or from an ini file under
 * the data folder, and a test that changes it does so before it calls devices(). The returned
 * entries are then compared with the configured values and passed on to the handle calls.
 */
#include "SimFixture.h"

#include <QFile>

#include <algorithm>
#include <set>

TEST_F(SimTest, defaultSetIsTwoGigEAndOneUsb3CameraWithFullDeviceInformation)
{
    const auto all = devices();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(devices(WOX_GIGE_DEVICE).size(), 2u);
    EXPECT_EQ(devices(WOX_USB_DEVICE).size(), 1u);

    // Read before the loop, because the reachability checks below compare camera addresses with
    // this adapter's address and mask.
    WOX_CC_INTERFACE_INFO_LIST adapters{};
    ASSERT_EQ(WOX_CC_EnumInterfaces(&adapters), 0);
    ASSERT_EQ(adapters.nInterfaceNum, 1u);
    const WOX_CC_INTERFACE_INFO& adapter = adapters.stInterfaceInfo[0];

    // Sets drop duplicates, so the sizes 3 and 2 checked after the loop prove that no serial
    // number or MAC address is shared.
    std::set<std::string> serials;
    std::set<uint64_t> macs;
    for (const CameraDeviceInfo& d : all) {
        serials.insert(serialOf(d));
        EXPECT_FALSE(serialOf(d).empty());
        if (d.nTLayerType == WOX_GIGE_DEVICE) {
            const WOX_GIGE_DEVICE_INFO& g = d.SpecialInfo.stGigEInfo;
            // Widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
            // undefined.
            macs.insert((uint64_t(d.nMacAddrHigh) << 32) | d.nMacAddrLow);
            EXPECT_EQ(d.nMacAddrHigh >> 16, 0u) << "only the low 16 bits carry MAC bytes";
            EXPECT_STREQ(g.chManufacturerName, "DORV");
            EXPECT_NE(std::string(g.chDeviceVersion), "");
            EXPECT_EQ(g.nCurrentIp & g.nCurrentSubNetMask, adapter.nIp & adapter.nSubNetMask) << "reachable";
            EXPECT_EQ(g.nNetExport, adapter.nIp);
            EXPECT_TRUE(g.nIpCfgCurrent & WOX_IP_CFG_BIT_STATIC);
        } else {
            EXPECT_EQ(d.nTLayerType, unsigned(WOX_USB_DEVICE));
            const WOX_USB3_DEVICE_INFO& u = d.SpecialInfo.stUsb3VInfo;
            EXPECT_STREQ(u.chManufacturerName, "DORV");
            EXPECT_STREQ(u.chVendorName, "DORV");
            EXPECT_NE(u.CrtlInEndPoint, 0) << "not in the boot loader";
            // Binary-coded decimal: 0x0300 reads as USB 3.0.
            EXPECT_EQ(u.nbcdUSB, 0x0300u);
            EXPECT_NE(std::string(u.chDeviceVersion), "");
        }
    }
    EXPECT_EQ(serials.size(), 3u);
    EXPECT_EQ(macs.size(), 2u);
    const std::vector<std::string> expected = {"DV-GC2010C", "DV-GM1310M", "DV-UC2010C"};
    std::vector<std::string> models;
    for (const auto& d : all)
        models.push_back(modelOf(d));
    // Sorted so that the check does not depend on the enumeration order.
    std::sort(models.begin(), models.end());
    EXPECT_EQ(models, expected);
}

TEST_F(SimTest, cameraSetComesFromTheFileNamedByTheEnvironment)
{
    useCameraSet("[Adapter]\nIp=10.1.0.1\nMask=255.255.0.0\nMtu=1500\n"
                 "[Cameras]\nCount=2\n"
                 "[Camera1]\nModel=GigELineScan\nSerial=LINE0001\nIp=10.1.5.7\nUserID=Left\n"
                 "[Camera2]\nModel=GigEMono\nSerial=OTHERNET\nIp=192.168.77.9\nMask=255.255.255.0\n");
    const auto all = devices();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(modelOf(all[0]), "DV-GL4096M");
    EXPECT_EQ(serialOf(all[0]), "LINE0001");
    // Addresses are integers with the first octet in the top byte: 0A 01 05 07 is 10.1.5.7.
    EXPECT_EQ(all[0].SpecialInfo.stGigEInfo.nCurrentIp, 0x0A010507u);
    EXPECT_STREQ(all[0].SpecialInfo.stGigEInfo.chUserDefinedName, "Left");
    EXPECT_EQ(all[0].SpecialInfo.stGigEInfo.nNetExport, 0x0A010001u);
    // The second camera sits on another subnet: listed, but not reachable.
    EXPECT_TRUE(WOX_CC_IsDeviceAccessible(&all[0], WOX_ACCESS_CONTROL));
    EXPECT_FALSE(WOX_CC_IsDeviceAccessible(&all[1], WOX_ACCESS_CONTROL));
    WOX_HANDLE h = handleFor(all[1]);
    // A network error rather than a handle error: the handle itself is valid, and the unreachable
    // address shows only on opening.
    EXPECT_EQ(unsigned(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0)), WOX_E_NETER);
}

TEST_F(SimTest, countZeroTurnsTheSimulatedCamerasOff)
{
    useCameraSet("[Cameras]\nCount=0\n");
    EXPECT_TRUE(devices().empty());
}

TEST_F(SimTest, programDataFileIsUsedWhenNoEnvironmentFileIsNamed)
{
    const QString folder = dataHome() + "/DORV/Local";
    // QFile does not create missing folders, so the path has to exist before the open.
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + "/SimCameras.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Cameras]\nCount=1\n[Camera1]\nModel=USB3Color\nSerial=USBONLY\n");
    // Closed before the reset, because QFile buffers its writes and the file on disk is complete
    // only after the flush.
    file.close();
    WOXSIM_Reset();
    const auto all = devices();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(serialOf(all[0]), "USBONLY");
}

TEST_F(SimTest, nullArgumentsAndUnknownHandlesGiveErrors)
{
    EXPECT_EQ(unsigned(WOX_CC_EnumDevices(WOX_GIGE_DEVICE, nullptr)), WOX_E_PARAMETER);
    EXPECT_EQ(unsigned(WOX_CC_CreateHandle(nullptr, nullptr)), WOX_E_PARAMETER);
    // All fields but the layer type stay zero, so the entry describes none of the listed cameras.
    CameraDeviceInfo unknown{};
    unknown.nTLayerType = WOX_GIGE_DEVICE;
    WOX_HANDLE h = nullptr;
    EXPECT_NE(WOX_CC_CreateHandle(&h, &unknown), 0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(unsigned(WOX_CC_OpenDevice(nullptr, WOX_ACCESS_CONTROL, 0)), WOX_E_HANDLE);
    EXPECT_EQ(unsigned(WOX_CC_DestroyHandle(nullptr)), WOX_E_HANDLE);
    bool value = false;
    // An arbitrary number as a handle has to be recognised as unknown without being dereferenced,
    // which would crash here.
    EXPECT_EQ(unsigned(WOX_CC_GetBoolValue(reinterpret_cast<WOX_HANDLE>(0x1234), "GammaEnable", &value)),
              WOX_E_HANDLE);

    WOX_HANDLE destroyed = nullptr;
    const auto all = devices();
    ASSERT_EQ(WOX_CC_CreateHandle(&destroyed, &all[0]), 0);
    ASSERT_EQ(WOX_CC_OpenDevice(destroyed, WOX_ACCESS_CONTROL, 0), 0);
    // Destroyed while still open: this succeeds without a CloseDevice first, and from then on the
    // old value counts as unknown.
    ASSERT_EQ(WOX_CC_DestroyHandle(destroyed), 0);
    EXPECT_EQ(unsigned(WOX_CC_CloseDevice(destroyed)), WOX_E_HANDLE);
    EXPECT_EQ(unsigned(WOX_CC_DestroyHandle(destroyed)), WOX_E_HANDLE);
    // This call returns a pointer, so its failure shows as null instead of an error code.
    EXPECT_EQ(WOX_CC_GetTlProxy(destroyed), nullptr);
    EXPECT_EQ(unsigned(WOX_CC_StartGrabbing(destroyed)), WOX_E_HANDLE);
}
