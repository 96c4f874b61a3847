// The client with a real camera beside the simulated ones: the device tree lists Aravis's
// fake GigE Vision camera, and opening it shows its live video, as a user would do it; the
// camera stopping to answer while the user edits it; a camera (the tests' own GVCP camera)
// whose commands hang while it answers its liveness checks, edited meanwhile; the fake
// camera serving a description as field cameras ship it, shown and edited in the features
// panel; settings changed in the panel while the camera streams over a lossy link; the
// camera pulled out while it records; the adapter it is reached through pulled out; a project
// of the camera, which has no user sets, saved and opened again.
#include "ActionId.h"
#include "CTreeItem.h"
#include "CameraBehindAdapter.h"
#include "ClientStartup.h"
#include "CTreeItemValue.h"
#include "CameraShellFixture.h"
#include "FakeGigeCamera.h"
#include "GvcpTestCamera.h"
#include "MediaPackets.h"
#include "OddDescriptions.h"
#include "PrivateNetwork.h"
#include "ProjectFile.h"
#include "QPreviewWidget.h"
#include "QCameraTask.h"
#include "ZELPropertyTreeModel.h"

#include <QAction>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>


namespace {

// Both backends, as a user has them; one simulated camera beside the real one.
class RealCameraShellTest : public shelltest::CameraShellTest
{
protected:
    void SetUp() override
    {
        shelltest::CameraShellTest::SetUp();
        const QString refusal = dorvtest::privateNetworkRefusal();
        if (!refusal.isEmpty())
            GTEST_SKIP() << refusal.toStdString();
        qputenv("DORV_CAMERA_BACKENDS", "sim,aravis");
        useCameraSet("[Cameras]\nCount=1\n[Camera1]\nModel=GigEMono\nSerial=SIMMONO\n");
    }

    // The record of the camera with this serial number in the device tree; deviceId -1 when none.
    StructDeviceInfo listed(const QByteArray& serial) const
    {
        if (QDevListWidget* tree = deviceTree()) {
            for (const StructDeviceInfo& r : tree->GetDeviceInfoList()) {
                if (serialOf(r) == serial)
                    return r;
            }
        }
        StructDeviceInfo none;
        none.deviceId = -1;
        return none;
    }

    // Builds the window and opens the camera with this serial number in it, as a user does,
    // its features panel bound to it.
    ::testing::AssertionResult openWithPanel(const QByteArray& serial, int& id, QCameraTask*& task,
                                             QFeaturesWidget*& panel)
    {
        if (!buildMainWindow())
            return ::testing::AssertionFailure() << "no main window";
        if (!dorvtest::waitUntil([&] { return listed(serial).deviceId >= 0; }, shelltest::kEnumTimeoutMs))
            return ::testing::AssertionFailure() << serial.constData() << " is not listed";
        id = listed(serial).deviceId;
        if (!selectCamera(id))
            return ::testing::AssertionFailure() << "the camera cannot be selected";
        const ::testing::AssertionResult opened = openThroughWindow(id);
        if (!opened)
            return opened;
        task = taskOf(id);
        panel = qobject_cast<QFeaturesWidget*>(dock("Features")->widget());
        if (task == nullptr || panel == nullptr)
            return ::testing::AssertionFailure() << "no camera task or no features panel";
        QFeaturesWidget* bound = panel;
        const int wanted = id;
        if (!dorvtest::waitUntil([&] { return bound->GetCameraID() == wanted; }))
            return ::testing::AssertionFailure() << "the features panel is not bound to the camera";
        return ::testing::AssertionSuccess();
    }

    // The open camera streams 320 x 240 and records into `video`, as the user starts it,
    // until a few frames are recorded.
    ::testing::AssertionResult recordSomeFrames(int id, QCameraTask* task, QFeaturesWidget* panel, const QString& video)
    {
        if (!SetFeatureValue(panel, QStringLiteral("Integer"), QStringLiteral("Width"), 320) ||
            !SetFeatureValue(panel, QStringLiteral("Integer"), QStringLiteral("Height"), 240))
            return ::testing::AssertionFailure() << "the size cannot be set";
        central()->OnStartGrabbing(id, true);
        if (!task->IsGrabbing())
            return ::testing::AssertionFailure() << "the camera does not start";
        // The recorder takes its size and rate from the frames.
        if (!dorvtest::waitUntil([&] { return task->GetFrameRate() > 0.0f; }, 30000))
            return ::testing::AssertionFailure() << "no frame rate";
        ZELInterface::setFileDialogHook([video](const ZELInterface::FileDialogRequest&, QString*) { return video; });
        central()->OnActionRecord(id, true, true, false);
        if (!task->IsRecording())
            return ::testing::AssertionFailure()
                   << "not recording: "
                   << (responder->records().isEmpty() ? std::string() : responder->records().last().text.toStdString());
        if (!dorvtest::waitUntil(
                [&] {
                    uint32_t fill = 0, recorded = 0, dropped = 0;
                    task->GetSaveBufferStatus(fill, recorded, dropped);
                    return recorded >= 5;
                },
                30000))
            return ::testing::AssertionFailure() << "no frames recorded";
        return ::testing::AssertionSuccess();
    }

