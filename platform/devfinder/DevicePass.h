// One enumeration pass: what the host's adapters and the camera SDK show right now,
// as complete records without ids. Runs on the finder's worker thread (and on the
// caller's thread for an added remote device); touches no finder state.
#pragma once

#include "HostAdapters.h"
#include "StructDeviceInfo.h"

#include <QByteArray>
#include <QVector>

#include <atomic>

namespace devfinder {

struct CameraSnapshot {
    QByteArray key;           // identity across passes (deviceKey)
    StructDeviceInfo record;  // device id left -1
};

struct PassResult {
    quint64 pass = 0;
    QVector<AdapterSnapshot> adapters;
    QVector<CameraSnapshot> cameras;
};

// Adapters, then the cameras of the transport layers in `enumType` with their states.
// Stops early (with what it has) when `stop` becomes true.
PassResult collectPass(unsigned int enumType, const std::atomic<bool>& stop);

// GigE: camera MAC and the host adapter address it answers through; USB3: the serial
// number (the GUID when the camera reports none). Empty when the record has no identity.
QByteArray deviceKey(const StructDeviceInfo& record);

bool sameRecord(const StructDeviceInfo& a, const StructDeviceInfo& b);
bool sameRecord(const StructNetWork& a, const StructNetWork& b);

}  // namespace devfinder
