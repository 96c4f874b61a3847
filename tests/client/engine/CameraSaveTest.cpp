// Saving pictures and recording on a simulated camera: the save thread driven frame by
// frame through software triggers, a movable clock and an injected free-space probe.
#include "QCameraTask.h"

#include "AppErrorCode.h"
#include "COMMONINTERFACE.h"
#include "IZELListen.h"
#include "MediaPackets.h"
#include "SimCameraFixture.h"
#include "TestClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <vector>

struct QCameraTaskTestAccess {
    static uint32_t saveRounds(const QCameraTask& t) { return t.m_saveRounds.load(); }
    // Frames the copy into the queue may fall behind by, at the task's frame size.
    static size_t pushBacklog(QCameraTask& t)
    {
        std::lock_guard<std::mutex> guard(t.m_frameLock);
        return QCameraTask::PushBacklog(t.m_frameCapacity);
    }
    // Frames grabbed that are still on their way into the queue.
    static int pushesPending(const QCameraTask& t) { return t.m_pushing.load(); }
    // Held by a test, it keeps the save thread from taking frames: they wait in the queue.
    static std::mutex& saveLock(QCameraTask& t) { return t.m_saveLock; }
    static uint32_t queueNodes(QCameraTask& t)
    {
        std::lock_guard<std::mutex> guard(t.m_saveLock);
        return t.m_frameQueue ? t.m_frameQueue->NodeCount() : 0;
    }
    static std::shared_ptr<QFrameBufManager> queue(QCameraTask& t)
    {
        std::lock_guard<std::mutex> guard(t.m_saveLock);
        return t.m_frameQueue;
    }
    // The queue's nodes a recording or a capture asked for, all in.
    static uint32_t preparedQueueNodes(QCameraTask& t)
    {
        const std::shared_ptr<QFrameBufManager> q = queue(t);
        if (!q)
            return 0;
        q->WaitUntilPrepared();
        return q->NodeCount();
    }
};

struct QFrameBufManagerTestAccess {
    // Held by a test, it keeps the nodes a reserve asks for from joining the queue.
    static std::mutex& prepareGate(QFrameBufManager& q) { return q.m_prepareGate; }
    // Held by a test, it holds up every copy into the queue and every take from it.
    static std::mutex& lock(QFrameBufManager& q) { return q.m_lock; }
};

using enginetest::SimCameraTest;
using enginetest::serialOf;
using dorvtest::packetsIn;

namespace {

constexpr uint32_t kAccessControl = 3;
constexpr int kCameraIndex = 5;
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;

class StopListener : public IZELListen
{
public:
    void OnNotify(int event, void* data) override
    {
        if (event == LISTEN_SAVE_STOPPED && data)
            events.push_back(*static_cast<SaveStoppedEvent*>(data));
    }
    std::vector<SaveStoppedEvent> events;
};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CameraSaveTest : public SimCameraTest
{
protected:
    void SetUp() override
    {
        SimCameraTest::SetUp();
        serial = serialOf(gige);
        settings = QLocalCfg::GetInstance();
        ASSERT_NE(settings, nullptr);
        outputFolder = QDir::homePath() + QStringLiteral("/out");
        settings->SetOutputFolder(outputFolder + QStringLiteral("/"));
        settings->SetImgSavePreFileName(QStringLiteral("img"));
        settings->SetImgSaveFileNameIndex(1);
        settings->SetImgFormat(2);
        settings->SetImgSaveMode(0);
        settings->SetImgSaveSpanFrames(1);
        settings->SetImgSaveFixedFrames(false);
        settings->SetImgSaveFixedTime(false);
        settings->SetEnableSetFixedPlaybackSpeed(true);
        settings->SetFixedPlaybackSpeed(25);
        // A modest rate unless a test sets its own: a recording's queue holds two seconds of
        // the camera's frames, made at background priority, which a busy machine starves.
        ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "AcquisitionFrameRateEnable", "1"), WOX_OK);
        ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "AcquisitionFrameRate", "10"), WOX_OK);
        COMMONINTERFACE::addListener(COMMONINTERFACE::getListenerList(), &listener);
    }
    void TearDown() override
    {
        task.reset();
        COMMONINTERFACE::removeListener(COMMONINTERFACE::getListenerList(), &listener);
        SimCameraTest::TearDown();
    }

    // Connects and starts the camera; with `triggered` every frame waits for frame().
    void start(bool triggered = true, uint32_t width = kWidth, uint32_t height = kHeight)
    {
        ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "Width", QByteArray::number(width).constData()), WOX_OK);
        ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "Height", QByteArray::number(height).constData()), WOX_OK);
        if (triggered) {
            ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "TriggerMode", "On"), WOX_OK);
            ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "TriggerSource", "Software"), WOX_OK);
        }
        task = std::make_unique<QCameraTask>(kCameraIndex, gige);
        task->SetCameraName(QStringLiteral("Cam A"));
        task->SetClock([this] { return clock.now(); });
        task->SetFreeSpaceProbe([this](const QString&) { return freeSpace.load(); });
        ASSERT_EQ(task->ConnectCamera(kAccessControl), 0);
        ASSERT_EQ(task->StartGrabbing(), 0);
    }

    // start(), then one triggered frame grabbed with nothing saving: the grab thread is then
    // in its loop. It takes the save lock once as it starts, so a test that holds that lock
    // while it grabs must not get there first.
    void startWithGrabLoopRunning()
    {
        start();
        grabOne();
    }

    // One triggered frame, handled by the save thread.
    void frame()
    {
        const uint32_t before = QCameraTaskTestAccess::saveRounds(*task);
        ASSERT_TRUE(task->SetCommandNodeValue(QStringLiteral("TriggerSoftware")));
        ASSERT_TRUE(dorvtest::waitUntil([&] { return QCameraTaskTestAccess::saveRounds(*task) > before; }, 5000))
            << "the save thread did not handle the frame";
    }

    // `count` triggered frames, grabbed (and queued when saving or recording), whatever the
    // save thread does with them.
    void grab(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            grabOne();
    }

    // One triggered frame, grabbed, and in the queue when saving or recording.
    void grabOne()
    {
        const uint32_t before = task->GetFrameCount();
        ASSERT_TRUE(task->SetCommandNodeValue(QStringLiteral("TriggerSoftware")));
        ASSERT_TRUE(dorvtest::waitUntil(
            [&] { return task->GetFrameCount() > before && QCameraTaskTestAccess::pushesPending(*task) == 0; },
            5000));
    }

    // Starts recording `video` in `format` and waits until its queue is prepared; `queue` is the
    // queue, `dropped` its drops so far.
    void startRecordingWithQueuePrepared(const QString& video, int format, std::shared_ptr<QFrameBufManager>& queue,
                                         uint32_t& dropped)
    {
        ASSERT_EQ(task->StartRecord(video, format), 0);
        queue = QCameraTaskTestAccess::queue(*task);
        ASSERT_TRUE(queue);
        queue->WaitUntilPrepared();
        queue->GetStatus(nullptr, nullptr, &dropped);
    }

    // The image bytes of the newest frame.
    QByteArray newestFrame()
    {
        uint32_t payload = 0;
        EXPECT_TRUE(task->GetPayloadSize(payload));
        std::vector<uint8_t> data(payload + QCameraTask::kFrameRecordSize);
        EXPECT_TRUE(task->GetFrameData(data.data(), data.size(), nullptr));
        GrabFrameInfo record;
        std::memcpy(&record, data.data() + payload, sizeof record);
        return QByteArray(reinterpret_cast<const char*>(data.data()), int(std::min(record.nFrameLen, payload)));
    }

    bool waitForEvents(size_t count)
    {
        return dorvtest::waitUntil([&] { return listener.events.size() >= count; }, 5000);
    }

    QString cameraFolder() const { return outputFolder + QStringLiteral("/Cam A"); }
    QStringList pictures() const { return QDir(cameraFolder()).entryList(QDir::Files, QDir::Name); }

    // A folder this process cannot write into (the process may be root).
    QString readOnlyFolder()
    {
        if (geteuid() == 0)
            return QStringLiteral("/proc/self");
        const QString folder = QDir::homePath() + QStringLiteral("/readonly");
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0555);
        return folder;
    }

    QByteArray serial;
    QLocalCfg* settings = nullptr;
    QString outputFolder;
    dorvtest::TestClock clock;
    std::atomic<qint64> freeSpace{qint64(100) << 30};
    StopListener listener;
    std::unique_ptr<QCameraTask> task;
};

