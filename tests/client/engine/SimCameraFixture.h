// Shared fixture of the engine tests: a fresh simulated camera set, isolated folders,
// fresh settings, and helpers to pick a camera and read the SDK's call list.
#pragma once

#include "LogCapture.h"
#include "QCameraBasicTask.h"
#include "QCameraTaskList.h"
#include "QLocalCfg.h"
#include "TestEnvironment.h"
#include "WOXCameraControl.h"
#include "WOXSim.h"
#include "ZELInterface.h"

#include <QString>
#include <QStringList>

#include <cstring>
#include <memory>

namespace enginetest {

// First simulated camera that `match` accepts; nTLayerType 0 when there is none.
template <typename Match>
CameraDeviceInfo findFirst(Match match)
{
    auto list = std::make_unique<WOX_CC_DEVICE_INFO_LIST>();
    std::memset(list.get(), 0, sizeof *list);
    CameraDeviceInfo none;
    std::memset(&none, 0, sizeof none);
    if (WOX_CC_EnumDevices(WOX_GIGE_DEVICE | WOX_USB_DEVICE, list.get()) != WOX_OK)
        return none;
    for (uint32_t i = 0; i < list->nDeviceNum && i < WOX_MAX_DEVICE_NUM; ++i) {
        if (match(list->stDeviceInfo[i]))
            return list->stDeviceInfo[i];
    }
    return none;
}

// First simulated camera of a transport layer.
inline CameraDeviceInfo findCamera(uint32_t transport)
{
    return findFirst([transport](const CameraDeviceInfo& info) { return info.nTLayerType == transport; });
}

// First simulated camera of a model.
inline CameraDeviceInfo findModel(const char* model)
{
    return findFirst([model](const CameraDeviceInfo& info) {
        const char* name = info.nTLayerType == WOX_USB_DEVICE ? info.SpecialInfo.stUsb3VInfo.chModelName
                                                              : info.SpecialInfo.stGigEInfo.chModelName;
        return std::strncmp(name, model, 32) == 0;
    });
}

inline QByteArray serialOf(const CameraDeviceInfo& info)
{
    if (info.nTLayerType == WOX_USB_DEVICE)
        return QByteArray(info.SpecialInfo.stUsb3VInfo.chSerialNumber,
                          int(strnlen(info.SpecialInfo.stUsb3VInfo.chSerialNumber,
                                      sizeof info.SpecialInfo.stUsb3VInfo.chSerialNumber)));
    return QByteArray(info.SpecialInfo.stGigEInfo.chSerialNumber,
                      int(strnlen(info.SpecialInfo.stGigEInfo.chSerialNumber,
                                  sizeof info.SpecialInfo.stGigEInfo.chSerialNumber)));
}

// SDK functions called since the last clear, in order.
inline QStringList callList()
{
    const size_t length = WOXSIM_GetCallList(nullptr, 0);
    QByteArray text(int(length) + 1, '\0');
    WOXSIM_GetCallList(text.data(), size_t(text.size()));
    return QString::fromLatin1(text.constData()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The same, as one line for readable comparisons.
inline std::string calls()
{
    return callList().join(QLatin1Char(' ')).toStdString();
}

inline int countCalls(const QString& function)
{
    return callList().count(function);
}

class SimCameraTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        WOXSIM_Reset();
        gige = findCamera(WOX_GIGE_DEVICE);
        usb = findCamera(WOX_USB_DEVICE);
        ASSERT_EQ(gige.nTLayerType, uint32_t(WOX_GIGE_DEVICE)) << "no simulated GigE camera";
        ASSERT_EQ(usb.nTLayerType, uint32_t(WOX_USB_DEVICE)) << "no simulated USB3 camera";
        WOXSIM_ClearCallList();
    }
    void TearDown() override
    {
        QLocalCfg::ReleaseInstance();
        WOXSIM_Reset();
        dorvtest::IsolatedTest::TearDown();
    }

    CameraDeviceInfo gige{};
    CameraDeviceInfo usb{};
};

// Adds the camera under `index` to the camera list and connects it; its task, or null.
inline QCameraTask* connectListed(int index, const CameraDeviceInfo& info)
{
    QCameraBasicTask* entry = QCameraTaskList::GetInstance()->AddCamera(index);
    if (!entry)
        return nullptr;
    entry->SetDeviceInfo(index, info);
    if (entry->_ConnectCamera(0) != 0)
        return nullptr;
    return entry->GetCameraTask();
}

// For tests that reach cameras through the camera list: the list goes with each test.
class CameraListTest : public SimCameraTest
{
protected:
    void TearDown() override
    {
        QCameraTaskList::DestroyInstance();
        SimCameraTest::TearDown();
    }

    QCameraTask* open(int index, const CameraDeviceInfo& info) { return connectListed(index, info); }
};

}  // namespace enginetest
