// Both record types travel through queued signal connections made by signature
// text, emitted on another thread, arriving as intact copies.
#include "StructDeviceInfo.h"
#include "TestEnvironment.h"

#include <QObject>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A worker thread emits one record of each kind from the emitter, and the receiver's slots store
// what arrives for the test to compare field by field. Both objects live on the test's thread, so
// the queued calls wait in that thread's event queue until it processes events. The order matters:
// register the types, connect, run the sender to its end, then process events until both calls are
// counted.
class RecordEmitter : public QObject
{
    Q_OBJECT
signals:
    void deviceReady(StructDeviceInfo record);
    void adapterReady(StructNetWork record);
};

class RecordReceiver : public QObject
{
    Q_OBJECT
public:
    StructDeviceInfo device;
    StructNetWork adapter;
    int calls = 0;
    // Set by onDevice alone, so the thread check speaks for the device record.
    QThread* deliveredOn = nullptr;
public slots:
    void onDevice(StructDeviceInfo record)
    {
        device = record;
        deliveredOn = QThread::currentThread();
        ++calls;
    }
    void onAdapter(StructNetWork record)
    {
        adapter = record;
        ++calls;
    }
};

TEST(RecordSignal, BothMetatypesTravelThroughAQueuedConnection)
{
    // A queued connection copies its arguments by metatype, looked up from the type names in the
    // signature text, so both types must be registered before the connects below.
    registerDevFinderMetaTypes();
    RecordEmitter emitter;
    RecordReceiver receiver;
    ASSERT_TRUE(QObject::connect(&emitter, SIGNAL(deviceReady(StructDeviceInfo)), &receiver,
                                 SLOT(onDevice(StructDeviceInfo)), Qt::QueuedConnection));
    ASSERT_TRUE(QObject::connect(&emitter, SIGNAL(adapterReady(StructNetWork)), &receiver,
                                 SLOT(onAdapter(StructNetWork)), Qt::QueuedConnection));

    std::unique_ptr<QThread> sender(QThread::create([&emitter] {
        StructDeviceInfo record;
        record.deviceId = 17;
        record.deviceState = 5;
        record.netInfo.adapterMac = QStringLiteral("00:0C:29:AA:BB:CC");
        record.multicastIp = 0xEFC00102;
        // Marks a byte deep inside the raw camera block, so a copy that took just its leading
        // fields would show.
        reinterpret_cast<unsigned char*>(&record.cameraInfo)[200] = 'Q';
        emit emitter.deviceReady(record);
        record.netInfo.adapterMac.clear();  // the queued copy must not see this

        StructNetWork adapter;
        adapter.index = 3;
        adapter.name = QStringLiteral("eth2");
        adapter.addresses.append({0xC0A80002, 0xFFFFFF00, 0});
        emit emitter.adapterReady(adapter);
    }));
    sender->start();
    // Once the sender has finished, both events are already posted, so the wait below only has to
    // deliver them.
    ASSERT_TRUE(sender->wait(5000 * dorvtest::waitScale()));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return receiver.calls == 2; }));

    EXPECT_EQ(receiver.deliveredOn, QThread::currentThread());
    EXPECT_EQ(receiver.device.deviceId, 17);
    EXPECT_EQ(receiver.device.deviceState, 5u);
    EXPECT_EQ(receiver.device.netInfo.adapterMac, QStringLiteral("00:0C:29:AA:BB:CC"));
    EXPECT_EQ(receiver.device.multicastIp, 0xEFC00102u);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&receiver.device.cameraInfo)[200], 'Q');
    EXPECT_EQ(receiver.adapter.index, 3u);
    EXPECT_EQ(receiver.adapter.name, QStringLiteral("eth2"));
    ASSERT_EQ(receiver.adapter.addresses.size(), 1);
    EXPECT_EQ(receiver.adapter.addresses.at(0).ip, 0xC0A80002u);
}

}  // namespace

#include "RecordSignalTest.moc"