void expectEvent(const SaveStoppedEvent& event, int camera, int finished, int recording)
{
    EXPECT_EQ(event.cameraIndex, camera);
    EXPECT_EQ(event.finished, finished);
    EXPECT_EQ(event.recording, recording);
}

// ---- Continuous saving --------------------------------------------------------------------

TEST_F(CameraSaveTest, DateNamesInOneMillisecondGetSuffixes)
{
    settings->SetImgSaveFileNameIndex(0);
    start();
    const QString stamp = clock.now().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    ASSERT_EQ(task->SetSaveImageEnable(true), 0);
    frame();
    frame();
    frame();
    clock.advanceMs(1);
    const QString next = clock.now().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    frame();
    EXPECT_EQ(task->SetSaveImageEnable(false), 4);
    const QStringList expected = {QStringLiteral("img%1.raw").arg(stamp), QStringLiteral("img%1_1.raw").arg(stamp),
                                  QStringLiteral("img%1_2.raw").arg(stamp), QStringLiteral("img%1.raw").arg(next)};
    QStringList names = pictures();
    names.sort();
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(names, sorted) << names.join(QLatin1Char(' ')).toStdString();
}

TEST_F(CameraSaveTest, FrameSpanAndFixedCountWriteFramesThreeAndSix)
{
    settings->SetImgSaveSpanFrames(3);
    settings->SetImgSaveFixedFrames(true);
    settings->SetImgSaveFixedFramesNum(2);
    start();
    ASSERT_EQ(task->SetSaveImageEnable(true), 0);
    std::vector<QByteArray> frames;
    for (int i = 0; i < 6; ++i) {
        frame();
        frames.push_back(newestFrame());
    }
    ASSERT_TRUE(waitForEvents(1));
    expectEvent(listener.events[0], kCameraIndex, 1, 0);
    EXPECT_FALSE(task->IsSavingImages());
    ASSERT_EQ(pictures(), (QStringList{QStringLiteral("img1.raw"), QStringLiteral("img2.raw")}));
    ASSERT_NE(frames[2], frames[1]) << "the camera's frames differ, so the pictures show which frame they are";
    EXPECT_EQ(readFile(cameraFolder() + QStringLiteral("/img1.raw")), frames[2]);
    EXPECT_EQ(readFile(cameraFolder() + QStringLiteral("/img2.raw")), frames[5]);
    EXPECT_EQ(task->SetSaveImageEnable(false), 2);
}

