// Project files written from open simulated cameras and read back into a fresh central
// window; broken files, failing exports and imports.
#include "ShellFixture.h"

#include "JUXCustomLoadingDialog.h"
#include "ProjectFile.h"
#include "QFeaturesWidget.h"
#include "ZELFeatureImExThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstring>

namespace {

using shelltest::ShellTest;

// The serial number sits in a different member of SpecialInfo for each transport; whatever is not
// USB is read as GigE. strnlen stops at the size of the field, so a serial that fills it without a
// closing zero is not read past its end.
QString serialOf(const StructDeviceInfo& record)
{
    const auto& info = record.cameraInfo;
    if (info.nTLayerType == WOX_USB_DEVICE)
        return QString::fromLatin1(info.SpecialInfo.stUsb3VInfo.chSerialNumber,
                                   int(strnlen(info.SpecialInfo.stUsb3VInfo.chSerialNumber,
                                               sizeof info.SpecialInfo.stUsb3VInfo.chSerialNumber)));
    return QString::fromLatin1(info.SpecialInfo.stGigEInfo.chSerialNumber,
                               int(strnlen(info.SpecialInfo.stGigEInfo.chSerialNumber,
                                           sizeof info.SpecialInfo.stGigEInfo.chSerialNumber)));
}

// Gives the same empty result for a file that is empty and for one that cannot be opened. A test
// that cares about the difference has to check for the file separately.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content, and the file is closed on return, so the window reads the complete
// bytes. A failed ASSERT leaves only this helper, not the test.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class ProjectCentralWindowTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // FailedSaveKeepsThePreviousFile expects this to be the only file in its folder, so the
        // fixture should not leave another one there.
        projectPath = QDir::homePath() + QStringLiteral("/setup.yvcfg");
    }

    // The simulated cameras the device tree lists: GigE ones first, then USB3.
    QList<StructDeviceInfo> cameras() const
    {
        // Goes through the tree's list once for each transport, which keeps the order within a
        // transport. The tests rely on the result: first() is a GigE camera and last() a USB3 one
        // when both kinds are present.
        QList<StructDeviceInfo> list;
        for (quint32 transport : {quint32(WOX_GIGE_DEVICE), quint32(WOX_USB_DEVICE)}) {
            for (const StructDeviceInfo& r : deviceTree()->GetDeviceInfoList()) {
                if (r.transportLayer == transport)
                    list.append(r);
            }
        }
        return list;
    }

    // Null when the id has no registry entry or the entry has no task, so isOpen and exposureOf
    // can be asked about cameras that were never opened.
    static QCameraTask* task(int id)
    {
        QCameraBasicTask* entry = QCameraTaskList::GetInstance()->GetCamera(id);
        return entry ? entry->GetCameraTask() : nullptr;
    }
    static bool isOpen(int id) { return task(id) && task(id)->IsConnected(); }

    // Returns -1 when the camera is not there or the read fails. No exposure time is negative, so
    // a comparison with an expected value then fails instead of matching by chance.
    static float exposureOf(int id)
    {
        WOX_CC_FLOATVALUE value{};
        return task(id) && task(id)->GetFloatNodeValue(QStringLiteral("ExposureTime"), &value) ? value.fCurValue
                                                                                               : -1.0f;
    }

    // Looks through the records since the last clear, so it tells that the loading dialog came up
    // at some point, not that it is up now. A test clears the responder first to ask about a
    // single call.
    bool loadingShown() const
    {
        for (const JUXCustomBoxRecord& r : responder->records()) {
            if (r.kind == JUXCustomBoxRecord::Loading)
                return true;
        }
        return false;
    }

    // Closes every camera as the window does at exit, and the window with it.
    void closeWindow()
    {
        central()->close();
        destroyWindows();
        // The current camera id is kept outside the window and outlives it. Without the reset, the
        // next window would start with the id of a camera that has been closed.
        COMMONINTERFACE::setCurrentCameraID(-1);
    }

    QString projectPath;
};

