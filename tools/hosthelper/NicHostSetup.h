// The network adapter changes the privileged helper makes: an adapter's MTU and its ring
// sizes, each checked against what the adapter is and takes before anything reaches the
// kernel. Where NetworkManager manages the adapter, the change is also written into its
// connection, so that a reconnect or a restart keeps it; elsewhere the report says that the
// change lasts until the computer restarts.
#pragma once

#include "CameraHostSetup.h"
#include "NicKernel.h"

#include <QString>

#include <functional>

class NicHostSetup
{
public:
    // The kernel calls, replaceable so that the tests reach no adapter of the machine.
    struct Kernel
    {
        std::function<bool(const QByteArray& interfaceName, NicRings* rings)> readRings = NicKernel::readRings;
        std::function<bool(const QByteArray& interfaceName, const NicRings& rings)> writeRings = NicKernel::writeRings;
        std::function<bool(const QByteArray& interfaceName, int mtu)> writeMtu = NicKernel::writeMtu;
        std::function<int(const QByteArray& interfaceName)> maxMtu = NicKernel::maxMtu;
        std::function<QList<NicInterface>()> interfaces = NicKernel::interfaces;
    };

    static constexpr int kMinMtu = 68;  // the smallest MTU IPv4 allows
    static constexpr int kMaxMtu = 9000;

    explicit NicHostSetup(const QString& sysfsRoot = QStringLiteral("/sys"));
    void setRunner(CameraHostSetup::Runner runner) { m_runner = std::move(runner); }
    void setKernel(Kernel kernel) { m_kernel = std::move(kernel); }

    // The words of the helper's command line, checked; false with the reasons (HostProblems
    // reports, one a line) when the change was refused or failed. `reports` also says how long
    // a change that was made lasts.
    bool setMtu(const QString& interfaceName, const QString& mtu, QString* reports);
    bool setRings(const QString& interfaceName, const QString& receive, const QString& transmit, QString* reports);

private:
    // False with the refusal in `reports` for anything but an adapter the configurator lists.
    bool isAdapter(const QString& interfaceName, QString* reports) const;
    // The UUID of the NetworkManager connection the adapter is connected with; empty when it has
    // none, or NetworkManager does not manage it or does not run.
    QString connectionOf(const QString& interfaceName) const;
    // Writes the settings into the adapter's NetworkManager connection, if it has one.
    void keep(const QString& interfaceName, const QStringList& settings, QString* reports);

    QString m_root;
    CameraHostSetup::Runner m_runner;
    Kernel m_kernel;
};