TEST_F(CameraSaveTest, TimeSpanOfOneSecondForFiveSecondsWritesFivePictures)
{
    settings->SetImgSaveMode(1);
    settings->SetImgSaveSpanTime(1);
    settings->SetImgSaveSpanTimeUnit(1);
    settings->SetImgSaveFixedTime(true);
    settings->SetImgSaveFixedTimeNum(5);
    settings->SetImgSaveFixedTimeUnit(1);
    start();
    ASSERT_EQ(task->SetSaveImageEnable(true), 0);
    std::vector<int> picturesAt;  // clock offsets of the frames that wrote a picture
    // The capture ends on the frame that reaches the time: it is over before that frame
    // counts as handled, while its report reaches the listener later, from another thread.
    for (int at = 0; at <= 8000 && task->IsSavingImages(); at += 250) {
        const int before = pictures().size();
        frame();
        QCoreApplication::processEvents();
        if (pictures().size() > before)
            picturesAt.push_back(at);
        clock.advanceMs(250);
    }
    ASSERT_TRUE(waitForEvents(1));
    expectEvent(listener.events[0], kCameraIndex, 1, 0);
    EXPECT_EQ(picturesAt, (std::vector<int>{1000, 2000, 3000, 4000, 5000}));
    EXPECT_EQ(task->SetSaveImageEnable(false), 5);
}

TEST_F(CameraSaveTest, FullDiskStopsCaptureAndRecording)
{
    start();
    freeSpace = 1000;
    ASSERT_EQ(task->SetSaveImageEnable(true), 0);
    frame();
    ASSERT_TRUE(waitForEvents(1));
    expectEvent(listener.events[0], kCameraIndex, 0, 0);
    EXPECT_FALSE(task->IsSavingImages());
    EXPECT_TRUE(pictures().isEmpty());
    EXPECT_EQ(task->SetSaveImageEnable(false), 0);

    // Recording: four times the picture limit (320 x 240 / 2 x 4 bytes).
    freeSpace = 150000;
    const QString video = QDir::homePath() + QStringLiteral("/full.avi");
    ASSERT_EQ(task->StartRecord(video, 0), 0);
    frame();
    ASSERT_TRUE(waitForEvents(2));
    expectEvent(listener.events[1], kCameraIndex, 0, 1);
    EXPECT_FALSE(task->IsRecording());
    EXPECT_FALSE(task->IsSavingImages());
}

TEST_F(CameraSaveTest, UnwritableFolderStopsCaptureWithNoFile)
{
    settings->SetOutputFolder(readOnlyFolder());
    start();
    ASSERT_EQ(task->SetSaveImageEnable(true), 0);
    frame();
    ASSERT_TRUE(waitForEvents(1));
    expectEvent(listener.events[0], kCameraIndex, 0, 0);
    EXPECT_EQ(task->SetSaveImageEnable(false), 0);
}

TEST_F(CameraSaveTest, NumbersContinueAfterTheHighestInTheFolder)
{
    ASSERT_TRUE(QDir().mkpath(cameraFolder()));
    for (const char* name : {"img1.raw", "img3.bmp"}) {
        QFile file(cameraFolder() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    start();
    ASSERT_EQ(task->SetSaveImageEnable(true), 0);
    frame();
    frame();
    EXPECT_EQ(task->SetSaveImageEnable(false), 2);
    ASSERT_EQ(task->SetSaveImageEnable(true), 0);
    frame();
    EXPECT_EQ(task->SetSaveImageEnable(false), 1);
    EXPECT_EQ(pictures(), (QStringList{QStringLiteral("img1.raw"), QStringLiteral("img3.bmp"), QStringLiteral("img4.raw"),
                                       QStringLiteral("img5.raw"), QStringLiteral("img6.raw")}));
    EXPECT_EQ(readFile(cameraFolder() + QStringLiteral("/img1.raw")), QByteArray("keep"));
    EXPECT_EQ(readFile(cameraFolder() + QStringLiteral("/img3.bmp")), QByteArray("keep"));

    // After a stop and start of acquisition too, nothing is overwritten.
    ASSERT_EQ(task->StopGrabbing(), 0);
    ASSERT_EQ(task->StartGrabbing(), 0);
    ASSERT_EQ(task->SetSaveImageEnable(true), 0);
    frame();
    EXPECT_EQ(task->SetSaveImageEnable(false), 1);
    EXPECT_TRUE(pictures().contains(QStringLiteral("img7.raw")));
}

TEST_F(CameraSaveTest, StopReturnsPicturesWrittenNotFramesSeen)
{
    settings->SetImgSaveSpanFrames(3);
    start();
    ASSERT_EQ(task->SetSaveImageEnable(true), 0);
    frame();
    frame();
    EXPECT_EQ(task->SetSaveImageEnable(false), 0) << "two frames of a span of three write nothing";
    EXPECT_TRUE(pictures().isEmpty());
}

TEST_F(CameraSaveTest, EncodedPicturesAndTheDefaultFolder)
{
    struct Case {
        int format;
        int span;
        QByteArray magic;
        const char* extension;
    };
    // A span of 0 counts as 1; an empty output folder is the data folder.
    const Case cases[] = {{0, 0, QByteArray("BM"), "bmp"}, {1, 1, QByteArray("\xff\xd8\xff", 3), "jpg"}};
    settings->SetOutputFolder(QString());
    start();
    const QString folder = ZELInterface::userDataPath() + QStringLiteral("/Data/Cam A");
    for (const Case& c : cases) {
        settings->SetImgFormat(c.format);
        settings->SetImgSaveSpanFrames(c.span);
        ASSERT_EQ(task->SetSaveImageEnable(true), 0);
        frame();
        frame();
        EXPECT_EQ(task->SetSaveImageEnable(false), 2) << c.extension;
        const QStringList names =
            QDir(folder).entryList({QStringLiteral("*.") + QLatin1String(c.extension)}, QDir::Files);
        ASSERT_EQ(names.size(), 2) << c.extension;
        for (const QString& name : names)
            EXPECT_TRUE(readFile(folder + QLatin1Char('/') + name).startsWith(c.magic)) << name.toStdString();
    }
}

// ---- Single pictures ----------------------------------------------------------------------

TEST_F(CameraSaveTest, SinglePictureResults)
{
    start();
    const QString bmp = QDir::homePath() + QStringLiteral("/one.bmp");
    EXPECT_EQ(task->SaveCurrentFrame(bmp, 0), CAMERA_NO_FRAME_DATA);
    grabOne();
    EXPECT_EQ(task->SaveCurrentFrame(bmp, 0), 0);
    EXPECT_TRUE(readFile(bmp).startsWith("BM"));

    const QString unknown = QDir::homePath() + QStringLiteral("/one.xyz");
    EXPECT_NE(task->SaveCurrentFrame(unknown, 7), 0) << "an unknown format is not a success";
    EXPECT_FALSE(QFileInfo::exists(unknown));

    const QString unwritable = readOnlyFolder() + QStringLiteral("/one.bmp");
    EXPECT_EQ(task->SaveCurrentFrame(unwritable, 0), CAMERA_DISK_FULL);
    EXPECT_FALSE(QFileInfo::exists(unwritable));
}

TEST_F(CameraSaveTest, PictureSavedOverAnEarlierOneKeepsItWhenTheDiskRefuses)
{
    start();
    grabOne();
    const QString bmp = QDir::homePath() + QStringLiteral("/earlier.bmp");
    {
        QFile earlier(bmp);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier picture");
    }
    {
        dorvtest::FileSizeLimit fullDisk(64);
        EXPECT_EQ(task->SaveCurrentFrame(bmp, 0), CAMERA_DISK_FULL);
    }
    EXPECT_EQ(readFile(bmp), QByteArray("earlier picture"));
    EXPECT_EQ(QDir(QDir::homePath()).entryList({QStringLiteral("earlier.bmp*")}, QDir::Files | QDir::Hidden).size(), 1)
        << "no temporary file left";

    // With room on the disk the new picture replaces it.
    EXPECT_EQ(task->SaveCurrentFrame(bmp, 0), 0);
    EXPECT_TRUE(readFile(bmp).startsWith("BM"));
}

TEST_F(CameraSaveTest, JpegFrameSavedAsJpegIsTheCamerasBytes)
{
    ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "ImageCompressionMode", "1"), WOX_OK);
    start();
    grabOne();
    // The grab thread learns the compressed format from the frame it has just published: the
    // payload a reader is told follows a moment later.
    QByteArray camera;
    dorvtest::waitUntil([&] { return (camera = newestFrame()).startsWith(QByteArray("\xff\xd8", 2)); }, 5000);
    ASSERT_TRUE(camera.startsWith(QByteArray("\xff\xd8", 2)))
        << "newest frame: " << camera.size() << " bytes, starting " << camera.left(8).toHex().constData();
    const QString path = QDir::homePath() + QStringLiteral("/frame.jpg");
    ASSERT_EQ(task->SaveCurrentFrame(path, 1), 0);
    EXPECT_EQ(readFile(path), camera);

    // As BMP it is decoded, not written as JPEG bytes under a BMP name.
    const QString bmp = QDir::homePath() + QStringLiteral("/frame.bmp");
    ASSERT_EQ(task->SaveCurrentFrame(bmp, 0), 0);
    EXPECT_TRUE(readFile(bmp).startsWith("BM"));
}

