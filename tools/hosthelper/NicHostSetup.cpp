#include "NicHostSetup.h"

#include "HostProblems.h"

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// A decimal number of at most 9 digits, nothing else around it.
bool parseNumber(const QString& text, qint64 min, qint64 max, qint64* value)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return false;
    *value = text.toLongLong();
    return *value >= min && *value <= max;
}

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Why the kernel did not make a change. Without network administration here (a container not
// given it) no adapter can be changed, which is no fault of the adapter's.
QString kernelRefusal(const QString& interfaceName)
{
    if (errno == EPERM)
        return HostProblems::encode(HostProblems::kNoNetworkAdministration, {interfaceName});
    return HostProblems::encode(HostProblems::kNicRefused, {interfaceName, lastError()});
}

}  // namespace

NicHostSetup::NicHostSetup(const QString& sysfsRoot) : m_root(sysfsRoot), m_runner(CameraHostSetup::runSystemProgram)
{
}

bool NicHostSetup::isAdapter(const QString& interfaceName, QString* reports) const
{
    // The adapters the configurator lists, by the same answer: the Ethernet interfaces of this
    // network namespace that stand for a device. Sysfs may show another namespace's devices
    // (the host's, to a program in a namespace of its own): a folder there of the same name
    // says nothing of the interface the kernel call would change.
    const NicAdapterClass what = NicKernel::classify(m_root, m_kernel.interfaces(), interfaceName.toLocal8Bit());
    if (what.kind == NicAdapterClass::Adapter)
        return true;
    *reports = what.kind == NicAdapterClass::Virtual
                   ? HostProblems::encode(HostProblems::kVirtualLink, {interfaceName, QString::fromLocal8Bit(what.linkKind)})
                   : HostProblems::encode(HostProblems::kNoAdapter, {interfaceName});
    return false;
}

bool NicHostSetup::setMtu(const QString& interfaceName, const QString& mtuText, QString* reports)
{
    reports->clear();
    if (!isAdapter(interfaceName, reports))
        return false;
    const QByteArray name = interfaceName.toLocal8Bit();
    const int driverMax = m_kernel.maxMtu(name);
    qint64 mtu = 0;
    if (!parseNumber(mtuText, kMinMtu, driverMax > 0 ? std::min(driverMax, kMaxMtu) : kMaxMtu, &mtu)) {
        *reports = HostProblems::encode(HostProblems::kBadValue, {QStringLiteral("MTU"), mtuText});
        return false;
    }
    if (!m_kernel.writeMtu(name, int(mtu))) {
        *reports = kernelRefusal(interfaceName);
        return false;
    }
    keep(interfaceName, {QStringLiteral("802-3-ethernet.mtu"), QString::number(mtu)}, reports);
    return true;
}

bool NicHostSetup::setRings(const QString& interfaceName, const QString& receive, const QString& transmit,
                            QString* reports)
{
    reports->clear();
    if (!isAdapter(interfaceName, reports))
        return false;
    const QByteArray name = interfaceName.toLocal8Bit();
    NicRings rings;
    if (!m_kernel.readRings(name, &rings)) {
        *reports = HostProblems::encode(HostProblems::kNicRefused, {interfaceName, lastError()});
        return false;
    }
    qint64 rx = 0;
    qint64 tx = 0;
    if (!parseNumber(receive, 1, rings.rxMax, &rx)) {
        *reports = HostProblems::encode(HostProblems::kBadValue, {QStringLiteral("Receive Buffers"), receive});
        return false;
    }
    if (!parseNumber(transmit, 1, rings.txMax, &tx)) {
        *reports = HostProblems::encode(HostProblems::kBadValue, {QStringLiteral("Transmit Buffers"), transmit});
        return false;
    }
    rings.rx = quint32(rx);
    rings.tx = quint32(tx);
    if (!m_kernel.writeRings(name, rings)) {
        *reports = kernelRefusal(interfaceName);
        return false;
    }
    keep(interfaceName,
         {QStringLiteral("ethtool.ring-rx"), QString::number(rx), QStringLiteral("ethtool.ring-tx"), QString::number(tx)},
         reports);
    return true;
}

namespace {

// The fields of one line of nmcli's terse output: separated by ":", where a ":" or a backslash
// within a value comes with a backslash before it.
QStringList terseFields(const QString& line)
{
    QStringList fields{QString()};
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\') && i + 1 < line.size())
            fields.last() += line.at(++i);
        else if (c == QLatin1Char(':'))
            fields << QString();
        else
            fields.last() += c;
    }
    return fields;
}

}  // namespace

QString NicHostSetup::connectionOf(const QString& interfaceName) const
{
    // Every device's connection, and the adapter found by its name in that list. Given as an
    // argument, a name that begins with "-" is one of nmcli's own options to it ("device show
    // -a" asks questions and answers for every device, another adapter first), and nmcli has
    // no "--" that ends them there.
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    QString output;
    if (m_runner(QStringLiteral("nmcli"),
                 {QStringLiteral("-g"), QStringLiteral("DEVICE,CON-UUID"), QStringLiteral("device"), QStringLiteral("status")},
                 &output) != 0)
        return QString();
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const QStringList fields = terseFields(line);
        if (fields.size() == 2 && fields.at(0) == interfaceName && uuid.match(fields.at(1)).hasMatch())
            return fields.at(1);
    }
    return QString();
}

void NicHostSetup::keep(const QString& interfaceName, const QStringList& settings, QString* reports)
{
    // NetworkManager puts its connection's values back whenever it connects the adapter again;
    // the connection is named by its UUID, which no user-chosen name can imitate.
    const QString connection = connectionOf(interfaceName);
    if (connection.isEmpty()) {
        *reports = HostProblems::encode(HostProblems::kLastsUntilReboot, {interfaceName});
        return;
    }
    const QStringList arguments =
        QStringList{QStringLiteral("connection"), QStringLiteral("modify"), QStringLiteral("uuid"), connection} + settings;
    QString output;
    if (m_runner(QStringLiteral("nmcli"), arguments, &output) != 0) {
        *reports = HostProblems::encode(HostProblems::kRunFailed,
                                        {QStringLiteral("nmcli"), arguments.join(QLatin1Char(' ')), output}) +
                   QLatin1Char('\n') + HostProblems::encode(HostProblems::kLastsUntilReboot, {interfaceName});
        return;
    }
    *reports = HostProblems::encode(HostProblems::kKeptByNetworkManager, {interfaceName});
}
