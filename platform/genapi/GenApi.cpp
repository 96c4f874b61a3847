/*
 * Turns a camera's XML description into a table of registers and moves bytes between callers and
 * the camera through a connected port. Loading checks and parses the text, notes the tags of named
 * nodes and builds an IRegister where address and length are usable constants. Set and Get check
 * access mode and length, then go back through the owning map, which compares port names and calls
 * the SDK. Loading and connecting may come in either order, but both must precede register access.
 */
#include "GenApi.h"

#include "WOXCameraControl.h"
#include "XmlCheck.h"

#include <QDomDocument>
#include <QDomElement>
#include <QSet>

#include <cstring>
#include <vector>

namespace GenApi {

namespace {

const QSet<QString>& registerKinds()
{
    static const QSet<QString> kinds = {QStringLiteral("Register"), QStringLiteral("StringReg"),
                                        QStringLiteral("IntReg"),   QStringLiteral("MaskedIntReg"),
                                        QStringLiteral("FloatReg"), QStringLiteral("StructReg")};
    return kinds;
}

// Text with a 0x prefix is read as base 16, the rest as base 10: "0x1F" gives 31 and "010" gives
// 10. Empty or out-of-range text returns false and leaves value alone, which is also how a missing
// element is noticed.
bool readNumber(const QString& text, int64_t* value)
{
    bool ok = false;
    const QString t = text.trimmed();
    qlonglong v = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toLongLong(&ok, 16)
                                                                          : t.toLongLong(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}

void collect(const QDomElement& parent, QHash<QString, QString>& kinds, QList<QDomElement>& registers)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString name = e.attribute(QStringLiteral("Name"));
        // The name of an EnumEntry is left out, so it cannot replace the tag of a node with the
        // same name; its children are still visited.
        if (!name.isEmpty() && e.tagName() != QLatin1String("EnumEntry")) {
            kinds.insert(name, e.tagName());
            if (registerKinds().contains(e.tagName()))
                registers.append(e);
        }
        collect(e, kinds, registers);
    }
}

}  // namespace

CNodeMapRef::CNodeMapRef(const QString& deviceName) : m_deviceName(deviceName) {}

CNodeMapRef::~CNodeMapRef() = default;

GenStatus CNodeMapRef::_LoadXMLFromString(const QByteArray& xml)
{
    // Cleared before any check, so a refused text leaves no old nodes behind. This also destroys
    // the registers: pointers from GetRegister must not be kept across a load. The connected port
    // stays.
    m_kinds.clear();
    m_registers.clear();
    // The XML comes from the camera: its shape is checked before a DOM is built of it.
    const QString refusal = ZELInterface::checkXml(xml);
    if (!refusal.isEmpty())
        return GenStatus::failure(QStringLiteral("XML refused: %1").arg(refusal), __FILE__);
    QDomDocument document;
    QString message;
    int line = 0;
    if (!document.setContent(xml, false, &message, &line))
        return GenStatus::failure(QStringLiteral("XML not well formed (line %1): %2").arg(line).arg(message), __FILE__);
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("RegisterDescription"))
        return GenStatus::failure(QStringLiteral("no RegisterDescription root"), __FILE__);
    QList<QDomElement> registers;
    collect(root, m_kinds, registers);
    for (const QDomElement& e : registers) {
        auto reg = std::make_shared<IRegister>();
        reg->m_map = this;
        reg->m_name = e.attribute(QStringLiteral("Name"));
        int64_t address = 0;
        bool hasAddress = false;
        // Constant parts are summed: 0x1000 and 16 give 4112. One unreadable part drops the whole
        // register, since a partial sum would point elsewhere.
        for (QDomElement a = e.firstChildElement(QStringLiteral("Address")); !a.isNull();
             a = a.nextSiblingElement(QStringLiteral("Address"))) {
            int64_t part = 0;
            // Several Address elements add up; a sum past 64 bits is no address.
            if (!readNumber(a.text(), &part) || __builtin_add_overflow(address, part, &address)) {
                hasAddress = false;
                break;
            }
            hasAddress = true;
        }
        int64_t length = 0;
        // A usable length is 1 to 1048576 bytes. The name of a register skipped here stays known
        // to hasNode, but no entry is made for GetRegister.
        if (!hasAddress || !readNumber(e.firstChildElement(QStringLiteral("Length")).text(), &length) || length <= 0 ||
            length > (1 << 20))
            continue;  // registers addressed through other nodes are not needed here
        reg->m_address = address;
        reg->m_length = length;
        reg->m_port = e.firstChildElement(QStringLiteral("pPort")).text().trimmed();
        const QString access = e.firstChildElement(QStringLiteral("AccessMode")).text().trimmed();
        // A missing access mode allows both directions, as RW does; WO is write only, and other
        // text, such as RO, is read only.
        reg->m_readable = access != QLatin1String("WO");
        reg->m_writable = access.isEmpty() || access == QLatin1String("RW") || access == QLatin1String("WO");
        m_registers.insert(reg->m_name, reg);
    }
    return GenStatus::success();
}