TEST_F(CameraSaveTest, RawBytesAreTheFramesOwnAfterALargerFormat)
{
    start(true, 640, 480);
    grabOne();
    ASSERT_EQ(task->StopGrabbing(), 0);
    ASSERT_TRUE(task->SetIntegerNodeValue(QStringLiteral("Width"), kWidth));
    ASSERT_TRUE(task->SetIntegerNodeValue(QStringLiteral("Height"), kHeight));
    ASSERT_EQ(task->StartGrabbing(), 0);
    grabOne();
    const QString raw = QDir::homePath() + QStringLiteral("/small.raw");
    ASSERT_EQ(task->SaveCurrentFrame(raw, 2), 0);
    EXPECT_EQ(QFileInfo(raw).size(), qint64(kWidth * kHeight));
    EXPECT_EQ(readFile(raw), newestFrame());

    const QString video = QDir::homePath() + QStringLiteral("/small-video.raw");
    ASSERT_EQ(task->StartRecord(video, 2), 0);
    frame();
    frame();
    frame();
    ASSERT_EQ(task->StopRecord(), 0);
    EXPECT_EQ(QFileInfo(video).size(), qint64(3 * kWidth * kHeight));
}

// ---- Recording ----------------------------------------------------------------------------

TEST_F(CameraSaveTest, RecordingsOpenWithEveryFrame)
{
    struct Case {
        int format;
        const char* name;
        bool jpegCamera;
    };
    const Case cases[] = {{0, "v.avi", false}, {1, "v.mp4", false}, {0, "j.avi", true}, {1, "j.mp4", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.jpegCamera) {
            ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "ImageCompressionMode", "1"), WOX_OK);
        }
        start();
        const QString video = QDir::homePath() + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_EQ(task->StartRecord(video, c.format), 0);
        EXPECT_TRUE(task->IsRecording());
        EXPECT_EQ(task->GetSavePath(), video);
        for (int i = 0; i < 12; ++i)
            frame();
        ASSERT_EQ(task->StopRecord(), 0);
        EXPECT_TRUE(task->GetSavePath().isEmpty());
        EXPECT_EQ(packetsIn(video), 12);
        task.reset();
    }
}

// Every thread of this process: kernel id, name, nice value and whether it is a batch thread
// (its wake-ups never take a core from the thread running there).
struct ThreadNice {
    int tid;
    QByteArray name;
    int nice;
    bool batch;
};

