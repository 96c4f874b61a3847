// The firmware upgrade worker on simulated cameras: the part of the camera's board is cut
// out of a package and loaded; failures end the run with one end signal.
#include "FirmwareSim.h"
#include "QUpgradeThread.h"

#include "ZELInterface.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

class UpgradeThreadTest : public FirmwareSimTest
{
protected:
    void SetUp() override
    {
        FirmwareSimTest::SetUp();
        QObject::connect(&worker, &QUpgradeThread::SigDeviceBeginUpgarde, [this](long) { add("begin"); });
        QObject::connect(&worker, &QUpgradeThread::SigDeviceEndUpgrade, [this](long) { add("end"); });
        QObject::connect(&worker, &QUpgradeThread::SigDeviceUpgradeInfo, [this](long, QString text, bool failed) {
            add((failed ? "fail " : "info ") + text);
        });
        QObject::connect(&worker, &QUpgradeThread::SigDeviceUpgradeProgress, [this](long, int percent) {
            std::lock_guard<std::mutex> lock(m_lock);
            progress.append(percent);
        });
    }
    void add(const QString& event)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        events << event;
    }
    // A bare firmware image for `board` in the test's folder, as `name`; its path.
    QString imageFile(const QString& name, uint32_t board, const char* version)
    {
        const QString path = tempPath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(image(board, version));
        return path;
    }
    void runToEnd()
    {
        worker.start();
        ASSERT_TRUE(worker.wait(20000 * dorvtest::waitScale()));
    }

    QUpgradeThread worker;
    std::mutex m_lock;  // guards events and progress, filled on the worker's thread
    QStringList events;
    QList<int> progress;
};

TEST_F(UpgradeThreadTest, LoadsTheCamerasPartOfAPackage)
{
    const StructDeviceInfo mono = camera("DV-GM1310M", 2);
    const QString pkg = package("all.dav", {{kColourBoard, "DV-GC2010C", image(kColourBoard, "V9.9.9")},
                                            {kMonoBoard, "DV-GM1310M", image(kMonoBoard, "V1.4.0")}});
    worker.SetUpgradeTask(mono, pkg);
    runToEnd();
    EXPECT_EQ(events, (QStringList{"begin", "end"}));
    ASSERT_GE(progress.size(), 7);
    EXPECT_EQ(progress.mid(0, 6), (QList<int>{0, 1, 2, 3, 5, 10}));
    EXPECT_EQ(progress.last(), 100);
    for (int i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1], progress[i]);
    EXPECT_EQ(versionOf("DV-GM1310M"), QStringLiteral("V1.4.0"));
    // The cut part stays in the user-data folder under model and version.
    const QString target = ZELInterface::userDataPath() + QStringLiteral("/DV-GM1310MV1.3.0.dav");
    EXPECT_EQ(QUpgradeThread::ExtractionTarget(mono), target);
    EXPECT_TRUE(QFile::exists(target));
}

TEST_F(UpgradeThreadTest, APlainImageIsLoadedWhole)
{
    const QString path = imageFile("plain.dav", kColourBoard, "V1.5.0");
    worker.SetUpgradeTask(camera("DV-GC2010C", 1), path);
    runToEnd();
    EXPECT_EQ(events, (QStringList{"begin", "end"}));
    EXPECT_EQ(versionOf("DV-GC2010C"), QStringLiteral("V1.5.0"));
}

