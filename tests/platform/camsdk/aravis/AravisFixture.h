// Fixture of the real-camera tests: the test program runs in a network namespace of its
// own (only loopback), the SDK uses the Aravis backend alone, and Aravis's fake GigE
// Vision camera runs as a child process on the loopback adapter when a test asks for it.
#pragma once

#include "AravisStream.h"
#include "FakeGigeCamera.h"
#include "PrivateNetwork.h"
#include "TestEnvironment.h"
#include "WOXCameraControl.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Whether a thread of this process may be raised above normal programs without asking anyone:
// a real-time priority, or a higher share of the processor.
inline bool higherPriorityAllowed()
{
    bool allowed = false;
    std::thread probe([&] {
        sched_param param{};
        param.sched_priority = wox::aravis::kReceivingThreadPriority;
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0 ||
                  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), -10) == 0;
    });
    probe.join();
    return allowed;
}

// The stream's network statistics of an open camera.
inline WOX_MATCH_INFO_NET_DETECT netStatistics(WOX_HANDLE h)
{
    WOX_MATCH_INFO_NET_DETECT net{};
    WOX_ALL_MATCH_INFO request{};
    request.nType = WOX_MATCH_TYPE_NET_DETECT;
    request.pInfo = &net;
    request.nInfoSize = sizeof net;
    EXPECT_EQ(WOX_CC_GetAllMatchInfo(h, &request), 0);
    return net;
}

// The statistics in words, for a failure's message.
inline std::string describe(const WOX_MATCH_INFO_NET_DETECT& s)
{
    return "received " + std::to_string(s.nNetRecvFrameCount) + " frames, " + std::to_string(s.nReceiveDataSize) +
           " bytes; lost " + std::to_string(s.nLostFrameCount) + " frames, " + std::to_string(s.nLostPacketCount) +
           " packets; resent " + std::to_string(s.nResendPacketCount) + " of " +
           std::to_string(s.nRequestResendPacketCount) + " asked";
}

// The longest this process's threads waited for the processor while watched: a thread that
// asks to wake every millisecond notes how late it woke, and the kernel counts the time
// Aravis's receiving threads spent ready to run without a processor. A stream's receiving end
// held up as long loses what the camera sends meanwhile, whatever the SDK does (without the
// capability to raise its priority, the receiving thread competes with every other program).
class ProcessorPauseWatch
{
public:
    ProcessorPauseWatch()
        : m_trafficWaits(trafficThreadWaits()), m_thread([this] {
              auto last = std::chrono::steady_clock::now();
              while (!m_stop) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  const auto now = std::chrono::steady_clock::now();
                  const auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
                  if (pause > m_longestMs)
                      m_longestMs = pause;
                  last = now;
              }
          })
    {
    }
    ~ProcessorPauseWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    ProcessorPauseWatch(const ProcessorPauseWatch&) = delete;
    ProcessorPauseWatch& operator=(const ProcessorPauseWatch&) = delete;

    // The longest pause since the last call, which starts again: the latest wake of the
    // watching thread, or the time a thread that carries the camera's traffic (Aravis's
    // receiving threads, our control and heartbeat threads, the test camera's) waited for a
    // processor in all. A loaded machine may hold one of those up while the watch runs.
    std::chrono::milliseconds takeLongest()
    {
        const std::map<std::string, unsigned long long> waits = trafficThreadWaits();
        unsigned long long waitedNs = 0;
        for (const auto& thread : waits) {
            const auto before = m_trafficWaits.find(thread.first);
            const unsigned long long since = before == m_trafficWaits.end() ? 0 : before->second;
            waitedNs = std::max(waitedNs, thread.second > since ? thread.second - since : 0);
        }
        m_trafficWaits = waits;
        return std::chrono::milliseconds(
            std::max(m_longestMs.exchange(0), static_cast<long long>(waitedNs / 1000000u)));
    }

private:
    // The time each thread of this process that carries the camera's traffic spent ready to
    // run without a processor since it started, in nanoseconds, by its task id.
    static std::map<std::string, unsigned long long> trafficThreadWaits()
    {
        std::map<std::string, unsigned long long> waits;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile name(tasks.filePath(task + QStringLiteral("/comm")));
            if (!name.open(QIODevice::ReadOnly))
                continue;
            const QByteArray comm = name.readAll();
            if (!comm.startsWith("arv_gv_stream") && !comm.startsWith("dorv_control") &&
                !comm.startsWith("dorv_heartbeat") && !comm.startsWith("test_camera"))
                continue;
            QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
            const QList<QByteArray> fields =
                stat.open(QIODevice::ReadOnly) ? stat.readAll().simplified().split(' ') : QList<QByteArray>();
            if (fields.size() >= 2)
                waits[task.toStdString()] = fields[1].toULongLong();
        }
        return waits;
    }

    std::map<std::string, unsigned long long> m_trafficWaits;  // as the last call found them
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_longestMs{0};
    std::thread m_thread;
};

