/*
 * Plays a GigE Vision camera on UDP port 3956 for tests, answering control commands out of a flat
 * register memory. One thread, run(), takes datagrams from the sockets and passes them to
 * handle(), which applies the faults a test has set up, reads or writes the memory and answers
 * through reply(). A write can also start a file operation, a test packet or a restart.
 * sendFrames() works on its caller's thread: it builds the stream packets, keeps them in
 * m_sentFrames and sends those not marked lost, while runResends() serves queued resend requests
 * on a second thread. Methods ending in Locked expect m_lock to be held, and handle() releases it
 * before it answers.
 */
#include "GvcpTestCamera.h"

#include <pthread.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QList>

#include <thread>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>

namespace {

constexpr uint16_t kPort = 3956;
constexpr uint32_t kMemorySize = 0x40000;
// The description has the memory from here to its end, 0x40000 - 0x30000 = 65536 bytes, as its
// room.
constexpr uint32_t kXmlAddress = 0x30000;
// Nine 32-bit registers, four bytes apart in the order listed, so execute is at +8 and size at
// +0x20.
constexpr uint32_t kFileRegs = 0x20000;     // selector, operation, execute, mode, offset, length, status, result, size
constexpr uint32_t kFileBuffer = 0x21000;
// Must agree with the Length of FileAccessBuffer and the Max of FileAccessLength in kXml. A larger
// length written by a client is cut to this.
constexpr uint32_t kFileBufferSize = 256;
constexpr uint32_t kRegControl = 0x0A00;
constexpr uint32_t kRegDeviceReset = 0x20200;
// How long commands, discovery included, go unheard after a reset.
constexpr auto kRestartTime = std::chrono::seconds(4);

// Byte order of the wire.
uint16_t get16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t get32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
void put16(QByteArray& b, uint16_t v)
{
    b.append(char(v >> 8));
    b.append(char(v));
}
void put32(QByteArray& b, uint32_t v)
{
    put16(b, uint16_t(v >> 16));
    put16(b, uint16_t(v));
}
// Appends exactly width bytes: longer text is cut, shorter text is filled with zeros. "abc" in a
// field of 16 gives 3 characters and 13 zeros; text of the full width has no zero behind it.
void putText(QByteArray& b, const QByteArray& text, int width)
{
    QByteArray field = text.left(width);
    field.append(QByteArray(width - field.size(), '\0'));
    b.append(field);
}

// The addresses repeat kFileRegs, kFileBuffer, kRegDeviceReset and the text offsets in
// writeIdentityLocked(), and the values of FileOperationSelector are the cases of the switch in
// afterWriteLocked(). Change both sides together, or a client working from this description
// reaches the wrong register.
const char kXml[] = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="GVCP-Test" VendorName="DORV Test" StandardNameSpace="None"
    SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0" MajorVersion="1" MinorVersion="0"
    SubMinorVersion="0" ToolTip="Test camera" ProductGuid="0" VersionGuid="0"
    xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root" NameSpace="Standard">
    <pFeature>DeviceControl</pFeature>
    <pFeature>FileAccessControl</pFeature>
  </Category>
  <Category Name="DeviceControl" NameSpace="Standard">
    <pFeature>DeviceVendorName</pFeature>
    <pFeature>DeviceModelName</pFeature>
    <pFeature>DeviceUserID</pFeature>
    <pFeature>Width</pFeature>
    <pFeature>DeviceReset</pFeature>
  </Category>
  <Command Name="DeviceReset" NameSpace="Standard">
    <pValue>DeviceResetReg</pValue><CommandValue>1</CommandValue>
  </Command>
  <IntReg Name="DeviceResetReg" NameSpace="Custom">
    <Address>0x20200</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <StringReg Name="DeviceVendorName" NameSpace="Standard">
    <Address>0x48</Address><Length>32</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  </StringReg>
  <StringReg Name="DeviceModelName" NameSpace="Standard">
    <Address>0x68</Address><Length>32</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  </StringReg>
  <StringReg Name="DeviceUserID" NameSpace="Standard">
    <Address>0xE8</Address><Length>16</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  </StringReg>
  <Integer Name="Width" NameSpace="Standard">
    <pValue>WidthReg</pValue><Min>16</Min><Max>1024</Max><Inc>16</Inc>
  </Integer>
  <IntReg Name="WidthReg" NameSpace="Custom">
    <Address>0x20100</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Category Name="FileAccessControl" NameSpace="Standard">
    <pFeature>FileSelector</pFeature>
    <pFeature>FileOperationSelector</pFeature>
    <pFeature>FileOperationExecute</pFeature>
    <pFeature>FileOpenMode</pFeature>
    <pFeature>FileAccessBuffer</pFeature>
    <pFeature>FileAccessOffset</pFeature>
    <pFeature>FileAccessLength</pFeature>
    <pFeature>FileOperationStatus</pFeature>
    <pFeature>FileOperationResult</pFeature>
    <pFeature>FileSize</pFeature>
  </Category>
  <Enumeration Name="FileSelector" NameSpace="Standard">
    <EnumEntry Name="UserFile1"><Value>0</Value></EnumEntry>
    <EnumEntry Name="UserFile2"><Value>1</Value></EnumEntry>
    <pValue>FileSelectorReg</pValue>
  </Enumeration>
  <IntReg Name="FileSelectorReg" NameSpace="Custom">
    <Address>0x20000</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Enumeration Name="FileOperationSelector" NameSpace="Standard">
    <EnumEntry Name="Open"><Value>0</Value></EnumEntry>
    <EnumEntry Name="Close"><Value>1</Value></EnumEntry>
    <EnumEntry Name="Read"><Value>2</Value></EnumEntry>
    <EnumEntry Name="Write"><Value>3</Value></EnumEntry>
    <pValue>FileOperationSelectorReg</pValue>
  </Enumeration>
  <IntReg Name="FileOperationSelectorReg" NameSpace="Custom">
    <Address>0x20004</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Command Name="FileOperationExecute" NameSpace="Standard">
    <pValue>FileOperationExecuteReg</pValue><CommandValue>1</CommandValue>
  </Command>
  <IntReg Name="FileOperationExecuteReg" NameSpace="Custom">
    <Address>0x20008</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Enumeration Name="FileOpenMode" NameSpace="Standard">
    <EnumEntry Name="Read"><Value>0</Value></EnumEntry>
    <EnumEntry Name="Write"><Value>1</Value></EnumEntry>
    <pValue>FileOpenModeReg</pValue>
  </Enumeration>
  <IntReg Name="FileOpenModeReg" NameSpace="Custom">
    <Address>0x2000C</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Integer Name="FileAccessOffset" NameSpace="Standard">
    <pValue>FileAccessOffsetReg</pValue><Min>0</Min><Max>1048576</Max>
  </Integer>
  <IntReg Name="FileAccessOffsetReg" NameSpace="Custom">
    <Address>0x20010</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Integer Name="FileAccessLength" NameSpace="Standard">
    <pValue>FileAccessLengthReg</pValue><Min>0</Min><Max>256</Max>
  </Integer>
  <IntReg Name="FileAccessLengthReg" NameSpace="Custom">
    <Address>0x20014</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Enumeration Name="FileOperationStatus" NameSpace="Standard">
    <EnumEntry Name="Success"><Value>0</Value></EnumEntry>
    <EnumEntry Name="Failure"><Value>1</Value></EnumEntry>
    <pValue>FileOperationStatusReg</pValue>
  </Enumeration>
  <IntReg Name="FileOperationStatusReg" NameSpace="Custom">
    <Address>0x20018</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <IntReg Name="FileOperationResult" NameSpace="Standard">
    <Address>0x2001C</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <IntReg Name="FileSize" NameSpace="Standard">
    <Address>0x20020</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Register Name="FileAccessBuffer" NameSpace="Standard">
    <Address>0x21000</Address><Length>256</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  </Register>
  <Port Name="Device" NameSpace="Standard"></Port>
</RegisterDescription>
)";