    // What the user is shown of a camera lost while it recorded into `video`: the camera named
    // offline in the message log, once; the recording's end told by the saved hint; the file
    // read by FFmpeg with the frames recorded.
    void expectToldOfflineWithTheRecordingKept(const QString& name, const QString& video)
    {
        const QString offline = QStringLiteral("\"%1\" is offline.").arg(name);
        EXPECT_EQ(std::count_if(logLines.cbegin(), logLines.cend(),
                                [&](const shelltest::LogLine& l) { return l.text == offline; }),
                  1)
            << "the user is not told once";
        QList<JUXCustomBoxRecord> hints;
        for (const JUXCustomBoxRecord& r : responder->records()) {
            if (r.kind == JUXCustomBoxRecord::SaveDoneHint)
                hints.append(r);
        }
        ASSERT_EQ(hints.size(), 1) << "the recording's end is not told";
        EXPECT_EQ(hints[0].text, QStringLiteral("Video files saved."));
        EXPECT_EQ(hints[0].detail, QStringLiteral("/select,") + video);
        EXPECT_GE(dorvtest::packetsIn(video), 5) << "the recorded frames are not all in a readable file";
    }
};

class RealCameraTest : public RealCameraShellTest
{
protected:
    void SetUp() override
    {
        RealCameraShellTest::SetUp();
        if (IsSkipped())
            return;
        // Listening before the window's first enumeration pass, which is then the process's
        // first discovery: the camera's first record must already name its adapter.
        const QString why = m_camera.start();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }

    void TearDown() override
    {
        RealCameraShellTest::TearDown();
        m_camera.stop();
    }