TEST_F(ProjectCentralWindowTest, ProjectOfOpenCamerasIsReadBackIntoAFreshWindow)
{
    ASSERT_TRUE(buildCentralWindow());
    const QList<StructDeviceInfo> all = cameras();
    // With three or more entries, the one at index 1 is neither the first nor the last, so the
    // three roles fall to three different cameras.
    ASSERT_GE(all.size(), 3);
    const StructDeviceInfo gige = all.first();
    const StructDeviceInfo usb = all.last();
    const StructDeviceInfo acquiring = all.at(1);
    ASSERT_EQ(usb.transportLayer, quint32(WOX_USB_DEVICE));

    for (const StructDeviceInfo& r : {gige, acquiring, usb})
        ASSERT_TRUE(central()->OnOpenCamera(r.deviceId, false)) << r.deviceId;
    ASSERT_EQ(task(acquiring.deviceId)->StartGrabbing(), 0);
    // The two exposure times differ from each other, so a load that mixed up the blocks would be
    // noticed.
    ASSERT_TRUE(task(gige.deviceId)->SetFloatNodeValue(QStringLiteral("ExposureTime"), 12000.0f));
    ASSERT_TRUE(task(usb.deviceId)->SetFloatNodeValue(QStringLiteral("ExposureTime"), 3000.0f));

    ASSERT_TRUE(central()->SaveProjectFile(projectPath));
    QVector<ProjectBlock> blocks;
    ASSERT_EQ(ProjectFile::Read(projectPath, &blocks), ProjectFile::Status::Ok);
    QStringList saved;
    for (const ProjectBlock& b : blocks)
        saved.append(b.serial);
    // Both lists are sorted because the order of the blocks in the file is not part of the
    // expectation.
    saved.sort();
    QStringList expected{serialOf(gige), serialOf(acquiring), serialOf(usb)};
    expected.sort();
    EXPECT_EQ(saved, expected) << "the acquiring camera is saved as well";
    EXPECT_TRUE(task(acquiring.deviceId)->IsGrabbing()) << "a save changes no camera";
    for (const ProjectBlock& b : blocks)
        EXPECT_TRUE(b.featureText.contains(QStringLiteral("ExposureTime"))) << b.serial.toStdString();

    // The file keeps the two idle cameras, and a camera the network does not have joins it.
    QFile rewrite(projectPath);
    ASSERT_TRUE(rewrite.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const ProjectBlock& b : blocks) {
        if (b.serial != serialOf(acquiring))
            rewrite.write(ZELFeatureImExThread::FormatProjectBlock(b.serial, b.featureText).toUtf8());
    }
    // The serial carries leading spaces and a line end. It must come back below as plain
    // "NOT-HERE-42", so the reader has to trim it.
    rewrite.write(ZELFeatureImExThread::FormatProjectBlock(QStringLiteral("  NOT-HERE-42\r\n"), blocks[0].featureText)
                      .toUtf8());
    // Closing writes out what is still buffered, so that the load below sees the whole file.
    rewrite.close();

    closeWindow();
    // If the camera were still open here, finding it open after the load would prove nothing.
    ASSERT_FALSE(isOpen(gige.deviceId));
    // Overwrites the exposure in the simulated cameras themselves. After the load, 12000 and 3000
    // can then have come only from the project file and not from what the cameras still held.
    for (const StructDeviceInfo& r : {gige, usb})
        ASSERT_EQ(WOXSIM_SetFeature(serialOf(r).toLatin1().constData(), "ExposureTime", "20000"), WOX_OK);

    ASSERT_TRUE(buildCentralWindow());
    ASSERT_TRUE(central()->OnOpenCamera(acquiring.deviceId, false));  // open, but not in the project
    // Drops the records of building the window and opening the camera, so that loadingShown speaks
    // of the load alone.
    responder->clear();
    QStringList unmatched;
    // The result is a state and not a number of cameras: 0 for a file that is refused, 1 when no
    // camera took its features, 2 here, where two did although a third serial found no camera.
    EXPECT_EQ(central()->OpenProjectFile(projectPath, &unmatched), 2);
    EXPECT_EQ(unmatched, QStringList{QStringLiteral("NOT-HERE-42")});
    EXPECT_TRUE(isOpen(gige.deviceId));
    EXPECT_TRUE(isOpen(usb.deviceId));
    EXPECT_FALSE(isOpen(acquiring.deviceId)) << "cameras not in the project are closed";
    EXPECT_FLOAT_EQ(exposureOf(gige.deviceId), 12000.0f);
    EXPECT_FLOAT_EQ(exposureOf(usb.deviceId), 3000.0f);
    const int current = COMMONINTERFACE::getCurrentCameraID();
    // Either camera of the project may end up selected; the order in which they open is left free.
    EXPECT_TRUE(current == gige.deviceId || current == usb.deviceId);
    EXPECT_EQ(central()->CurrentCameraId(), current) << "the window follows the selection";
    EXPECT_TRUE(loadingShown());
}

