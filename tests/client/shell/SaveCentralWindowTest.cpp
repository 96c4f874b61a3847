// Saving from the central window against a simulated camera: single pictures through the
// file dialog seam, recordings and continuous captures started and stopped from the record
// action or by the engine itself, and the GenICam XML.
#include "ShellFixture.h"

#include "AppErrorCode.h"
#include "Evlog.h"
#include "IZELListen.h"
#include "JUXCustomPushButton.h"
#include "LogCapture.h"
#include "QDevListToolBar.h"
#include "QPrevTitleBar.h"
#include "QRenderWidget.h"
#include "QZelToolBar.h"
#include "ZELMultiRenderWidget.h"

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

// Frames on their way into a camera's save queue.
struct QCameraTaskTestAccess {
    static int pushesPending(const QCameraTask& t) { return t.m_pushing.load(); }
};

namespace {

using shelltest::ShellTest;

QByteArray fileHead(const QString& path, int bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

class SaveCentralWindowTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        settings = QLocalCfg::GetInstance();
        outputFolder = QDir::homePath() + QStringLiteral("/out");
        QDir().mkpath(outputFolder);
        settings->SetOutputFolder(outputFolder + QLatin1Char('/'));
        settings->SetImgSaveSpanFrames(1);
        settings->SetImgSaveFixedFrames(false);
        settings->SetImgSaveFixedTime(false);
        settings->SetImgSaveFileNameIndex(1);
        settings->SetEnableSetFixedPlaybackSpeed(true);
        settings->SetFixedPlaybackSpeed(25);
        QObject::connect(QFunction::GetInstance(), &QFunction::SigShowMessage, &logReceiver,
                         [this](int level, const QString&, const QString& text) { logLines.append({level, text}); });
    }

    void TearDown() override
    {
        ZELInterface::setFileDialogHook(nullptr);
        ShellTest::TearDown();
    }

    // The first GigE camera open in the registry, acquiring when asked, and selected.
    ::testing::AssertionResult openCurrent(bool acquire)
    {
        if (auto built = buildCentralWindow(); !built)
            return built;
        const StructDeviceInfo gige = firstDevice(WOX_GIGE_DEVICE);
        cameraId = gige.deviceId;
        serial = QByteArray(reinterpret_cast<const char*>(gige.cameraInfo.SpecialInfo.stGigEInfo.chSerialNumber),
                            int(strnlen(reinterpret_cast<const char*>(
                                            gige.cameraInfo.SpecialInfo.stGigEInfo.chSerialNumber),
                                        sizeof gige.cameraInfo.SpecialInfo.stGigEInfo.chSerialNumber)));
        if (cameraId < 0)
            return ::testing::AssertionFailure() << "no GigE camera";
        if (auto opened = openInRegistry(gige, acquire); !opened)
            return opened;
        if (auto selected = selectCamera(cameraId); !selected)
            return selected;
        return ::testing::AssertionSuccess();
    }

    // A camera's task started on small frames: a recording's stop writes every frame still
    // queued, which full frames make slow under the sanitizers, and the tests that use this
    // are about the window, not the frames.
    static ::testing::AssertionResult startSmall(QCameraTask* t)
    {
        if (!t || !t->SetIntegerNodeValue(QStringLiteral("Width"), 320) ||
            !t->SetIntegerNodeValue(QStringLiteral("Height"), 240))
            return ::testing::AssertionFailure() << "frame size not set";
        if (t->StartGrabbing() != 0)
            return ::testing::AssertionFailure() << "acquisition did not start";
        return ::testing::AssertionSuccess();
    }

    // Open and acquiring, but waiting for software triggers that never come: no frame.
    ::testing::AssertionResult openWithoutFrames()
    {
        if (auto opened = openCurrent(false); !opened)
            return opened;
        if (WOXSIM_SetFeature(serial.constData(), "TriggerMode", "On") != WOX_OK ||
            WOXSIM_SetFeature(serial.constData(), "TriggerSource", "Software") != WOX_OK)
            return ::testing::AssertionFailure() << "trigger mode not set";
        if (task()->StartGrabbing() != 0)
            return ::testing::AssertionFailure() << "acquisition did not start";
        return ::testing::AssertionSuccess();
    }

    // Open and acquiring, with the free space the engine sees under the test's control
    // (the probe is set before acquisition starts, as the engine requires).
    ::testing::AssertionResult openWithSpaceProbe()
    {
        if (auto opened = openCurrent(false); !opened)
            return opened;
        task()->SetFreeSpaceProbe([this](const QString&) { return freeSpace.load(); });
        if (task()->StartGrabbing() != 0)
            return ::testing::AssertionFailure() << "acquisition did not start";
        return ::testing::AssertionSuccess();
    }

    QCameraTask* task() const
    {
        QCameraBasicTask* entry = QCameraTaskList::GetInstance()->GetCamera(cameraId);
        return entry ? entry->GetCameraTask() : nullptr;
    }

    // The dialog seam answers `answer` and keeps what it was asked.
    void answerDialogs(const QString& answer)
    {
        ZELInterface::setFileDialogHook([this, answer](const ZELInterface::FileDialogRequest& request, QString*) {
            requests.append(request);
            return answer;
        });
    }

    bool waitForFrames(uint32_t count)
    {
        return dorvtest::waitUntil([&] { return task() && task()->GetFrameCount() >= count; }, 10000);
    }