    dorvtest::FakeGigeCamera m_camera;
};

// The fake camera losing a packet in a hundred on the way.
class LossyRealCameraTest : public RealCameraTest
{
protected:
    void SetUp() override
    {
        RealCameraShellTest::SetUp();
        if (IsSkipped())
            return;
        const QString why = m_camera.start(QStringLiteral("GV01"), {QStringLiteral("-r"), QStringLiteral("10")});
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }
};

// The fake camera serving its own description with the odd features of field cameras.
class OddDescriptionShellTest : public RealCameraShellTest
{
protected:
    void SetUp() override
    {
        RealCameraShellTest::SetUp();
        if (IsSkipped())
            return;
        const QByteArray fake = dorvtest::fakeCameraDescription(m_camera);
        ASSERT_FALSE(fake.isEmpty()) << "the fake camera's description cannot be read";
        const QString file = tempPath(QStringLiteral("odd.xml"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(dorvtest::wrapped(dorvtest::withOddFeatures(fake), dorvtest::Wrapping::ByteOrderMark));
        out.close();
        const QString why = m_camera.start(QStringLiteral("GV01"), {QStringLiteral("-g"), file});
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }

    void TearDown() override
    {
        RealCameraShellTest::TearDown();
        m_camera.stop();
    }

    dorvtest::FakeGigeCamera m_camera;
};

// The fake camera behind an adapter of its own, which the test pulls out of the computer.
class UnpluggedAdapterTest : public RealCameraShellTest
{
protected:
    void SetUp() override
    {
        RealCameraShellTest::SetUp();
        if (IsSkipped())
            return;
        const QString why = m_camera.start(QStringLiteral("GV02"));
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }

    void TearDown() override
    {
        RealCameraShellTest::TearDown();
        m_camera.stop();
    }

    dorvtest::CameraBehindAdapter m_camera;
};

// The longest time the window's thread took to answer, measured from another thread that
// asks it every 20 ms; printed for the reader, not judged (speed belongs to the benchmarks).
class AnswerWatch
{
public:
    explicit AnswerWatch(QObject* window) : m_window(window), m_thread([this] { run(); }) {}
    ~AnswerWatch()
    {
        m_stop = true;
        m_thread.join();
        // Asks still on their way hold the shared state, not this object.
    }
    qint64 longestMs() const { return m_state->longest.load(); }

private:
    struct State {
        std::atomic<qint64> longest{0};
    };
    void run()
    {
        while (!m_stop) {
            QElapsedTimer asked;
            asked.start();
            auto answered = std::make_shared<std::atomic<bool>>(false);
            QMetaObject::invokeMethod(
                m_window, [answered] { *answered = true; }, Qt::QueuedConnection);
            while (!*answered && !m_stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (*answered)
                m_state->longest = std::max(m_state->longest.load(), asked.elapsed());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    QObject* const m_window;
    const std::shared_ptr<State> m_state = std::make_shared<State>();
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class HungCommandsTest : public RealCameraShellTest
{
protected:
    void SetUp() override
    {
        RealCameraShellTest::SetUp();
        if (IsSkipped())
            return;
        m_camera = std::make_unique<GvcpTestCamera>();
        ASSERT_TRUE(m_camera->running()) << "the GVCP port is taken";
    }

    void TearDown() override
    {
        RealCameraShellTest::TearDown();
        m_camera.reset();
    }

    std::unique_ptr<GvcpTestCamera> m_camera;
};

}  // namespace

TEST_F(RealCameraTest, TheDeviceTreeListsTheFakeCameraAndOpeningItShowsLiveVideo)
{
    ASSERT_TRUE(buildMainWindow());
    // The first enumeration pass finds it beside the simulated camera, under the adapter it
    // answered on and free to open.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return listed("GV01").deviceId >= 0; }, shelltest::kEnumTimeoutMs));
    const StructDeviceInfo fake = listed("GV01");
    EXPECT_GE(listed("SIMMONO").deviceId, 0);
    EXPECT_EQ(fake.transportLayer, quint32(TransportGigE));
    EXPECT_EQ(fake.deviceState, quint32(DeviceState::CameraFree));
    EXPECT_TRUE(nameOf(fake.deviceId).contains(QStringLiteral("Fake"))) << nameOf(fake.deviceId).toStdString();
    EXPECT_EQ(fake.netInfo.adapterIp, 0x7F000001u) << "under the adapter it answered on";

    ASSERT_TRUE(selectCamera(fake.deviceId));
    ASSERT_TRUE(openThroughWindow(fake.deviceId, true));
    QCameraTask* task = taskOf(fake.deviceId);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(cameraInFirstCell(), fake.deviceId);
    // Frames arrive from the camera and are drawn into its cell.
    EXPECT_TRUE(dorvtest::waitUntil([&] { return task->GetFrameCount() >= 20; }, 20000));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return task->GetActualRenderRate() > 0.0f; }, 20000));
    EXPECT_NE(logLine(nameOf(fake.deviceId) + QStringLiteral(" is connected")), nullptr);

    central()->OnStopGrabbing(fake.deviceId);
    EXPECT_FALSE(task->IsGrabbing());
}

// A real camera that stops answering while the user steps its exposure in the features panel
// (an arrow key held in the box): the steps cost the window one control time-out, not one
// each, and the camera goes offline as a lost camera does; answering again, it is found again.
TEST_F(RealCameraTest, ExposureStepsOnACameraThatStopsAnsweringCostOneTimeOutAndTheCameraGoesOffline)
{
    ASSERT_TRUE(buildMainWindow());
    ASSERT_TRUE(dorvtest::waitUntil([&] { return listed("GV01").deviceId >= 0; }, shelltest::kEnumTimeoutMs));
    const int id = listed("GV01").deviceId;
    const QString name = nameOf(id);
    ASSERT_TRUE(selectCamera(id));
    ASSERT_TRUE(openThroughWindow(id, true));
    QCameraTask* task = taskOf(id);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task->GetFrameCount() >= 5; }, 20000));
    auto* panel = qobject_cast<QFeaturesWidget*>(dock("Features")->widget());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return panel->GetCameraID() == id; }));

    m_camera.hang();
    QElapsedTimer hung;
    hung.start();
    constexpr int kSteps = 30;
    qint64 took = 0;
    ASSERT_TRUE(stepFloatFeature(panel, QStringLiteral("ExposureTimeAbs"), 10000, 100, kSteps, 60000, &took));
    std::printf("%d exposure steps on the silent camera took %lld ms\n", kSteps, static_cast<long long>(took));

    // Silent on: offline, its widgets gone.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return QCameraTaskList::GetInstance()->GetCamera(id) == nullptr; }, 30000));
    std::printf("shown offline %lld ms after the first step\n", static_cast<long long>(hung.elapsed()));
    EXPECT_NE(logLine(QStringLiteral("\"%1\" is offline.").arg(name)), nullptr);
    EXPECT_EQ(deviceTree()->FindCameraItem(id), nullptr);

    // Answering again, it is found again and opens.
    m_camera.resume();
    ASSERT_TRUE(dorvtest::waitUntil(
        [&] {
            deviceTree()->OnBtnRefresh();
            return dorvtest::waitUntil([&] { return listed("GV01").deviceId >= 0; }, 3000);
        },
        shelltest::kEnumTimeoutMs));
    EXPECT_TRUE(central()->OnOpenCamera(listed("GV01").deviceId, true));
}