TEST_F(UpgradeThreadTest, FailuresEndTheRunOnce)
{
    const QString otherBoards = package("other.dav", {{kColourBoard, "DV-GC2010C", image(kColourBoard, "V2")}});
    struct Case {
        const char* name;
        QString package;
        bool inUse;
        QString event;
    } cases[] = {
        {"no package", QString(), false, QStringLiteral("info Please select the upgrade file.")},
        {"no part for the board", otherBoards, false,
         QStringLiteral("fail Failed to load upgrade file. Error code: 0x80000004 ")},
        {"camera in use", otherBoards, true, QStringLiteral("fail Failed to open handle. Error code: 0x80000203 ")},
    };
    const StructDeviceInfo mono = camera("DV-GM1310M", 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WOXSIM_SetInUseElsewhere(mono.cameraInfo.SpecialInfo.stGigEInfo.chSerialNumber, c.inUse);
        events.clear();
        progress.clear();
        worker.SetUpgradeTask(mono, c.package);
        runToEnd();
        ASSERT_EQ(events.size(), 3) << events.join('|').toStdString();
        EXPECT_EQ(events[0], QStringLiteral("begin"));
        EXPECT_TRUE(events[1].startsWith(c.event)) << events[1].toStdString();
        EXPECT_EQ(events[2], QStringLiteral("end"));
        EXPECT_EQ(progress.first(), 0);
        EXPECT_EQ(versionOf("DV-GM1310M"), QStringLiteral("V1.3.0"));
    }
}

// Files a field engineer may pick by mistake: each ends the run with a failure in the row, the
// camera keeps its firmware, and nothing says it was upgraded.
TEST_F(UpgradeThreadTest, UnfitPackageFilesFailAndLeaveTheCameraAsItWas)
{
    const QByteArray good = image(kMonoBoard, "V1.9.0");
    const auto file = [this](const QString& name, const QByteArray& content) {
        const QString path = tempPath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    };
    QDir().mkpath(tempPath("folder.dav"));
    const QString monoPackage = package("mono.dav", {{kMonoBoard, "DV-GM1310M", good}});
    const auto readAll = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString wrongBoard = package("wrong.dav", {{kColourBoard, "DV-GC2010C", image(kColourBoard, "V2")}});
    const QString sparse = tempPath("huge.dav");
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(3) << 30));  // 3 GiB of nothing, without using the disk
    }
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"empty", file("empty.dav", QByteArray())},
        {"cut in its header", file("cut-header.dav", good.left(10))},
        {"cut in its body", file("cut-body.dav", good.left(good.size() - 8))},
        {"text", file("notes.dav", "not a firmware image\n")},
        {"a folder", tempPath("folder.dav")},
        {"missing", tempPath("gone.dav")},
        {"huge", sparse},
        {"another camera's", wrongBoard},
        {"a package cut short", file("cut.dav", readAll(monoPackage).left(readAll(monoPackage).size() - 20))},
    };
    const StructDeviceInfo mono = camera("DV-GM1310M", 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        worker.SetUpgradeTask(mono, c.path);
        runToEnd();
        ASSERT_EQ(events.size(), 3) << events.join('|').toStdString();
        EXPECT_TRUE(events[1].startsWith(QStringLiteral("fail "))) << events[1].toStdString();
        // Not only "Incorrect parameters.": what is wrong with the file, and what to choose.
        EXPECT_TRUE(events[1].endsWith(QStringLiteral("choose the upgrade file made for DV-GM1310M.")))
            << events[1].toStdString();
        EXPECT_EQ(events[2], QStringLiteral("end"));
        EXPECT_EQ(versionOf("DV-GM1310M"), QStringLiteral("V1.3.0"));
    }
}

// A file the camera refuses to load is reported with the SDK's code and text, which speak of
// parameters, drivers and SDK versions, and then with what the user can do about it.
TEST_F(UpgradeThreadTest, ALoadTheCameraRefusesSaysWhatToDo)
{
    const QString path = imageFile("mono.dav", kMonoBoard, "V1.8.0");
    const struct {
        unsigned status;
        const char* says;  // the end of the failure; empty: the SDK's text ends it
    } cases[] = {
        {WOX_E_PARAMETER, "0x80000004 Incorrect parameters. The file cannot be read, or is not an upgrade file: "
                          "choose the upgrade file made for DV-GM1310M."},
        {WOX_E_VERSION, "0x80000009 Version error. Please ensure the driver version and SDK version match well. The "
                        "upgrade file is made for another camera model: choose the one made for DV-GM1310M."},
        {WOX_E_SUPPORT, "0x80000001 Function Not supported. This camera is not upgraded through this program: use its "
                        "maker's own upgrade tool."},
        {WOX_E_PRECONDITION, "0x80000008 Precondition error or the running environment has changed. Please ensure "
                             "that the device is not in use."},
    };
    const StructDeviceInfo mono = camera("DV-GM1310M", 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        events.clear();
        WOXSIM_FailNextCall("WOX_CC_LocalUpgrade", c.status);
        worker.SetUpgradeTask(mono, path);
        runToEnd();
        ASSERT_EQ(events.size(), 3) << events.join('|').toStdString();
        EXPECT_EQ(events[1], QStringLiteral("fail Failed to load upgrade file. Error code: ") + QString::fromUtf8(c.says))
            << events[1].toStdString();
        EXPECT_EQ(versionOf("DV-GM1310M"), QStringLiteral("V1.3.0"));
    }
}