    // A recording has written at least one frame.
    bool waitForRecordedFrame()
    {
        return dorvtest::waitUntil(
            [&] {
                uint32_t fill = 0, recorded = 0, dropped = 0;
                if (task())
                    task()->GetSaveBufferStatus(fill, recorded, dropped);
                return recorded > 0;
            },
            10000);
    }

    QList<JUXCustomBoxRecord> recordsOf(JUXCustomBoxRecord::Kind kind) const
    {
        QList<JUXCustomBoxRecord> found;
        for (const JUXCustomBoxRecord& r : responder->records()) {
            if (r.kind == kind)
                found.append(r);
        }
        return found;
    }
    QList<JUXCustomBoxRecord> hints() const { return recordsOf(JUXCustomBoxRecord::SaveDoneHint); }
    QList<JUXCustomBoxRecord> boxes() const { return recordsOf(JUXCustomBoxRecord::Simple); }

    static bool mentions(const JUXCustomBoxRecord& box, const QString& text)
    {
        return box.text.contains(text) || box.detail.contains(text);
    }

    QZelToolBar* toolBar() const { return qobject_cast<QZelToolBar*>(central()->GetToolBar()); }

    // A JPEG capture started on a running camera that the engine stops before its first
    // picture: the box names the disk, not missing frames.
    // The box of a write that failed because the folder takes no file: it names the folder,
    // and does not send the user looking for disk space that is there.
    static void expectNamesTheFolder(const JUXCustomBoxRecord& box, const QString& folder)
    {
        EXPECT_TRUE(mentions(box, QStringLiteral("Nothing can be written into the folder \"%1\": it is read-only, "
                                                 "missing or not a folder.")
                                      .arg(QDir::toNativeSeparators(folder))))
            << box.detail.toStdString();
        EXPECT_FALSE(mentions(box, QFunction::GetErrorText(CAMERA_DISK_FULL))) << box.detail.toStdString();
    }

    // `blockedFolder`: the folder the pictures were to go into when a file stands in its way;
    // empty for a full disk.
    void expectCaptureSavesNothingForTheDisk(const QString& blockedFolder = QString())
    {
        settings->SetSaveMode(1);
        settings->SetImgFormat(1);
        ASSERT_TRUE(openWithSpaceProbe());
        ASSERT_TRUE(waitForFrames(1));
        central()->OnActionRecord(cameraId, true, true, false);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return !toolBar()->IsRecordState(); }, 10000))
            << "the engine's report of the failed capture did not reach the window";
        EXPECT_FALSE(task()->IsSavingImages());
        EXPECT_TRUE(hints().isEmpty());
        ASSERT_EQ(boxes().size(), 1);
        const JUXCustomBoxRecord box = boxes()[0];
        EXPECT_TRUE(mentions(box, QStringLiteral("No picture saved.")));
        if (blockedFolder.isEmpty())
            EXPECT_TRUE(mentions(box, QFunction::GetErrorText(CAMERA_DISK_FULL))) << box.detail.toStdString();
        else
            expectNamesTheFolder(box, blockedFolder + QLatin1Char('/') + task()->GetCameraFolderName());
        EXPECT_FALSE(mentions(box, QFunction::GetErrorText(CAMERA_NO_FRAME_DATA))) << box.detail.toStdString();
    }

    QLocalCfg* settings = nullptr;
    QString outputFolder;
    int cameraId = -1;
    QByteArray serial;
    QList<ZELInterface::FileDialogRequest> requests;
    QObject logReceiver;
    QList<QPair<int, QString>> logLines;
    std::atomic<qint64> freeSpace{qint64(100) << 30};
};

// ---- Single pictures ---------------------------------------------------------------------------

TEST_F(SaveCentralWindowTest, PictureFormatFollowsTheChosenName)
{
    ASSERT_TRUE(openCurrent(true));
    ASSERT_TRUE(waitForFrames(1));
    const struct {
        const char* name;
        QByteArray head;  // empty: the raw frame, any bytes
    } cases[] = {
        {"shot.bmp", QByteArray("BM")},
        {"shot.jpg", QByteArray("\xff\xd8", 2)},
        {"shot.raw", QByteArray()},
        {"shot.jpg.bmp", QByteArray("BM")},  // the name's own extension decides
    };
    for (const auto& c : cases) {
        responder->clear();
        const QString path = QDir::homePath() + QStringLiteral("/pictures/") + QLatin1String(c.name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        answerDialogs(path);
        central()->OnActionSaveImg();
        ASSERT_TRUE(QFileInfo(path).size() > 0) << c.name;
        EXPECT_TRUE(fileHead(path, c.head.size()) == c.head) << c.name;
        ASSERT_EQ(hints().size(), 1) << c.name;
        EXPECT_EQ(hints()[0].text, QStringLiteral("Picture saved."));
        EXPECT_EQ(hints()[0].detail, QStringLiteral("/select,") + path) << "the hint selects the file";
        EXPECT_TRUE(boxes().isEmpty()) << c.name;
    }
}

TEST_F(SaveCentralWindowTest, PictureDialogStartsInTheOutputFolderThenInTheLastOne)
{
    ASSERT_TRUE(openCurrent(true));
    ASSERT_TRUE(waitForFrames(1));
    const QString elsewhere = QDir::homePath() + QStringLiteral("/elsewhere/shot.png");
    QDir().mkpath(QDir::homePath() + QStringLiteral("/elsewhere"));
    answerDialogs(elsewhere);
    central()->OnActionSaveImg();
    ASSERT_EQ(requests.size(), 1);
    const ZELInterface::FileDialogRequest& first = requests[0];
    EXPECT_EQ(first.kind, ZELInterface::FileDialogKind::Save);
    EXPECT_EQ(first.caption, QStringLiteral("Save Image"));
    EXPECT_EQ(first.filter, QStringLiteral("Images (*.bmp);;RawData (*.raw);;Images (*.jpg)"));
    EXPECT_EQ(first.parent, central()->findChild<ZELMultiRenderWidget*>());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(outputFolder) +
                                   QStringLiteral("/\\d{17}$"))
                    .match(first.startPath)
                    .hasMatch())
        << first.startPath.toStdString() << ": output folder, one slash, the time to the millisecond";
    // A name of another type gets the chosen type's extension.
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    EXPECT_EQ(fileHead(elsewhere + QStringLiteral(".bmp"), 2), QByteArray("BM"));

    central()->OnActionSaveImg();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[1].startPath.startsWith(QDir::homePath() + QStringLiteral("/elsewhere/")))
        << requests[1].startPath.toStdString();

    // Cancelled: nothing at all.
    responder->clear();
    answerDialogs(QString());
    central()->OnActionSaveImg();
    EXPECT_EQ(responder->count(), 0);
}