// The CRC-32 that zip archives carry, computed bit by bit from the low end. Empty data gives 0, as
// the final inversion undoes the starting value.
uint32_t crc32Of(const QByteArray& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= uint8_t(c);
        // 0u - (crc & 1u) is all ones when the lowest bit is set and 0 otherwise, so the
        // polynomial is mixed in just for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Zip fields are little-endian, the reverse of put16() and put32() for the wire.
void putLe16(QByteArray& b, uint16_t v)
{
    b.append(char(v));
    b.append(char(v >> 8));
}
void putLe32(QByteArray& b, uint32_t v)
{
    putLe16(b, uint16_t(v));
    putLe16(b, uint16_t(v >> 16));
}

// A zip archive with one deflated member, as a camera stores its description.
QByteArray zipOf(const QByteArray& name, const QByteArray& content)
{
    // qCompress: 4 bytes of length, a 2-byte zlib header, the raw deflate data, a 4-byte check sum.
    const QByteArray zlib = qCompress(content, 9);
    // Leaves out 4 + 2 bytes in front and 4 behind, hence size - 10: of 100 bytes, bytes 6 to 95
    // remain, 90 bytes of raw deflate data. A zip member must not carry the zlib wrapping.
    const QByteArray deflated = zlib.mid(6, zlib.size() - 10);
    const uint32_t crc = crc32Of(content);
    QByteArray zip;
    // Local file header: signature, version needed, flags, method, time, date, check sum, both
    // sizes, name length and extra length. The name and the data follow it directly.
    putLe32(zip, 0x04034b50);
    putLe16(zip, 20);
    putLe16(zip, 0);
    putLe16(zip, 8);  // deflate
    putLe16(zip, 0);
    putLe16(zip, 0);
    putLe32(zip, crc);
    putLe32(zip, uint32_t(deflated.size()));
    putLe32(zip, uint32_t(content.size()));
    putLe16(zip, uint16_t(name.size()));
    putLe16(zip, 0);
    zip.append(name);
    zip.append(deflated);
    // Where the central directory starts. The end record needs this offset, so it is taken before
    // anything more is appended.
    const uint32_t central = uint32_t(zip.size());
    // The central directory entry repeats the method, check sum, sizes and name of the local
    // header. A reader starts from this copy, so the two must agree.
    putLe32(zip, 0x02014b50);
    putLe16(zip, 20);
    putLe16(zip, 20);
    putLe16(zip, 0);
    putLe16(zip, 8);
    putLe16(zip, 0);
    putLe16(zip, 0);
    putLe32(zip, crc);
    putLe32(zip, uint32_t(deflated.size()));
    putLe32(zip, uint32_t(content.size()));
    putLe16(zip, uint16_t(name.size()));
    putLe16(zip, 0);
    putLe16(zip, 0);
    putLe16(zip, 0);
    putLe16(zip, 0);
    putLe32(zip, 0);
    // Offset of the member's local header: 0, since the archive begins with it.
    putLe32(zip, 0);
    zip.append(name);
    const uint32_t centralSize = uint32_t(zip.size()) - central;
    // End record: two disk numbers, the entry count twice (1 and 1), the size and offset of the
    // central directory, and an empty archive comment.
    putLe32(zip, 0x06054b50);
    putLe16(zip, 0);
    putLe16(zip, 0);
    putLe16(zip, 1);
    putLe16(zip, 1);
    putLe32(zip, centralSize);
    putLe32(zip, central);
    putLe16(zip, 0);
    return zip;
}

}  // namespace

// Fills the memory, opens the sockets and starts the thread last. The Locked helpers may be called
// here without the lock because no other thread exists yet. If a socket cannot be bound, m_fd
// stays -1 and no thread runs.
GvcpTestCamera::GvcpTestCamera(const Identity& identity, bool zippedXml, bool beside)
    : m_identity(identity), m_memory(kMemorySize, 0), m_xml(kXml)
{
    const QByteArray stored = zippedXml ? zipOf("GvcpTest.xml", m_xml) : m_xml;
    std::memcpy(m_memory.data() + kXmlAddress, stored.constData(), size_t(stored.size()));
    // The form is Local:name;address;size with both numbers in hexadecimal and no prefix, so the
    // address reads 30000. The memory starts out zeroed, which ends the text at 0x200.
    const QByteArray url = QByteArray(zippedXml ? "Local:GvcpTest.zip;" : "Local:GvcpTest.xml;") +
                           QByteArray::number(kXmlAddress, 16) + ';' + QByteArray::number(stored.size(), 16);
    std::memcpy(m_memory.data() + 0x200, url.constData(), size_t(url.size()));
    writeWordLocked(0x0938, 3000);  // heartbeat time-out
    // Start value of WidthReg in kXml. It keeps to the declared range and step: 640 = 16 + 39 *
    // 16.
    writeWordLocked(0x20100, 640);
    writeIdentityLocked();
    // Entries 0 and 1 are the two values of FileSelector. They must exist from the start, since a
    // file operation on an index without an entry fails.
    m_files[0] = QByteArray();
    m_files[1] = QByteArray();

    // Every socket on the port may share it, so that a second camera can listen beside the
    // first: datagrams to an address go to the socket bound to it before the one bound to all.
    auto listen = [](uint32_t address) {
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
        // When each packet arrived, however late this camera's thread gets to it.
        ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        sockaddr_in a;
        std::memset(&a, 0, sizeof a);
        a.sin_family = AF_INET;
        a.sin_port = htons(kPort);
        a.sin_addr.s_addr = htonl(address);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            // -1 stands for no socket; the constructor, the destructor and run() test for it.
            fd = -1;
        }
        return fd;
    };
    // Bound to all addresses, one socket hears broadcasts too. Bound to its own address, it does
    // not, which is why a camera beside another needs the second socket below.
    m_fd = listen(beside ? identity.ip : INADDR_ANY);
    if (beside && m_fd >= 0) {
        m_broadcastFd = listen(INADDR_BROADCAST);
        // Both sockets or none: without the second one this camera would miss broadcast discovery,
        // so the first is given up as well.
        if (m_broadcastFd < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    if (m_fd < 0)
        return;
    // Started last, because run() uses the sockets and the memory prepared above.
    m_thread = std::thread(&GvcpTestCamera::run, this);
}

// Stops both threads, then closes the sockets. run() notices m_stop within about one poll period
// of 50 ms, or after the command it is handling, a slowed one included.
GvcpTestCamera::~GvcpTestCamera()
{
    {
        // runResends() tests m_stop with this lock held. Setting it without the lock could fall
        // between that test and the wait, and the wake-up below would be missed.
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_resendWake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_resender.joinable())
        m_resender.join();
    // Closed after both threads have ended: run() polls these descriptors and both threads send on
    // m_fd.
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_broadcastFd >= 0)
        ::close(m_broadcastFd);
}

// Gives the built-in description, even after serveDescription() has put another one into the
// memory.
QString GvcpTestCamera::xml() const
{
    return QString::fromUtf8(kXml);
}

namespace {

// The packets of `all` with the command code given, oldest first.
std::vector<GvcpTestCamera::Received> withCommand(const std::vector<GvcpTestCamera::Received>& all, uint16_t command)
{
    std::vector<GvcpTestCamera::Received> out;
    for (const GvcpTestCamera::Received& r : all)
        if (r.command == command)
            out.push_back(r);
    return out;
}

}  // namespace

// Holds the commands that got past loss, restart and hang in handle(), refused ones among them.
// The result is a copy, so it does not grow while the camera goes on.
std::vector<GvcpTestCamera::Received> GvcpTestCamera::received(uint16_t command) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return withCommand(m_received, command);
}

// Lists addresses in the order of arrival. Writes the camera refused are included, because
// handle() records a packet before it judges it.
std::vector<uint32_t> GvcpTestCamera::writtenAddresses() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<uint32_t> out;
    for (const Received& r : m_received) {
        const auto* p = reinterpret_cast<const uint8_t*>(r.bytes.constData());
        if (r.command == 0x0082) {  // WRITEREG: address and value pairs
            // Pairs start behind the 8-byte header. A packet of 24 bytes has pairs at 8 and 16; an
            // incomplete pair at the end is passed over.
            for (int i = 8; i + 8 <= r.bytes.size(); i += 8)
                out.push_back(get32(p + i));
        } else if (r.command == 0x0086 && r.bytes.size() >= 12) {  // WRITEMEM: one address
            out.push_back(get32(p + 8));
        }
    }
    return out;
}

GvcpTestCamera::Identity GvcpTestCamera::identity() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_identity;
}