std::vector<ThreadNice> threadNices()
{
    std::vector<ThreadNice> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray stat = readFile(tasks.filePath(tid + QStringLiteral("/stat")));
        // The fields after the name in parentheses; the nice value is the 17th of them.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 16)
            out.push_back({tid.toInt(), readFile(tasks.filePath(tid + QStringLiteral("/comm"))).trimmed(),
                           fields[16].toInt(), sched_getscheduler(pid_t(tid.toInt())) == SCHED_BATCH});
    }
    return out;
}

const ThreadNice* threadNamed(const std::vector<ThreadNice>& threads, const char* name)
{
    for (const ThreadNice& t : threads)
        if (t.name == name)
            return &t;
    return nullptr;
}

int niceOf(const std::vector<ThreadNice>& threads, const char* name)
{
    if (const ThreadNice* t = threadNamed(threads, name))
        return t->nice;
    ADD_FAILURE() << "no thread " << name;
    return 0;
}

TEST_F(CameraSaveTest, TheRecordingsThreadsRunBelowTheGrabThread)
{
    // When the CPUs are short, the recording drops frames at its queue; the grab thread,
    // ahead of it, loses none. The thread that copies the grabbed frames into the queue keeps
    // pace with the camera at the grab thread's priority. It and every thread of the recording
    // are batch threads: woken by the grab thread for each frame (or by each other), they
    // never push the grab thread off its core in the middle of a frame.
    start(false);
    // The threads name themselves as they start, which may be after the start returned.
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        const std::vector<ThreadNice> threads = threadNices();
        const ThreadNice* save = threadNamed(threads, "dorv-save");
        const ThreadNice* grab = threadNamed(threads, "dorv-grab");
        const ThreadNice* push = threadNamed(threads, "dorv-push");
        return save && grab && push && save->nice > grab->nice && save->batch && push->nice == grab->nice &&
               push->batch;
    })) << "the save thread runs at the grab thread's priority, the queue's copy below it, one of them is not "
           "a batch thread, or one is missing";
    EXPECT_FALSE(threadNamed(threadNices(), "dorv-grab")->batch) << "the grab thread takes its core when a frame comes";
    std::vector<int> before;
    for (const ThreadNice& t : threadNices())
        before.push_back(t.tid);
    const QString video = QDir::homePath() + QStringLiteral("/v.avi");
    ASSERT_EQ(task->StartRecord(video, 0), 0);
    const std::vector<ThreadNice> threads = threadNices();
    const int grab = niceOf(threads, "dorv-grab");
    for (const ThreadNice& t : threads) {
        if (t.tid == int(getpid())) {
            EXPECT_EQ(t.nice, grab) << "the grab thread runs at the main thread's priority";
            EXPECT_FALSE(t.batch) << "the main thread";
        } else if (t.name == "dorv-render" || t.name == "dorv-disprate" || t.name == "dorv-port") {
            // The display's threads, which an acquisition may start at any moment.
            continue;
        } else if (std::find(before.begin(), before.end(), t.tid) == before.end()) {
            // The encoder's threads, one per slice (none on a single CPU), the recording's own
            // and the one preparing its queue.
            EXPECT_GT(t.nice, grab) << "thread " << t.name.constData() << " started by the recording";
            EXPECT_TRUE(t.batch) << "thread " << t.name.constData() << " started by the recording";
        }
    }
    const uint32_t frames = task->GetFrameCount();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task->GetFrameCount() > frames + 3; }));
    EXPECT_EQ(task->StopRecord(), 0);
    EXPECT_GT(packetsIn(video), 0);
}

TEST_F(CameraSaveTest, ARecordingWhoseCopyIsHeldUpCostsTheCameraNoFrame)
{
    // The copy of each grabbed frame into the recording's queue may fall behind (its thread
    // without a core, the queue's lock held); the grab thread goes on fetching the camera's
    // frames all the same, and the frames the copy cannot take are the queue's drops.
    ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "AcquisitionFrameRateEnable", "1"), WOX_OK);
    ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "AcquisitionFrameRate", "200"), WOX_OK);
    start(false);
    const QString video = QDir::homePath() + QStringLiteral("/held.avi");
    std::shared_ptr<QFrameBufManager> queue;
    uint32_t droppedBefore = 0;
    ASSERT_NO_FATAL_FAILURE(startRecordingWithQueuePrepared(video, 0, queue, droppedBefore));
    uint32_t heldAt = 0;
    {
        std::lock_guard<std::mutex> hold(QFrameBufManagerTestAccess::lock(*queue));
        heldAt = task->GetFrameCount();
        // Far more frames than the copy can have taken before it stopped at the lock.
        const uint32_t wanted = heldAt + 4 * uint32_t(QCameraTaskTestAccess::pushBacklog(*task)) + 10;
        const bool grabbing = dorvtest::waitUntil([&] { return task->GetFrameCount() >= wanted; });
        EXPECT_TRUE(grabbing) << "the grab thread stopped with the copy: " << task->GetFrameCount() - heldAt
                              << " frames";
    }
    uint32_t dropped = 0;
    queue->GetStatus(nullptr, nullptr, &dropped);
    EXPECT_GE(dropped, droppedBefore + 2 * QCameraTaskTestAccess::pushBacklog(*task))
        << "the frames the copy missed are counted";
    // The recording goes on once the copy does.
    const uint32_t resumed = task->GetFrameCount();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task->GetFrameCount() > resumed + 3; }));
    EXPECT_EQ(task->StopRecord(), 0);
    EXPECT_GT(packetsIn(video), 0);
}

