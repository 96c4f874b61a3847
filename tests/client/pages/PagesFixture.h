// Shared fixture of the page tests: simulated cameras opened through the camera registry
// and made current in the feature accessor, as the dialog finds them in the client.
#pragma once

#include "../engine/SimCameraFixture.h"

#include "CFeatureAccessor.h"
#include "COMMONINTERFACE.h"
#include "IZELListen.h"
#include "JUXCustomTestResponder.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "QFunction.h"

#include <cstring>
#include <string>
#include <vector>

namespace pagestest {

using enginetest::findModel;

constexpr const char* kColourGige = "DV-GC2010C";
constexpr const char* kMonoGige = "DV-GM1310M";
constexpr const char* kColourUsb = "DV-UC2010C";
constexpr const char* kLineScan = "DV-GL4096M";

// Records the feature-changed notices of the listener bus.
class NoticeListener final : public IZELListen
{
public:
    NoticeListener() { COMMONINTERFACE::addListener(COMMONINTERFACE::getListenerList(), this); }
    ~NoticeListener() { COMMONINTERFACE::removeListener(COMMONINTERFACE::getListenerList(), this); }
    void OnNotify(int event, void* data) override
    {
        if (event == LISTEN_FEATURE_CHANGED)
            nodes.push_back(static_cast<FeatureChangedEvent*>(data)->nodeName);
    }
    std::vector<std::string> nodes;
};

class PageCameraTest : public enginetest::SimCameraTest
{
protected:
    void TearDown() override
    {
        // Panels a page asked for (the placeholder panel without a registered factory).
        COMMONINTERFACE::deleteAllFeatureTreeWidgets();
        CFeatureAccessor::DestroyInstance();
        QCameraTaskList::DestroyInstance();
        QFunction::ReleaseInstance();
        enginetest::SimCameraTest::TearDown();
    }

    // Opens the model's camera under `index` and makes it current; null on failure.
    QCameraTask* open(const char* model, int index = 1)
    {
        const CameraDeviceInfo info = findModel(model);
        if (info.nTLayerType == 0)
            return nullptr;
        serial = enginetest::serialOf(info);
        QCameraBasicTask* entry = QCameraTaskList::GetInstance()->AddCamera(index);
        if (!entry)
            return nullptr;
        entry->SetDeviceInfo(index, info);
        if (entry->_ConnectCamera(0) != 0)
            return nullptr;
        accessor()->SetCameraIndex(index);
        return entry->GetCameraTask();
    }

    CFeatureAccessor* accessor() { return CFeatureAccessor::GetInstance(); }

    // Camera values read back through the accessor.
    int64_t intValue(const char* node)
    {
        int64_t v = -1;
        EXPECT_TRUE(accessor()->GetIntCurValue(node, v)) << node;
        return v;
    }
    uint32_t enumValue(const char* node)
    {
        uint32_t v = 0xFFFFFFFFu;
        EXPECT_TRUE(accessor()->GetEnumValue(node, v)) << node;
        return v;
    }
    float floatValue(const char* node)
    {
        float v = -1;
        EXPECT_TRUE(accessor()->GetFloatCurValue(node, v)) << node;
        return v;
    }
    int boolValue(const char* node)
    {
        int v = -1;
        EXPECT_TRUE(accessor()->GetBoolValue(node, v)) << node;
        return v;
    }
    void setFeature(const char* node, const char* value)
    {
        ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), node, value), 0) << node;
    }

    QByteArray serial;
    JUXCustomTestResponder responder;
};

}  // namespace pagestest