// A project holding a camera whose description has no user sets (the fake camera has none,
// as many simple field cameras): File > Save writes the camera's block, its model without
// features, and says "Saved."; a fresh window opens the camera again from the project.
TEST_F(RealCameraTest, AProjectOfACameraWithoutUserSetsIsSavedAndOpensItAgain)
{
    int id = -1;
    QCameraTask* task = nullptr;
    QFeaturesWidget* panel = nullptr;
    ASSERT_TRUE(openWithPanel("GV01", id, task, panel));
    ASSERT_EQ(panel->Model()->GetItemMap().value(QStringLiteral("UserSetLoad")), nullptr)
        << "the fake camera has user sets now: this test needs a camera without them";
    QAction* save = mainWindow()->FindAction(ActionId::SaveProject);
    ASSERT_TRUE(save != nullptr && save->isEnabled());

    const QString project = tempPath(QStringLiteral("line.yvcfg"));
    ZELInterface::setFileDialogHook([project](const ZELInterface::FileDialogRequest&, QString*) { return project; });
    responder->clear();
    save->trigger();
    ZELInterface::setFileDialogHook(nullptr);
    ASSERT_GE(responder->count(), 1);
    EXPECT_EQ(responder->last().kind, JUXCustomBoxRecord::SaveDoneHint) << responder->last().text.toStdString();
    EXPECT_EQ(responder->last().text, QStringLiteral("Saved."));
    QVector<ProjectBlock> blocks;
    ASSERT_EQ(ProjectFile::Read(project, &blocks), ProjectFile::Status::Ok);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].serial, QStringLiteral("GV01"));
    EXPECT_TRUE(blocks[0].featureText.contains(QStringLiteral("<DeviceModelName>") +
                                                 QCameraTaskList::GetInstance()->GetCamera(id)->GetModelName()))
        << blocks[0].featureText.toStdString();

    // The client started afresh: no project open, the camera closed.
    central()->close();
    destroyWindows();
    COMMONINTERFACE::setProjectFilePath(QString());
    ASSERT_TRUE(buildMainWindow());
    ASSERT_TRUE(dorvtest::waitUntil([&] { return listed("GV01").deviceId >= 0; }, shelltest::kEnumTimeoutMs));
    ASSERT_EQ(taskOf(listed("GV01").deviceId), nullptr);
    responder->clear();
    EXPECT_TRUE(mainWindow()->OpenProject(project))
        << (responder->records().isEmpty() ? std::string() : responder->records().last().text.toStdString());
    QCameraTask* reopened = taskOf(listed("GV01").deviceId);
    ASSERT_NE(reopened, nullptr) << "the project did not open the camera";
    EXPECT_TRUE(reopened->IsConnected());
}

// A camera whose command handling hangs while its network stack goes on answering the liveness
// checks is not lost: it stays open in the window. The user goes on editing its width in the
// features panel, on the window's thread, and the panel goes on reading it: the first edit
// waits out the control time-out, and no call after it reaches the camera (so none waits for
// it) for as long as the camera only answers its checks. Serving its commands again, it takes
// the user's edits again.
TEST_F(HungCommandsTest, EditsOfACameraWhoseCommandsHangWhileItAnswersItsChecksReachItOnceAndItStaysOpen)
{
    ASSERT_TRUE(buildMainWindow());
    ASSERT_TRUE(dorvtest::waitUntil([&] { return listed("TST0001").deviceId >= 0; }, shelltest::kEnumTimeoutMs));
    const int id = listed("TST0001").deviceId;
    ASSERT_TRUE(selectCamera(id));
    ASSERT_TRUE(openThroughWindow(id));
    auto* panel = qobject_cast<QFeaturesWidget*>(dock("Features")->widget());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return panel->GetCameraID() == id; }));
    // The width as the user types it, handled on the window's thread.
    int edits = 0;
    const auto edit = [&](qint64 width) {
        // Shared with the queued edit, which outlives this call when the wait gives up.
        const auto handled = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            panel,
            [panel, width, handled] {
                SetFeatureValue(panel, QStringLiteral("Integer"), QStringLiteral("Width"), QVariant(width));
                *handled = true;
            },
            Qt::QueuedConnection);
        ++edits;
        return dorvtest::waitUntil([&] { return *handled; }, 60000);
    };
    ASSERT_TRUE(edit(320));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(0x20100) == 320; }));

    m_camera->hang(true);
    ASSERT_TRUE(edit(336));
    const size_t reached = m_camera->unansweredCalls();
    EXPECT_GT(reached, 0u) << "the first edit did not go to the camera";
    // Edit after edit while the camera answers its checks and is asked again and again
    // whether it serves calls.
    ASSERT_TRUE(dorvtest::waitUntil(
        [&] { return !edit(320 + 16 * (edits % 4)) || m_camera->unansweredVersionReads() >= 2; }, 30000));
    std::printf("%d edits while the camera answered only its checks\n", edits);
    EXPECT_EQ(m_camera->unansweredCalls(), reached) << "calls after the first edit went to the hung camera";
    EXPECT_NE(QCameraTaskList::GetInstance()->GetCamera(id), nullptr) << "the camera was taken for lost";

    m_camera->resume();
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        return edit(400) && m_camera->registerValue(0x20100) == 400;
    }, 30000));
    EXPECT_NE(QCameraTaskList::GetInstance()->GetCamera(id), nullptr);
}