TEST_F(ProjectCentralWindowTest, BrokenProjectFilesOpenNoCamera)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = cameras().first();
    const QString serial = serialOf(gige);
    // A feature text with a head and a tail and no feature between them, enough for a valid block.
    const QString features = ZELFeatureImExThread::FormatHead(1, QStringLiteral("DV-GC2010C")) +
                             ZELFeatureImExThread::FormatTail();
    const QByteArray good = ZELFeatureImExThread::FormatProjectBlock(serial, features).toUtf8();
    const QByteArray key(ZELFeatureImExThread::kFeatureBagKeyMarker);
    const QByteArray data(ZELFeatureImExThread::kFeatureBagDataMarker);
    // Each case breaks one thing: the root of the feature text, the serial between the markers,
    // the end of the block or the line ends that belong to the markers. The valid block followed
    // by a broken one shows that the file is judged as a whole before anything opens; otherwise
    // the first camera would be open by the time the error was found.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"not a project", QByteArray("just some text\n")},
        {"empty", QByteArray()},
        {"wrong root", ZELFeatureImExThread::FormatProjectBlock(serial, QStringLiteral("<Camera/>")).toUtf8()},
        {"missing serial", key + data + features.toUtf8()},
        {"truncated", good.left(good.size() - 12)},
        {"valid block, then a broken one", good + key + "SN-2"},
        {"markers with bare line feeds", QByteArray(good).replace("\r\n", "\n")},
    };
    for (const auto& c : cases) {
        writeAll(projectPath, c.bytes);
        responder->clear();
        // Filled beforehand to show that a refused file leaves the caller's list as it was and
        // does not even clear it.
        QStringList unmatched{QStringLiteral("kept")};
        EXPECT_EQ(central()->OpenProjectFile(projectPath, &unmatched), 0) << c.name;
        EXPECT_FALSE(isOpen(gige.deviceId)) << c.name << ": no camera is opened for a broken file";
        EXPECT_EQ(unmatched, QStringList{QStringLiteral("kept")}) << c.name;
        EXPECT_FALSE(loadingShown()) << c.name;
    }

    // Larger than any project: refused without being read.
    QFile huge(projectPath);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // The file starts with a valid block and is then stretched to one byte above the limit.
    huge.write(good);
    ASSERT_TRUE(huge.resize(ProjectFile::kMaxBytes + 1));
    huge.close();
    // A null list is allowed for callers that do not want the names.
    EXPECT_EQ(central()->OpenProjectFile(projectPath, nullptr), 0);
    EXPECT_FALSE(isOpen(gige.deviceId));
    // A file that does not exist gives the same 0 as a broken one.
    EXPECT_EQ(central()->OpenProjectFile(QDir::homePath() + QStringLiteral("/missing.yvcfg"), nullptr), 0);
}

// Opening and importing are separate results. The serial matches, so the camera opens; the model
// name in the head does not, so the import fails and the camera ends up both open and named.
TEST_F(ProjectCentralWindowTest, CameraThatRefusesItsFeaturesIsNamed)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = cameras().first();
    // The feature set of another model: the camera's import refuses it.
    const QString foreign = ZELFeatureImExThread::FormatHead(1, QStringLiteral("SOME-OTHER-MODEL")) +
                            ZELFeatureImExThread::FormatFeatureElement(QStringLiteral("ExposureTime"),
                                                                       QStringLiteral("Float"),
                                                                       QStringLiteral("5000")) +
                            ZELFeatureImExThread::FormatTail();
    writeAll(projectPath, ZELFeatureImExThread::FormatProjectBlock(serialOf(gige), foreign).toUtf8());
    QStringList unmatched;
    EXPECT_EQ(central()->OpenProjectFile(projectPath, &unmatched), 1) << "no import succeeded";
    EXPECT_EQ(unmatched, QStringList{serialOf(gige)}) << "the camera left without its features is named";
    EXPECT_TRUE(isOpen(gige.deviceId)) << "the camera that opened stays open";
}

