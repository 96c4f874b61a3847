// The feature-tree loading thread against the simulated cameras: what a pass decides from
// access modes, reference nodes and user levels, the values and entries it reads, its
// tooltips, and when a new pass may start, waits, or cuts a running one short.
#include "FeatureCameraFixture.h"
#include "QGetFeaturesThread.h"
#include "QLocalCfg.h"

#include <QSignalSpy>

#include <atomic>
#include <thread>

using featuretest::BuiltModel;
using featuretest::FeatureCameraTest;
using featuretest::holderOf;

namespace {

// Nodes that point at real features of the colour GigE camera: "Width" reads 1920 and
// "TLParamsLocked" reads 0 while the camera is not grabbing.
const char kScriptedXml[] = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="DV-GC2010C" VendorName="DORV">
  <Category Name="Root">
    <pFeature>Width</pFeature><pFeature>OffsetX</pFeature><pFeature>Gain</pFeature>
    <pFeature>PixelFormat</pFeature><pFeature>NotOnTheCamera</pFeature><pFeature>DeviceReset</pFeature>
    <pFeature>GevSCSP</pFeature><pFeature>GevCurrentIPAddress</pFeature><pFeature>DeviceUserID</pFeature>
  </Category>
  <Integer Name="Width"><DisplayName>Image Width</DisplayName><Visibility>Beginner</Visibility>
    <pIsLocked>TLParamsLocked</pIsLocked><Streamable>Yes</Streamable></Integer>
  <Integer Name="OffsetX"><Visibility>Expert</Visibility><pIsLocked>Width</pIsLocked></Integer>
  <Float Name="Gain"><Visibility>Beginner</Visibility><pIsAvailable>TLParamsLocked</pIsAvailable></Float>
  <Enumeration Name="PixelFormat" NameSpace="Standard"><Visibility>Beginner</Visibility>
    <EnumEntry Name="Mono8"><Value>17301505</Value></EnumEntry>
    <EnumEntry Name="LockedOut"><pIsLocked>Width</pIsLocked><Value>5</Value></EnumEntry>
    <EnumEntry Name="NotThere"><pIsImplemented>TLParamsLocked</pIsImplemented><Value>6</Value></EnumEntry>
    <EnumEntry Name="BayerRG8"><Value>17301513</Value></EnumEntry>
  </Enumeration>
  <Integer Name="NotOnTheCamera"><Visibility>Beginner</Visibility></Integer>
  <Command Name="DeviceReset"><Visibility>Guru</Visibility></Command>
  <Integer Name="GevSCSP"><Visibility>Beginner</Visibility><Representation>HexNumber</Representation></Integer>
  <Integer Name="GevCurrentIPAddress"><Visibility>Beginner</Visibility></Integer>
  <StringReg Name="DeviceUserID"><Description>Say "hi"</Description></StringReg>
</RegisterDescription>
)";

class LoadingThreadTest : public FeatureCameraTest
{
protected:
    // One pass with the given mode and flags over the model of the open camera.
    void pass(BuiltModel& built, uint32_t mode, uint32_t flags, int level = 0, const QStringList& list = {})
    {
        QLocalCfg::GetInstance()->SetUserLevel(level);
        thread.SetCameraData(1, built.nodes, built.model.GetItemMap(), list, list);
        thread.PrepareRun(mode, list, flags);
        QSignalSpy ended(&thread, &QGetFeaturesThread::sigThreadEnd);
        thread.start();
        ASSERT_TRUE(thread.wait(10000 * dorvtest::waitScale()));
        QCoreApplication::processEvents();
        EXPECT_EQ(ended.count(), 1);
    }
    CTreeItem* item(BuiltModel& built, const char* name) { return built.model.GetItemMap().value(name); }

    QGetFeaturesThread thread;
};