// Puts a made-up controller in place, so that commands from the test fail the check in
// mayWriteLocked(). Passing false frees the control, whoever holds it.
void GvcpTestCamera::holdByAnotherHost(bool hold)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_controllerIp = hold ? 0x7F000063 : 0;  // 127.0.0.99, a host nobody in the test is
    m_controllerPort = hold ? 50000 : 0;
    // Its heartbeats keep coming, as far as the camera is concerned.
    m_heardController = std::chrono::steady_clock::now() + std::chrono::hours(1);
    // 2 leaves bit 0 clear, the bit that READREG and READMEM test for exclusive access. Others may
    // therefore still read, while their writes are refused.
    writeWordLocked(kRegControl, hold ? 2 : 0);
}

// Takes the word straight from the memory: FileSize is not brought up to date, and the access does
// not count for changeWhenRead(). The address must be at most kMemorySize - 4.
uint32_t GvcpTestCamera::registerValue(uint32_t address) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return get32(m_memory.data() + address);
}

// Stores the value without asking for control and without afterWriteLocked(), so setting an
// execute or reset register here starts nothing. An address outside the memory is ignored.
void GvcpTestCamera::setRegister(uint32_t address, uint32_t value)
{
    std::lock_guard<std::mutex> lock(m_lock);
    writeWordLocked(address, value);
}

// An index without an entry gives an empty array, the same as an empty file.
QByteArray GvcpTestCamera::file(int index) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_files.find(index);
    return it == m_files.end() ? QByteArray() : it->second;
}

// Adds the entry if there is none, which makes the index one that file operations accept.
void GvcpTestCamera::setFile(int index, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_files[index] = bytes;
}

// Copies m_identity into the registers. DISCOVERY answers from m_identity and register reads from
// the memory, so this must run after each change of the address fields.
void GvcpTestCamera::writeIdentityLocked()
{
    const Identity& d = m_identity;
    writeWordLocked(0x0000, 0x00010002);
    // The upper 16 bits of the MAC address go here and the lower 32 into the next register:
    // 0x001122334455 becomes 0x00000011 and 0x22334455.
    writeWordLocked(0x0008, uint32_t(d.mac >> 32));
    writeWordLocked(0x000C, uint32_t(d.mac));
    writeWordLocked(0x0010, d.ipConfigOptions);
    writeWordLocked(0x0014, d.ipConfigCurrent);
    writeWordLocked(0x0024, d.ip);
    writeWordLocked(0x0034, d.mask);
    writeWordLocked(0x0044, d.gateway);
    writeWordLocked(0x0904, 1);  // one stream channel
    auto text = [&](uint32_t address, const QByteArray& value, int width) {
        QByteArray field;
        putText(field, value, width);
        std::memcpy(m_memory.data() + address, field.constData(), size_t(width));
    };
    text(0x48, d.vendor, 32);
    text(0x68, d.model, 32);
    text(0x88, d.version, 32);
    text(0xA8, d.info, 48);
    text(0xD8, d.serial, 16);
    text(0xE8, d.userName, 16);
}

// Reads a big-endian word; an address that does not fit into the memory reads as 0. It is not
// const because FileSize is computed and stored at the moment it is read.
uint32_t GvcpTestCamera::readWordLocked(uint32_t address)
{
    if (address == kFileRegs + 0x20) {  // FileSize of the selected file
        const int index = int(get32(m_memory.data() + kFileRegs));
        writeWordLocked(address, uint32_t(m_files[index].size()));
    }
    // In 64 bits: an address at the end of the 32-bit space must not wrap into the memory.
    return uint64_t(address) + 4 <= kMemorySize ? get32(m_memory.data() + address) : 0;
}

// Stores in wire order, so that READMEM can copy the bytes out unchanged. A word that would not
// fit entirely is dropped without a sign to the caller.
void GvcpTestCamera::writeWordLocked(uint32_t address, uint32_t value)
{
    if (uint64_t(address) + 4 > kMemorySize)
        return;
    uint8_t* p = m_memory.data() + address;
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

// Control belongs to an address and port together, so another socket on the same host is refused.
// While nobody has control the stored address is 0, so a client must take control before it
// writes.
bool GvcpTestCamera::mayWriteLocked(uint32_t ip, uint16_t port) const
{
    return m_controllerIp == ip && m_controllerPort == port;
}

// Carries out what a write sets off, after the value is in the memory. WRITEREG calls it once per
// register with length 4, WRITEMEM once for its whole range.
void GvcpTestCamera::afterWriteLocked(uint32_t address, uint32_t length)
{
    if (address == kRegDeviceReset && readWordLocked(kRegDeviceReset) != 0) {
        // Answers this write, then restarts: silent for a while, back without a controller.
        writeWordLocked(kRegDeviceReset, 0);
        // Only noted here: later pairs of the same WRITEREG still need their controller.
        // restartIfAskedLocked() acts once the whole command is done.
        m_restarting = true;
        return;
    }
    // A range that covers 0xE8 renews the name: 16 bytes from 0xE0 do, since 0xE0 + 0x10 = 0xF0 is
    // beyond it. The text ends at its first zero byte. Without this, DISCOVERY would go on
    // reporting the old name.
    if (address <= 0xE8 && address + length > 0xE8)
        m_identity.userName = QByteArray(reinterpret_cast<const char*>(m_memory.data() + 0xE8), 16).split('\0').front();
    if (address == 0x0014)
        m_identity.ipConfigCurrent = get32(m_memory.data() + 0x0014);
    // The execute register must lie within the written range and hold a value other than 0. Twelve
    // bytes from 0x20000 reach it, since they end at 0x2000C. In one WRITEREG the parameters must
    // precede execute, as each pair takes effect before the next is stored.
    if (address > kFileRegs + 8 || address + length <= kFileRegs + 8 || readWordLocked(kFileRegs + 8) == 0)
        return;
    // FileOperationExecute: the camera carries the selected operation out.
    writeWordLocked(kFileRegs + 8, 0);
    const int index = int(readWordLocked(kFileRegs));
    const uint32_t operation = readWordLocked(kFileRegs + 4);
    const uint32_t offset = readWordLocked(kFileRegs + 0x10);
    const uint32_t count = std::min(readWordLocked(kFileRegs + 0x14), kFileBufferSize);
    // Must come before m_files[index] below, which inserts an empty entry where there is none and
    // would make the count 1 in any case.
    bool ok = m_files.count(index) > 0;
    uint32_t result = 0;
    QByteArray& file = m_files[index];
    switch (operation) {
    case 0:  // Open
        // One flag serves both files, so just one can be open at a time, whichever is selected.
        ok = ok && !m_fileOpen;
        // A refused second Open leaves the earlier one in force.
        m_fileOpen = ok || m_fileOpen;
        if (ok && readWordLocked(kFileRegs + 0xC) == 1)
            file.clear();  // opened for writing: written afresh
        break;
    case 1:  // Close
        ok = ok && m_fileOpen;
        m_fileOpen = false;
        break;
    case 2:  // Read
        // An offset equal to the size is allowed and reads 0 bytes, which marks the end of the
        // file; one beyond it fails and keeps the subtraction below from wrapping.
        ok = ok && m_fileOpen && offset <= uint32_t(file.size());
        if (ok) {
            // The last piece may be short: with 300 bytes in the file, offset 256 and a count of
            // 256, the result is 44.
            result = std::min<uint32_t>(count, uint32_t(file.size()) - offset);
            std::memcpy(m_memory.data() + kFileBuffer, file.constData() + offset, result);
        }
        break;
    case 3:  // Write
        // Writing can only append. After a first block of 256 bytes the next offset must be 256;
        // the same block sent twice fails the second time, since the size has moved on.
        ok = ok && m_fileOpen && offset == uint32_t(file.size());
        if (ok) {
            file.append(reinterpret_cast<const char*>(m_memory.data() + kFileBuffer), int(count));
            result = count;
        }
        break;
    default:
        ok = false;
    }
    // Status and result are stored before the lock is released, so a client cannot read them half
    // updated. A failed operation reports a result of 0.
    writeWordLocked(kFileRegs + 0x18, ok ? 0 : 1);
    writeWordLocked(kFileRegs + 0x1C, result);
}

// Begins the silence and forgets the controller. The answer to the command that asked for it still
// goes out, because handle() tests the silence when a command comes in, not when it answers.
// Registers and files keep their contents.
void GvcpTestCamera::restartIfAskedLocked()
{
    if (!m_restarting)
        return;
    m_restarting = false;
    m_silentUntil = std::chrono::steady_clock::now() + kRestartTime;
    m_controllerIp = 0;
    m_controllerPort = 0;
    writeWordLocked(kRegControl, 0);
}

// The loop of the camera's thread: let control lapse, wait for a datagram, find out where it was
// sent and when it arrived, then handle it. One command is finished before the next is read.
void GvcpTestCamera::run()
{
    // Named for the tests that judge whether a loaded machine held the camera up.
    pthread_setname_np(pthread_self(), "test_camera");
    uint8_t buffer[2048];
    while (!m_stop) {
        // Done on each pass, so control also lapses when no datagrams come in; the poll below
        // returns after 50 ms at the latest.
        expireControlOfHungCamera();
        pollfd p[2] = {{m_fd, POLLIN, 0}, {m_broadcastFd, POLLIN, 0}};
        if (::poll(p, m_broadcastFd >= 0 ? 2 : 1, 50) <= 0)
            continue;
        // If both sockets have data, the camera's own goes first. The broadcast waits for the next
        // pass, where poll returns at once.
        const int fd = (p[0].revents & POLLIN) ? m_fd : m_broadcastFd;
        sockaddr_in from;
        iovec iov{buffer, sizeof buffer};
        // Room for both pieces of side data asked for in the constructor, the destination address
        // and the arrival time. With less, the kernel would cut them off.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo)) + CMSG_SPACE(sizeof(timespec))];
        msghdr msg;
        std::memset(&msg, 0, sizeof msg);
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        // Counted from before the packet leaves the socket until it is handled.
        ++m_handling;
        // Does not block even if poll promised data: the kernel may still discard a datagram, for
        // instance for a bad check sum, and a blocked thread could not be stopped.
        const ssize_t n = ::recvmsg(fd, &msg, MSG_DONTWAIT);
        if (n <= 0) {
            --m_handling;
            continue;
        }
        // Stays 0 if the kernel gives no destination; handle() then answers from the camera's own
        // address.
        uint32_t to = 0;
        auto arrived = std::chrono::steady_clock::now();
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                to = ntohl(info.ipi_addr.s_addr);
            } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec stamp;
                std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
                // The stamp is wall-clock time, while this class reckons with the steady clock, so
                // the age is what carries over: a packet stamped 30 ms ago arrived at the steady
                // time now minus 30 ms. A negative age, after the wall clock was set back, is
                // ignored.
                const auto age = std::chrono::system_clock::now().time_since_epoch() -
                                 (std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec));
                if (age > std::chrono::system_clock::duration::zero())
                    arrived -= std::chrono::duration_cast<std::chrono::steady_clock::duration>(age);
            }
        }
        handle(buffer, size_t(n), ntohl(from.sin_addr.s_addr), ntohs(from.sin_port), to, arrived);
        --m_handling;
    }
}