namespace {

// The value column of a feature's row.
QModelIndex valueIndex(QFeaturesWidget* panel, const char* name)
{
    const QModelIndex nameIndex = panel->Model()->IndexOf(panel->FindTreeItem(name));
    return panel->Model()->index(nameIndex.row(), 1, nameIndex.parent());
}

QString shownValue(QFeaturesWidget* panel, const char* name)
{
    return panel->Model()->data(valueIndex(panel, name), Qt::DisplayRole).toString();
}

bool editable(QFeaturesWidget* panel, const char* name)
{
    return panel->Model()->flags(valueIndex(panel, name)) & Qt::ItemIsEditable;
}

}  // namespace

// The odd features in the tree as a user meets them: each row there, showing the camera's
// value, editable where the camera lets it be written; an edit reaches the camera whole (a
// 64-bit value too) and the row shows the value read back; an enumeration offers only its
// available entries and is not editable while locked; a selector's feature follows it.
TEST_F(OddDescriptionShellTest, TheFeaturesPanelShowsAndEditsTheOddFeaturesOfARealCamera)
{
    int id = -1;
    QCameraTask* task = nullptr;
    QFeaturesWidget* panel = nullptr;
    ASSERT_TRUE(openWithPanel("GV01", id, task, panel));
    const char* const odd[] = {"OddIndirect", "OddLimit",    "OddChain", "OddLog",  "OddWide",
                               "OddMode",     "OddSelector", "OddSelected", "OddText", "OddCommand"};
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        for (const char* name : odd) {
            CTreeItem* item = panel->FindTreeItem(name);
            if (item == nullptr || !item->IsAvailable() || (std::strcmp(name, "OddCommand") != 0 && !editable(panel, name)))
                return false;
        }
        return true;
    }, 30000)) << "an odd feature is missing from the tree, unavailable or not editable";

    // Its texts: the name where there is no display name, the tool tip beyond ASCII.
    {
        std::lock_guard<std::recursive_mutex> hold(CTreeItem::TreeLock());
        CTreeItemValue* indirect = panel->FindTreeItem("OddIndirect")->GetItemValue();
        EXPECT_EQ(indirect->displayName, QStringLiteral("OddIndirect"));
        EXPECT_TRUE(indirect->toolTip.contains(dorvtest::oddToolTip()) ||
                    indirect->description.contains(dorvtest::oddToolTip()))
            << indirect->toolTip.toStdString();
        auto* mode = dynamic_cast<CTreeEnumationItemValue*>(panel->FindTreeItem("OddMode")->GetItemValue());
        ASSERT_NE(mode, nullptr);
        EXPECT_FALSE(mode->entryNames.contains(QStringLiteral("Hidden"))) << "an entry not implemented is offered";
    }

    // Edits through the panel reach the camera whole and the rows show what it holds.
    const struct {
        const char* type;
        const char* name;
        QVariant value;
        QString shown;
    } edits[] = {
        {"Integer", "OddLimit", 4096, QStringLiteral("4096")},
        {"Integer", "OddIndirect", 1000, QStringLiteral("1000")},
        {"Integer", "OddWide", qlonglong((int64_t(1) << 33) + 5), QStringLiteral("8589934597")},
        {"Integer", "OddWide", qlonglong(-(int64_t(1) << 35)), QStringLiteral("-34359738368")},
        {"Float", "OddLog", 0.5, QString()},
        {"Float", "OddChain", 2.5, QString()},
        {"Enumeration", "OddMode", 3, QString()},
        {"StringReg", "OddText", QStringLiteral("line 7"), QStringLiteral("line 7")},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(SetFeatureValue(panel, QString::fromLatin1(e.type), QString::fromLatin1(e.name), e.value));
        if (!e.shown.isEmpty()) {
            EXPECT_TRUE(dorvtest::waitUntil([&] { return shownValue(panel, e.name) == e.shown; }, 10000))
                << "shows " << shownValue(panel, e.name).toStdString();
        }
    }
    WOX_CC_INTVALUE_EX wide{};
    ASSERT_TRUE(task->GetLongLongNodeValue(QStringLiteral("OddWide"), &wide));
    EXPECT_EQ(wide.nCurValue, -(int64_t(1) << 35)) << "the 64-bit value was cut";
    WOX_CC_FLOATVALUE log{};
    ASSERT_TRUE(task->GetFloatNodeValue(QStringLiteral("OddLog"), &log));
    EXPECT_FLOAT_EQ(log.fCurValue, 0.5f);
    WOX_CC_ENUMVALUE mode{};
    ASSERT_TRUE(task->GetEnumNodeValue(QStringLiteral("OddMode"), &mode));
    EXPECT_EQ(mode.nCurValue, 3u);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return shownValue(panel, "OddMode") == QStringLiteral("Automatic") ||
                                                 shownValue(panel, "OddMode") == QStringLiteral("Auto"); }, 10000))
        << "shows " << shownValue(panel, "OddMode").toStdString();

    // The selector: the selected feature's row follows the entry chosen.
    ASSERT_TRUE(SetFeatureValue(panel, QStringLiteral("Enumeration"), QStringLiteral("OddSelector"), 1));
    ASSERT_TRUE(SetFeatureValue(panel, QStringLiteral("Integer"), QStringLiteral("OddSelected"), 22));
    ASSERT_TRUE(SetFeatureValue(panel, QStringLiteral("Enumeration"), QStringLiteral("OddSelector"), 0));
    ASSERT_TRUE(SetFeatureValue(panel, QStringLiteral("Integer"), QStringLiteral("OddSelected"), 11));
    ASSERT_TRUE(SetFeatureValue(panel, QStringLiteral("Enumeration"), QStringLiteral("OddSelector"), 1));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return shownValue(panel, "OddSelected") == QStringLiteral("22"); }, 10000))
        << "shows " << shownValue(panel, "OddSelected").toStdString();

    // Locked by another feature: the enumeration's row is not editable until it is unlocked.
    ASSERT_TRUE(SetFeatureValue(panel, QStringLiteral("Integer"), QStringLiteral("OddLock"), 1));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return !editable(panel, "OddMode"); }, 10000));
    ASSERT_TRUE(SetFeatureValue(panel, QStringLiteral("Integer"), QStringLiteral("OddLock"), 0));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return editable(panel, "OddMode"); }, 10000));

    // The command with pIsDone runs once and its button comes back.
    EXPECT_TRUE(SetFeatureValue(panel, QStringLiteral("Command"), QStringLiteral("OddCommand"), QVariant()));
    EXPECT_NE(QCameraTaskList::GetInstance()->GetCamera(id), nullptr);
}