// The camera goes while the load waits for its report, and the report never comes: the
// load ends all the same and names the camera.
TEST_F(ProjectCentralWindowTest, CameraLostDuringTheLoadEndsTheWait)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = cameras().first();
    const int id = gige.deviceId;
    // The camera's own model name, so that the import is not refused for the model and the loss is
    // the only reason left for the result.
    const QString model = QString::fromLatin1(gige.cameraInfo.SpecialInfo.stGigEInfo.chModelName);
    const QString features = ZELFeatureImExThread::FormatHead(1, model) + ZELFeatureImExThread::FormatTail();
    writeAll(projectPath, ZELFeatureImExThread::FormatProjectBlock(serialOf(gige), features).toUtf8());

    // The camera's panel is made with a listener that goes first: when the import reports,
    // the report is cut off before it reaches the window, and the camera goes right after.
    bool lost = false;
    COMMONINTERFACE::setFeatureTreeWidgetFactory([&](int cameraId) -> QWidget* {
        auto* panel = new QFeaturesWidget(cameraId);
        if (cameraId == id) {
            // Qt calls the receivers of a signal in the order in which they were connected. This
            // connection is made before the window gets the panel, so it runs ahead of the
            // window's own.
            QObject::connect(panel, &QFeaturesWidget::SigEndImportFeature, panel, [&, panel] {
                lost = true;
                // The two nulls stand for any signal and any slot, so every connection from the
                // panel to the window goes. A connection removed during an emit is not called any
                // more, which is how the current report is lost too.
                QObject::disconnect(panel, nullptr, central(), nullptr);
                // Not under the panel's own signal: the camera goes once the emit is over.
                QMetaObject::invokeMethod(
                    qApp, [id] { QCameraTaskList::GetInstance()->RemoveCamera(id); }, Qt::QueuedConnection);
            });
        }
        return panel;
    });
    QStringList unmatched;
    const int result = central()->OpenProjectFile(projectPath, &unmatched);
    // Checked ahead of the result, because a camera that never got as far as its import would also
    // end up in the list.
    ASSERT_TRUE(lost) << "the camera was never open during the load";
    EXPECT_EQ(result, 1);
    EXPECT_EQ(unmatched, QStringList{serialOf(gige)});
}

// The camera stops answering (its cable is pulled) just as its features begin to load: the
// loading box does not keep the user waiting for a report that cannot come; the load ends,
// the box goes and the camera is named.
TEST_F(ProjectCentralWindowTest, CableOfACameraPulledAsItsFeaturesLoadEndsTheLoad)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = cameras().first();
    const int id = gige.deviceId;
    // The project is saved from the real camera so that it holds features to load. The window is
    // then replaced, because the camera has to be opened by the load itself for its panel to come
    // from the factory below.
    ASSERT_TRUE(central()->OnOpenCamera(id, false));
    ASSERT_TRUE(central()->SaveProjectFile(projectPath));
    closeWindow();
    ASSERT_TRUE(buildCentralWindow());

    // Held in a variable because the lambda passes on a pointer into it, which has to stay valid
    // until the load has ended.
    const QByteArray serial = serialOf(gige).toLatin1();
    // Set on the loading thread and read on the test's thread, hence atomic.
    std::atomic<bool> pulled{false};
    COMMONINTERFACE::setFeatureTreeWidgetFactory([&](int cameraId) -> QWidget* {
        auto* panel = new QFeaturesWidget(cameraId);
        // The import thread is a direct child of the panel and is found by type. If there were
        // none, nothing would be pulled and the ASSERT on pulled would report it.
        auto* thread = panel->findChild<ZELFeatureImExThread*>(QString(), Qt::FindDirectChildrenOnly);
        if (cameraId == id && thread) {
            // On the loading thread itself, before its first feature.
            QObject::connect(thread, &QThread::started, thread, [&] {
                // exchange returns the old value, so the cable is pulled at the first start and
                // not again if the thread runs a second time. The direct connection matters: the
                // thread object lives in the main thread, so the default connection would queue
                // this call there and the pull could come too late.
                if (!pulled.exchange(true))
                    WOXSIM_PullCable(serial.constData());
            }, Qt::DirectConnection);
        }
        return panel;
    });
    responder->clear();
    QStringList unmatched;
    const int result = central()->OpenProjectFile(projectPath, &unmatched);
    ASSERT_TRUE(pulled.load()) << "the features never began to load";
    EXPECT_EQ(result, 1) << "no camera took its features";
    EXPECT_EQ(unmatched, QStringList{serialOf(gige)});
    EXPECT_TRUE(loadingShown());
    // The record above proves that the box came up; this looks at the dialog itself to see that it
    // has gone again.
    auto* loading = central()->findChild<JUXCustomLoadingDialog*>();
    ASSERT_NE(loading, nullptr);
    EXPECT_FALSE(loading->isVisible()) << "the loading box stays up";
    WOXSIM_PlugCable(serial.constData());
}

