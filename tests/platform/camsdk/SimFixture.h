// Fixture of the camera SDK tests: a fresh home and a fresh simulated camera set per test.
#pragma once

#include "TestEnvironment.h"
#include "WOXCameraControl.h"
#include "WOXSim.h"

#include <QByteArray>

#include <cstring>
#include <string>
#include <vector>

// Gives a test simulated cameras to enumerate and open by model, and cleans up after it. The set
// in use comes from DORV_SIM_CAMERAS, which the fixture clears on both sides of a test and
// useCameraSet points at an INI file. Handles made by openModel and handleFor are collected in
// m_handles and destroyed in TearDown, so a test that destroys one itself must also call forget.
class SimTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        qunsetenv("DORV_SIM_CAMERAS");
        WOXSIM_Reset();
    }
    void TearDown() override
    {
        // Handles go before the simulator is reset and the base class tears down.
        for (WOX_HANDLE h : m_handles)
            WOX_CC_DestroyHandle(h);
        m_handles.clear();
        qunsetenv("DORV_SIM_CAMERAS");
        WOXSIM_Reset();
        dorvtest::IsolatedTest::TearDown();
    }

    static std::vector<CameraDeviceInfo> devices(unsigned mask = WOX_GIGE_DEVICE | WOX_USB_DEVICE)
    {
        // Value-initialised, so the device count is zero if the call leaves the list untouched.
        std::vector<WOX_CC_DEVICE_INFO_LIST> list(1);
        EXPECT_EQ(WOX_CC_EnumDevices(mask, list.data()), 0);
        return std::vector<CameraDeviceInfo>(list[0].stDeviceInfo, list[0].stDeviceInfo + list[0].nDeviceNum);
    }

    static std::string modelOf(const CameraDeviceInfo& d)
    {
        // Any layer other than GigE is read as USB; strnlen stops at 32 or 64 bytes if a name has
        // no terminator.
        return d.nTLayerType == WOX_GIGE_DEVICE
                   ? std::string(d.SpecialInfo.stGigEInfo.chModelName,
                                 strnlen(d.SpecialInfo.stGigEInfo.chModelName, 32))
                   : std::string(d.SpecialInfo.stUsb3VInfo.chModelName,
                                 strnlen(d.SpecialInfo.stUsb3VInfo.chModelName, 64));
    }

    static std::string serialOf(const CameraDeviceInfo& d)
    {
        return d.nTLayerType == WOX_GIGE_DEVICE
                   ? std::string(d.SpecialInfo.stGigEInfo.chSerialNumber,
                                 strnlen(d.SpecialInfo.stGigEInfo.chSerialNumber, 16))
                   : std::string(d.SpecialInfo.stUsb3VInfo.chSerialNumber,
                                 strnlen(d.SpecialInfo.stUsb3VInfo.chSerialNumber, 64));
    }

    // Writes an INI camera set and makes the SDK use it.
    void useCameraSet(const QByteArray& ini)
    {
        const QString path = tempPath("SimCameras.ini");
        QFile file(path);
        // A failed assertion leaves only this helper: the test goes on with the previous set.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini);
        file.close();
        // Set after the file is closed and before the reset, so the reset finds the complete set.
        qputenv("DORV_SIM_CAMERAS", path.toLocal8Bit());
        WOXSIM_Reset();
    }

    CameraDeviceInfo deviceOfModel(const std::string& model)
    {
        for (const CameraDeviceInfo& d : devices())
            if (modelOf(d) == model)
                return d;
        // Non-fatal: the caller goes on with an empty device info.
        ADD_FAILURE() << "no camera of model " << model;
        return CameraDeviceInfo{};
    }

    // A handle opened with `access` on the first camera of `model`; null on failure.
    WOX_HANDLE openModel(const std::string& model, unsigned access = WOX_ACCESS_CONTROL)
    {
        const CameraDeviceInfo d = deviceOfModel(model);
        WOX_HANDLE h = nullptr;
        if (WOX_CC_CreateHandle(&h, &d) != 0)
            return nullptr;
        // Recorded before the open, so a handle that fails to open is still destroyed although the
        // caller gets null.
        m_handles.push_back(h);
        const int status = WOX_CC_OpenDevice(h, access, 0);
        EXPECT_EQ(status, 0) << std::hex << status;
        return status == 0 ? h : nullptr;
    }

    WOX_HANDLE handleFor(const CameraDeviceInfo& d)
    {
        WOX_HANDLE h = nullptr;
        EXPECT_EQ(WOX_CC_CreateHandle(&h, &d), 0);
        m_handles.push_back(h);
        return h;
    }

    // Only drops the record; the handle itself is not destroyed.
    void forget(WOX_HANDLE h)
    {
        m_handles.erase(std::remove(m_handles.begin(), m_handles.end(), h), m_handles.end());
    }

    std::vector<WOX_HANDLE> m_handles;
};

inline const std::vector<std::string>& allModels()
{
    static const std::vector<std::string> models = {"DV-GC2010C", "DV-GM1310M", "DV-UC2010C", "DV-GL4096M"};
    return models;
}

// A set with one camera of every model.
inline QByteArray everyModelSet()
{
    return "[Cameras]\nCount=4\n[Camera1]\nModel=GigEColor\n[Camera2]\nModel=GigEMono\n"
           "[Camera3]\nModel=USB3Color\n[Camera4]\nModel=GigELineScan\n";
}