// The dialog opens on the type of the last picture saved from the window: a user who saves
// JPEG pictures picks the type once. Cancelling keeps the type.
TEST_F(SaveCentralWindowTest, PictureDialogOpensOnTheTypeSavedLast)
{
    ASSERT_TRUE(openCurrent(true));
    ASSERT_TRUE(waitForFrames(1));
    const struct {
        const char* name;     // answered; empty: cancelled
        const char* offered;  // the type the dialog opened on
    } steps[] = {
        {"a.jpg", ""},  // none yet: the dialog's first
        {"b.jpg", "Images (*.jpg)"},
        {"c.raw", "Images (*.jpg)"},
        {"", "RawData (*.raw)"},
        {"d.bmp", "RawData (*.raw)"},
        {"e.jpg", "Images (*.bmp)"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        QString offered = QStringLiteral("(not asked)");
        const QString answer =
            *step.name ? QDir::homePath() + QStringLiteral("/typed/") + QLatin1String(step.name) : QString();
        QDir().mkpath(QDir::homePath() + QStringLiteral("/typed"));
        ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString* filter) {
            offered = filter ? *filter : QStringLiteral("(none)");
            return answer;
        });
        central()->OnActionSaveImg();
        EXPECT_EQ(offered, QLatin1String(step.offered));
        if (!answer.isEmpty()) {
            EXPECT_GT(QFileInfo(answer).size(), 0);
        }
    }
}

// The file dialog here adds no extension of its own: the proposed name, taken as it is, gets
// the chosen type's extension and the picture is saved and announced.
TEST_F(SaveCentralWindowTest, ProposedNameGetsTheChosenTypesExtension)
{
    ASSERT_TRUE(openCurrent(true));
    ASSERT_TRUE(waitForFrames(1));
    const struct {
        const char* filter;
        const char* extension;
        QByteArray head;
    } cases[] = {
        {"Images (*.bmp)", ".bmp", QByteArray("BM")},
        {"RawData (*.raw)", ".raw", QByteArray()},
        {"Images (*.jpg)", ".jpg", QByteArray("\xff\xd8", 2)},
        {"", ".bmp", QByteArray("BM")},  // no filter reported: the first one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        responder->clear();
        QString proposed;
        ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest& request, QString* filter) {
            proposed = request.startPath;
            if (filter)
                *filter = QLatin1String(c.filter);
            return request.startPath;
        });
        central()->OnActionSaveImg();
        const QString written = proposed + QLatin1String(c.extension);
        ASSERT_GT(QFileInfo(written).size(), 0) << written.toStdString();
        EXPECT_TRUE(fileHead(written, c.head.size()) == c.head);
        ASSERT_EQ(hints().size(), 1);
        EXPECT_EQ(hints()[0].detail, QStringLiteral("/select,") + written);
        QFile::remove(written);
        QThread::msleep(2);  // the next proposal is a new time stamp
    }
}

// A saved-file hint closed without its OK button does not silence the hints that follow.
TEST_F(SaveCentralWindowTest, HintClosedWithoutOkLeavesLaterHintsShown)
{
    ASSERT_TRUE(openCurrent(true));
    ASSERT_TRUE(waitForFrames(1));
    QDir().mkpath(QDir::homePath() + QStringLiteral("/pictures"));
    for (int answer : {0, -1, 1, 1}) {
        SCOPED_TRACE(answer);
        responder->setReply(answer);
        responder->clear();
        answerDialogs(QDir::homePath() + QStringLiteral("/pictures/shot%1.bmp").arg(answer + 2));
        central()->OnActionSaveImg();
        EXPECT_EQ(hints().size(), 1);
    }
    responder->clearReply();
}