// Runs `call` and tells whether it came back within the time; a call that never does ends
// the test program, as nothing else could (it holds the camera).
inline bool returnsWithin(const std::function<void()>& call, int ms)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([call, done] {
        call();
        done->set_value();
    }).detach();
    if (finished.wait_for(std::chrono::milliseconds(ms * dorvtest::waitScale())) == std::future_status::ready)
        return true;
    ADD_FAILURE() << "the call never returned: the SDK froze";
    std::fflush(nullptr);
    std::_Exit(1);
}

class AravisTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        const QString refusal = dorvtest::privateNetworkRefusal();
        if (!refusal.isEmpty())
            GTEST_SKIP() << refusal.toStdString();
        if (dorvtest::runWithoutRawSocket()) {
            ASSERT_TRUE(dorvtest::packetSocketRefused()) << "the run without the raw-socket capability has it";
        }
        // A heartbeat test timing a camera's silence must not meet ThreadSanitizer's first
        // report, which holds the whole program up while it loads every library's symbols.
        dorvtest::loadSymbolsForRaceReports();
        qputenv("DORV_CAMERA_BACKENDS", "aravis");
        m_logFolder = homePath() + "/DORV/SdkLog";
        ASSERT_EQ(WOX_CC_SetSDKLogPath(m_logFolder.toLocal8Bit().constData()), 0);
    }

    void TearDown() override
    {
        // A test that failed shows what the SDK logged meanwhile (a camera lost, refused, ...).
        if (HasFailure() && !m_logFolder.isEmpty())
            std::printf("The SDK log of the failed test:\n%s\n", sdkLogText().constData());
        for (WOX_HANDLE h : m_handles)
            WOX_CC_DestroyHandle(h);
        m_handles.clear();
        stopFakeCamera();
        dorvtest::IsolatedTest::TearDown();
    }

    static std::vector<CameraDeviceInfo> devices(unsigned mask = WOX_GIGE_DEVICE)
    {
        std::vector<WOX_CC_DEVICE_INFO_LIST> list(1);
        EXPECT_EQ(WOX_CC_EnumDevices(mask, list.data()), 0);
        return std::vector<CameraDeviceInfo>(list[0].stDeviceInfo, list[0].stDeviceInfo + list[0].nDeviceNum);
    }

    static std::string serialOf(const CameraDeviceInfo& d)
    {
        return d.nTLayerType == WOX_GIGE_DEVICE
                   ? std::string(d.SpecialInfo.stGigEInfo.chSerialNumber,
                                 strnlen(d.SpecialInfo.stGigEInfo.chSerialNumber, 16))
                   : std::string(d.SpecialInfo.stUsb3VInfo.chSerialNumber,
                                 strnlen(d.SpecialInfo.stUsb3VInfo.chSerialNumber, 64));
    }

    // The camera with this serial number as discovery lists it now; false when it does not answer.
    static bool findCamera(const std::string& serial, CameraDeviceInfo& out)
    {
        for (const CameraDeviceInfo& d : devices()) {
            if (serialOf(d) == serial) {
                out = d;
                return true;
            }
        }
        return false;
    }

    // Waits until discovery lists the camera (a child process needs a moment to listen).
    ::testing::AssertionResult waitForCamera(const std::string& serial, CameraDeviceInfo& out)
    {
        if (dorvtest::waitUntil([&] { return findCamera(serial, out); }, 20000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "discovery does not find " << serial;
    }

    // A file of the test's folder holding `bytes` (a camera file to upload); its path.
    QString writtenFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = tempPath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << path.toStdString();
        return path;
    }

    // What the SDK logged since the test began.
    QByteArray sdkLogText() const
    {
        return dorvtest::sdkLogText(m_logFolder);
    }

    // Starts Aravis's fake GigE Vision camera (serial GV01) on the loopback adapter.
    ::testing::AssertionResult startFakeCamera(const QStringList& options = QStringList())
    {
        const QString why = m_fake.start(QStringLiteral("GV01"), options);
        if (!why.isEmpty())
            return ::testing::AssertionFailure() << why.toStdString();
        return waitForCamera("GV01", m_fakeInfo);
    }

    // Ends the fake camera's process at once, as a pulled cable or a power cut would.
    void stopFakeCamera() { m_fake.stop(); }

    WOX_HANDLE handleFor(const CameraDeviceInfo& d)
    {
        WOX_HANDLE h = nullptr;
        EXPECT_EQ(WOX_CC_CreateHandle(&h, &d), 0);
        if (h)
            m_handles.push_back(h);
        return h;
    }

    // A handle opened with `access`; null (and a failure) when the open fails.
    WOX_HANDLE openCamera(const CameraDeviceInfo& d, unsigned access = WOX_ACCESS_CONTROL)
    {
        WOX_HANDLE h = handleFor(d);
        const int status = h ? WOX_CC_OpenDevice(h, access, 0) : -1;
        EXPECT_EQ(status, 0) << std::hex << status;
        return status == 0 ? h : nullptr;
    }

    void destroy(WOX_HANDLE h)
    {
        m_handles.erase(std::remove(m_handles.begin(), m_handles.end(), h), m_handles.end());
        EXPECT_EQ(WOX_CC_DestroyHandle(h), 0);
    }

    QString m_logFolder;
    CameraDeviceInfo m_fakeInfo{};
    std::vector<WOX_HANDLE> m_handles;
    dorvtest::FakeGigeCamera m_fake;
};
