// Simulated GigE cameras for the IP configurator tests, and a ping that answers for a
// chosen set of addresses (the host's ping utility cannot reach simulated cameras).
#pragma once

#include "QPingThread.h"
#include "TestEnvironment.h"
#include "WOXCameraControl.h"
#include "WOXSim.h"
#include "ZELInterface.h"

#include <QFile>
#include <QSet>
#include <QStringList>

#include <cstring>
#include <mutex>
#include <vector>

// Gives each test its own simulated camera network and a scripted ping. A test writes a camera set
// first and then opens what it tests; the lookups enumerate the cameras afresh on each call, so
// they show what a change has done to a camera. Pings go to a runner that records the address and
// answers from a set the test fills, until the test installs a runner of its own.
class IpSimTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        // The address is the last ping argument. The result stands for ping's exit code: 0 for a
        // reply, 1 for none, so an address is free until answerPing() names it.
        QPingThread::SetRunner([this](const QString&, const QStringList& arguments, int, int) {
            std::lock_guard<std::mutex> lock(m_pingLock);
            const QString address = arguments.isEmpty() ? QString() : arguments.last();
            m_pinged.append(address);
            return m_answering.contains(address) ? 0 : 1;
        });
    }
    void TearDown() override
    {
        // The runner holds this fixture's pointer, so it has to go before the fixture does.
        QPingThread::SetRunner(nullptr);
        qunsetenv("DORV_SIM_CAMERAS");
        WOXSIM_Reset();
        dorvtest::IsolatedTest::TearDown();
    }

    // Can be called again within a test: opening WriteOnly truncates the previous set. The
    // variable is set before the reset. A failed ASSERT leaves only this helper, not the calling
    // test.
    void useCameraSet(const QByteArray& ini)
    {
        const QString path = tempPath("SimCameras.ini");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini);
        file.close();
        qputenv("DORV_SIM_CAMERAS", path.toLocal8Bit());
        WOXSIM_Reset();
    }

    // n GigE cameras on 192.168.10.x at the given last octets, serials SIMIP1...
    void useGigeCameras(const std::vector<int>& lastOctets)
    {
        // {101, 105} gives Count=2, SIMIP1 at .101 and SIMIP2 at .105: serials follow the
        // position, not the octet.
        QByteArray ini = "[Adapter]\nIp=192.168.10.1\nMask=255.255.255.0\n[Cameras]\nCount=" +
                         QByteArray::number(int(lastOctets.size())) + "\n";
        for (size_t i = 0; i < lastOctets.size(); ++i)
            ini += "[Camera" + QByteArray::number(int(i + 1)) + "]\nModel=GigEMono\nSerial=SIMIP" +
                   QByteArray::number(int(i + 1)) + "\nIp=192.168.10." + QByteArray::number(lastOctets[i]) +
                   "\nMask=255.255.255.0\n";
        useCameraSet(ini);
    }

    static std::vector<CameraDeviceInfo> gigeDevices()
    {
        std::vector<WOX_CC_DEVICE_INFO_LIST> list(1);
        EXPECT_EQ(WOX_CC_EnumDevices(WOX_GIGE_DEVICE, list.data()), 0);
        return std::vector<CameraDeviceInfo>(list[0].stDeviceInfo, list[0].stDeviceInfo + list[0].nDeviceNum);
    }

    static CameraDeviceInfo device(const char* serial)
    {
        // Compares at most 16 characters, so a serial filling the field needs no terminator.
        for (const CameraDeviceInfo& d : gigeDevices())
            if (std::strncmp(d.SpecialInfo.stGigEInfo.chSerialNumber, serial, 16) == 0)
                return d;
        ADD_FAILURE() << "no camera " << serial;
        // The failure does not stop the test; the caller goes on with a zeroed record.
        return CameraDeviceInfo{};
    }

    static QString ipOf(const char* serial)
    {
        return ZELInterface::numIP2StrIP(static_cast<int>(device(serial).SpecialInfo.stGigEInfo.nCurrentIp));
    }

    void answerPing(const QString& address)
    {
        std::lock_guard<std::mutex> lock(m_pingLock);
        m_answering.insert(address);
    }
    QStringList pinged()
    {
        std::lock_guard<std::mutex> lock(m_pingLock);
        return m_pinged;
    }

private:
    std::mutex m_pingLock;  // guards m_answering and m_pinged (the ping runs on the worker)
    QSet<QString> m_answering;
    QStringList m_pinged;
};
