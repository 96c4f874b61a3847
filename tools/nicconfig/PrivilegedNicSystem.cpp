/*
 * Turns each ring or MTU write into one run of the helper and gathers its reports, so that several
 * writes can be followed by a single takeNotice.
 */
#include "PrivilegedNicSystem.h"

PrivilegedNicSystem::PrivilegedNicSystem(const PrivilegedStep::Setup& setup, const QString& sysfsRoot,
                                         InterfaceList interfaces)
    : LinuxNicSystem(sysfsRoot, std::move(interfaces)), m_setup(setup)
{
}

// Hands the gathered lines over once: a second call returns an empty text until the helper has
// reported again.
QString PrivilegedNicSystem::takeNotice()
{
    const QString notice = m_notice.join(QLatin1Char('\n'));
    m_notice.clear();
    return notice;
}

bool PrivilegedNicSystem::runHelper(const QStringList& words)
{
    QString reports;
    const int code = PrivilegedStep::run(m_setup, words, &reports);
    // A line already held is not added again, so two writes with the same report show it once.
    for (const QString& line : PrivilegedStep::outcome(code, reports).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!m_notice.contains(line))
            m_notice << line;
    return code == 0;
}

bool PrivilegedNicSystem::writeRings(const QByteArray& interfaceName, const Rings& rings)
{
    return runHelper({QStringLiteral("set-rings"), QString::fromLocal8Bit(interfaceName), QString::number(rings.rx),
                      QString::number(rings.tx)});
}

bool PrivilegedNicSystem::writeMtu(const QByteArray& interfaceName, int mtu)
{
    return runHelper({QStringLiteral("set-mtu"), QString::fromLocal8Bit(interfaceName), QString::number(mtu)});
}