// Builds the 8-byte header of status, code, length and id, puts the payload behind it and sends
// it. Called on the camera's thread with m_lock released, so it takes the loss settings from
// atomics.
void GvcpTestCamera::reply(uint16_t status, uint16_t answer, uint16_t id, const QByteArray& payload, uint32_t ip,
                           uint16_t port, uint32_t fromIp)
{
    // A set address can match just WRITEREG and WRITEMEM; for other commands handle() leaves
    // kAnyAddress in m_handlingAddress.
    const uint32_t lostAt = m_acknowledgementAddress.load();
    if (answer == m_acknowledgementToLose.load() && (lostAt == kAnyAddress || lostAt == m_handlingAddress)) {
        int left = m_acknowledgementsToLose.load();
        // Takes one loss off the count without going below 0, even if a test sets a new count at
        // the same moment. A failed exchange reloads left.
        while (left > 0 && !m_acknowledgementsToLose.compare_exchange_weak(left, left - 1)) {
        }
        if (left > 0)
            return;  // lost on the way back
    }
    QByteArray packet;
    put16(packet, status);
    put16(packet, answer);
    put16(packet, uint16_t(payload.size()));
    put16(packet, id);
    packet.append(payload);
    sendPacket(packet, ip, port, fromIp);
}

// Keeps its state on the stack, as the camera's thread, the caller of sendFrames() and the resend
// thread may be in here at once. True means that the whole packet was handed to the socket.
bool GvcpTestCamera::sendPacket(const QByteArray& packet, uint32_t ip, uint16_t port, uint32_t fromIp)
{
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(ip);
    to.sin_port = htons(port);
    iovec iov{const_cast<char*>(packet.constData()), size_t(packet.size())};
    msghdr msg;
    std::memset(&msg, 0, sizeof msg);
    msg.msg_name = &to;
    msg.msg_namelen = sizeof to;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // Answered from the camera's own address, as a camera of its own would.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    std::memset(control, 0, sizeof control);
    // Fills in ipi_spec_dst, the source address the kernel is to use. With any other address the
    // control fields stay zero and the system chooses the source.
    if ((fromIp >> 24) == 127) {  // only an address of the loopback adapter can be a source here
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info;
        std::memset(&info, 0, sizeof info);
        info.ipi_spec_dst.s_addr = htonl(fromIp);
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
    }
    // Goes out on m_fd also for requests that came in on the broadcast socket.
    return ::sendmsg(m_fd, &msg, 0) == packet.size();
}

