// A render cell's statistics thread against a simulated camera: status features the camera's
// description lacks are asked for once, not every round (each failed read is logged, ten
// lines a second for as long as the camera streams), and those it has are read.
#include "CameraTaskHold.h"
#include "LiveViewTypes.h"
#include "LogCapture.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "SimCameraFixture.h"
#include "ZELCaptureInfoThread.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {

constexpr int kId = 7;
const QString kDegreeCelsius = QString(QChar(0x2103));

class CaptureInfoThreadTest : public enginetest::SimCameraTest
{
protected:
    void TearDown() override
    {
        QCameraTaskList::DestroyInstance();
        enginetest::SimCameraTest::TearDown();
    }
};

}  // namespace

TEST_F(CaptureInfoThreadTest, StatusFeaturesTheCameraLacksAreAskedForOnceAndThoseItHasEveryRound)
{
    struct Case {
        const char* name;
        bool lacks;  // every read of a float feature answers "no such feature"
    };
    const Case cases[] = {{"a camera without ResultingFrameRate and DeviceTemperature", true},
                          {"a camera with both", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QCameraTask* task = enginetest::connectListed(kId, gige);
        ASSERT_NE(task, nullptr);
        ASSERT_EQ(task->StartGrabbing(), 0);
        // As a camera whose description has no such node answers: the SDK's unknown-node status,
        // as often as the thread could ask in the rounds below and more.
        constexpr int kRounds = 6;
        if (c.lacks)
            for (int i = 0; i < 4 * kRounds; ++i)
                WOXSIM_FailNextCall("WOX_CC_GetFloatValue", WOX_E_GC_ARGUMENT);

        dorvtest::LogCapture log;
        std::atomic<int> published{0};
        QMutex lock;  // guards last
        ZELCaptureInfoThread::CCaptureInfo last;
        {
            ZELCaptureInfoThread thread;
            QObject::connect(
                &thread, &ZELCaptureInfoThread::SigUpdateCaputure, &thread,
                [&](const QVariant& info) {
                    QMutexLocker guard(&lock);
                    last = info.value<ZELCaptureInfoThread::CCaptureInfo>();
                    ++published;
                },
                Qt::DirectConnection);
            thread.SetFlags((1 << STATUS_BIT_ACQUISITION_RATE) | (1 << STATUS_BIT_TEMPERATURE));
            thread.SetCamera(kId);
            thread.start();
            // The first record is the empty one each run starts with; then one a round.
            ASSERT_TRUE(dorvtest::waitUntil([&] { return published.load() > kRounds; }, 60000));
            thread.SetCamera(-1);
        }
        const int rounds = published.load() - 1;
        if (c.lacks) {
            EXPECT_EQ(log.count(QStringLiteral("Feature : ResultingFrameRate")), 1) << "in " << rounds << " rounds";
            EXPECT_EQ(log.count(QStringLiteral("Feature : DeviceTemperature")), 1) << "in " << rounds << " rounds";
            QMutexLocker guard(&lock);
            EXPECT_EQ(last.strTemperature, QStringLiteral("--") + kDegreeCelsius);
        } else {
            EXPECT_EQ(log.count(QStringLiteral("Operate Feature Failed")), 0);
            QMutexLocker guard(&lock);
            EXPECT_NE(last.strTemperature, QStringLiteral("--") + kDegreeCelsius) << "the temperature was not read";
        }
        task->StopGrabbing();
        QCameraTaskList::DestroyInstance();
        WOXSIM_Reset();
    }
}