TEST_F(LoadingThreadTest, FullPassDecidesVisibilityLockAndValues)
{
    QCameraTask* task = open(1, gige, kScriptedXml);
    ASSERT_NE(task, nullptr);
    BuiltModel built(task);
    pass(built, FEATURE_REFRESH_ALL, 13, /*level*/ 2);

    CTreeItem* width = item(built, "Width");
    EXPECT_TRUE(width->IsAvailable());
    EXPECT_FALSE(width->IsLocked()) << "its lock node reads 0";
    EXPECT_EQ(width->GetItemValue()->displayName, "Image Width");
    WOX_CC_INTVALUE_EX expected{};
    ASSERT_TRUE(task->GetLongLongNodeValue("Width", &expected));
    EXPECT_EQ(holderOf<CTreeIntergerItemValue>(width)->value, expected.nCurValue);
    EXPECT_EQ(holderOf<CTreeIntergerItemValue>(width)->increment, expected.nInc);

    EXPECT_FALSE(item(built, "OffsetX")->IsAvailable()) << "Expert at level Beginner";
    EXPECT_TRUE(item(built, "OffsetX")->IsLocked()) << "its lock node reads non-zero";
    EXPECT_TRUE(item(built, "Gain")->IsAvailable());
    EXPECT_TRUE(item(built, "Gain")->IsLocked()) << "its availability node reads 0";
    EXPECT_FALSE(item(built, "DeviceReset")->IsAvailable()) << "Guru at level Beginner";

    CTreeItem* missing = item(built, "NotOnTheCamera");
    EXPECT_FALSE(missing->IsAvailable());
    EXPECT_EQ(missing->GetVisibility(), "Invisible");
    EXPECT_EQ(holderOf<CTreeIntergerItemValue>(missing)->value, -1) << "its value is not read";

    auto* format = holderOf<CTreeEnumationItemValue>(item(built, "PixelFormat"));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->entryNames, (QStringList{"Mono8", "BayerRG8"}));
    EXPECT_EQ(format->toString(), "BayerRG8");
    EXPECT_TRUE(format->toolTip.contains("LockedOut")) << "locked entries still show in the tooltip";
    EXPECT_FALSE(format->toolTip.contains("NotThere"));
}

TEST_F(LoadingThreadTest, UserLevelsShowGuruAndExpertNodes)
{
    QCameraTask* task = open(1, gige, kScriptedXml);
    ASSERT_NE(task, nullptr);
    BuiltModel built(task);
    pass(built, FEATURE_REFRESH_ALL, FEATURE_UPDATE_AVAILABILITY, 1);
    EXPECT_TRUE(item(built, "OffsetX")->IsAvailable());
    EXPECT_FALSE(item(built, "DeviceReset")->IsAvailable());
    pass(built, FEATURE_REFRESH_ALL, FEATURE_UPDATE_AVAILABILITY, 0);
    EXPECT_TRUE(item(built, "DeviceReset")->IsAvailable());
    EXPECT_TRUE(item(built, "DeviceUserID")->IsAvailable()) << "no visibility element: shown";
}

TEST_F(LoadingThreadTest, TooltipsCarryNodeFactsAndLimits)
{
    QCameraTask* task = open(1, gige, kScriptedXml);
    ASSERT_NE(task, nullptr);
    BuiltModel built(task);
    pass(built, FEATURE_REFRESH_ALL, 13);

    const QString ip = item(built, "GevCurrentIPAddress")->GetItemValue()->toolTip;
    EXPECT_TRUE(ip.contains("Streamable:"));
    EXPECT_TRUE(ip.endsWith(QFunction::ToHtmlLogLine("No\n", QColor(119, 119, 112)))) << ip.toStdString();

    const QString port = item(built, "GevSCSP")->GetItemValue()->toolTip;
    EXPECT_FALSE(port.contains("Min:"));
    EXPECT_EQ(holderOf<CTreeIntergerItemValue>(item(built, "GevSCSP"))->increment > 0, port.contains("Inc:"));

    const QString width = item(built, "Width")->GetItemValue()->toolTip;
    EXPECT_TRUE(width.contains("Min:") && width.contains("Max:"));
    EXPECT_TRUE(width.contains("Name&nbsp;Space") || width.contains("Name Space:"));
    EXPECT_TRUE(width.contains(QFunction::ToHtmlLogLine("Standard\n", QColor(119, 119, 112))));

    const QString text = item(built, "DeviceUserID")->GetItemValue()->toolTip;
    EXPECT_TRUE(text.contains("Say 'hi'")) << "double quotes become single quotes";
}