// Puts a command through its gates in a fixed order: malformed, lost, restarting, control lapsed,
// hung. What passes is recorded and carried out. The order decides what a test sees: a lost
// command appears in no list, a hung one in unanswered(), the rest in received().
void GvcpTestCamera::handle(const uint8_t* data, size_t size, uint32_t fromIp, uint16_t fromPort, uint32_t toIp,
                            std::chrono::steady_clock::time_point arrived)
{
    // The header is the key byte 0x42, a flags byte, then command, payload length and request id
    // of two bytes each.
    if (size < 8 || data[0] != 0x42)
        return;
    const uint8_t flags = data[1];
    const uint16_t command = get16(data + 2);
    const uint16_t length = get16(data + 4);
    const uint16_t id = get16(data + 6);
    // A datagram shorter than its header claims is dropped without an answer; this is what lets
    // the code below rely on length.
    if (size < 8u + length)
        return;
    const uint8_t* p = data + 8;
    const bool ack = flags & 0x01;
    // A unique_lock, because it is released before each answer and, in delaySlowAccessLocked(),
    // during a wait.
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_commandsToLose > 0 && command == m_commandToLose &&
        (m_commandAddress == kAnyAddress || (length >= 4 && get32(data + 8) == m_commandAddress))) {
        --m_commandsToLose;
        return;  // lost on the way: the camera never sees it
    }
    if (std::chrono::steady_clock::now() < m_silentUntil)
        return;
    // First lets control lapse, then renews it, both at the packet's arrival time: a heartbeat
    // that came after the time-out finds the control already gone and cannot bring it back.
    if (m_heartbeatKeepsControl) {
        expireSilentControllerLocked(arrived);
        // A heartbeat is a READREG of the control register and nothing else.
        const bool heartbeat = command == 0x0080 && length == 4 && get32(p) == kRegControl;
        if (m_controllerIp != 0 && mayWriteLocked(fromIp, fromPort) && (heartbeat || !m_onlyHeartbeatsKeepControl))
            m_heardController = std::max(m_heardController, arrived);
    }
    if (m_hang != Hang::None) {
        const bool privilegeRead = command == 0x0080 && length == 4 && get32(p) == kRegControl;
        if (m_hang == Hang::Everything || !privilegeRead) {
            // Kept apart from m_received, so that a test can tell what the camera ignored from
            // what it took up.
            m_unanswered.push_back(
                Received{command, flags, QByteArray(reinterpret_cast<const char*>(data), int(size)), fromIp, fromPort, arrived});
            return;
        }
    }
    m_received.push_back(
        Received{command, flags, QByteArray(reinterpret_cast<const char*>(data), int(size)), fromIp, fromPort, arrived});
    // The first address of a write, for reply() to compare with the address whose acknowledgement
    // is to be lost.
    m_handlingAddress = (command == 0x0082 || command == 0x0086) && length >= 4 ? get32(p) : kAnyAddress;
    // Answers come from the address the camera has now.
    const uint32_t self = toIp == 0xFFFFFFFFu || (toIp >> 24) != 127 ? m_identity.ip : toIp;
    QByteArray payload;
    uint16_t status = 0;
    switch (command) {
    // The payload has the layout of registers 0x0000 to 0x00F7, 248 bytes in all: the address
    // falls at 0x24, the mask at 0x34, the gateway at 0x44 and the vendor at 0x48. Keep it in step
    // with writeIdentityLocked().
    case 0x0002: {  // DISCOVERY
        const Identity& d = m_identity;
        put16(payload, 1);
        put16(payload, 2);
        put32(payload, 0);
        put16(payload, 0);
        put16(payload, uint16_t(d.mac >> 32));
        put32(payload, uint32_t(d.mac));
        put32(payload, d.ipConfigOptions);
        put32(payload, d.ipConfigCurrent);
        payload.append(QByteArray(12, '\0'));
        put32(payload, d.ip);
        payload.append(QByteArray(12, '\0'));
        put32(payload, d.mask);
        payload.append(QByteArray(12, '\0'));
        put32(payload, d.gateway);
        putText(payload, d.vendor, 32);
        putText(payload, d.model, 32);
        putText(payload, d.version, 32);
        putText(payload, d.info, 48);
        putText(payload, d.serial, 16);
        putText(payload, d.userName, 16);
        // Copied before unlocking, since d refers to m_identity.
        const uint32_t own = d.ip;
        lock.unlock();
        reply(0, 0x0003, id, payload, fromIp, fromPort, own);
        return;
    }
    case 0x0004: {  // FORCEIP
        // The gateway is the last field and ends at byte 52 + 4 = 56.
        if (length < 56)
            return;
        const uint64_t mac = (uint64_t(get16(p + 2)) << 32) | get32(p + 4);
        if (mac != m_identity.mac)
            return;  // for another camera
        m_identity.ip = get32(p + 20);
        m_identity.mask = get32(p + 36);
        m_identity.gateway = get32(p + 52);
        writeIdentityLocked();
        // The answer already comes from the new address, which tells the sender that the change
        // took effect.
        const uint32_t newIp = m_identity.ip;
        lock.unlock();
        if (ack)
            reply(0, 0x0005, id, payload, fromIp, fromPort, newIp);
        return;
    }
    case 0x0040: {  // PACKETRESEND_CMD, never acknowledged
        if (m_answerResend && length >= 12)
            resendLocked(p, length, (flags & 0x10) != 0, arrived);
        return;
    }
    case 0x0100: {  // ACTION_CMD
        if (length < 12)
            return;
        // Both keys must be equal, while the masks need just one bit in common: 0x3 in the command
        // fits a camera with 0x2. A camera that is not meant stays silent instead of reporting an
        // error.
        const bool matches = get32(p) == m_identity.deviceKey && get32(p + 4) == m_identity.groupKey &&
                             (get32(p + 8) & m_identity.groupMask) != 0;
        lock.unlock();
        if (matches && ack)
            reply(0, 0x0101, id, payload, fromIp, fromPort, self);
        return;
    }
    case 0x0080: {  // READREG
        delaySlowAccessLocked(lock, command, p, length, id, fromIp, fromPort, self);
        // Bit 0 of the control register means exclusive access: everybody but the controller then
        // gets zeros and an error status. It is tested after the delay above, during which control
        // may have changed.
        const bool exclusiveElsewhere = (readWordLocked(kRegControl) & 1) && !mayWriteLocked(fromIp, fromPort);
        for (uint16_t i = 0; i + 4 <= length; i += 4) {
            put32(payload, exclusiveElsewhere ? 0 : readWordLocked(get32(p + i)));
            // After the value has gone into the payload, so this answer carries the old value and
            // the next read the changed one.
            changeIfReadLocked(get32(p + i), 4);
        }
        status = exclusiveElsewhere ? 0x8006 : 0;
        bool hit = false;
        for (uint16_t i = 0; i + 4 <= length; i += 4)
            hit = hit || nonsenseReadLocked(get32(p + i), fromIp, fromPort);
        // Copied while the lock is held, as a test may change m_nonsense once it is released.
        const Nonsense kind = m_nonsense;
        lock.unlock();
        replyToRead(hit, status, 0x0081, id, payload, fromIp, fromPort, self, kind);
        return;
    }
    case 0x0082: {  // WRITEREG
        delaySlowAccessLocked(lock, command, p, length, id, fromIp, fromPort, self);
        uint16_t written = 0;
        // A refusal stops the loop, but earlier pairs stay written: if the second of three is
        // refused, written is 1 and the third is not tried.
        for (uint16_t i = 0; i + 8 <= length; i += 8, ++written) {
            const uint32_t address = get32(p + i);
            const uint32_t value = get32(p + i + 4);
            if (address == kRegControl) {
                // Anybody may take control while it is free, by writing a value other than 0. The
                // holder may write again, and 0 gives it up. Once taken here, it already covers
                // the later pairs of the same packet.
                const bool free = m_controllerIp == 0;
                if (!free && !mayWriteLocked(fromIp, fromPort)) {
                    ++m_controlRefusals;
                    status = 0x8006;
                    break;
                }
                // The time-out runs from the moment control is taken; a time left by an earlier
                // controller would let it lapse at once.
                if (free && value != 0)
                    m_heardController = arrived;
                m_controllerIp = value != 0 ? fromIp : 0;
                m_controllerPort = value != 0 ? fromPort : 0;
                writeWordLocked(address, value);
                continue;
            }
            if (!mayWriteLocked(fromIp, fromPort)) {
                status = 0x8006;
                break;
            }
            writeWordLocked(address, value);
            afterWriteLocked(address, 4);
        }
        put16(payload, 0);
        put16(payload, written);
        // After the loop, so packet size, address and port may come in any order within one
        // command.
        fireTestPacketIfAskedLocked();
        restartIfAskedLocked();
        lock.unlock();
        reply(status, 0x0083, id, payload, fromIp, fromPort, self);
        return;
    }
    case 0x0084: {  // READMEM
        // Address, two reserved bytes and the count at offset 6 make 8 bytes.
        if (length < 8)
            return;
        const uint32_t address = get32(p);
        const uint16_t count = get16(p + 6);
        delaySlowAccessLocked(lock, command, p, length, id, fromIp, fromPort, self);
        put32(payload, address);
        if ((readWordLocked(kRegControl) & 1) && !mayWriteLocked(fromIp, fromPort)) {
            status = 0x8006;  // held exclusively by another application
        } else if (uint64_t(address) + count > kMemorySize) {
            status = 0x8003;
        } else {
            // Walks the range for the side effect of readWordLocked(). The steps start at address,
            // so FileSize is met when the range starts on a multiple of 4.
            for (uint32_t a = address; a < address + count; a += 4)
                readWordLocked(a);  // file size is computed when read
            payload.append(reinterpret_cast<const char*>(m_memory.data() + address), count);
            // Comes after the copy for the same reason as in READREG.
            changeIfReadLocked(address, count);
        }
        const bool hit = m_nonsenseAddress >= address && uint64_t(m_nonsenseAddress) < uint64_t(address) + count &&
                         nonsenseReadLocked(m_nonsenseAddress, fromIp, fromPort);
        const Nonsense kind = m_nonsense;
        lock.unlock();
        replyToRead(hit, status, 0x0085, id, payload, fromIp, fromPort, self, kind);
        return;
    }
    // All or nothing, unlike WRITEREG: the range is stored as a whole or the command is refused
    // and reports 0 bytes.
    case 0x0086: {  // WRITEMEM
        if (length < 4)
            return;
        const uint32_t address = get32(p);
        const uint32_t count = length - 4u;
        delaySlowAccessLocked(lock, command, p, length, id, fromIp, fromPort, self);
        if (!mayWriteLocked(fromIp, fromPort))
            status = 0x8006;
        else if (uint64_t(address) + count > kMemorySize)
            status = 0x8003;
        else {
            std::memcpy(m_memory.data() + address, p + 4, count);
            afterWriteLocked(address, count);
        }
        put16(payload, 0);
        put16(payload, status == 0 ? uint16_t(count) : 0);
        fireTestPacketIfAskedLocked();
        restartIfAskedLocked();
        lock.unlock();
        reply(status, 0x0087, id, payload, fromIp, fromPort, self);
        return;
    }
    // Other commands get the status 0x8001 under their own answer code, one above the command's,
    // if they asked for an acknowledgement.
    default:
        lock.unlock();
        if (ack)
            reply(0x8001, uint16_t(command + 1), id, payload, fromIp, fromPort, self);
        return;
    }
}

// ------------------------------------------------------------------ stream

bool GvcpTestCamera::sendFrame(const StreamFrame& frame)
{
    return sendFrames({frame});
}