// The new content must not touch the old file before the export has succeeded, so a failure has to
// leave both the old bytes and the folder unchanged.
TEST_F(ProjectCentralWindowTest, FailedSaveKeepsThePreviousFile)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = cameras().first();
    ASSERT_TRUE(central()->OnOpenCamera(gige.deviceId, false));
    writeAll(projectPath, QByteArray("previous project"));

    // Every feature read fails while the export runs.
    for (int i = 0; i < 500; ++i)
        WOXSIM_FailNextCall("WOX_CC_GetFloatValue", 0x80000003u);
    EXPECT_FALSE(central()->SaveProjectFile(projectPath));
    EXPECT_EQ(readAll(projectPath), QByteArray("previous project"));
    // Compares the whole list of files, so a temporary file left behind under any name fails the
    // test.
    EXPECT_TRUE(QDir(QDir::homePath()).entryList(QDir::Files) == QStringList{QStringLiteral("setup.yvcfg")})
        << "nothing is left beside the project";
    // The second half is about the path alone, so the simulated failures have to be out of the way
    // first.
    WOXSIM_Reset();

    // A file that cannot be created: false at once, without the loading dialog.
    responder->clear();
    // The folders do not exist, so the file cannot be created whatever the camera answers. The
    // dialog must not appear, which means the target is tried before the export starts.
    EXPECT_FALSE(central()->SaveProjectFile(QDir::homePath() + QStringLiteral("/no/such/folder/p.yvcfg")));
    EXPECT_FALSE(loadingShown());
}

TEST_F(ProjectCentralWindowTest, SaveWithoutOpenCamerasEmptiesTheFile)
{
    ASSERT_TRUE(buildCentralWindow());
    writeAll(projectPath, QByteArray("previous project"));
    // No open camera is not an error: the save succeeds and replaces the old project with an empty
    // one. OpenProjectFile refuses such a file, as the "empty" case above shows.
    EXPECT_TRUE(central()->SaveProjectFile(projectPath));
    // readAll gives an empty result for a missing file as well, so the file's existence is checked
    // on its own.
    EXPECT_TRUE(QFileInfo::exists(projectPath));
    EXPECT_TRUE(readAll(projectPath).isEmpty());
}

TEST_F(ProjectCentralWindowTest, LostCamerasAreThoseWithoutARegistryEntry)
{
    ASSERT_TRUE(buildCentralWindow());
    const QList<StructDeviceInfo> all = cameras();
    ASSERT_TRUE(central()->OnOpenCamera(all[0].deviceId, false));
    ASSERT_TRUE(central()->OnOpenCamera(all[1].deviceId, false));
    // 999 stands for an id without an entry and is counted from the start. Removing the second
    // camera from the registry raises the count from 1 to 2, though the ids passed in stay the
    // same.
    EXPECT_EQ(central()->CountLostCameras({all[0].deviceId, all[1].deviceId, 999}), 1);
    QCameraTaskList::GetInstance()->RemoveCamera(all[1].deviceId);
    EXPECT_EQ(central()->CountLostCameras({all[0].deviceId, all[1].deviceId, 999}), 2);
    EXPECT_EQ(central()->CountLostCameras({}), 0);
}

}  // namespace
