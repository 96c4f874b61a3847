// The camera file access thread against the simulated cameras: its result texts, modes that
// do nothing, a copy both ways, and a camera lost in the middle of a copy.
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "ZELFileAccessThread.h"

#include "../engine/SimCameraFixture.h"

#include <QFile>
#include <QSignalSpy>

using enginetest::CameraListTest;
using enginetest::serialOf;

namespace {

// The fields follow the argument order of SigEndFileAccessThread, because copy() fills them by
// position. Changing their order here means changing it there too.
struct EndSignal {
    int mode = -1;
    bool result = false;
    QString error;
};

class FileAccessTest : public CameraListTest
{
protected:
    // Runs one copy to its end; the signals it emitted.
    static QList<EndSignal> copy(ZELFileAccessThread& thread, int mode, const QString& local, const QString& name)
    {
        // All recorded signals are returned, not just one result, so a test can tell no signal,
        // one signal and several apart.
        QSignalSpy spy(&thread, &ZELFileAccessThread::SigEndFileAccessThread);
        thread.SetTask(mode, local, name);
        thread.start();
        // The list is read only after the thread has ended, and the time limit grows with
        // waitScale() for slow machines.
        EXPECT_TRUE(thread.wait(10000 * dorvtest::waitScale()));
        QCoreApplication::processEvents();
        QList<EndSignal> ends;
        for (const QList<QVariant>& args : spy)
            ends.append({args.at(0).toInt(), args.at(1).toBool(), args.at(2).toString()});
        return ends;
    }

    // Returns false for a short write as well as for a failed open, so a test does not go on with
    // half of its input.
    static bool writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

}  // namespace

TEST_F(FileAccessTest, ACameraThatIsNotOpenEndsWithTheTextOfCode4)
{
    // No registry entry at all, then an entry without a camera task.
    for (int round = 0; round < 2; ++round) {
        // Round 0 finds nothing under index 3. Round 1 adds an entry with device data but opens no
        // camera. Both have to end in the same text, in both directions.
        if (round == 1)
            QCameraTaskList::GetInstance()->AddCamera(3)->SetDeviceInfo(3, gige);
        for (int mode : {FILE_ACCESS_WRITE_TO_CAMERA, FILE_ACCESS_READ_FROM_CAMERA}) {
            ZELFileAccessThread thread(3);
            const QList<EndSignal> ends = copy(thread, mode, tempPath("local.yvf"), "UserSet1");
            ASSERT_EQ(ends.size(), 1);
            EXPECT_EQ(ends.at(0).mode, mode);
            EXPECT_FALSE(ends.at(0).result);
            EXPECT_EQ(ends.at(0).error, "\r\nSDK Error:(Error Code : 0x800000ff)");
        }
    }
}

TEST_F(FileAccessTest, OtherModesEndWithoutASignal)
{
    ASSERT_NE(open(1, gige), nullptr);
    // An unknown mode ends the thread without a signal, unlike ZELFeatureImExThread, which reports
    // a failed run. A caller that waits for the signal would get none.
    for (int mode : {-1, 2, 7}) {
        ZELFileAccessThread thread(1);
        EXPECT_TRUE(copy(thread, mode, tempPath("local.yvf"), "UserSet1").isEmpty()) << mode;
    }
}

TEST_F(FileAccessTest, ARefusedCopyEndsWithTheSdkErrorText)
{
    ASSERT_NE(open(1, gige), nullptr);
    // The write needs a readable local file, so that the injected status is what ends the copy and
    // not a missing source.
    ASSERT_TRUE(writeFile(tempPath("in.yvf"), "data"));
    const struct {
        int mode;
        const char* function;
        unsigned status;
        const char* text;
    } cases[] = {
        {FILE_ACCESS_READ_FROM_CAMERA, "WOX_CC_FileAccessRead", 0x80000106u, "\r\nSDK Error:(Error Code : 0x80000106)"},
        {FILE_ACCESS_WRITE_TO_CAMERA, "WOX_CC_FileAccessWrite", 0x80000203u, "\r\nSDK Error:(Error Code : 0x80000203)"},
    };
    for (const auto& c : cases) {
        // The injected call has to match the direction of the copy. The status must then appear
        // unchanged, in hex, in the error text.
        WOXSIM_FailNextCall(c.function, c.status);
        ZELFileAccessThread thread(1);
        const QList<EndSignal> ends = copy(thread, c.mode, tempPath("in.yvf"), "UserSet1");
        ASSERT_EQ(ends.size(), 1);
        EXPECT_EQ(ends.at(0).mode, c.mode);
        EXPECT_FALSE(ends.at(0).result);
        EXPECT_EQ(ends.at(0).error, c.text);
    }
}

TEST_F(FileAccessTest, AFileTravelsIntoTheCameraAndBack)
{
    ASSERT_NE(open(1, gige), nullptr);
    QByteArray bytes;
    // 7 and 256 share no factor, so the pattern runs through all 256 byte values before it
    // repeats. Zero bytes and line ends are among them, which a copy in text mode would damage.
    for (int i = 0; i < 3000; ++i)
        bytes.append(char(i * 7));
    ASSERT_TRUE(writeFile(tempPath("in.yvf"), bytes));
    ZELFileAccessThread thread(1);
    QList<EndSignal> ends = copy(thread, FILE_ACCESS_WRITE_TO_CAMERA, tempPath("in.yvf"), "UserData");
    ASSERT_EQ(ends.size(), 1);
    if (!ends.at(0).result && ends.at(0).error.contains("0x80000001"))
        GTEST_SKIP() << "the simulated camera keeps no files";
    EXPECT_TRUE(ends.at(0).result) << qPrintable(ends.at(0).error);
    EXPECT_TRUE(ends.at(0).error.isEmpty());

    ends = copy(thread, FILE_ACCESS_READ_FROM_CAMERA, tempPath("out.yvf"), "UserData");
    ASSERT_EQ(ends.size(), 1);
    EXPECT_EQ(ends.at(0).mode, FILE_ACCESS_READ_FROM_CAMERA);
    EXPECT_TRUE(ends.at(0).result) << qPrintable(ends.at(0).error);
    // Only the first 3000 bytes are compared, so a camera file that is longer than what was
    // written to it still passes.
    EXPECT_EQ(readFile(tempPath("out.yvf")).left(bytes.size()), bytes);
}

TEST_F(FileAccessTest, ACameraLostDuringACopyIsFreedOnlyAfterTheCopy)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(writeFile(tempPath("big.yvf"), QByteArray(200 * 1024, 'x')));
    ZELFileAccessThread thread(1);
    QSignalSpy spy(&thread, &ZELFileAccessThread::SigEndFileAccessThread);
    // The camera takes half of the file and then waits: the copy is surely running when the
    // cable goes, however slowly this test's thread comes back.
    WOXSIM_HoldFileAccessAt(50);
    thread.SetTask(FILE_ACCESS_WRITE_TO_CAMERA, tempPath("big.yvf"), "UserData");
    thread.start();
    uint32_t total = 0;
    uint32_t done = 0;
    // An early signal also ends the wait, so a refused copy does not run into the time limit. For
    // 204800 bytes the condition holds from 102400 on. The sum is done in 64 bits because doubling
    // could overflow 32.
    const bool moving = dorvtest::waitUntil([&] {
        return spy.count() > 0 ||
               (task->GetFileAccessProgress(&total, &done) == 0 && total > 0 && uint64_t(done) * 2 >= total);
    });
    if (spy.count() > 0 && spy.at(0).at(2).toString().contains("0x80000001"))
        GTEST_SKIP() << "the simulated camera keeps no files";
    ASSERT_TRUE(moving);
    // Without this check, a copy that was already over would make the rest of the test pass or
    // fail for the wrong reason.
    ASSERT_EQ(spy.count(), 0) << "the copy ended before the camera could be lost";
    EXPECT_LT(done, total);