// Builds the frames, decides what is lost, then sends, all on the caller's thread. False means
// that no destination is set or that a send failed; packets lost on purpose do not count as
// failure. The lock is free while sending, so the camera answers commands and resend requests in
// the middle of a frame.
bool GvcpTestCamera::sendFrames(const std::vector<StreamFrame>& frames)
{
    uint32_t port = 0, address = 0, self = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The destination a client has set: the port in the lower half of 0x0D00, the address in
        // 0x0D18.
        port = readWordLocked(0x0D00) & 0xFFFF;
        address = readWordLocked(0x0D18);
        self = m_identity.ip;
    }
    if (port == 0 || address == 0)
        return false;
    // Every packet first, then all of them at once: as fast as the link takes them.
    std::vector<SentFrame> made;
    for (const StreamFrame& frame : frames) {
        made.push_back(SentFrame{frame.blockId, {}});
        // Appends one packet. Its id is its index in the frame: leader 0, data from 1, trailer
        // last. resendLocked() finds packets by that index.
        auto add = [&](uint8_t format, const QByteArray& body) {
            const uint32_t id = uint32_t(made.back().packets.size());
            QByteArray packet;
            put16(packet, 0);  // status
            if (frame.extendedIds) {
                // Flags, then the format with the extended-id bit; block and packet ids follow.
                put16(packet, 0);
                // With extended ids the header is 20 bytes and the packet id has a word of its
                // own; otherwise it is 8 bytes and format and id share one. Data packet 5 (format
                // 3) has 0x83000000 followed by a 5 here, and 0x03000005 in the short form.
                put32(packet, 0x80000000u | (uint32_t(format) << 24));
                put32(packet, uint32_t(frame.blockId >> 32));
                put32(packet, uint32_t(frame.blockId));
                put32(packet, id);
            } else {
                put16(packet, uint16_t(frame.blockId));
                put32(packet, (uint32_t(format) << 24) | id);
            }
            packet.append(body);
            made.back().packets.push_back(packet);
        };
        // The top two bits are flags beside the type, so 0x4001 counts as an image just as 0x0001
        // does. Other types get a leader of 12 bytes instead of 36.
        const bool image = (frame.payloadType & 0x3FFF) == 1;
        QByteArray leader;
        put16(leader, 0);
        put16(leader, frame.payloadType);
        put32(leader, uint32_t(frame.timestamp >> 32));
        put32(leader, uint32_t(frame.timestamp));
        if (image) {
            put32(leader, frame.pixelFormat);
            put32(leader, frame.width);
            put32(leader, frame.height);
            put32(leader, 0);  // offsets
            put32(leader, 0);
            put32(leader, 0);  // padding
        }
        add(1, leader);
        // The step must be at least 1 or the loop below would not end: with no packet size set,
        // dataBytesPerPacket() is negative.
        const int dataBytes =
            frame.packetBytes > 0 ? frame.packetBytes : std::max(1, dataBytesPerPacket(frame.extendedIds));
        // With 3000 bytes of payload and 1464 to a packet the pieces are 1464, 1464 and 72, ids 1
        // to 3, and the trailer is 4. An empty payload leaves just leader and trailer.
        for (int at = 0; at < frame.payload.size(); at += dataBytes)
            add(3, frame.payload.mid(at, dataBytes));
        QByteArray trailer;
        put16(trailer, 0);
        put16(trailer, frame.payloadType);
        if (image)
            put32(trailer, frame.height);
        add(2, trailer);
    }
    // What is lost on the way; the camera keeps every packet for requests to send it again.
    std::vector<QByteArray> packets;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (size_t f = 0; f < made.size(); ++f) {
            const std::vector<uint32_t>& lost = frames[f].lostPackets;
            const uint32_t count = uint32_t(made[f].packets.size());
            // The wished order first, without ids that do not exist or come twice, then the rest
            // by id: for five packets, {3, 1, 3, 9} gives 3, 1, 0, 2, 4. Each packet thus appears
            // exactly once.
            std::vector<uint32_t> order;
            for (uint32_t id : frames[f].arrivalOrder)
                if (id < count && std::find(order.begin(), order.end(), id) == order.end())
                    order.push_back(id);
            for (uint32_t id = 0; id < count; ++id)
                if (std::find(order.begin(), order.end(), id) == order.end())
                    order.push_back(id);
            for (uint32_t id : order) {
                const QByteArray& packet = made[f].packets[id];
                // The count runs on from frame to frame: with a period of 3, packets 3, 6 and 9
                // are lost, whichever frame they are in. Testing the period first keeps a period
                // of 0 away from the division.
                const bool periodic = m_losePeriod > 0 && ++m_sinceLoss % m_losePeriod == 0;
                ++m_counts.sent;
                if (periodic || std::find(lost.begin(), lost.end(), id) != lost.end() ||
                    !crossesPathLocked(packet.size())) {
                    ++m_counts.lost;
                    continue;
                }
                m_counts.arrivingBytes += uint64_t(packet.size());
                packets.push_back(packet);
            }
            // Stored before anything is sent, so that a resend request finds the frame as soon as
            // the receiver misses a packet.
            m_sentFrames.push_back(std::move(made[f]));
            // Limits the memory used; a request for a frame older than the last 256 finds nothing.
            if (m_sentFrames.size() > 256)
                m_sentFrames.pop_front();
        }
    }
    // A packet reaches the host's socket while it is sent: between the end of the send before
    // the one before it and the end of its own send.
    std::chrono::steady_clock::time_point sentBefore[2];
    sentBefore[0] = sentBefore[1] = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longest{};
    bool sent = true;
    for (const QByteArray& packet : packets) {
        if (!sendPacket(packet, address, uint16_t(port), self)) {
            sent = false;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        // Measured from the end of the send before the previous one: if sends end at 10, 11 and 15
        // ms, the third counts 15 - 10 = 5 ms.
        longest = std::max(longest, now - sentBefore[0]);
        sentBefore[0] = sentBefore[1];
        sentBefore[1] = now;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_longestPause = std::max(m_longestPause, longest);
    return sent;
}

// Reading also resets, so a test that calls it before and after a run gets the longest pause of
// that run.
std::chrono::microseconds GvcpTestCamera::takeLongestPause()
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(m_longestPause);
    m_longestPause = {};
    return longest;
}

// What remains of the packet size after 20 bytes of IP, 8 of UDP and the stream header: 1500
// leaves 1464, or 1452 with extended ids. Takes m_lock itself, so it must not be called with the
// lock held.
int GvcpTestCamera::dataBytesPerPacket(bool extendedIds) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const int packetSize = int(get32(m_memory.data() + 0x0D04) & 0xFFFF);
    return packetSize - 20 - 8 - (extendedIds ? 20 : 8);
}

// ------------------------------------------------------------------ faults of cameras in the field

void GvcpTestCamera::serveDescription(const QByteArray& xml)
{
    serveDescriptionFile("Served.xml", xml);
}

QByteArray GvcpTestCamera::zipped(const QByteArray& fileName, const QByteArray& content)
{
    return zipOf(fileName, content);
}

// Replaces the description while the camera runs. Content beyond the 65536 bytes of room is cut
// off, and the old one is wiped first so that none of it trails a shorter one. fileName must leave
// the whole URL within the 512 bytes from 0x200.
void GvcpTestCamera::serveDescriptionFile(const QByteArray& fileName, const QByteArray& stored)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const int size = std::min(stored.size(), int(kMemorySize - kXmlAddress));
    std::fill(m_memory.begin() + kXmlAddress, m_memory.end(), uint8_t(0));
    std::memcpy(m_memory.data() + kXmlAddress, stored.constData(), size_t(size));
    const QByteArray url =
        "Local:" + fileName + ";" + QByteArray::number(kXmlAddress, 16) + ';' + QByteArray::number(size, 16);
    std::fill(m_memory.begin() + 0x200, m_memory.begin() + 0x400, uint8_t(0));
    std::memcpy(m_memory.data() + 0x200, url.constData(), size_t(url.size()));
}

// The register goes up by 1 after each of the next reads of it. A negative count means without
// end; address 0 switches this off.
void GvcpTestCamera::changeWhenRead(uint32_t address, int reads)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_changingAddress = address;
    m_changesLeft = reads;
    m_changingReads = 0;
}

int GvcpTestCamera::timesChangingRegisterRead() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_changingReads;
}

