// Simulated cameras for the feature tool tests, as the device finder would report them.
#pragma once

#include "StructDeviceInfo.h"
#include "TestEnvironment.h"
#include "WOXCameraControl.h"
#include "WOXSim.h"

#include <cstring>
#include <vector>

// The simulator's state is global to the process, so it is reset both before and after each test.
// Tests derived from this one must call its SetUp and TearDown if they override them.
class FeatureSimTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        // The variable has to go before the reset: a test that wants other cameras sets it and
        // then resets to have it take effect.
        qunsetenv("DORV_SIM_CAMERAS");
        WOXSIM_Reset();
    }
    void TearDown() override
    {
        qunsetenv("DORV_SIM_CAMERAS");
        WOXSIM_Reset();
        dorvtest::IsolatedTest::TearDown();
    }

    // The camera of a model (default set: DV-GC2010C, DV-GM1310M, DV-UC2010C) as a record.
    static StructDeviceInfo camera(const char* model, long id)
    {
        std::vector<WOX_CC_DEVICE_INFO_LIST> list(1);
        EXPECT_EQ(WOX_CC_EnumDevices(WOX_GIGE_DEVICE | WOX_USB_DEVICE, list.data()), 0);
        for (unsigned i = 0; i < list[0].nDeviceNum; ++i) {
            // The transport layer decides which member of SpecialInfo is filled, so it must be
            // checked before a name is read.
            const CameraDeviceInfo& d = list[0].stDeviceInfo[i];
            const bool gige = d.nTLayerType == WOX_GIGE_DEVICE;
            const char* name = gige ? d.SpecialInfo.stGigEInfo.chModelName : d.SpecialInfo.stUsb3VInfo.chModelName;
            if (std::strcmp(name, model) == 0) {
                StructDeviceInfo info;
                info.deviceId = static_cast<qint32>(id);
                info.transportLayer = d.nTLayerType;
                info.deviceState = gige ? 1 : 7;
                info.cameraInfo = d;
                return info;
            }
        }
        // This marks the test as failed but does not stop it; the caller goes on with an empty
        // record.
        ADD_FAILURE() << "no camera of model " << model;
        return StructDeviceInfo{};
    }

    // The pointer leads into the record passed in, so that record must stay alive while the text
    // is used.
    static const char* serialOf(const StructDeviceInfo& info)
    {
        return info.transportLayer == TransportGigE ? info.cameraInfo.SpecialInfo.stGigEInfo.chSerialNumber
                                                    : info.cameraInfo.SpecialInfo.stUsb3VInfo.chSerialNumber;
    }

    // A feature value read through the SDK on a handle of its own.
    static float gainOf(const StructDeviceInfo& info)
    {
        WOX_HANDLE h = nullptr;
        EXPECT_EQ(WOX_CC_CreateHandle(&h, &info.cameraInfo), 0);
        EXPECT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0), 0);
        WOX_CC_FLOATVALUE value{};
        EXPECT_EQ(WOX_CC_GetFloatValue(h, "Gain", &value), 0);
        WOX_CC_DestroyHandle(h);
        return value.fCurValue;
    }
    // The handle lives only within this call, so none is left on the camera when the tool opens
    // it.
    static void setGain(const StructDeviceInfo& info, float gain)
    {
        WOX_HANDLE h = nullptr;
        EXPECT_EQ(WOX_CC_CreateHandle(&h, &info.cameraInfo), 0);
        EXPECT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0), 0);
        EXPECT_EQ(WOX_CC_SetFloatValue(h, "Gain", gain), 0);
        WOX_CC_DestroyHandle(h);
    }
};