TEST_F(CameraSaveTest, ABurstOfFullHdFramesWhileTheCopyIsHeldUpIsRecordedWhole)
{
    // After the grab thread was held up it takes the frames waiting in the SDK's buffers one
    // right after the other, while the thread that copies them into the queue may be off its
    // core: eight 1920x1080 frames in a row reach the recording though none is copied meanwhile.
    constexpr uint32_t kBurst = 8;
    constexpr uint32_t kBigWidth = 1920;
    constexpr uint32_t kBigHeight = 1080;
    start(true, kBigWidth, kBigHeight);
    grabOne();  // the grab loop runs, the buffers are those of this size
    const QString video = QDir::homePath() + QStringLiteral("/burst.raw");
    std::shared_ptr<QFrameBufManager> queue;
    uint32_t droppedBefore = 0;
    ASSERT_NO_FATAL_FAILURE(startRecordingWithQueuePrepared(video, 2, queue, droppedBefore));
    {
        std::lock_guard<std::mutex> hold(QFrameBufManagerTestAccess::lock(*queue));
        for (uint32_t i = 0; i < kBurst; ++i) {
            const uint32_t before = task->GetFrameCount();
            ASSERT_TRUE(task->SetCommandNodeValue(QStringLiteral("TriggerSoftware")));
            ASSERT_TRUE(dorvtest::waitUntil([&] { return task->GetFrameCount() > before; }, 5000)) << "frame " << i;
        }
        EXPECT_EQ(QCameraTaskTestAccess::pushesPending(*task), int(kBurst)) << "every frame of the burst waits";
    }
    ASSERT_TRUE(dorvtest::waitUntil([&] { return QCameraTaskTestAccess::pushesPending(*task) == 0; }, 5000));
    uint32_t dropped = 0;
    queue->GetStatus(nullptr, nullptr, &dropped);
    EXPECT_EQ(dropped, droppedBefore);
    ASSERT_EQ(task->StopRecord(), 0);
    EXPECT_EQ(QFileInfo(video).size(), qint64(kBurst) * kBigWidth * kBigHeight);
}

TEST_F(CameraSaveTest, RecordStartAndStopFailures)
{
    const QString video = QDir::homePath() + QStringLiteral("/none.avi");
    start();
    ASSERT_EQ(task->StopGrabbing(), 0);
    EXPECT_EQ(task->StartRecord(video, 0), CAMERA_NOT_GRABBING);
    ASSERT_EQ(task->StartGrabbing(), 0);
    EXPECT_EQ(task->StartRecord(QString(), 0), CAMERA_POINT_NULL_RETURN);

    const QString tooLong = QDir::homePath() + QLatin1Char('/') + QString(300, QLatin1Char('a')) + QStringLiteral(".avi");
    EXPECT_EQ(task->StartRecord(tooLong, 0), CAMERA_DISK_FULL) << "the path is refused, not cut";
    EXPECT_FALSE(task->IsRecording());

    // Started and stopped with no frame: no empty file stays.
    ASSERT_EQ(task->StartRecord(video, 0), 0);
    EXPECT_TRUE(QFileInfo::exists(video));
    EXPECT_EQ(task->StopRecord(), CAMERA_NO_FRAME_DATA);
    EXPECT_FALSE(QFileInfo::exists(video));
    EXPECT_FALSE(task->IsRecording());
}

TEST_F(CameraSaveTest, SinglePicturesDuringARecordingLeaveItWhole)
{
    ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "AcquisitionFrameRateEnable", "1"), WOX_OK);
    ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "AcquisitionFrameRate", "200"), WOX_OK);
    start(false);
    const QString video = QDir::homePath() + QStringLiteral("/busy.raw");
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task->HasFrame(); }, 3000));
    ASSERT_EQ(task->StartRecord(video, 2), 0);
    for (int i = 0; i < 20; ++i) {
        const QString bmp = QDir::homePath() + QStringLiteral("/busy%1.bmp").arg(i);
        ASSERT_EQ(task->SaveCurrentFrame(bmp, 0), 0);
        EXPECT_EQ(QFileInfo(bmp).size(), qint64(54 + kWidth * kHeight * 3));
    }
    ASSERT_TRUE(dorvtest::waitUntil([&] { return QFileInfo(video).size() > 0; }, 3000));
    ASSERT_EQ(task->StopRecord(), 0);
    const qint64 size = QFileInfo(video).size();
    EXPECT_GT(size, 0);
    EXPECT_EQ(size % qint64(kWidth * kHeight), 0) << "only whole frames are recorded";
}

// ---- The frame queue of saving and recording -------------------------------------------

// A recording's queue holds two seconds of frames at the camera's rate (the buffer setting
// asks for 3 here); a capture's too.
TEST_F(CameraSaveTest, TheQueueHoldsSecondsOfFramesWhileSavingOrRecording)
{
    settings->SetImgSaveBufferSize(3);
    ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "AcquisitionFrameRateEnable", "1"), WOX_OK);
    ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "AcquisitionFrameRate", "40"), WOX_OK);
    start(false);
    EXPECT_EQ(QCameraTaskTestAccess::queueNodes(*task), 3u);
    const QString video = QDir::homePath() + QStringLiteral("/second.raw");
    ASSERT_EQ(task->StartRecord(video, 2), 0);
    EXPECT_GE(QCameraTaskTestAccess::preparedQueueNodes(*task), 80u);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return QFileInfo(video).size() > 0; }));
    ASSERT_EQ(task->StopRecord(), 0);

    ASSERT_EQ(task->SetSaveImageEnable(true), 0);
    EXPECT_GE(QCameraTaskTestAccess::preparedQueueNodes(*task), 80u);
    task->SetSaveImageEnable(false);
}

