// A machine of its own for the driver installation tool: a root folder with the kernel
// values the tool reads (/proc, /sys) and the folders it writes into (/etc), and a stand-in
// for the system programs that acts on that folder the way the real ones act on the machine:
// "sysctl -p <file>" applies the rmem_max setting of that file, "sysctl -w" sets it.
// Nothing here ever touches the machine's own /etc or runs a system program.
#pragma once

#include "CameraHostSetup.h"
#include "HostProblems.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

class HostSetupTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        root = tempPath("machine");
        write("/proc/sys/net/core/rmem_max", "212992\n");
        write("/sys/module/usbcore/parameters/usbfs_memory_mb", "16\n");
        write("/etc/sysctl.d/10-other.conf", "vm.swappiness = 10\n");
        write("/etc/udev/rules.d/50-other.rules", "# somebody else's rule\n");
    }
    void write(const QString& rel, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(root + rel).path());
        QFile f(root + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QByteArray read(const QString& rel) const
    {
        QFile f(root + rel);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Every file under the machine's /etc, with its content.
    QStringList etc() const
    {
        QStringList files;
        QDirIterator it(root + "/etc", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files << path.mid(root.size()) + ": " + QString::fromUtf8(read(path.mid(root.size())));
        }
        files.sort();
        return files;
    }
    // The system programs as they act on this machine; each call is kept.
    CameraHostSetup::Runner runner()
    {
        return [this](const QString& program, const QStringList& arguments, QString* errors) {
            commands << (QStringList{program} + arguments).join(' ');
            if (failing.contains(program)) {
                *errors = program + ": refused";
                return 1;
            }
            if (program == "sysctl" && arguments.size() == 2 && arguments[0] == "-p") {
                QFile file(arguments[1]);
                if (!file.open(QIODevice::ReadOnly))
                    return 1;
                for (const QByteArray& line : file.readAll().split('\n'))
                    if (line.startsWith("net.core.rmem_max"))
                        write("/proc/sys/net/core/rmem_max", line.split('=').last().trimmed() + "\n");
            } else if (program == "sysctl" && arguments.size() == 2 && arguments[0] == "-w") {
                write("/proc/sys/net/core/rmem_max", arguments[1].split('=').last().toUtf8() + "\n");
            }
            return 0;
        };
    }
    CameraHostSetup setup(const QString& client = QString())
    {
        CameraHostSetup s(root, client.isEmpty() ? tempPath("bin/DORV_CAPTURE") : client);
        s.setRunner(runner());
        return s;
    }
    QStringList takeCommands()
    {
        QStringList taken = commands;
        commands.clear();
        return taken;
    }

    QString root;
    QStringList failing;  // programs that fail
    QStringList commands;
};