// A user changing settings in the features panel while a real camera streams over a lossy
// link, at the client's defaults: the frames go on, at the new geometry once the camera sends
// it, and are shown in the camera's cell; a format the display cannot show (Mono16) is named
// in the message log, the picture stays and the display rate says nothing is drawn; back at
// Mono8 the picture moves again. The packet size, locked while the camera streams, is written
// between a stop and a start.
TEST_F(LossyRealCameraTest, SettingsChangedInThePanelWhileTheCameraStreamsKeepTheFramesComingAtTheirGeometry)
{
    int id = -1;
    QCameraTask* task = nullptr;
    QFeaturesWidget* panel = nullptr;
    ASSERT_TRUE(openWithPanel("GV01", id, task, panel));
    const auto set = [&](const char* type, const char* name, const QVariant& value) {
        return SetFeatureValue(panel, QString::fromLatin1(type), QString::fromLatin1(name), value);
    };
    ASSERT_TRUE(set("Integer", "Width", 320));
    ASSERT_TRUE(set("Integer", "Height", 240));
    ASSERT_TRUE(set("Float", "AcquisitionFrameRate", 25.0));
    central()->OnStartGrabbing(id, true);
    ASSERT_TRUE(task->IsGrabbing());
    auto* cell = qobject_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(id));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->PreviewWidget(), nullptr);
    // A camera the client takes for lost (its control lost on a starved machine) goes with its
    // task: the waits end then, and the test says so rather than reading a task that is gone.
    const auto lost = [&] { return QCameraTaskList::GetInstance()->GetCamera(id) == nullptr; };
    // What the cell's video window shows.
    const auto picture = [&] {
        QWidget* video = QWidget::find(cell->PreviewWidget()->GetVideoWinId());
        return video ? video->grab().toImage() : QImage();
    };

    // Frames of this geometry reach the window's camera task, more than a few after the first
    // of them; and, where the display takes the format, the cell shows new ones (the fake
    // camera's pattern moves from frame to frame) at a measured display rate.
    const auto videoAt = [&](uint32_t width, uint32_t height, bool shown) -> ::testing::AssertionResult {
        uint32_t since = 0;
        uint32_t w = 0, h = 0;
        const bool arrived = dorvtest::waitUntil(
            [&] {
                if (lost())
                    return true;
                task->GetImageSize(w, h);
                if (w != width || h != height) {
                    since = 0;
                    return false;
                }
                if (since == 0)
                    since = task->GetFrameCount();
                return task->GetFrameCount() >= since + 5;
            },
            30000);
        if (lost())
            return ::testing::AssertionFailure() << "the camera was taken for lost (the SDK log says why)";
        bool moved = true;
        if (arrived && shown) {
            const QImage before = picture();
            moved = dorvtest::waitUntil([&] { return lost() || picture() != before; }, 30000) &&
                    dorvtest::waitUntil([&] { return lost() || task->GetActualRenderRate() > 0.0f; }, 30000);
            if (lost())
                return ::testing::AssertionFailure() << "the camera was taken for lost (the SDK log says why)";
        }
        if (arrived && moved)
            return ::testing::AssertionSuccess();
        WOX_MATCH_INFO_NET_DETECT net{};
        task->GetMatchInfoNetDetect(&net);
        return ::testing::AssertionFailure()
               << (arrived ? "the picture does not move: " : "") << "frames of " << w << "x" << h << ", "
               << task->GetFrameCount() << " in all (" << since << " when the size was reached), drawn at "
               << task->GetActualRenderRate() << " a second; " << net.nNetRecvFrameCount << " frames received, "
               << net.nLostFrameCount << " lost, " << net.nLostPacketCount << " packets lost";
    };
    ASSERT_TRUE(videoAt(320, 240, true));
    const QString unshown = QStringLiteral(
        "The live view cannot show the camera's pixel format. Choose another pixel format to see live video.");
    // How the display takes the frames after the change.
    enum class Display { Drawn, Refused, StillRefused };
    const struct {
        const char* type;
        const char* name;
        QVariant value;
        uint32_t width, height;
        Display display;
    } changes[] = {
        {"Float", "ExposureTimeAbs", 20000.0, 320, 240, Display::Drawn},
        {"Float", "AcquisitionFrameRate", 20.0, 320, 240, Display::Drawn},
        {"Integer", "Width", 512, 512, 240, Display::Drawn},
        {"Integer", "Height", 120, 512, 120, Display::Drawn},
        {"Enumeration", "PixelFormat", 0x01100007, 512, 120, Display::Refused},  // Mono16
        {"Integer", "BinningHorizontal", 2, 512, 120, Display::StillRefused},
        {"Enumeration", "PixelFormat", 0x01080001, 512, 120, Display::Drawn},  // Mono8
        {"Integer", "Width", 256, 256, 120, Display::Drawn},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(set(c.type, c.name, c.value));
        EXPECT_TRUE(videoAt(c.width, c.height, c.display == Display::Drawn));
        ASSERT_FALSE(lost());
        if (c.display == Display::Refused) {
            // Once the display has met the format: no display rate over thirty frames, which
            // the camera takes a second and a half or more to send, longer than a measurement
            // spans.
            EXPECT_TRUE(dorvtest::waitUntil([&] { return logLine(unshown) != nullptr; }, 30000));
            ASSERT_FALSE(lost());
            const uint32_t from = task->GetFrameCount();
            float drawn = 0.0f;
            EXPECT_TRUE(dorvtest::waitUntil(
                [&] {
                    if (lost())
                        return true;
                    drawn = std::max(drawn, task->GetActualRenderRate());
                    return task->GetFrameCount() >= from + 30;
                },
                30000));
            ASSERT_FALSE(lost());
            EXPECT_EQ(drawn, 0.0f) << "a display rate while nothing is drawn";
        } else if (c.display == Display::StillRefused) {
            EXPECT_EQ(task->GetActualRenderRate(), 0.0f);
        }
        EXPECT_TRUE(task->IsGrabbing());
    }
    // The packet size, as the client's network settings write it: refused while the camera
    // streams (locked), written between a stop and a start.
    int status = 0;
    EXPECT_FALSE(task->SetIntegerNodeValue(QStringLiteral("GevSCPSPacketSize"), 1400, &status));
    EXPECT_EQ(unsigned(status), WOX_E_GC_ACCESS);
    central()->OnStopGrabbing(id, true);
    ASSERT_FALSE(task->IsGrabbing());
    EXPECT_TRUE(task->SetIntegerNodeValue(QStringLiteral("GevSCPSPacketSize"), 1400, &status)) << std::hex << status;
    central()->OnStartGrabbing(id, true);
    ASSERT_TRUE(task->IsGrabbing());
    EXPECT_TRUE(videoAt(256, 120, true));
    central()->OnStopGrabbing(id, true);
}