TEST_F(LoadingThreadTest, RequestsWhileAPassRuns)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    BuiltModel built(task);
    // Integer features the camera always reads: each of them stores under the tree lock.
    const QStringList noCache{"Width", "Height", "OffsetX", "OffsetY", "BinningHorizontal", "GevSCPSPacketSize"};
    thread.SetCameraData(1, built.nodes, built.model.GetItemMap(), noCache, noCache);

    // Every item write takes the tree lock: a helper that holds it keeps the pass running
    // until it lets go.
    std::atomic<bool> locked{false};
    std::atomic<bool> letGo{false};
    auto holdLock = [&](auto until) {
        return std::thread([&, until] {
            std::lock_guard<std::recursive_mutex> hold(CTreeItem::TreeLock());
            locked = true;
            while (!until())
                std::this_thread::yield();
        });
    };
    std::thread holder = holdLock([&] { return letGo.load() || thread.isFinished(); });
    while (!locked)
        std::this_thread::yield();
    thread.PrepareRun(FEATURE_REFRESH_ALL, {}, 13);
    thread.start();
    EXPECT_FALSE(thread.CanRestart(FEATURE_REFRESH_ALL));
    EXPECT_FALSE(thread.CanRestart(FEATURE_REFRESH_NO_CACHE));
    EXPECT_TRUE(thread.isRunning());
    letGo = true;
    holder.join();
    ASSERT_TRUE(thread.wait(10000 * dorvtest::waitScale()));

    // A no-cache pass is cut short by a full request: the items after the current one are
    // passed over without the camera. (The helper also lets go should the pass end by
    // itself, so that a fault fails the test instead of hanging it.)
    for (const QString& name : noCache) {
        if (auto* h = holderOf<CTreeIntergerItemValue>(built.model.GetItemMap().value(name)))
            h->value = -77;
    }
    // (The first pass counts as finished until the second starts: the helper's way out waits
    // for the start, or it could let go before the pass is cut.)
    locked = false;
    std::atomic<bool> started{false};
    holder = holdLock([&] { return thread.IsStopRequested() || (started && thread.isFinished()); });
    while (!locked)
        std::this_thread::yield();
    thread.PrepareRun(FEATURE_REFRESH_NO_CACHE, {}, FEATURE_UPDATE_VALUE);
    thread.start();
    started = true;
    EXPECT_TRUE(thread.CanRestart(FEATURE_REFRESH_ALL));
    holder.join();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_FALSE(thread.IsStopRequested()) << "the cut clears the flag once the pass has ended";
    int untouched = 0, integers = 0;
    for (const QString& name : noCache) {
        if (auto* h = holderOf<CTreeIntergerItemValue>(built.model.GetItemMap().value(name))) {
            ++integers;
            untouched += h->value == -77;
        }
    }
    EXPECT_GE(untouched, integers - 1);
}

TEST_F(LoadingThreadTest, AbandonedThreadRunsNothingUntilReArmed)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    BuiltModel built(task);
    thread.SetCameraData(1, built.nodes, built.model.GetItemMap(), {}, {});
    thread.Stop(true, true);
    EXPECT_FALSE(thread.CanRestart(FEATURE_REFRESH_LIST));
    QSignalSpy ended(&thread, &QGetFeaturesThread::sigThreadEnd);
    thread.start();
    ASSERT_TRUE(thread.wait(10000 * dorvtest::waitScale()));
    QCoreApplication::processEvents();
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(holderOf<CTreeIntergerItemValue>(built.model.GetItemMap().value("Width"))->value, -1);

    thread.Stop(false, false);
    pass(built, FEATURE_REFRESH_LIST, 13, 0, {"Width"});
    EXPECT_NE(holderOf<CTreeIntergerItemValue>(built.model.GetItemMap().value("Width"))->value, -1);
}

}  // namespace
