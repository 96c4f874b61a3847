// QDevFinder: the background enumerator of GigE Vision and USB3 Vision cameras and of
// the host's network adapters. Refresh() starts one pass on a worker thread and
// returns at once; when the pass is done the finder compares it with what it reported
// before and, on its own thread, emits each new, changed and vanished adapter and
// device once, then SigEndEnumThread(). Records travel by value in the QVariant.
//
// A device is one camera seen behind one adapter (the same camera behind two adapters
// is two devices); it keeps its id for the finder's lifetime, also after deleteDevice
// and after it vanished and came back. Live on one thread (normally the GUI thread);
// every public call is made on that thread. Subclasses (a tool's own finder) may set
// the enumeration type in their constructor.
#pragma once

#include "DevFinderExport.h"
#include "StructDeviceInfo.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QVariant>
#include <QVector>

#include <atomic>

class QThread;

namespace devfinder {
struct PassResult;
}

class DEVFINDER_EXPORT QDevFinder : public QObject
{
    Q_OBJECT

public:
    explicit QDevFinder(QObject* parent = nullptr);
    ~QDevFinder() override;  // stops and joins a running pass

    // Which transport layers the next pass enumerates: a bit set of 1 (GigE) and 4
    // (USB3); other bits are accepted and find nothing. Default 5.
    void setEnumDeviceType(unsigned int type);
    unsigned int enumDeviceType() const { return m_enumType; }

    // Starts one pass and returns at once. While a pass runs, a further request is
    // remembered and run right after it, so every call is followed by a complete
    // pass and its SigEndEnumThread().
    void Refresh();
    bool isRefreshing() const { return m_thread != nullptr; }

    // Forgets a reported device: a later pass that sees it reports it again as new,
    // under the same id. Unknown ids change nothing.
    void deleteDevice(long id);

    // Looks for the GigE camera at the record's current IPv4 address (camera block),
    // behind the adapter whose MAC text the record names (any adapter when empty).
    // Found: the complete record is written back into `info`, SigNewDevice is emitted
    // for it unless it was reported already, and its device id is returned. Not found,
    // not GigE or no usable address: a negative value. Runs on the caller's thread.
    long AddRemoteDevice(StructDeviceInfo& info);

signals:
    void SigNewNetWork(QVariant dataVar);
    void SigDeleteNetWork(QVariant dataVar);
    void SigUpdateNetWorkInfo(QVariant dataVar);
    void SigNewDevice(QVariant dataVar);
    void SigDeleteDevice(QVariant dataVar);
    void SigUpdateDeviceInfo(QVariant dataVar);
    void SigEndEnumThread();

private:
    struct KnownDevice {
        QByteArray key;
        StructDeviceInfo record;
        quint64 keepThroughPass = 0;  // a pass numbered up to this one does not remove it
    };

    void startPass();
    void finishPass(devfinder::PassResult& result);
    void applyPass(devfinder::PassResult& result);
    qint32 idForKey(const QByteArray& key);

    unsigned int m_enumType = 5;
    QThread* m_thread = nullptr;        // the running pass, owner thread only
    std::atomic<bool> m_stop{false};    // asks the running pass to end early
    bool m_refreshAgain = false;        // a Refresh() came while a pass was running
    quint64 m_passesStarted = 0;

    // Owner thread only: what was reported, and the ids handed out so far.
    QMap<quint32, StructNetWork> m_adapters;    // by adapter index
    QHash<QString, quint32> m_adapterIndexes;   // adapter key -> index
    quint32 m_nextAdapterIndex = 1;
    QMap<qint32, KnownDevice> m_devices;        // by device id
    QHash<QByteArray, qint32> m_deviceIds;      // device key -> id
    qint32 m_nextDeviceId = 1;
};
