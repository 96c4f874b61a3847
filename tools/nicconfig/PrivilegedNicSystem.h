// The host's adapters, with every change made by the installed privileged helper: changing an
// adapter's MTU or rings needs the administrator. What the helper reports (how long the change
// lasts, or why it was refused) is kept as the notice for the window.
#pragma once

#include "LinuxNicSystem.h"
#include "PrivilegedStep.h"

class PrivilegedNicSystem : public LinuxNicSystem
{
public:
    explicit PrivilegedNicSystem(const PrivilegedStep::Setup& setup = PrivilegedStep::systemSetup(),
                                 const QString& sysfsRoot = QStringLiteral("/sys"),
                                 InterfaceList interfaces = NicKernel::interfaces);

    QString takeNotice() override;

protected:
    bool writeRings(const QByteArray& interfaceName, const Rings& rings) override;
    bool writeMtu(const QByteArray& interfaceName, int mtu) override;

private:
    bool runHelper(const QStringList& words);

    PrivilegedStep::Setup m_setup;
    QStringList m_notice;
};
