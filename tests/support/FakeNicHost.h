// The kernel's interface list of a made-up host whose sysfs is a folder tree of the test's:
// every folder under <sysRoot>/class/net is an interface of the namespace, with the index,
// link type and hardware address its "ifindex", "type" and "address" files give (index 0, which
// no folder matches, where there is no "ifindex").
#pragma once

#include "NicKernel.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace dorvtest {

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
            list.append(nic);
        }
        return list;
    };
}

}  // namespace dorvtest