TEST_F(SaveCentralWindowTest, PictureWithoutAFrameReportsTheFailure)
{
    ASSERT_TRUE(openWithoutFrames());
    dorvtest::LogCapture log;
    const QString path = QDir::homePath() + QStringLiteral("/none.bmp");
    answerDialogs(path);
    central()->OnActionSaveImg();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(hints().isEmpty());
    ASSERT_EQ(boxes().size(), 1);
    const QString detail = QFunction::GetErrorText(CAMERA_NO_FRAME_DATA) + QStringLiteral("\r\n") +
                           QFunction::GetErrorCodeText(CAMERA_NO_FRAME_DATA);
    EXPECT_TRUE(mentions(boxes()[0], QStringLiteral("Failed to save the captured image.")));
    EXPECT_TRUE(mentions(boxes()[0], detail));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !logLines.isEmpty(); }, 2000));
    EXPECT_EQ(logLines[0].first, 1);
    EXPECT_EQ(logLines[0].second, QStringLiteral("Failed to save the captured image. (%1)").arg(detail));
    EXPECT_TRUE(log.contains(QStringLiteral("Save CurrentFrame failed. 0xffffffe8")));
}

// A picture chosen in a folder that takes no file is not saved, and the box and the message
// log name the folder.
TEST_F(SaveCentralWindowTest, PictureInAFolderThatTakesNoFileNamesTheFolder)
{
    ASSERT_TRUE(openCurrent(true));
    ASSERT_TRUE(waitForFrames(1));
    const QString blocked = outputFolder + QStringLiteral("/blocked");
    QFile stone(blocked);
    ASSERT_TRUE(stone.open(QIODevice::WriteOnly));
    stone.close();
    answerDialogs(blocked + QStringLiteral("/picture.bmp"));
    central()->OnActionSaveImg();
    EXPECT_TRUE(hints().isEmpty());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(mentions(boxes()[0], QStringLiteral("Failed to save the captured image.")));
    expectNamesTheFolder(boxes()[0], blocked);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !logLines.isEmpty(); }, 2000));
    EXPECT_TRUE(logLines[0].second.contains(QDir::toNativeSeparators(blocked))) << logLines[0].second.toStdString();
    EXPECT_TRUE(QFileInfo(blocked).isFile()) << "the file in the way is left as it was";
}

// ---- Recording -----------------------------------------------------------------------------------

TEST_F(SaveCentralWindowTest, RecordingProposalFollowsFolderAndFormat)
{
    ASSERT_TRUE(openCurrent(true));
    const struct {
        const char* folder;
        int format;
        const char* pattern;  // after the folder part
        const char* filter;
    } cases[] = {
        {"/rec/", 0, "/rec/\\d{17}\\.avi$", "AVI (*.avi);;RawData(*.raw)"},
        {"/rec\\", 1, "/rec\\\\\\d{17}\\.mp4$", "MP4 (*.mp4);;AVI (*.avi);;RawData(*.raw);;"},
        {"/rec", 2, "/rec/\\d{17}\\.raw$", "RawData(*.raw);;AVI (*.avi)"},
        {"", 7, "^\\d{17}\\.raw$", "RawData(*.raw);;AVI (*.avi)"},
    };
    answerDialogs(QString());  // cancelled: nothing starts
    for (const auto& c : cases) {
        requests.clear();
        const QString folder = *c.folder ? QDir::homePath() + QLatin1String(c.folder) : QString();
        settings->SetOutputFolder(folder);
        settings->SetRecdingVedioFormat(c.format);
        central()->OnActionRecord(cameraId, true, true, false);
        ASSERT_EQ(requests.size(), 1) << c.pattern;
        EXPECT_EQ(requests[0].caption, QStringLiteral("Save Recorded Video"));
        EXPECT_EQ(requests[0].filter, QLatin1String(c.filter));
        EXPECT_TRUE(QRegularExpression(QLatin1String(c.pattern)).match(requests[0].startPath).hasMatch())
            << requests[0].startPath.toStdString();
        EXPECT_FALSE(task()->IsRecording());
    }
    EXPECT_EQ(responder->count(), 0);
}

