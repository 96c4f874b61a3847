/*
 * Replaces the real adapter system with plain containers, so code written against NicSystem can
 * run without touching a driver. A test fills the store with addAdapter, set and addDriver, or
 * through the public members, and the code under test then reads and changes it through the
 * overrides. An accepted writeValue goes through set, so later reads see it. Enabling or disabling
 * an adapter is only recorded, and listAdapters answers as before.
 */
#pragma once

#include "NicSystem.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QStringList>

// An adapter store held in memory: the adapters per bus, the virtual links beside them and, per
// key path, the values in the order they were stored. It keeps every write and state change it was asked for, and the
// watcher of its adapters, for a test to call when it changed them.
class StoreNicSystem : public NicSystem
{
public:
    struct Write
    {
        QString key;
        QString name;
        QByteArray value;
        bool operator==(const Write& o) const { return key == o.key && name == o.name && value == o.value; }
    };
    struct StateChange
    {
        QByteArray instanceId;
        bool enabled;
        bool operator==(const StateChange& o) const { return instanceId == o.instanceId && enabled == o.enabled; }
    };

    void addAdapter(const QString& bus, const QByteArray& description, const QByteArray& driverKey,
                    const QByteArray& instanceId)
    {
        adapters[bus].append({description, driverKey, instanceId});
    }
    // Replaces the value in place when the name exists, else appends it: setting A, B, then A
    // again leaves the order A, B. Names are compared case-sensitively.
    void set(const QString& key, const QString& name, const QByteArray& value)
    {
        auto& list = values[key];
        for (auto& entry : list) {
            if (entry.first == name) {
                entry.second = value;
                return;
            }
        }
        list.append({name, value});
    }
    // The standard layout of one adapter: jumbo setting with its sizes, both buffer ranges.
    void addDriver(const QString& key, const QByteArray& jumbo, const QList<QByteArray>& sizes, int rx, int tx)
    {
        set(key, "*JumboPacket", jumbo);
        // Each size becomes a value name, so valueNames on the enum key returns the sizes in the
        // order given, a repeated one once. With no sizes the enum key is not created, and
        // valueNames returns false for it.
        for (const QByteArray& size : sizes) {
            set(key + "\\Ndi\\params\\*JumboPacket\\enum", QString::fromLatin1(size), "label");
        }
        set(key, "*ReceiveBuffers", QByteArray::number(rx));
        set(key, "*TransmitBuffers", QByteArray::number(tx));
        for (const char* keyword : {"*ReceiveBuffers", "*TransmitBuffers"}) {
            const QString params = key + "\\Ndi\\params\\" + keyword;
            set(params, "Min", "80");
            set(params, "Max", "4096");
            set(params, "Step", "8");
        }
    }

    QList<NicAdapterRecord> listAdapters(const QString& enumerator) override { return adapters.value(enumerator); }
    // An unknown key and an unknown name both give false and leave *value as it was.
    bool readValue(const QString& key, const QString& name, QByteArray* value) override
    {
        for (const auto& entry : values.value(key)) {
            if (entry.first == name) {
                *value = entry.second;
                return true;
            }
        }
        return false;
    }
    bool valueNames(const QString& key, QStringList* names) override
    {
        // An unknown key fails and leaves names untouched, while a key a test stored with an empty
        // list succeeds with no names.
        if (!values.contains(key)) {
            return false;
        }
        names->clear();
        for (const auto& entry : values.value(key)) {
            names->append(entry.first);
        }
        return true;
    }
    bool writeValue(const QString& key, const QString& name, const QByteArray& value) override
    {
        // Recorded before the refusal check, so writes also holds refused attempts. A refusal goes
        // by value name alone, under whatever key, and leaves the stored value unchanged.
        writes.append({key, name, value});
        if (refusedWrites.contains(name)) {
            return false;
        }
        set(key, name, value);
        return true;
    }
    bool setAdapterEnabled(const NicAdapterRecord& adapter, bool enabled) override
    {
        // Refused changes are recorded too; refusal goes by instanceId.
        stateChanges.append({adapter.instanceId, enabled});
        return !refusedStateChanges.contains(adapter.instanceId);
    }
    QList<NicVirtualLink> virtualLinks() override { return links; }
    bool watchAdapters(std::function<void()> watcher) override
    {
        changed = std::move(watcher);
        return true;
    }

    QMap<QString, QList<NicAdapterRecord>> adapters;
    QMap<QString, QList<QPair<QString, QByteArray>>> values;
    QList<NicVirtualLink> links;
    QSet<QString> refusedWrites;
    QSet<QByteArray> refusedStateChanges;
    QList<Write> writes;
    QList<StateChange> stateChanges;
    // Empty until watchAdapters is called, and calling an empty std::function throws. A later
    // watcher replaces the earlier one.
    std::function<void()> changed;
};
