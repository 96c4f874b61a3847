// A small GenICam node map: loads a camera's XML description, knows its register nodes
// (Register, StringReg, IntReg, MaskedIntReg, FloatReg, StructReg) by name, and reads and
// writes them through the camera SDK's transport-layer port (WOX_CC_GetTlProxy). Errors
// are values: every operation returns a GenStatus with a description and the source
// file that raised it. Not thread-safe: one node map belongs to one thread.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>

namespace GenApi {

struct GenStatus {
    bool ok = true;
    QString description;
    QString sourceFile;

    static GenStatus success() { return {}; }
    static GenStatus failure(const QString& description, const char* file)
    {
        return {false, description, QString::fromLatin1(file)};
    }
};

class CNodeMapRef;

// A register node: a block of `GetLength()` bytes at a fixed address of a port.
class IRegister
{
public:
    QString name() const { return m_name; }
    int64_t GetAddress() const { return m_address; }
    int64_t GetLength() const { return m_length; }
    bool isWritable() const { return m_writable; }
    bool isReadable() const { return m_readable; }

    // Writes `length` bytes (which must be the register's length); with `verify` the
    // register is read back and compared.
    GenStatus Set(const uint8_t* buffer, int64_t length, bool verify = true);
    GenStatus Get(uint8_t* buffer, int64_t length);

private:
    friend class CNodeMapRef;
    CNodeMapRef* m_map = nullptr;
    QString m_name;
    QString m_port;
    int64_t m_address = 0;
    int64_t m_length = 0;
    bool m_readable = true;
    bool m_writable = true;
};

class CNodeMapRef
{
public:
    explicit CNodeMapRef(const QString& deviceName = QStringLiteral("Device"));
    ~CNodeMapRef();
    CNodeMapRef(const CNodeMapRef&) = delete;
    CNodeMapRef& operator=(const CNodeMapRef&) = delete;

    QString deviceName() const { return m_deviceName; }

    // Parses the XML text and replaces the nodes; a text that is no GenICam description
    // (no RegisterDescription root) fails and leaves the map empty.
    GenStatus _LoadXMLFromString(const QByteArray& xml);
    // Connects the port of the SDK to the nodes whose pPort is `portName`.
    GenStatus _Connect(void* port, const QString& portName);
    bool isConnected() const { return m_port != nullptr; }

    // True when the XML declares a node of that name (of any kind).
    bool hasNode(const QString& name) const;
    // The register node of that name; null when missing or not a register.
    IRegister* GetRegister(const QString& name);

private:
    friend class IRegister;
    GenStatus portWrite(const QString& portName, int64_t address, const uint8_t* data, int64_t length);
    GenStatus portRead(const QString& portName, int64_t address, uint8_t* data, int64_t length);

    QString m_deviceName;
    void* m_port = nullptr;
    QString m_portName;
    QHash<QString, QString> m_kinds;  // every named node -> its element tag
    QHash<QString, std::shared_ptr<IRegister>> m_registers;
};

}  // namespace GenApi