// A name typed without an extension records in the proposed format; only the file's own
// extension decides, in any case, never a folder named like a format on the way to it.
TEST_F(SaveCentralWindowTest, RecordingNamedWithoutExtensionOrInAFolderNamedLikeOneRecords)
{
    ASSERT_TRUE(openCurrent(false));
    ASSERT_TRUE(startSmall(task()));
    settings->SetRecdingVedioFormat(0);  // AVI proposed
    const QString home = QDir::homePath();
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/x.raw")));
    const struct {
        QString typed;
        QString written;
        bool avi;
    } cases[] = {
        {home + QStringLiteral("/myrec"), home + QStringLiteral("/myrec.avi"), true},
        {home + QStringLiteral("/x.raw/myrec"), home + QStringLiteral("/x.raw/myrec.avi"), true},
        {home + QStringLiteral("/video.RAW"), home + QStringLiteral("/video.RAW"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        responder->clear();
        answerDialogs(c.typed);
        central()->OnActionRecord(cameraId, true, true, false);
        ASSERT_TRUE(task()->IsRecording());
        ASSERT_TRUE(waitForRecordedFrame());
        central()->OnActionRecord(cameraId, true, true, false);
        ASSERT_FALSE(task()->IsRecording());
        ASSERT_GT(QFileInfo(c.written).size(), 0);
        EXPECT_EQ(fileHead(c.written, 4) == QByteArray("RIFF"), c.avi);
        ASSERT_EQ(hints().size(), 1);
        EXPECT_EQ(hints()[0].detail, QStringLiteral("/select,") + c.written);
        EXPECT_TRUE(boxes().isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/myrec")));
}

TEST_F(SaveCentralWindowTest, RecordingStartedAndStoppedFromTheAction)
{
    ASSERT_TRUE(openCurrent(false));
    ASSERT_TRUE(startSmall(task()));
    const QString video = outputFolder + QStringLiteral("/video.avi");
    answerDialogs(video);
    central()->OnActionRecord(cameraId, true, true, false);
    ASSERT_TRUE(task()->IsRecording());
    EXPECT_TRUE(toolBar()->IsRecordState());
    const uint32_t before = task()->GetFrameCount();
    ASSERT_TRUE(waitForFrames(before + 3));
    ASSERT_TRUE(waitForRecordedFrame());

    central()->OnActionRecord(cameraId, true, true, false);  // the same action stops it
    EXPECT_FALSE(task()->IsRecording());
    EXPECT_FALSE(toolBar()->IsRecordState());
    EXPECT_EQ(fileHead(video, 4), QByteArray("RIFF"));
    ASSERT_EQ(hints().size(), 1);
    EXPECT_EQ(hints()[0].text, QStringLiteral("Video files saved."));
    EXPECT_EQ(hints()[0].detail, QStringLiteral("/select,") + video);
    EXPECT_TRUE(boxes().isEmpty());
}

// The cell's title bar tells how full the recording's queue is: with frames waiting it never
// reads 0 %, also when they are fewer than one in a hundred (one of the 200 frames the options
// dialog lets the queue hold).
TEST_F(SaveCentralWindowTest, BufferUsageWithAFrameWaitingIsNotZero)
{
    settings->SetImgSaveBufferSize(200);
    ASSERT_TRUE(openCurrent(false));
    ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "TriggerMode", "On"), WOX_OK);
    ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "TriggerSource", "Software"), WOX_OK);
    // The save thread asks for the free space once per frame it takes: there it waits until
    // the test lets it go on, one frame at a time, while the next frames wait in the queue.
    // The gate lives as long as the probe that the camera keeps.
    struct Gate {
        std::mutex lock;
        std::condition_variable moved;
        int arrived = 0;
        int allowed = 0;
    };
    const auto gate = std::make_shared<Gate>();
    task()->SetFreeSpaceProbe([gate](const QString&) {
        std::unique_lock<std::mutex> lock(gate->lock);
        ++gate->arrived;
        gate->moved.notify_all();
        gate->moved.wait(lock, [&] { return gate->allowed >= gate->arrived; });
        return qint64(100) << 30;
    });
    const auto release = [gate](int frames) {
        std::lock_guard<std::mutex> lock(gate->lock);
        gate->allowed += frames;
        gate->moved.notify_all();
    };
    const auto arrivedAt = [gate](int frame) {
        return dorvtest::waitUntil([&] {
            std::lock_guard<std::mutex> lock(gate->lock);
            return gate->arrived >= frame;
        });
    };
    struct Open {
        std::function<void()> release;
        ~Open() { release(); }
    } open{[release] { release(1 << 20); }};  // the saver never stays held after the test
    ASSERT_TRUE(startSmall(task()));
    answerDialogs(outputFolder + QStringLiteral("/waiting.raw"));
    central()->OnActionRecord(cameraId, true, true, false);
    ASSERT_TRUE(task()->IsRecording());
    auto* cell = qobject_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(cameraId));
    ASSERT_NE(cell, nullptr);

    const auto trigger = [&] {
        const uint32_t before = task()->GetFrameCount();
        return task()->SetCommandNodeValue(QStringLiteral("TriggerSoftware")) && waitForFrames(before + 1) &&
               dorvtest::waitUntil([&] { return QCameraTaskTestAccess::pushesPending(*task()) == 0; });
    };
    ASSERT_TRUE(trigger());
    ASSERT_TRUE(arrivedAt(1)) << "the save thread never took the first frame";
    ASSERT_TRUE(trigger());  // waits in the queue behind the first
    release(1);
    ASSERT_TRUE(arrivedAt(2)) << "the save thread never took the second frame";
    // The status the save thread kept after the first frame: one of 200 waiting.
    const QString expected = QStringLiteral("Buffer usage 1%");
    QString shown;
    EXPECT_TRUE(dorvtest::waitUntil([&] {
        cell->TitleBar()->OnBufInfoTimerOut();
        shown = cell->TitleBar()->InfoLabel()->text();
        return shown.contains(expected);
    })) << shown.toStdString();

    release(1 << 20);
    central()->OnActionRecord(cameraId, true, true, false);
    EXPECT_FALSE(task()->IsRecording());
}

TEST_F(SaveCentralWindowTest, RecordingWithoutFramesSaysNoData)
{
    ASSERT_TRUE(openWithoutFrames());
    const QString video = outputFolder + QStringLiteral("/empty.avi");
    answerDialogs(video);
    central()->OnActionRecord(cameraId, true, true, false);
    ASSERT_TRUE(task()->IsRecording());
    central()->OnActionRecord(cameraId, true, true, false);
    EXPECT_FALSE(task()->IsRecording());
    EXPECT_FALSE(QFileInfo::exists(video)) << "a recording without frames leaves no file";
    EXPECT_TRUE(hints().isEmpty());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(mentions(boxes()[0], QStringLiteral("Recording failed.No data.")));
}

TEST_F(SaveCentralWindowTest, RecordingThatCannotStartIsReported)
{
    ASSERT_TRUE(openCurrent(false));  // not acquiring: the engine refuses
    answerDialogs(outputFolder + QStringLiteral("/video.avi"));
    central()->OnActionRecord(cameraId, true, true, false);
    EXPECT_FALSE(task()->IsRecording());
    EXPECT_FALSE(toolBar()->IsRecordState());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(mentions(boxes()[0], QStringLiteral("Recording failed.")));
    EXPECT_TRUE(mentions(boxes()[0], QFunction::GetErrorCodeText(CAMERA_NOT_GRABBING)));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !logLines.isEmpty(); }, 2000));
    EXPECT_TRUE(logLines[0].second.startsWith(QStringLiteral("Recording failed. (")));
}

