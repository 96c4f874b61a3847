/*
 * Runs enumeration passes one at a time on a worker thread and turns each full listing into
 * reports of what appeared, changed or went away. Control goes from Refresh to startPass, to
 * collectPass on the worker, then by a queued call to finishPass and applyPass on the object's own
 * thread. The tables of records and ids belong to that thread and need no lock; worker and owner
 * share the m_stop flag. AddRemoteDevice bypasses this path: it calls collectPass on the caller's
 * thread and enters a hit straight into the same tables.
 */
#include "QDevFinder.h"

#include "CameraInfoView.h"
#include "DevicePass.h"
#include "Evlog.h"
#include "ZELInterface.h"

#include <QPointer>
#include <QThread>

#include <utility>

using namespace devfinder;

namespace {

constexpr char kLogTag[] = "ZEL";

}  // namespace

QDevFinder::QDevFinder(QObject* parent) : QObject(parent)
{
    registerDevFinderMetaTypes();
}

QDevFinder::~QDevFinder()
{
    m_stop = true;
    if (m_thread) {
        // The join must come before the members go, because the worker still reads m_stop and
        // posts to this object.
        m_thread->wait();  // its queued result dies with this object
        delete m_thread;
        m_thread = nullptr;
    }
}

void QDevFinder::setEnumDeviceType(unsigned int type)
{
    m_enumType = type;
}

void QDevFinder::Refresh()
{
    // m_thread stays set until finishPass has run, not just until the worker ends. Requests in
    // that time collapse into one: three calls during pass 1 give a single pass 2.
    if (m_thread) {
        m_refreshAgain = true;
        return;
    }
    startPass();
}

void QDevFinder::startPass()
{
    const quint64 pass = ++m_passesStarted;
    // Copied on the owner thread, so setEnumDeviceType during a pass neither races with the worker
    // nor alters that pass.
    const unsigned int type = m_enumType;
    m_stop = false;
    m_thread = QThread::create([this, pass, type] {
        PassResult result = collectPass(type, m_stop);
        result.pass = pass;
        // This object outlives the thread (the destructor joins it), so it can receive
        // the result; a result still queued when it is destroyed is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)]() mutable { finishPass(result); }, Qt::QueuedConnection);
    });
    m_thread->setObjectName(QStringLiteral("QDevFinder pass"));
    m_thread->start();
}

void QDevFinder::finishPass(PassResult& result)
{
    // Cleared before the reports go out, so a receiver that calls Refresh from a signal starts a
    // new pass at once.
    if (m_thread) {
        m_thread->wait();  // it has handed its result over and is ending
        delete m_thread;
        m_thread = nullptr;
    }
    QPointer<QDevFinder> alive(this);
    applyPass(result);
    if (!alive)
        return;  // a receiver deleted the finder
    // If a receiver has already started a pass, the remembered request stays set and is served
    // when that one finishes.
    if (m_refreshAgain && !m_thread) {
        m_refreshAgain = false;
        startPass();
    }
}

qint32 QDevFinder::idForKey(const QByteArray& key)
{
    auto it = m_deviceIds.constFind(key);
    if (it != m_deviceIds.constEnd())
        return it.value();
    // Entries are not removed from m_deviceIds, so an id is not reused: keys A and B get 1 and 2,
    // and A gets 1 again after deleteDevice.
    const qint32 id = m_nextDeviceId++;
    m_deviceIds.insert(key, id);
    return id;
}