// The nodes a recording's queue grew by stay prepared when it stops, also across a stop and
// a start of the acquisition: the next recording of the same frame size has every one of
// them from its first frame on, with no node prepared again. Another frame size, mid-stream
// or at a start, gives the queue the buffer setting's size again, and closing the camera lets
// the queue go.
TEST_F(CameraSaveTest, TheNextRecordingOfTheSameSizeFindsTheQueuePrepared)
{
    settings->SetImgSaveBufferSize(3);
    ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "AcquisitionFrameRateEnable", "1"), WOX_OK);
    ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "AcquisitionFrameRate", "10"), WOX_OK);
    startWithGrabLoopRunning();
    ASSERT_EQ(task->StartRecord(QDir::homePath() + QStringLiteral("/first.avi"), 0), 0);
    const uint32_t nodes = QCameraTaskTestAccess::preparedQueueNodes(*task);
    ASSERT_GE(nodes, 10u);
    grab(2);
    ASSERT_EQ(task->StopRecord(), 0);
    EXPECT_EQ(QCameraTaskTestAccess::queueNodes(*task), nodes) << "the prepared nodes stay";

    // Stopped and started again at the same size: the queue stays as it is.
    ASSERT_EQ(task->StopGrabbing(), 0);
    ASSERT_EQ(task->StartGrabbing(), 0);
    grabOne();
    const std::shared_ptr<QFrameBufManager> queue = QCameraTaskTestAccess::queue(*task);
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->NodeCount(), nodes);

    // No node can join while the gate is held: the frames fill the nodes kept, none dropped.
    const QString video = QDir::homePath() + QStringLiteral("/second.avi");
    uint32_t fill = 0, taken = 0, dropped = 0;
    {
        std::unique_lock<std::mutex> gate(QFrameBufManagerTestAccess::prepareGate(*queue));
        ASSERT_EQ(task->StartRecord(video, 0), 0);
        EXPECT_EQ(queue->NodeCount(), nodes);
        {
            std::lock_guard<std::mutex> held(QCameraTaskTestAccess::saveLock(*task));
            grab(nodes);
        }
        ASSERT_TRUE(dorvtest::waitUntil([&] {
            task->GetSaveBufferStatus(fill, taken, dropped);
            return taken == nodes;
        })) << taken << " of " << nodes << " frames taken out";
        EXPECT_EQ(dropped, 0u) << "every node was there at the start";
        ASSERT_EQ(task->StopRecord(), 0);
    }
    EXPECT_EQ(packetsIn(video), int(nodes));

    // Frames that outgrow the nodes with nothing saving: the new queue has the setting's
    // size, the nodes kept for the old size are not made again.
    ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "Width", QByteArray::number(kWidth * 2).constData()), WOX_OK);
    ASSERT_TRUE(task->SetCommandNodeValue(QStringLiteral("TriggerSoftware")));  // outgrows the buffers
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        const std::shared_ptr<QFrameBufManager> now = QCameraTaskTestAccess::queue(*task);
        return now && now != queue;
    }));
    EXPECT_EQ(queue.use_count(), 1) << "only this test still holds the old queue";
    grabOne();
    EXPECT_EQ(QCameraTaskTestAccess::preparedQueueNodes(*task), 3u);

    // Another frame size as acquisition starts: the queue has the setting's size.
    ASSERT_EQ(task->StartRecord(QDir::homePath() + QStringLiteral("/third.avi"), 0), 0);
    EXPECT_GE(QCameraTaskTestAccess::preparedQueueNodes(*task), 10u);
    grabOne();
    ASSERT_EQ(task->StopRecord(), 0);
    ASSERT_EQ(task->StopGrabbing(), 0);
    ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "Width", QByteArray::number(kWidth / 2).constData()), WOX_OK);
    ASSERT_EQ(task->StartGrabbing(), 0);
    EXPECT_EQ(QCameraTaskTestAccess::queueNodes(*task), 3u);
    ASSERT_EQ(task->StopGrabbing(), 0);
    ASSERT_EQ(task->DisConnectCamera(), 0);
    EXPECT_EQ(QCameraTaskTestAccess::queue(*task), nullptr);
}

// While the saver is held up the queue fills; what does not fit is dropped, counted one by
// one and reported; what was queued reaches the file.
TEST_F(CameraSaveTest, FramesThatFindTheQueueFullAreCountedAndReported)
{
    settings->SetImgSaveBufferSize(3);
    ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "AcquisitionFrameRateEnable", "1"), WOX_OK);
    ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "AcquisitionFrameRate", "10"), WOX_OK);
    startWithGrabLoopRunning();
    const QString video = QDir::homePath() + QStringLiteral("/full.raw");
    ASSERT_EQ(task->StartRecord(video, 2), 0);
    const uint32_t nodes = QCameraTaskTestAccess::preparedQueueNodes(*task);
    ASSERT_GE(nodes, 10u);
    constexpr uint32_t kExtra = 4;
    {
        std::lock_guard<std::mutex> held(QCameraTaskTestAccess::saveLock(*task));
        grab(nodes + kExtra);
    }
    uint32_t fill = 0, taken = 0, dropped = 0;
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        task->GetSaveBufferStatus(fill, taken, dropped);
        return taken == nodes;
    })) << taken << " of " << nodes << " frames taken out";
    EXPECT_EQ(dropped, kExtra);
    EXPECT_EQ(fill, 0u);
    ASSERT_EQ(task->StopRecord(), 0);
    EXPECT_EQ(QFileInfo(video).size(), qint64(nodes) * kWidth * kHeight);

    // The next recording drops nothing, and says so: the drops of the one before are not its own.
    const QString next = QDir::homePath() + QStringLiteral("/next.raw");
    ASSERT_EQ(task->StartRecord(next, 2), 0);
    grab(2);
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        task->GetSaveBufferStatus(fill, taken, dropped);
        return taken == 2;
    }));
    EXPECT_EQ(dropped, 0u);
    ASSERT_EQ(task->StopRecord(), 0);
}