// Counts and changes once per call if the register lies in the range read, however long the range
// is. Reads are still counted after the changes are used up.
void GvcpTestCamera::changeIfReadLocked(uint32_t address, uint32_t count)
{
    if (m_changingAddress == 0 || m_changingAddress < address || m_changingAddress >= uint64_t(address) + count)
        return;
    ++m_changingReads;
    if (m_changesLeft == 0)
        return;
    writeWordLocked(m_changingAddress, readWordLocked(m_changingAddress) + 1);
    // A negative count is left alone and so lasts.
    if (m_changesLeft > 0)
        --m_changesLeft;
}

// From now on commands go to m_unanswered. The time is kept because a camera hung for everything
// loses its controller once the heartbeat time-out has passed.
void GvcpTestCamera::hang(bool answerPrivilegeReads)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_hang = answerPrivilegeReads ? Hang::AllButPrivilegeReads : Hang::Everything;
    m_hungSince = std::chrono::steady_clock::now();
}

void GvcpTestCamera::answerReadsWithNonsense(uint32_t address, Nonsense kind, bool othersThanController)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_nonsenseAddress = address;
    m_nonsense = kind;
    m_nonsenseToOthers = othersThanController;
}

// Spoils an answer to a read in the way asked for, or sends it unchanged if the read did not hit
// the address. The kind is passed in because the lock is no longer held here.
void GvcpTestCamera::replyToRead(bool hit, uint16_t status, uint16_t answer, uint16_t id, QByteArray payload,
                                 uint32_t ip, uint16_t port, uint32_t fromIp, Nonsense kind)
{
    if (!hit)
        kind = Nonsense::None;
    switch (kind) {
    case Nonsense::None:
        break;
    case Nonsense::WrongAckId:
        // An id the client did not use for this request: 0x0012 becomes 0x0112. A request id is
        // not 0, so 0xFF00, which would wrap to 0, becomes 1.
        id = uint16_t(id + 0x100) == 0 ? 1 : uint16_t(id + 0x100);
        break;
    case Nonsense::ShortAck:
        // READMEM's answer keeps its address, READREG's half a register.
        payload.truncate(answer == 0x0085 ? 4 : 2);
        break;
    case Nonsense::AckOfAnotherCommand:
        answer = uint16_t(answer + 2);  // WRITEREG_ACK, WRITEMEM_ACK
        // Four bytes, the payload size of a write's acknowledgement, so that the code is what
        // gives the answer away.
        payload = QByteArray(4, '\0');
        break;
    case Nonsense::ErrorStatus:
        status = 0x8FFF;
        payload.clear();
        break;
    }
    reply(status, answer, id, payload, ip, port, fromIp);
}

// A controller already in place gets a full time-out from this moment.
void GvcpTestCamera::keepControllerUntilHeartbeatEnds()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_heartbeatKeepsControl = true;
    m_heardController = std::chrono::steady_clock::now();
}

// Register and memory access no longer renews control; a client busy with other commands must
// still send its heartbeats.
void GvcpTestCamera::keepControllerOnlyForHeartbeats()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_heartbeatKeepsControl = true;
    m_onlyHeartbeatsKeepControl = true;
    m_heardController = std::chrono::steady_clock::now();
}

// Counts refused writes of the control register, not other writes refused for lack of control.
int GvcpTestCamera::controlRefusals() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_controlRefusals;
}

// Ends control when the time in 0x0938, 3000 ms at the start, has passed since the controller was
// last heard. A last time in the future, as holdByAnotherHost() sets it, gives a negative
// difference and keeps the control.
void GvcpTestCamera::expireSilentControllerLocked(std::chrono::steady_clock::time_point at)
{
    if (m_controllerIp == 0 || at - m_heardController < std::chrono::milliseconds(readWordLocked(0x0938)))
        return;
    m_controllerIp = 0;
    m_controllerPort = 0;
    writeWordLocked(kRegControl, 0);
}

void GvcpTestCamera::expireControlOfHungCamera()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_heartbeatKeepsControl) {
        expireSilentControllerLocked(std::chrono::steady_clock::now());
        return;
    }
    // Without heartbeat tracking, control ends just for a camera hung for everything. One that
    // still answers reads of the control register keeps its controller, since to the client it
    // seems alive.
    if (m_hang != Hang::Everything || m_controllerIp == 0 ||
        std::chrono::steady_clock::now() - m_hungSince < std::chrono::milliseconds(readWordLocked(0x0938)))
        return;
    m_controllerIp = 0;
    m_controllerPort = 0;
    writeWordLocked(kRegControl, 0);
}

// Commands that came in during the hang are not answered afterwards; they stay in m_unanswered for
// the test to count.
void GvcpTestCamera::resume()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_hang = Hang::None;
}

std::vector<GvcpTestCamera::Received> GvcpTestCamera::unanswered(uint16_t command) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return withCommand(m_unanswered, command);
}

namespace {

// 8 bytes of header and one address make 12. The length is given to QByteArray because the zeros
// in the text would otherwise end it.
bool isPrivilegeRead(const GvcpTestCamera::Received& r)
{
    return r.command == 0x0080 && r.bytes.size() == 12 && r.bytes.mid(8, 4) == QByteArray("\x00\x00\x0A\x00", 4);
}

// A READMEM of 4 bytes at address 0: 8 bytes of header, 4 of address, 2 reserved that are not
// compared, and the count in bytes 14 and 15.
bool isVersionRead(const GvcpTestCamera::Received& r)
{
    return r.command == 0x0084 && r.bytes.size() == 16 && r.bytes.mid(8, 4) == QByteArray(4, '\0') &&
           r.bytes.mid(14, 2) == QByteArray("\x00\x04", 2);
}

}  // namespace

bool GvcpTestCamera::isCheck(const Received& r)
{
    return isPrivilegeRead(r) || isVersionRead(r);
}

// Counts register and memory access without the two kinds of check a client makes to see whether
// the camera lives. A command sent again counts again.
size_t GvcpTestCamera::unansweredCalls() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    size_t n = 0;
    for (const Received& r : m_unanswered) {
        const bool access = r.command == 0x0080 || r.command == 0x0082 || r.command == 0x0084 || r.command == 0x0086;
        n += access && !isPrivilegeRead(r) && !isVersionRead(r);
    }
    return n;
}

// Counts request ids, bytes 6 and 7 of the header, so that a read repeated under the same id
// counts once.
size_t GvcpTestCamera::unansweredVersionReads() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::set<QByteArray> ids;
    for (const Received& r : m_unanswered) {
        if (isVersionRead(r))
            ids.insert(r.bytes.mid(6, 2));
    }
    return ids.size();
}

void GvcpTestCamera::loseNextCommands(uint16_t command, int count, uint32_t address)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_commandToLose = command;
    m_commandsToLose = count;
    m_commandAddress = address;
}

// No lock, as reply() runs without it; the order takes its place. The count goes to 0 first and is
// set last, so the camera's thread cannot lose an answer under a half-changed setting.
void GvcpTestCamera::loseNextAcknowledgements(uint16_t command, int count, uint32_t address)
{
    m_acknowledgementsToLose = 0;
    m_acknowledgementAddress = address;
    m_acknowledgementToLose = uint16_t(command + 1);  // an answer's code follows its command's
    m_acknowledgementsToLose = count;
}

void GvcpTestCamera::slowDownReads(uint32_t address, int ms, bool pending)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_slowAddress = address;
    m_slowMs = ms;
    m_slowPending = pending;
}

// The range includes both ends; 0 ms switches the delay off.
void GvcpTestCamera::slowDownWrites(uint32_t first, uint32_t last, int ms)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_slowWriteFirst = first;
    m_slowWriteLast = last;
    m_slowWriteMs = ms;
}

