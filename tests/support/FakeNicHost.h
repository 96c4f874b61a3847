// The kernel's interface list of a made-up host whose sysfs is a folder tree of the test's:
// every folder under <sysRoot>/class/net is an interface of the namespace, with the index,
// link type and hardware address its "ifindex", "type" and "address" files give (index 0, which
// no folder matches, where there is no "ifindex"), and the device the kernel names for it where
// its "device" link leads to one ("device/subsystem" its bus, "device/driver" its driver); a
// "wireless" folder makes it a wireless card.
#pragma once

#include "NicKernel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace dorvtest {

// An interface as the kernel of a namespace reports it: a link made in software has its kind;
// one that stands for a device, the device's bus, its name there and its driver.
inline NicInterface kernelInterface(const QByteArray& name, int index, int linkType, const QByteArray& kind = {},
                                    const QByteArray& bus = {}, const QByteArray& device = {},
                                    const QByteArray& driver = {}, bool wireless = false)
{
    NicInterface nic;
    nic.name = name;
    nic.index = index;
    nic.linkType = linkType;
    nic.address = "2a:00:00:00:00:" + QByteArray::number(index % 256, 16).rightJustified(2, '0');
    nic.kind = kind;
    nic.parentBus = bus;
    nic.parentDevice = device;
    nic.driver = driver;
    nic.wireless = wireless;
    return nic;
}

inline std::function<QList<NicInterface>()> interfacesOf(const QString& sysRoot)
{
    return [sysRoot] {
        QList<NicInterface> list;
        const QDir net(sysRoot + QStringLiteral("/class/net"));
        for (const QString& name : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
            const auto read = [&](const char* file) {
                QFile f(net.filePath(name) + QLatin1Char('/') + QLatin1String(file));
                return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
            };
            NicInterface nic;
            nic.name = name.toLocal8Bit();
            nic.index = read("ifindex").toInt();
            bool ok = false;
            nic.linkType = read("type").toInt(&ok);
            if (!ok)
                nic.linkType = -1;
            nic.address = read("address");
            const QFileInfo device(net.filePath(name) + QStringLiteral("/device"));
            const QFileInfo bus(device.filePath() + QStringLiteral("/subsystem"));
            if (bus.exists()) {
                nic.parentBus = QFileInfo(bus.symLinkTarget()).fileName().toLocal8Bit();
                nic.parentDevice = QFileInfo(device.canonicalFilePath()).fileName().toLocal8Bit();
                nic.driver = QFileInfo(QFileInfo(device.filePath() + QStringLiteral("/driver")).symLinkTarget())
                                 .fileName()
                                 .toLocal8Bit();
            }
            nic.wireless = QFileInfo::exists(net.filePath(name) + QStringLiteral("/wireless"));
            list.append(nic);
        }
        return list;
    };
}

}  // namespace dorvtest
