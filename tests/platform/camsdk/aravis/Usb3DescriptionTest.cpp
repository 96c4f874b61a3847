// The check of a USB3 Vision camera's zipped description, read through GenCP ahead of
// Aravis, on a camera memory of the test's own that answers GenCP commands as the standard
// lays them out. The USB transfers themselves (libusb: finding the camera, claiming its
// control interface, late and pending answers) are tested in AravisUsb3Test.cpp, on the test
// cameras behind libusb. The archive check is the one GigE Vision cameras get.
#include "DescriptionArchive.h"
#include "Gencp.h"
#include "GvcpTestCamera.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace wox::aravis;

namespace {

constexpr uint64_t kManifest = 0x10000;
constexpr uint64_t kFile = 0x20000;
constexpr size_t kMaxText = size_t(64) << 20;

void putLittle(std::vector<uint8_t>& memory, uint64_t at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        memory[at + uint64_t(i)] = uint8_t(value >> (8 * i));
}

uint64_t little(const uint8_t* p, int bytes)
{
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

// A USB3 Vision camera's memory: its bootstrap registers point to a manifest of one file.
class Usb3Camera
{
public:
    explicit Usb3Camera(const QByteArray& file, uint64_t declaredSize = 0) : m_memory(kFile + size_t(file.size()) + 16)
    {
        putLittle(m_memory, kAbrmManifestTable, kManifest, 8);
        putLittle(m_memory, kManifest, 1, 8);
        putLittle(m_memory, kManifest + 8, 0x00010000, 4);  // file version 1.0.0
        putLittle(m_memory, kManifest + 8 + 8, kFile, 8);
        putLittle(m_memory, kManifest + 8 + 16, declaredSize ? declaredSize : uint64_t(file.size()), 8);
        std::memcpy(m_memory.data() + kFile, file.constData(), size_t(file.size()));
    }

    // Answers one command: a READMEM within its memory, else an error status.
    std::vector<uint8_t> answer(const std::vector<uint8_t>& command)
    {
        ++m_commands;
        EXPECT_GE(command.size(), 24u);
        EXPECT_EQ(little(command.data(), 4), 0x43563355u) << "the prefix \"U3VC\"";
        EXPECT_EQ(little(command.data() + 4, 2) & 0x4000, 0x4000u) << "an answer asked for";
        EXPECT_EQ(little(command.data() + 6, 2), 0x0800u) << "READMEM";
        EXPECT_EQ(little(command.data() + 8, 2), 12u);
        const uint64_t id = little(command.data() + 10, 2);
        const uint64_t address = little(command.data() + 12, 8);
        const uint64_t count = little(command.data() + 22, 2);
        m_bytesRead += count;
        const bool inside = !m_refuse && address <= m_memory.size() && count <= m_memory.size() - address;
        std::vector<uint8_t> out(12 + (inside ? count : 0));
        putLittle(out, 0, 0x43563355, 4);
        putLittle(out, 4, inside ? 0 : 0x8006 /* invalid address */, 2);
        putLittle(out, 6, 0x0801, 2);
        putLittle(out, 8, inside ? count : 0, 2);
        putLittle(out, 10, id, 2);
        if (inside)
            std::memcpy(out.data() + 12, m_memory.data() + address, count);
        return out;
    }

    // Reads through GenCP as the SDK does, a piece at a time.
    MemoryRead reader()
    {
        return [this](uint64_t address, size_t length, std::vector<uint8_t>& out) {
            out.clear();
            while (out.size() < length) {
                const uint16_t count = uint16_t(std::min<size_t>(512, length - out.size()));
                const uint16_t id = ++m_id;
                const std::vector<uint8_t> reply = answer(gencpReadCommand(id, address + out.size(), count));
                GencpAnswer parsed;
                if (!parseGencpAnswer(reply.data(), reply.size(), id, parsed) || parsed.status != 0 ||
                    parsed.command != kGencpReadMemAck || parsed.data.size() != count)
                    return false;
                out.insert(out.end(), parsed.data.begin(), parsed.data.end());
            }
            return true;
        };
    }

    std::vector<uint8_t> m_memory;
    bool m_refuse = false;
    uint16_t m_id = 0;
    int m_commands = 0;
    uint64_t m_bytesRead = 0;
};

QByteArray text(int bytes)
{
    QByteArray xml = "<?xml version=\"1.0\"?><RegisterDescription><!-- ";
    uint32_t seed = 7;
    while (xml.size() < bytes) {
        seed = seed * 1103515245u + 12345u;
        xml += char('A' + (seed >> 16) % 26);
    }
    return xml + " --></RegisterDescription>";
}

}  // namespace

TEST(Usb3Description, AZippedDescriptionIsCheckedFromItsHeadersAndWhatAravisUnpacksFromItsDirectory)
{
    const QByteArray xml = text(40000);
    const QByteArray zip = GvcpTestCamera::zipped("Camera.xml", xml);
    Usb3Camera camera(zip);
    std::vector<ArchiveFile> files;
    EXPECT_EQ(manifestDescriptionFault(camera.reader(), kMaxText, files), "");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].unpacked, uint32_t(xml.size()));
    // The headers alone: the manifest, the file's first word, the archive's end and its header.
    EXPECT_LE(camera.m_commands, 5);
    EXPECT_LT(camera.m_bytesRead, 2048u) << "the archive of " << zip.size() << " bytes was read whole";

    // What Aravis unpacked is held against the directory: the text, and no other.
    const auto* bytes = reinterpret_cast<const uint8_t*>(xml.constData());
    EXPECT_TRUE(isUnpackedFile(bytes, size_t(xml.size()), files));
    QByteArray garbled = xml;
    garbled[xml.size() / 2] = '\xff';
    EXPECT_FALSE(isUnpackedFile(reinterpret_cast<const uint8_t*>(garbled.constData()), size_t(garbled.size()), files));
    EXPECT_FALSE(isUnpackedFile(bytes, size_t(xml.size() - 1), files));
}