// A camera pulled out while it records over a lossy link, the device tree's next pass (the
// user's refresh or the automatic one) coming before the client has heard of the loss: the
// recording ends with what it had, told by the saved hint, in a file FFmpeg reads; the camera
// is named offline in the message log and its node goes. Found again once it answers, it
// opens and streams.
TEST_F(LossyRealCameraTest, ACameraPulledWhileItRecordsIsShownOfflineAndItsRecordingKept)
{
    int id = -1;
    QCameraTask* task = nullptr;
    QFeaturesWidget* panel = nullptr;
    ASSERT_TRUE(openWithPanel("GV01", id, task, panel));
    const QString name = nameOf(id);
    const QString video = tempPath(QStringLiteral("pulled.avi"));
    ASSERT_TRUE(recordSomeFrames(id, task, panel, video));

    m_camera.stop();
    deviceTree()->OnBtnRefresh();
    ASSERT_TRUE(
        dorvtest::waitUntil([&] { return QCameraTaskList::GetInstance()->GetCamera(id) == nullptr; }, 30000));
    task = nullptr;
    expectToldOfflineWithTheRecordingKept(name, video);
    EXPECT_EQ(deviceTree()->FindCameraItem(id), nullptr);

    // Back on the line: found, opened, streaming.
    const QString why = m_camera.start(QStringLiteral("GV01"), {QStringLiteral("-r"), QStringLiteral("10")});
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    ASSERT_TRUE(dorvtest::waitUntil(
        [&] {
            deviceTree()->OnBtnRefresh();
            return dorvtest::waitUntil([&] { return listed("GV01").deviceId >= 0; }, 3000);
        },
        shelltest::kEnumTimeoutMs));
    const int again = listed("GV01").deviceId;
    ASSERT_TRUE(openThroughWindow(again, true));
    QCameraTask* back = taskOf(again);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return back->GetFrameCount() >= 5; }, 30000));
    central()->OnStopGrabbing(again, true);
}

