// The host's network adapters and the advanced properties of their drivers, seen the way
// the adapter configurator works with them: a list of adapters per bus, and per adapter a
// small store of named decimal texts. Key paths are relative to the adapters' class:
// "<driver key>" holds "*JumboPacket", "*ReceiveBuffers" and "*TransmitBuffers";
// "<driver key>\Ndi\params\<keyword>" holds "Min", "Max" and "Step" of a keyword;
// "<driver key>\Ndi\params\*JumboPacket\enum" names the allowed jumbo packet sizes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct NicAdapterRecord
{
    QByteArray description;  // what the user sees; equal descriptions mean the same model
    QByteArray driverKey;    // first element of the adapter's key paths
    QByteArray instanceId;   // the device's own id on its bus
};

// An Ethernet link of no device of its own (a container's veth, a bridge, a VLAN): never an
// adapter to configure, but what a user with none sees in its place.
struct NicVirtualLink
{
    QByteArray name;
    QByteArray kind;  // what the system calls it ("veth", "bridge"); empty when it does not say
};

class NicSystem
{
public:
    virtual ~NicSystem() = default;

    // Present adapters of one bus ("USB" or "PCI"), in the system's order.
    virtual QList<NicAdapterRecord> listAdapters(const QString& enumerator) = 0;
    virtual bool readValue(const QString& keyPath, const QString& name, QByteArray* value) = 0;
    // Value names of a key, in the order the store keeps them.
    virtual bool valueNames(const QString& keyPath, QStringList* names) = 0;
    virtual bool writeValue(const QString& keyPath, const QString& name, const QByteArray& value) = 0;
    // Takes the adapter down (false) or up (true).
    virtual bool setAdapterEnabled(const NicAdapterRecord& adapter, bool enabled) = 0;
    // The virtual links beside the adapters, by name; none where the system cannot tell.
    virtual QList<NicVirtualLink> virtualLinks() { return {}; }
    // What the user should know about the writes since the last call (how long they last, why
    // one was refused), in the user's language; empty when nothing.
    virtual QString takeNotice() { return QString(); }
    // Calls `changed` from the calling thread's event loop whenever adapters may have come or
    // gone (also when nothing did: the caller lists them again and compares). False when this
    // system cannot tell; `changed` is then never called.
    virtual bool watchAdapters(std::function<void()> changed)
    {
        (void)changed;
        return false;
    }
};