// A package under a path with letters outside ASCII is read like any other.
TEST_F(UpgradeThreadTest, PackagePathMayHoldAnyLetters)
{
    QDir().mkpath(tempPath(QStringLiteral("固件 Überarbeitung")));
    const QString path = imageFile(QStringLiteral("固件 Überarbeitung/相机 v1.dav"), kMonoBoard, "V1.7.0");
    worker.SetUpgradeTask(camera("DV-GM1310M", 2), path);
    runToEnd();
    EXPECT_EQ(events, (QStringList{"begin", "end"}));
    EXPECT_EQ(versionOf("DV-GM1310M"), QStringLiteral("V1.7.0"));
}

TEST_F(UpgradeThreadTest, CameraWhoseProgressStallsEndsTheUpgradeWithAFailure)
{
    const QString path = imageFile("mono.dav", kMonoBoard, "V1.4.0");
    // The camera hangs at 40 %, told by the test or, for a program of the suite, by its environment.
    for (bool fromEnvironment : {false, true}) {
        SCOPED_TRACE(fromEnvironment ? "environment" : "test control");
        if (fromEnvironment)
            qputenv("DORV_SIM_UPGRADE_STALL_AT", "40");
        WOXSIM_Reset();
        WOXSIM_SetUpgradeDuration(300);
        if (!fromEnvironment)
            WOXSIM_StallUpgradeAt(40);
        events.clear();
        progress.clear();
        worker.SetStallLimit(400);
        worker.SetUpgradeTask(camera("DV-GM1310M", 2), path);
        runToEnd();  // ends by itself: the camera never moves past 40 %
        qunsetenv("DORV_SIM_UPGRADE_STALL_AT");
        EXPECT_EQ(events, (QStringList{"begin",
                                       "fail Upgrade stopped: the camera's progress stayed at 40% for 0.4 seconds.",
                                       "end"}));
        EXPECT_EQ(progress.last(), 10 + 40 * 90 / 100);
        EXPECT_EQ(versionOf("DV-GM1310M"), QStringLiteral("V1.3.0"));
    }
    WOXSIM_Reset();
}

// The camera's cable is pulled while it takes its firmware: the row says it failed, soon, and
// the run ends once.
TEST_F(UpgradeThreadTest, CameraThatGoesAwayDuringTheUpgradeFailsIt)
{
    WOXSIM_StallUpgradeAt(30);  // held there until the cable goes
    const QString path = imageFile("mono.dav", kMonoBoard, "V1.4.0");
    const StructDeviceInfo mono = camera("DV-GM1310M", 2);
    worker.SetUpgradeTask(mono, path);
    worker.start();
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        std::lock_guard<std::mutex> lock(m_lock);
        return !progress.isEmpty() && progress.last() == 10 + 30 * 90 / 100;
    }, 10000));
    ASSERT_EQ(WOXSIM_PullCable(mono.cameraInfo.SpecialInfo.stGigEInfo.chSerialNumber), 0);
    ASSERT_TRUE(worker.wait(20000 * dorvtest::waitScale())) << "the upgrade did not notice the camera had gone";
    std::lock_guard<std::mutex> lock(m_lock);
    ASSERT_EQ(events.size(), 3) << events.join('|').toStdString();
    EXPECT_TRUE(events[1].startsWith("fail ")) << events[1].toStdString();
    EXPECT_EQ(events[2], QStringLiteral("end"));
}