// The recorder takes a path of at most 255 bytes: one of 255 records, and one a byte longer is
// refused with that reason, not blamed on the disk, and nothing is written.
TEST_F(SaveCentralWindowTest, RecordingPathLongerThanTheRecorderTakesSaysSo)
{
    ASSERT_TRUE(openCurrent(false));
    ASSERT_TRUE(startSmall(task()));
    const QString tail = QStringLiteral("/video.avi");
    const int room = 255 - int(outputFolder.toUtf8().size()) - 1 - int(tail.size());
    ASSERT_GT(room, 20) << "the test's folder leaves no room for a folder of its own";
    for (const int bytes : {255, 256}) {
        SCOPED_TRACE(bytes);
        responder->clear();
        logLines.clear();
        // Two-byte characters as a user's folder names have them; the last one plain to make up the count.
        const int extra = bytes - 255;
        const QString folder = outputFolder + QLatin1Char('/') + QString(room / 2, QChar(0x00e9)) +
                               QString(room % 2 + extra, QLatin1Char('x'));
        const QString video = folder + tail;
        ASSERT_EQ(video.toUtf8().size(), bytes);
        ASSERT_TRUE(QDir().mkpath(folder));
        answerDialogs(video);
        central()->OnActionRecord(cameraId, true, true, false);
        if (bytes == 255) {
            ASSERT_TRUE(task()->IsRecording());
            ASSERT_TRUE(waitForRecordedFrame());
            central()->OnActionRecord(cameraId, true, true, false);
            EXPECT_EQ(fileHead(video, 4), QByteArray("RIFF"));
            EXPECT_TRUE(boxes().isEmpty());
            continue;
        }
        EXPECT_FALSE(task()->IsRecording());
        EXPECT_FALSE(toolBar()->IsRecordState());
        EXPECT_FALSE(QFileInfo::exists(video));
        ASSERT_EQ(boxes().size(), 1);
        const JUXCustomBoxRecord box = boxes()[0];
        EXPECT_TRUE(mentions(box, QStringLiteral("Recording failed.")));
        EXPECT_TRUE(mentions(box, QStringLiteral("The video's path is too long: 256 bytes, at most 255. Choose a "
                                                 "shorter folder or file name.")))
            << box.detail.toStdString();
        EXPECT_FALSE(mentions(box, QFunction::GetErrorText(CAMERA_DISK_FULL))) << box.detail.toStdString();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return !logLines.isEmpty(); }, 2000));
        EXPECT_TRUE(logLines[0].second.startsWith(QStringLiteral("Recording failed. (The video's path is too long")))
            << logLines[0].second.toStdString();
    }
}

// A recording chosen in a folder that takes no file (a file stands where the folder would be,
// refused to root as well) cannot start, and the box names the folder rather than a bare
// failure or a full disk.
TEST_F(SaveCentralWindowTest, RecordingInAFolderThatTakesNoFileSaysWhy)
{
    ASSERT_TRUE(openCurrent(false));
    ASSERT_TRUE(startSmall(task()));
    const QString blocked = outputFolder + QStringLiteral("/blocked");
    QFile stone(blocked);
    ASSERT_TRUE(stone.open(QIODevice::WriteOnly));
    stone.close();
    answerDialogs(blocked + QStringLiteral("/video.avi"));
    central()->OnActionRecord(cameraId, true, true, false);
    EXPECT_FALSE(task()->IsRecording());
    EXPECT_FALSE(toolBar()->IsRecordState());
    ASSERT_EQ(boxes().size(), 1);
    const JUXCustomBoxRecord box = boxes()[0];
    EXPECT_TRUE(mentions(box, QStringLiteral("Recording failed.")));
    expectNamesTheFolder(box, blocked);
    EXPECT_TRUE(QFileInfo(blocked).isFile()) << "the file in the way is left as it was";
}

// The engine stops a recording on a full disk; its report reaches the window from the save
// thread and finishes the recording there.
TEST_F(SaveCentralWindowTest, RecordingStoppedByTheEngineIsFinishedOnTheGuiThread)
{
    ASSERT_TRUE(openWithSpaceProbe());
    const QString video = outputFolder + QStringLiteral("/full.avi");
    answerDialogs(video);
    central()->OnActionRecord(cameraId, true, true, false);
    ASSERT_TRUE(task()->IsRecording());
    ASSERT_TRUE(toolBar()->IsRecordState());
    ASSERT_TRUE(waitForRecordedFrame());

    freeSpace = 1000;
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !toolBar()->IsRecordState(); }, 10000))
        << "the stop report did not reach the window";
    EXPECT_FALSE(task()->IsRecording());
    EXPECT_TRUE(hints().isEmpty()) << "a run that did not finish normally gets no hint";
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(mentions(boxes()[0], QFunction::GetErrorText(CAMERA_DISK_FULL)));
    EXPECT_EQ(fileHead(video, 4), QByteArray("RIFF")) << "what was recorded is closed properly";

    // A late copy of the same report finds nothing left to finish.
    responder->clear();
    SaveStoppedEvent late{};
    late.cameraIndex = cameraId;
    late.recording = 1;
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_SAVE_STOPPED, &late);
    QCoreApplication::processEvents();
    EXPECT_EQ(responder->count(), 0);
}