// The adapter a recording camera is reached through pulled out of the computer, the device
// tree's next pass coming at once (the user's refresh, or the automatic one): the camera is
// lost with its adapter. The user is told as for a pulled camera: the recording ends with what
// it had, told by the saved hint, in a file FFmpeg reads; the camera is named offline in the
// message log, once; its node goes with the adapter's. The camera that can no longer be
// reached is not waited for: the SDK's log names the adapter gone as the reason.
TEST_F(UnpluggedAdapterTest, AnAdapterPulledOutUnderARecordingCameraShowsItOfflineAndKeepsTheRecording)
{
    // The SDK's log where the client keeps it.
    ASSERT_TRUE(clientstartup::InitZEL());
    int id = -1;
    QCameraTask* task = nullptr;
    QFeaturesWidget* panel = nullptr;
    ASSERT_TRUE(openWithPanel("GV02", id, task, panel));
    const QString name = nameOf(id);
    const auto adapterIndex = [&] {
        for (const StructNetWork& a : deviceTree()->GetNetworkList())
            if (a.name == QLatin1String(dorvtest::CameraBehindAdapter::kAdapter))
                return int(a.index);
        return -1;
    };
    const int adapter = adapterIndex();
    ASSERT_GE(adapter, 0) << "the adapter is not listed";
    ASSERT_EQ(deviceTree()->FindCameraItem(id)->parent(), deviceTree()->FindNetWorkItem(adapter));
    const QString video = tempPath(QStringLiteral("unplugged.avi"));
    ASSERT_TRUE(recordSomeFrames(id, task, panel, video));

    qint64 longest = 0;
    {
        AnswerWatch watch(central());
        const QString why = m_camera.pullAdapterOut();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        deviceTree()->OnBtnRefresh();
        // Gone from the window: the camera's node and its adapter's.
        ASSERT_TRUE(dorvtest::waitUntil(
            [&] {
                return deviceTree()->FindNetWorkItem(adapter) == nullptr && deviceTree()->FindCameraItem(id) == nullptr;
            },
            30000))
            << "the adapter or its camera is still listed";
        task = nullptr;
        longest = watch.longestMs();
    }
    std::printf("the window answered within %lld ms at most while the camera went\n", static_cast<long long>(longest));
    EXPECT_EQ(QCameraTaskList::GetInstance()->GetCamera(id), nullptr) << "the camera is still the client's";

    expectToldOfflineWithTheRecordingKept(name, video);
    EXPECT_TRUE(dorvtest::sdkLogText(ZELInterface::userDataPath())
                    .contains(QByteArray("the adapter ") + dorvtest::CameraBehindAdapter::kAdapter +
                              " it was reached through is gone"))
        << "the SDK did not know the camera's adapter was gone: "
        << dorvtest::sdkLogText(ZELInterface::userDataPath()).right(3000).constData();
}

// A GigE camera reached through an adapter at the usual MTU of 1500 bytes: every open, the
// first and each one after a close, tells the user to enable jumbo frames; once the adapter
// carries 9000-byte frames, opening says nothing of them.
TEST_F(UnpluggedAdapterTest, EveryOpenThroughAnAdapterWithoutJumboFramesSaysToEnableThem)
{
    const QString jumbo =
        QStringLiteral("Enable the Jumbo Frame of the network\n adapter first via the NIC\nConfigurator.");
    int id = -1;
    QCameraTask* task = nullptr;
    QFeaturesWidget* panel = nullptr;
    ASSERT_TRUE(openWithPanel("GV02", id, task, panel));
    EXPECT_EQ(boxCount(jumbo), 1) << "the first open did not say it";
    if (const JUXCustomBoxRecord* told = box(jumbo)) {
        EXPECT_EQ(told->title, QStringLiteral("Prompt"));
    }
    central()->OnCloseCamera(id);
    ASSERT_TRUE(openThroughWindow(id));
    EXPECT_EQ(boxCount(jumbo), 2) << "the open after a close did not say it again";

    central()->OnCloseCamera(id);
    QString why;
    ASSERT_EQ(dorvtest::runAsNetworkAdministrator(
                  {"ip", "link", "set", QString::fromLatin1(dorvtest::CameraBehindAdapter::kAdapter), "mtu", "9000"},
                  nullptr, &why),
              0)
        << why.toStdString();
    ASSERT_TRUE(openThroughWindow(id));
    EXPECT_EQ(boxCount(jumbo), 2) << "told to enable jumbo frames on an adapter that carries them";
    EXPECT_TRUE(taskOf(id) && taskOf(id)->IsConnected());
}