TEST_F(UpgradeThreadTest, CancelEndsAStalledUpgradeAtOnce)
{
    WOXSIM_StallUpgradeAt(20);
    const QString path = imageFile("mono.dav", kMonoBoard, "V1.4.0");
    EXPECT_GE(QUpgradeThread::kDefaultStallLimitMs, 60000) << "a camera may flash a while without news";
    worker.SetUpgradeTask(camera("DV-GM1310M", 2), path);
    worker.start();
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        std::lock_guard<std::mutex> lock(m_lock);
        return !progress.isEmpty() && progress.last() == 10 + 20 * 90 / 100;
    }, 10000));
    worker.Cancel();
    // Stretched on a slow build as every wait is, and still far short of the stall limit.
    ASSERT_TRUE(worker.wait(std::min(5000 * dorvtest::waitScale(), QUpgradeThread::kDefaultStallLimitMs / 4)));
    EXPECT_EQ(events, (QStringList{"begin",
                                   "fail Upgrade cancelled. The camera may still be writing its firmware: "
                                   "leave it powered until it restarts.",
                                   "end"}));
}

// A cancel (the window closing) that comes while the package is being cut for the camera ends
// the run before the camera is given anything: no firmware goes into a camera that nobody
// follows any more.
TEST_F(UpgradeThreadTest, CancelBeforeTheCameraIsLoadedLeavesItsFirmware)
{
    const QString pkg = package("all.dav", {{kMonoBoard, "DV-GM1310M", image(kMonoBoard, "V1.4.0")}});
    worker.SetUpgradeTask(camera("DV-GM1310M", 2), pkg);
    WOXSIM_ClearCallList();
    {
        // The worker waits for the package library at its cut, past its progress 3.
        std::unique_lock<std::mutex> cutting(QUpgradeThread::PackageLock());
        worker.start();
        ASSERT_TRUE(dorvtest::waitUntil([&] {
            std::lock_guard<std::mutex> lock(m_lock);
            return progress.contains(3);
        }, 10000));
        worker.Cancel();
    }
    ASSERT_TRUE(worker.wait(20000 * dorvtest::waitScale()));
    EXPECT_EQ(events, (QStringList{"begin", "fail Upgrade cancelled before it began. The camera keeps its firmware.",
                                   "end"}));
    std::vector<char> calls(1 << 16);
    WOXSIM_GetCallList(calls.data(), calls.size());
    EXPECT_EQ(QString::fromLatin1(calls.data()).split('\n').indexOf(QStringLiteral("WOX_CC_LocalUpgrade")), -1)
        << calls.data();
    EXPECT_TRUE(QString::fromLatin1(calls.data()).contains(QStringLiteral("WOX_CC_CloseDevice"))) << calls.data();
    EXPECT_EQ(versionOf("DV-GM1310M"), QStringLiteral("V1.3.0"));
}

TEST_F(UpgradeThreadTest, BoardTypeOfAUsb3Camera)
{
    const StructDeviceInfo usb = camera("DV-UC2010C", 3);
    WOX_HANDLE h = nullptr;
    ASSERT_EQ(WOX_CC_CreateHandle(&h, &usb.cameraInfo), 0);
    ASSERT_EQ(QUpgradeThread::OpenDevice(usb, h), 0);
    uint32_t type = 0;
    EXPECT_TRUE(QUpgradeThread::GetModelType(usb, h, &type));
    EXPECT_EQ(type, 0x3010Cu);
    StructDeviceInfo bootLoader = usb;  // a camera in its boot loader answers the debug record
    bootLoader.cameraInfo.SpecialInfo.stUsb3VInfo.CrtlInEndPoint = 0;
    type = 0;
    EXPECT_TRUE(QUpgradeThread::GetModelType(bootLoader, h, &type));
    EXPECT_EQ(type, 0x3010Cu);
    EXPECT_FALSE(QUpgradeThread::GetModelType(usb, nullptr, &type));
    EXPECT_EQ(QUpgradeThread::OpenDevice(usb, nullptr), -1);
    WOX_CC_DestroyHandle(h);
}

}  // namespace