// The record buttons of both tool bars show the selected camera's own state, whatever another
// camera starts or stops meanwhile.
TEST_F(SaveCentralWindowTest, RecordButtonsShowTheSelectedCamerasOwnState)
{
    ASSERT_TRUE(openCurrent(false));
    ASSERT_TRUE(startSmall(task()));
    const StructDeviceInfo usb = firstDevice(WOX_USB_DEVICE);
    ASSERT_GE(usb.deviceId, 0);
    ASSERT_TRUE(openInRegistry(usb, false));
    ASSERT_TRUE(startSmall(QCameraTaskList::GetInstance()->GetCamera(usb.deviceId)->GetCameraTask()));
    auto* deviceBar = central()->findChild<QDevListToolBar*>();
    ASSERT_NE(deviceBar, nullptr);
    JUXCustomPushButton* deviceRecord = deviceBar->findChild<JUXCustomPushButton*>(QStringLiteral("ZELRecord"));
    ASSERT_NE(deviceRecord, nullptr);
    auto recording = [&](bool dock, bool main) {
        EXPECT_EQ(deviceRecord->toolTip(), dock ? QStringLiteral("Stop Recording") : QStringLiteral("Start Recording"));
        EXPECT_EQ(toolBar()->IsRecordState(), main);
    };

    answerDialogs(outputFolder + QStringLiteral("/first.avi"));
    central()->OnActionRecord(cameraId, true, true, false);
    ASSERT_TRUE(task()->IsRecording());
    recording(true, true);
    ASSERT_TRUE(selectCamera(usb.deviceId));
    recording(false, false);

    // The other camera's recording ends (by itself, say) while this one is selected.
    answerDialogs(outputFolder + QStringLiteral("/second.avi"));
    central()->OnActionRecord(usb.deviceId, true, true, false);
    recording(true, true);
    central()->OnActionRecord(cameraId, false, true, false);
    ASSERT_FALSE(task()->IsRecording());
    recording(true, true);
    ASSERT_TRUE(selectCamera(cameraId));
    recording(false, false);
    ASSERT_TRUE(selectCamera(usb.deviceId));
    recording(true, true);
    central()->OnActionRecord(usb.deviceId, false, true, false);
    recording(false, false);
}

TEST_F(SaveCentralWindowTest, StaleStopReportLeavesANewRecordingRunning)
{
    ASSERT_TRUE(openCurrent(true));
    answerDialogs(outputFolder + QStringLiteral("/first.avi"));
    central()->OnActionRecord(cameraId, true, true, false);
    ASSERT_TRUE(task()->IsRecording());
    // A report of a stop arrives while this recording runs: it is about an earlier one.
    central()->OnSigStopRecording(cameraId, false, true);
    EXPECT_TRUE(task()->IsRecording());
    EXPECT_TRUE(toolBar()->IsRecordState());
    EXPECT_EQ(responder->count(), 0);
    central()->OnActionRecord(cameraId, true, true, false);
    EXPECT_FALSE(task()->IsRecording());
}

// ---- Continuous capture --------------------------------------------------------------------------

TEST_F(SaveCentralWindowTest, CaptureStartedAndStoppedFromTheAction)
{
    settings->SetSaveMode(1);
    settings->SetImgFormat(2);
    ASSERT_TRUE(openCurrent(true));
    requests.clear();
    answerDialogs(QStringLiteral("/must/not/be/asked"));
    central()->OnActionRecord(cameraId, true, true, false);
    EXPECT_TRUE(requests.isEmpty()) << "a capture asks for no file";
    ASSERT_TRUE(task()->IsSavingImages());
    EXPECT_TRUE(toolBar()->IsRecordState());
    const QString folder = outputFolder + QLatin1Char('/') + task()->GetCameraFolderName();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return QDir(folder).entryList(QDir::Files).size() >= 2; }, 10000));

    central()->OnActionRecord(cameraId, true, true, false);
    EXPECT_FALSE(task()->IsSavingImages());
    EXPECT_FALSE(toolBar()->IsRecordState());
    ASSERT_EQ(hints().size(), 1);
    EXPECT_EQ(hints()[0].text, QStringLiteral("Picture saved."));
    EXPECT_EQ(hints()[0].detail, folder) << "the hint opens the camera's folder";
}

// A stored prefix that would lead out of the camera's folder ("../", separators) is cleaned
// before it names a picture.
TEST_F(SaveCentralWindowTest, StoredPrefixNeverLeadsOutOfTheCamerasFolder)
{
    settings->SetSaveMode(1);
    settings->SetImgFormat(2);
    settings->SetImgSavePreFileName(QStringLiteral("../../up_"));
    ASSERT_TRUE(openCurrent(true));
    central()->OnActionRecord(cameraId, true, true, false);
    ASSERT_TRUE(task()->IsSavingImages());
    const QString folder = outputFolder + QLatin1Char('/') + task()->GetCameraFolderName();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return QDir(folder).entryList(QDir::Files).size() >= 2; }, 10000));
    central()->OnActionRecord(cameraId, true, true, false);
    const QStringList names = QDir(folder).entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names)
        EXPECT_TRUE(name.startsWith(QStringLiteral("up_"))) << name.toStdString();
    // No picture anywhere else in the test's folders.
    const QString root = QFileInfo(QDir::homePath()).absolutePath();
    QDirIterator all(root, {QStringLiteral("*up_*")}, QDir::Files, QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString found = QFileInfo(all.next()).absolutePath();
        EXPECT_EQ(QDir(found), QDir(folder)) << found.toStdString();
    }
}