GenStatus CNodeMapRef::_Connect(void* port, const QString& portName)
{
    if (!port)
        return GenStatus::failure(QStringLiteral("no port"), __FILE__);
    // Only the pointer is stored, so the port must stay valid while registers are used. The name
    // is compared at each access, so a wrong one shows up only when a register is read or written.
    m_port = port;
    m_portName = portName;
    return GenStatus::success();
}

bool CNodeMapRef::hasNode(const QString& name) const
{
    return m_kinds.contains(name);
}

IRegister* CNodeMapRef::GetRegister(const QString& name)
{
    const auto found = m_registers.constFind(name);
    return found == m_registers.constEnd() ? nullptr : found.value().get();
}

GenStatus CNodeMapRef::portWrite(const QString& portName, int64_t address, const uint8_t* data, int64_t length)
{
    if (!m_port || portName != m_portName)
        return GenStatus::failure(QStringLiteral("port %1 is not connected").arg(portName), __FILE__);
    const int status = WOX_CC_PortWrite(m_port, address, data, length);
    if (status != 0)
        return GenStatus::failure(QStringLiteral("port write failed 0x%1").arg(unsigned(status), 0, 16), __FILE__);
    return GenStatus::success();
}

GenStatus CNodeMapRef::portRead(const QString& portName, int64_t address, uint8_t* data, int64_t length)
{
    if (!m_port || portName != m_portName)
        return GenStatus::failure(QStringLiteral("port %1 is not connected").arg(portName), __FILE__);
    const int status = WOX_CC_PortRead(m_port, address, data, length);
    if (status != 0)
        return GenStatus::failure(QStringLiteral("port read failed 0x%1").arg(unsigned(status), 0, 16), __FILE__);
    return GenStatus::success();
}

GenStatus IRegister::Set(const uint8_t* buffer, int64_t length, bool verify)
{
    if (!m_writable)
        return GenStatus::failure(QStringLiteral("Node '%1' is not writable").arg(m_name), __FILE__);
    // Only whole registers are transferred: 3 bytes for a 4-byte register fail before anything is
    // written.
    if (!buffer || length != m_length)
        return GenStatus::failure(QStringLiteral("Node '%1': length %2 is not the register's %3")
                                      .arg(m_name).arg(length).arg(m_length),
                                  __FILE__);
    GenStatus status = m_map->portWrite(m_port, m_address, buffer, length);
    // A write-only register cannot be read back, so the write status is its final answer even with
    // verify set.
    if (!status.ok || !verify || !m_readable)
        return status;
    std::vector<uint8_t> back(static_cast<size_t>(length));
    status = m_map->portRead(m_port, m_address, back.data(), length);
    if (!status.ok)
        return status;
    // The write has already taken place here, so this failure does not mean that the register kept
    // its old value. A register that reads back differently from what was written needs verify
    // off.
    if (std::memcmp(back.data(), buffer, static_cast<size_t>(length)) != 0)
        return GenStatus::failure(QStringLiteral("Node '%1': verification failed").arg(m_name), __FILE__);
    return GenStatus::success();
}

GenStatus IRegister::Get(uint8_t* buffer, int64_t length)
{
    if (!m_readable)
        return GenStatus::failure(QStringLiteral("Node '%1' is not readable").arg(m_name), __FILE__);
    if (!buffer || length != m_length)
        return GenStatus::failure(QStringLiteral("Node '%1': length %2 is not the register's %3")
                                      .arg(m_name).arg(length).arg(m_length),
                                  __FILE__);
    return m_map->portRead(m_port, m_address, buffer, length);
}

}  // namespace GenApi
