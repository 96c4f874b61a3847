// Records every report of a QDevFinder in the order it arrives.
#pragma once

#include "QDevFinder.h"

#include <QString>
#include <QVariant>
#include <QVector>

// A pass over the simulated cameras is quick, but sanitizer builds on a busy machine
// are not: the tests wait for the end of a pass this long before they give up.
constexpr int kPassTimeoutMs = 60000;

struct FinderReport {
    QString kind;  // "newNet", "deleteNet", "updateNet", "newDev", "deleteDev", "updateDev", "end"
    QVariant data;
    StructDeviceInfo device() const { return data.value<StructDeviceInfo>(); }
    StructNetWork adapter() const { return data.value<StructNetWork>(); }
};

class FinderRecorder
{
public:
    explicit FinderRecorder(QDevFinder& finder)
    {
        auto record = [this](const char* kind) {
            return [this, kind](QVariant data) { reports.append({QString::fromLatin1(kind), data}); };
        };
        QObject::connect(&finder, &QDevFinder::SigNewNetWork, &finder, record("newNet"));
        QObject::connect(&finder, &QDevFinder::SigDeleteNetWork, &finder, record("deleteNet"));
        QObject::connect(&finder, &QDevFinder::SigUpdateNetWorkInfo, &finder, record("updateNet"));
        QObject::connect(&finder, &QDevFinder::SigNewDevice, &finder, record("newDev"));
        QObject::connect(&finder, &QDevFinder::SigDeleteDevice, &finder, record("deleteDev"));
        QObject::connect(&finder, &QDevFinder::SigUpdateDeviceInfo, &finder, record("updateDev"));
        QObject::connect(&finder, &QDevFinder::SigEndEnumThread, &finder,
                         [this] { reports.append({QStringLiteral("end"), QVariant()}); });
    }

    int count(const QString& kind) const
    {
        int n = 0;
        for (const FinderReport& report : reports)
            n += report.kind == kind ? 1 : 0;
        return n;
    }
    QVector<FinderReport> of(const QString& kind) const
    {
        QVector<FinderReport> result;
        for (const FinderReport& report : reports) {
            if (report.kind == kind)
                result.append(report);
        }
        return result;
    }
    void clear() { reports.clear(); }

    QVector<FinderReport> reports;
};