TEST_F(SaveCentralWindowTest, CaptureStoppedBeforeAnyPictureSaysSo)
{
    settings->SetSaveMode(1);
    ASSERT_TRUE(openWithoutFrames());
    central()->OnActionRecord(cameraId, true, true, false);
    ASSERT_TRUE(task()->IsSavingImages());
    central()->OnActionRecord(cameraId, true, true, false);
    EXPECT_FALSE(task()->IsSavingImages());
    EXPECT_TRUE(hints().isEmpty());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(mentions(boxes()[0], QStringLiteral("No picture saved.")));
    EXPECT_TRUE(mentions(boxes()[0], QFunction::GetErrorCodeText(CAMERA_NO_FRAME_DATA)));
}

// A capture the engine ends before its first picture, on a full disk or in a folder that
// takes no file (a file stands where the camera's folder would go: refused to root as well),
// says why instead of blaming the camera for sending no frame.
TEST_F(SaveCentralWindowTest, CaptureOnAFullDiskSavesNothingAndSaysWhy)
{
    freeSpace = 1000;
    expectCaptureSavesNothingForTheDisk();
}

TEST_F(SaveCentralWindowTest, CaptureIntoAFolderThatTakesNoFileSavesNothingAndSaysWhy)
{
    const QString blocked = outputFolder + QStringLiteral("/blocked");
    QFile stone(blocked);
    ASSERT_TRUE(stone.open(QIODevice::WriteOnly));
    stone.close();
    settings->SetOutputFolder(blocked);
    expectCaptureSavesNothingForTheDisk(blocked);
}

TEST_F(SaveCentralWindowTest, CaptureThatReachesItsCountEndsWithTheHint)
{
    settings->SetSaveMode(1);
    settings->SetImgFormat(2);
    settings->SetImgSaveFixedFrames(true);
    settings->SetImgSaveFixedFramesNum(2);
    ASSERT_TRUE(openCurrent(true));
    central()->OnActionRecord(cameraId, true, true, false);
    ASSERT_TRUE(toolBar()->IsRecordState());
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !toolBar()->IsRecordState(); }, 10000))
        << "the engine's report of the finished capture did not reach the window";
    const QString folder = outputFolder + QLatin1Char('/') + task()->GetCameraFolderName();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(boxes().isEmpty());
    ASSERT_EQ(hints().size(), 1);
    EXPECT_EQ(hints()[0].text, QStringLiteral("Picture saved."));
    EXPECT_EQ(hints()[0].detail, folder);
}

TEST_F(SaveCentralWindowTest, CaptureStoppedByTheEngineReportsTheWriteFailure)
{
    settings->SetSaveMode(1);
    settings->SetImgFormat(2);
    ASSERT_TRUE(openWithSpaceProbe());
    central()->OnActionRecord(cameraId, true, true, false);
    ASSERT_TRUE(task()->IsSavingImages());
    const QString folder = outputFolder + QLatin1Char('/') + task()->GetCameraFolderName();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return QDir(folder).entryList(QDir::Files).size() >= 1; }, 10000));
    freeSpace = 1000;
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !toolBar()->IsRecordState(); }, 10000));
    EXPECT_FALSE(task()->IsSavingImages());
    EXPECT_TRUE(hints().isEmpty());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].text, QFunction::GetErrorText(CAMERA_DISK_FULL));
}

// ---- GenICam XML -----------------------------------------------------------------------------------

TEST_F(SaveCentralWindowTest, GenICamXmlSavedWhereTheUserChose)
{
    ASSERT_TRUE(openCurrent(false));
    const QString model = QCameraTaskList::GetInstance()->GetCamera(cameraId)->GetModelName();
    const QString path = QDir::homePath() + QStringLiteral("/xml/camera.xml");
    QDir().mkpath(QFileInfo(path).absolutePath());
    answerDialogs(path);
    central()->OnActionSaveGenICamXml();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].caption, QStringLiteral("Save GenICam XML"));
    EXPECT_EQ(requests[0].filter, QStringLiteral("File (*.xml)"));
    EXPECT_EQ(requests[0].startPath, outputFolder + QLatin1Char('/') + model + QStringLiteral(".xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(&file));
    EXPECT_EQ(document.documentElement().tagName(), QStringLiteral("RegisterDescription"));
    ASSERT_EQ(hints().size(), 1);
    EXPECT_EQ(hints()[0].text, QStringLiteral("File saved."));
    EXPECT_EQ(hints()[0].detail, QStringLiteral("/select,") + path);

    // The next save starts where this one went; a cancelled one shows nothing.
    responder->clear();
    answerDialogs(QString());
    central()->OnActionSaveGenICamXml();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].startPath, QFileInfo(path).absolutePath() + QLatin1Char('/') + model + QStringLiteral(".xml"));
    EXPECT_EQ(responder->count(), 0);
}

TEST_F(SaveCentralWindowTest, GenICamXmlThatCannotBeWrittenIsReported)
{
    ASSERT_TRUE(openCurrent(false));
    answerDialogs(QDir::homePath() + QStringLiteral("/no/such/folder/camera.xml"));
    central()->OnActionSaveGenICamXml();
    EXPECT_TRUE(hints().isEmpty());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].text, QStringLiteral("Failed to save the file."));
}

}  // namespace