    // A second task while the copy runs is ignored.
    thread.SetTask(FILE_ACCESS_READ_FROM_CAMERA, tempPath("other.yvf"), "UserSet1");

    // The cable is pulled; the client closes and removes the camera at once, as its
    // device-lost handling does, while the copying thread is still inside the SDK.
    ASSERT_EQ(WOXSIM_PullCable(serialOf(gige).constData()), WOX_OK);
    QCameraBasicTask* entry = QCameraTaskList::GetInstance()->GetCamera(1);
    ASSERT_NE(entry, nullptr);
    // The camera is closed first and then taken off the list. The test does not use task after
    // this point, since the list no longer keeps it.
    entry->_DisConnectCamera();
    QCameraTaskList::GetInstance()->RemoveCamera(1);

    ASSERT_TRUE(dorvtest::waitUntil([&] { return spy.count() > 0; }));
    ASSERT_TRUE(thread.wait(5000 * dorvtest::waitScale()));
    EXPECT_EQ(spy.count(), 1);
    // The signal must carry the write mode, although a read task was offered in the meantime.
    EXPECT_EQ(spy.at(0).at(0).toInt(), FILE_ACCESS_WRITE_TO_CAMERA) << "the running copy's own mode";
    EXPECT_FALSE(spy.at(0).at(1).toBool());
    // Only the start of the code is compared, as the exact status depends on where the copy was
    // when the camera went.
    EXPECT_TRUE(spy.at(0).at(2).toString().startsWith("\r\nSDK Error:(Error Code : 0x8")) << qPrintable(spy.at(0).at(2).toString());
    EXPECT_FALSE(QFile::exists(tempPath("other.yvf")));
    // Moves the hold point from the middle to the end, so that copies in later tests are not
    // stopped halfway.
    WOXSIM_HoldFileAccessAt(100);
}