TEST(Usb3Description, ACorruptZippedDescriptionIsRefusedWithItsReasonAndAnythingElseIsLeftToAravis)
{
    const QByteArray zip = GvcpTestCamera::zipped("Camera.xml", text(4000));
    const auto withBytes = [&](QByteArray z, int at, const QByteArray& bytes) {
        z.replace(at, bytes.size(), bytes);
        return z;
    };
    const QByteArray huge("\xff\xff\xff\x7f", 4);
    const int central = zip.indexOf(QByteArray("PK\x01\x02", 4));
    const int end = zip.size() - 22;
    const struct {
        const char* what;
        QByteArray file;
        uint64_t declaredSize;
        const char* reason;  // "" when the camera is left to Aravis
    } cases[] = {
        {"cut in half", zip.left(zip.size() / 2), 0, "the zip archive has no end record"},
        {"a file header's sizes past its length", withBytes(zip, 18, huge + huge), 0,
         "the zip archive's headers disagree on the size of a file"},
        {"every size of the file past its length", withBytes(withBytes(zip, 18, huge + huge), central + 20, huge + huge), 0,
         "a file of the zip archive runs past its end"},
        {"a directory past its end", withBytes(zip, end + 16, QByteArray("\x00\xff\xff\xff", 4)), 0,
         "the zip archive's directory lies outside it"},
        {"a manifest naming a description of a gigabyte", zip, uint64_t(1) << 30,
         "its manifest names a description of 1073741824 bytes"},
        {"a description that is not zipped", text(4000), 0, ""},
        {"a whole archive", zip, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Usb3Camera camera(c.file, c.declaredSize);
        std::vector<ArchiveFile> files;
        EXPECT_EQ(manifestDescriptionFault(camera.reader(), kMaxText, files), c.reason);
        // The whole archive, read at once, is refused for the same reason.
        if (c.declaredSize == 0 && c.file.startsWith("PK")) {
            EXPECT_EQ(zipArchiveFault(reinterpret_cast<const uint8_t*>(c.file.constData()), size_t(c.file.size()),
                                      kMaxText),
                      c.reason);
        }
    }

    // A camera that refuses the reads is left to Aravis, which says why it cannot open it.
    Usb3Camera refusing(zip);
    refusing.m_refuse = true;
    std::vector<ArchiveFile> files;
    EXPECT_EQ(manifestDescriptionFault(refusing.reader(), kMaxText, files), "");
    EXPECT_TRUE(files.empty());
}