// The nodes a recording's queue grows by are prepared beside the grab thread, which never
// waits for them: while none is ready, every frame is still grabbed and those the queue has
// no room for are the recording's drops; once they are in, the queue holds every frame, and
// the file read back holds exactly the frames queued. The save thread runs at background
// priority and may fall far behind on a busy machine: the counts are the queue's own, taken
// while the saver is held, and the stop records what the saver has not come to.
TEST_F(CameraSaveTest, TheGrabThreadNeverWaitsForTheRecordingsQueueToGrow)
{
    settings->SetImgSaveBufferSize(3);
    ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "AcquisitionFrameRateEnable", "1"), WOX_OK);
    ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "AcquisitionFrameRate", "10"), WOX_OK);
    // Frames of 300 KB: nodes that are mappings of their own (from 256 KiB on), yet few
    // bytes for a sanitizer build to fill and encode.
    start(true, 640, 480);
    grabOne();
    const std::shared_ptr<QFrameBufManager> queue = QCameraTaskTestAccess::queue(*task);
    ASSERT_TRUE(queue);
    ASSERT_EQ(queue->NodeCount(), 3u);
    ASSERT_GE(queue->NodeSize(), size_t(256 * 1024)) << "the frames are too small for mapped nodes";
    auto drops = [&] {
        uint32_t dropped = 0;
        queue->GetStatus(nullptr, nullptr, &dropped);
        return dropped;
    };
    const uint32_t dropsBefore = drops();
    const QString video = QDir::homePath() + QStringLiteral("/growing.avi");
    constexpr uint32_t kExtra = 4;
    {
        std::unique_lock<std::mutex> gate(QFrameBufManagerTestAccess::prepareGate(*queue));
        ASSERT_EQ(task->StartRecord(video, 0), 0);
        EXPECT_GT(queue->PendingNodes(), 0u);
        EXPECT_EQ(queue->NodeCount(), 3u) << "no node joins before it is ready";
        const uint32_t before = task->GetFrameCount();
        {
            std::lock_guard<std::mutex> held(QCameraTaskTestAccess::saveLock(*task));
            grab(3 + kExtra);
            EXPECT_EQ(task->GetFrameCount(), before + 3 + kExtra) << "every frame was grabbed";
            EXPECT_EQ(queue->FilledCount(), 3u);
            EXPECT_EQ(drops() - dropsBefore, kExtra);
        }
        EXPECT_GT(queue->PendingNodes(), 0u);
    }
    queue->WaitUntilPrepared();
    constexpr uint32_t kLater = 8;
    // Room for them beside the frames the saver may not have taken yet.
    ASSERT_GE(queue->NodeCount(), 3 + kLater);
    {
        std::lock_guard<std::mutex> held(QCameraTaskTestAccess::saveLock(*task));
        grab(kLater);
        EXPECT_EQ(drops() - dropsBefore, kExtra) << "the grown queue held every frame";
    }
    ASSERT_EQ(task->StopRecord(), 0);
    EXPECT_EQ(packetsIn(video), int(3 + kLater));
}

// Frames grabbed before a stop belong to the recording, also those the saver had not come
// to yet.
TEST_F(CameraSaveTest, StoppingARecordingWritesTheFramesStillQueued)
{
    startWithGrabLoopRunning();
    const QString video = QDir::homePath() + QStringLiteral("/queued.raw");
    ASSERT_EQ(task->StartRecord(video, 2), 0);
    constexpr uint32_t kFrames = 3;
    std::future<int> stopped;
    {
        std::unique_lock<std::mutex> held(QCameraTaskTestAccess::saveLock(*task));
        grab(kFrames);
        stopped = std::async(std::launch::async, [&] { return task->StopRecord(); });
        // The stop waits for the saver, which waits here.
        ASSERT_EQ(stopped.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    }
    ASSERT_EQ(stopped.get(), 0);
    EXPECT_EQ(QFileInfo(video).size(), qint64(kFrames) * kWidth * kHeight);
    EXPECT_FALSE(task->IsRecording());
}

// Every frame recorded raw and saved as a raw picture at once: the pictures (written by the
// picture threads) and the frames of the recording are the same bytes in the same order,
// the frames grabbed, none lost, though the saver starts behind.
TEST_F(CameraSaveTest, PicturesAndRecordingOfTheSameFramesAgreeFrameByFrame)
{
    settings->SetImgFormat(2);
    startWithGrabLoopRunning();
    const QString video = QDir::homePath() + QStringLiteral("/both.raw");
    ASSERT_EQ(task->SetSaveImageEnable(true), 0);
    ASSERT_EQ(task->StartRecord(video, 2), 0);
    constexpr uint32_t kFrames = 16;
    // Room for every frame while the saver is held: the queue's nodes are all in.
    ASSERT_GE(QCameraTaskTestAccess::preparedQueueNodes(*task), kFrames / 2);
    {
        std::lock_guard<std::mutex> held(QCameraTaskTestAccess::saveLock(*task));
        grab(kFrames / 2);
    }
    grab(kFrames / 2);
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        uint32_t fill = 0, taken = 0, dropped = 0;
        task->GetSaveBufferStatus(fill, taken, dropped);
        return taken >= kFrames;
    }));
    EXPECT_EQ(task->SetSaveImageEnable(false), int(kFrames));
    ASSERT_EQ(task->StopRecord(), 0);

    const QByteArray recording = readFile(video);
    const int frameBytes = int(kWidth * kHeight);
    ASSERT_EQ(recording.size(), int(kFrames) * frameBytes);
    ASSERT_EQ(pictures().size(), int(kFrames));
    for (uint32_t i = 0; i < kFrames; ++i) {
        const QByteArray picture = readFile(cameraFolder() + QStringLiteral("/img%1.raw").arg(i + 1));
        EXPECT_EQ(picture, recording.mid(int(i) * frameBytes, frameBytes)) << "frame " << i + 1;
    }
    EXPECT_NE(recording.left(frameBytes), recording.mid(frameBytes, frameBytes)) << "the frames differ";
}

}  // namespace