void QDevFinder::applyPass(PassResult& result)
{
    // The tables are brought up to date first and the reports emitted afterwards, so a
    // receiver that calls back into the finder (deleteDevice, Refresh) sees a
    // consistent state.
    QVector<StructNetWork> newAdapters, changedAdapters, goneAdapters;
    QVector<StructDeviceInfo> newDevices, changedDevices, goneDevices;

    QMap<quint32, StructNetWork> adapters;
    for (AdapterSnapshot& snapshot : result.adapters) {
        auto index = m_adapterIndexes.constFind(snapshot.key);
        if (index == m_adapterIndexes.constEnd())
            index = m_adapterIndexes.insert(snapshot.key, m_nextAdapterIndex++);
        snapshot.record.index = index.value();
        if (adapters.contains(snapshot.record.index))
            continue;  // one report per adapter
        const auto before = m_adapters.constFind(snapshot.record.index);
        if (before == m_adapters.constEnd())
            newAdapters.append(snapshot.record);
        else if (!sameRecord(before.value(), snapshot.record))
            changedAdapters.append(snapshot.record);
        adapters.insert(snapshot.record.index, snapshot.record);
    }
    for (auto it = m_adapters.constBegin(); it != m_adapters.constEnd(); ++it) {
        if (!adapters.contains(it.key()))
            goneAdapters.append(it.value());
    }
    m_adapters = adapters;

    QMap<qint32, KnownDevice> devices;
    for (CameraSnapshot& snapshot : result.cameras) {
        // Without a key the camera could not be matched with its entry from an earlier pass.
        if (snapshot.key.isEmpty())
            continue;
        const qint32 id = idForKey(snapshot.key);
        if (devices.contains(id))
            continue;  // the SDK listed the same device twice
        KnownDevice device;
        device.key = snapshot.key;
        device.record = snapshot.record;
        device.record.deviceId = id;
        const auto before = m_devices.constFind(id);
        if (before == m_devices.constEnd()) {
            newDevices.append(device.record);
        } else {
            device.record.flag = before->record.flag;  // a device added by address stays marked
            device.keepThroughPass = before->keepThroughPass;
            if (!sameRecord(before->record, device.record))
                changedDevices.append(device.record);
        }
        devices.insert(id, device);
    }
    for (auto it = m_devices.constBegin(); it != m_devices.constEnd(); ++it) {
        if (devices.contains(it.key()))
            continue;
        // With pass 4 running, AddRemoteDevice stores 4: pass 4 may miss the device and it stays
        // (4 >= 4), but if pass 5 misses it, it is reported gone. Other devices hold 0 and passes
        // count from 1, so they get no such grace.
        if (it->keepThroughPass >= result.pass)
            devices.insert(it.key(), it.value());  // added by address after this pass had looked
        else
            goneDevices.append(it->record);
    }
    m_devices = devices;

    QPointer<QDevFinder> alive(this);
    auto emitAll = [&](const auto& records, void (QDevFinder::*signal)(QVariant)) {
        for (const auto& record : records) {
            if (!alive)
                return;
            emit(this->*signal)(QVariant::fromValue(record));
        }
    };
    // New adapters go out before the devices behind them, and vanished adapters after the vanished
    // devices, so a receiver can keep devices nested under adapters.
    emitAll(newAdapters, &QDevFinder::SigNewNetWork);
    emitAll(changedAdapters, &QDevFinder::SigUpdateNetWorkInfo);
    emitAll(goneDevices, &QDevFinder::SigDeleteDevice);
    emitAll(newDevices, &QDevFinder::SigNewDevice);
    emitAll(changedDevices, &QDevFinder::SigUpdateDeviceInfo);
    emitAll(goneAdapters, &QDevFinder::SigDeleteNetWork);
    if (alive)
        emit SigEndEnumThread();
}

void QDevFinder::deleteDevice(long id)
{
    m_devices.remove(qint32(id));
}

long QDevFinder::AddRemoteDevice(StructDeviceInfo& info)
{
    const CameraInfoView view(info.cameraInfo);
    const quint32 ip = view.gigeIp();
    if (info.transportLayer != TransportGigE || ip == 0 || ip == kNoAddress) {
        EVLOG_AT(EVLOG_ERROR, kLogTag, "QDevFinder::AddRemoteDevice", "no GigE address to look for");
        return -1;
    }
    const QString adapterMac = info.netInfo.adapterMac;

    // A flag of its own that stays false, so this search does not depend on m_stop.
    const std::atomic<bool> noStop{false};
    PassResult found = collectPass(TransportGigE, noStop);
    for (const CameraSnapshot& snapshot : found.cameras) {
        const CameraInfoView candidate(snapshot.record.cameraInfo);
        if (snapshot.key.isEmpty() || candidate.gigeIp() != ip)
            continue;
        if (!adapterMac.isEmpty() && snapshot.record.netInfo.adapterMac != adapterMac)
            continue;
        const qint32 id = idForKey(snapshot.key);
        // A device already in the table yields its stored record, not the fresh snapshot, and no
        // signal.
        auto known = m_devices.find(id);
        if (known != m_devices.end()) {
            info = known->record;
            return id;
        }
        KnownDevice device;
        device.key = snapshot.key;
        device.record = snapshot.record;
        device.record.deviceId = id;
        device.record.flag = 1;
        // A pass already running may have looked before the camera answered here.
        device.keepThroughPass = m_passesStarted;
        // Table and info are complete before the signal; after it only the local id is used, so a
        // receiver may change the table.
        m_devices.insert(id, device);
        info = device.record;
        EVLOG_AT(EVLOG_INFO, kLogTag, "QDevFinder::AddRemoteDevice", "camera at %s is device %d",
                 qPrintable(ZELInterface::numIP2StrIP(int(ip))), id);
        emit SigNewDevice(QVariant::fromValue(device.record));
        return id;
    }
    EVLOG_AT(EVLOG_ERROR, kLogTag, "QDevFinder::AddRemoteDevice", "no camera answers at %s", qPrintable(ZELInterface::numIP2StrIP(int(ip))));
    return -1;
}