// Holds the camera up if the command touches a slowed address, and tells whether it did. The lock
// is held again on return but was free in between, so callers must judge control and read
// registers after this call.
bool GvcpTestCamera::delaySlowAccessLocked(std::unique_lock<std::mutex>& lock, uint16_t command, const uint8_t* data,
                                           size_t length, uint16_t id, uint32_t fromIp, uint16_t fromPort,
                                           uint32_t self)
{
    const bool write = command == 0x0082 || command == 0x0086;
    const int ms = write ? m_slowWriteMs : m_slowMs;
    if (ms <= 0)
        return false;
    const uint32_t first = write ? m_slowWriteFirst : m_slowAddress;
    const uint32_t last = write ? m_slowWriteLast : m_slowAddress;
    // Two ranges overlap if each starts before the other ends. A read of 64 bytes from 0x20000
    // meets 0x20020, as 0x20040 is beyond it and 0x20000 before it. The sum is in 64 bits so that
    // it cannot wrap.
    const auto slowed = [&](uint32_t from, uint64_t count) { return uint64_t(from) + count > first && from <= last; };
    bool hit = false;
    switch (command) {
    case 0x0084:  // READMEM: one address and a byte count
        hit = slowed(get32(data), get16(data + 6));
        break;
    case 0x0086:  // WRITEMEM: one address and the bytes
        hit = length >= 4 && slowed(get32(data), length - 4);
        break;
    default:  // READREG: one address a word; WRITEREG: address and value pairs
        for (size_t i = 0, step = write ? 8 : 4; i + step <= length && !hit; i += step)
            hit = slowed(get32(data + i), 4);
        break;
    }
    if (!hit)
        return false;
    lock.unlock();
    // A slow write is announced in any case, a slow read just if the test asked for it; without
    // the notice the client has to cope with its own time-out.
    if (write || m_slowPending) {
        QByteArray pending;
        put16(pending, 0);
        // The field has 16 bits: 500 ms is announced as 1500, and anything above 65535 as 65535.
        put16(pending, uint16_t(std::min(ms + 1000, 0xFFFF)));  // time to completion, with room to spare
        reply(0, 0x0089, id, pending, fromIp, fromPort, self);
    }
    // Nothing else is served meanwhile: the one thread that answers is busy.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    lock.lock();
    return true;
}

// Changes one bit and keeps the other capabilities. This sets what the camera claims; whether it
// answers requests is up to m_answerResend.
void GvcpTestCamera::declarePacketResend(bool declared)
{
    constexpr uint32_t kRegCapability = 0x0934;
    constexpr uint32_t kPacketResend = 1u << 2;
    std::lock_guard<std::mutex> lock(m_lock);
    const uint32_t capability = readWordLocked(kRegCapability);
    writeWordLocked(kRegCapability, declared ? capability | kPacketResend : capability & ~kPacketResend);
}

void GvcpTestCamera::setTimestampTickFrequency(uint64_t hz)
{
    std::lock_guard<std::mutex> lock(m_lock);
    writeWordLocked(0x093C, uint32_t(hz >> 32));
    writeWordLocked(0x0940, uint32_t(hz));
}

void GvcpTestCamera::limitTestPackets(uint32_t largest)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_largestTestPacket = largest;
}

// The top bit of the packet size register asks for one datagram of that size to the stream
// destination. 0x800005DC leaves 0x5DC, 1500, in the register and sends 1500 - 28 = 1472 bytes of
// data.
void GvcpTestCamera::fireTestPacketIfAskedLocked()
{
    constexpr uint32_t kRegPacketSize = 0x0D04;
    constexpr uint32_t kFire = 0x80000000u;
    const uint32_t setting = readWordLocked(kRegPacketSize);
    if (!(setting & kFire))
        return;
    writeWordLocked(kRegPacketSize, setting & ~kFire);  // the request clears itself
    // The packet size counts the IP and UDP headers, as on the wire.
    const uint32_t size = setting & 0xFFFF;
    // Without room for data nothing is sent. A size above the limit vanishes like a packet too
    // large for the path, which the client notices by its absence.
    if (size <= 28 || size > m_largestTestPacket)
        return;
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(readWordLocked(0x0D18));
    to.sin_port = htons(uint16_t(readWordLocked(0x0D00)));
    const QByteArray packet(int(size - 28), '\0');
    ::sendto(m_fd, packet.constData(), size_t(packet.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// ------------------------------------------------------------------ a lossy path, packet resend

void GvcpTestCamera::answerPacketResend(int delayMs)
{
    // Before the lock is taken, because it locks m_lock itself and a std::mutex cannot be locked
    // twice by one thread.
    declarePacketResend(true);
    std::lock_guard<std::mutex> lock(m_lock);
    m_answerResend = true;
    m_resendDelayMs = delayMs;
    // A second call changes the delay but does not start a second thread.
    if (!m_resender.joinable())
        m_resender = std::thread(&GvcpTestCamera::runResends, this);
}

// The count starts afresh: with 10, the tenth packet from now is the first to go. 0 ends the
// losses.
void GvcpTestCamera::loseEveryNthPacket(unsigned period)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_losePeriod = period;
    m_sinceLoss = 0;
}

void GvcpTestCamera::limitStreamPackets(uint32_t largest)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_largestStreamPacket = largest;
}

GvcpTestCamera::StreamCounts GvcpTestCamera::streamCounts() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_counts;
}

void GvcpTestCamera::resendLocked(const uint8_t* p, size_t length, bool extendedId,
                                  std::chrono::steady_clock::time_point arrived)
{
    // Stream channel, a 16-bit block id, the first and last packet ids (24 bits, or 32 with
    // extended ids), then a 64-bit block id with extended ids.
    const uint32_t idMask = extendedId ? 0xFFFFFFFFu : 0x00FFFFFFu;
    const uint32_t first = get32(p + 4) & idMask;
    const uint32_t last = get32(p + 8) & idMask;
    uint64_t block = get16(p + 2);
    // An extended request too short for the 64-bit id is searched with the 16-bit one.
    if (extendedId && length >= 20)
        block = (uint64_t(get32(p + 12)) << 32) | get32(p + 16);
    // Also keeps the count below from wrapping.
    if (last < first)
        return;
    // Packets 3 to 5 count as 3. Counted before the search, so a request for a frame no longer
    // held is part of the number answeredRequests() compares.
    m_counts.requested += last - first + 1;
    // From the newest back, because 16-bit block ids repeat and the latest frame with the id is
    // the one meant.
    for (auto it = m_sentFrames.rbegin(); it != m_sentFrames.rend(); ++it) {
        if (extendedId ? it->blockId != block : uint16_t(it->blockId) != uint16_t(block))
            continue;
        ResendJob job;
        // Due as the request arrived: a request this camera's thread got to late is answered late.
        job.due = arrived + std::chrono::milliseconds(m_resendDelayMs);
        job.address = readWordLocked(0x0D18);
        job.port = uint16_t(readWordLocked(0x0D00) & 0xFFFF);
        // The test against the size ends the loop early when a request names an id far beyond the
        // frame. Packets sent again are subject to the path's losses as well.
        for (uint32_t id = first; id <= last && id < it->packets.size(); ++id) {
            if (crossesPathLocked(it->packets[id].size()))
                job.packets.push_back(it->packets[id]);
        }
        if (!job.packets.empty()) {
            m_resendJobs.push_back(std::move(job));
            m_resendWake.notify_all();
        }
        return;
    }
}

// Takes jobs in the order they were queued and sends each when it is due. After each wait it
// starts over, since m_stop or the queue may have changed meanwhile.
void GvcpTestCamera::runResends()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop) {
        if (m_resendJobs.empty()) {
            m_resendWake.wait_for(lock, std::chrono::milliseconds(50));
            continue;
        }
        const auto due = m_resendJobs.front().due;
        if (std::chrono::steady_clock::now() < due) {
            m_resendWake.wait_until(lock, due);
            continue;
        }
        // Taken out of the queue before unlocking, as handle() may add jobs during the sending.
        const ResendJob job = std::move(m_resendJobs.front());
        m_resendJobs.pop_front();
        // Raised in the same locked stretch that shortens the queue, so answeredRequests() finds
        // the job in one place or the other until it is sent.
        ++m_resending;
        // An answer that leaves late, its thread held off the processor, is a pause too.
        m_longestPause = std::max(m_longestPause, std::chrono::steady_clock::now() - job.due);
        const uint32_t self = m_identity.ip;
        lock.unlock();
        uint64_t sent = 0;
        for (const QByteArray& packet : job.packets)
            sent += sendPacket(packet, job.address, job.port, self) ? 1 : 0;
        lock.lock();
        m_counts.resent += sent;
        --m_resending;
    }
}

// True once at least this many packets have been asked for in total and no request is still under
// way. The sockets are looked at first and m_handling after: run() raises it before it takes a
// datagram out, so a request on its way between the two cannot be overlooked.
bool GvcpTestCamera::answeredRequests(uint64_t packets) const
{
    // A request still in the socket is one the camera's thread has not got to yet.
    for (int fd : {m_fd, m_broadcastFd}) {
        int waiting = 0;
        if (fd >= 0 && ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0)
            return false;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    return m_counts.requested >= packets && m_handling == 0 && m_resendJobs.empty() && m_resending == 0;
}
