/*
 * Finds USB3 Vision cameras through libusb and reads their register memory with GenCP commands
 * over the control interface's two bulk endpoints. Opening matches a device by its serial number,
 * claims its control interface and then asks the camera's own registers how long an answer may be,
 * which sets the piece size for later reads. A read is cut into such pieces, each a command and an
 * answer paired by a request id. The listing of user-defined names works apart from this: it takes
 * them from USB string descriptors, in a libusb context of its own, and claims no interface.
 */
#include "Usb3Memory.h"

#include "CameraCodePage.h"
#include "Gencp.h"

#include <libusb.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace wox {
namespace aravis {
namespace {

// The USB3 Vision control interface: miscellaneous class, its own subclass, protocol 0.
constexpr uint8_t kClassMiscellaneous = 0xEF;
constexpr uint8_t kSubclassUsb3Vision = 0x05;
constexpr uint8_t kProtocolControl = 0x00;
constexpr unsigned kTransferMs = 500;
// Bounds the whole wait for one answer, but is checked between transfers: one begun just before
// the deadline may itself wait 5000 ms, so a piece can take about 10 s.
constexpr unsigned kLongestPendingMs = 5000;
// Data bytes of one answer at most; readPiece() sizes its buffer from this, so both change
// together.
constexpr size_t kLargestPiece = 1024;
// The class-specific descriptor of the control interface that names the camera's texts.
constexpr uint8_t kDeviceInfoType = 0x24;
constexpr uint8_t kDeviceInfoSubtype = 0x01;
constexpr int kDeviceInfoSerialIndex = 17;    // offset of iSerialNumber
constexpr int kDeviceInfoUserNameIndex = 18;  // offset of iUserDefinedName
constexpr int kDeviceInfoBytes = 20;

// Calls `use` with the device's USB3 Vision control interface: true when the device has one
// and `use` takes it.
template <typename Use>
bool withControlInterface(libusb_device* device, Use use)
{
    // The descriptors handed to `use` live inside `config`, so `use` must copy what it needs
    // before the config is freed below.
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0 || config == nullptr)
        return false;
    bool found = false;
    for (int i = 0; i < config->bNumInterfaces && !found; ++i) {
        for (int a = 0; a < config->interface[i].num_altsetting && !found; ++a) {
            const libusb_interface_descriptor& d = config->interface[i].altsetting[a];
            // `use` comes last in the chain, so it sees matching interfaces alone; when it returns
            // false, the search goes on with the next setting.
            found = d.bInterfaceClass == kClassMiscellaneous && d.bInterfaceSubClass == kSubclassUsb3Vision &&
                    d.bInterfaceProtocol == kProtocolControl && use(d);
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

// The control interface of the device and its two bulk endpoints; false when it has none.
bool controlInterface(libusb_device* device, int& number, unsigned char& in, unsigned char& out)
{
    // Both addresses are cleared for each candidate, so that an endpoint of a refused setting
    // cannot complete the pair of a later one. Zero can mean "none" because bulk endpoints never
    // have number 0.
    return withControlInterface(device, [&](const libusb_interface_descriptor& d) {
        in = out = 0;
        for (int e = 0; e < d.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& ep = d.endpoint[e];
            if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
                continue;
            ((ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) ? in : out) = ep.bEndpointAddress;
        }
        number = d.bInterfaceNumber;
        return in != 0 && out != 0;
    });
}

// The string indexes of the serial number and the user-defined name in the control
// interface's device info descriptor; false when it has none.
bool deviceInfoStrings(libusb_device* device, uint8_t& serial, uint8_t& userName)
{
    return withControlInterface(device, [&](const libusb_interface_descriptor& d) {
        // The interface's extra descriptors, one after the other, each led by its length.
        for (int at = 0; at + 2 <= d.extra_length;) {
            const unsigned char* x = d.extra + at;
            const int length = x[0];
            // A length below 2 would not get past the descriptor's own head, and 0 would loop
            // forever; one reaching past the end would lead to reads outside the block.
            if (length < 2 || at + length > d.extra_length)
                return false;
            // The minimum of 20 bytes keeps offsets 17 and 18 inside the descriptor.
            if (length >= kDeviceInfoBytes && x[1] == kDeviceInfoType && x[2] == kDeviceInfoSubtype) {
                serial = x[kDeviceInfoSerialIndex];
                userName = x[kDeviceInfoUserNameIndex];
                return true;
            }
            at += length;
        }
        return false;
    });
}

// A string descriptor as text (USB strings are UTF-16LE); empty when it cannot be read.
QString stringDescriptor(libusb_device_handle* handle, uint8_t index, uint16_t language)
{
    unsigned char bytes[256] = {};
    // Index 0 is USB's way of saying that there is no such string, so nothing is asked for it.
    const int length = index == 0 ? -1 : libusb_get_string_descriptor(handle, index, language, bytes, sizeof bytes);
    if (length < 2 || bytes[1] != LIBUSB_DT_STRING)
        return QString();
    // Neither the bytes received nor the length the descriptor claims is exceeded. With 8 bytes,
    // the loop skips the two of the head and takes three characters.
    const int size = std::min(length, int(bytes[0]));
    QString text;
    for (int i = 2; i + 1 < size; i += 2)
        text.append(QChar(char16_t(bytes[i] | (bytes[i + 1] << 8))));
    return text;
}

}  // namespace

// Maps serial numbers to user-defined names, encoded to fit `bytes`. Devices that cannot be opened
// or give no serial are left out; of two with the same serial, the later one stays.
std::map<std::string, std::string> usb3UserNames(int bytes)
{
    std::map<std::string, std::string> names;
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0)
        return names;
    libusb_device** devices = nullptr;
    // A negative count reports an error: the loop is then skipped and `devices` is still null.
    const ssize_t count = libusb_get_device_list(context, &devices);
    for (ssize_t i = 0; i < count; ++i) {
        uint8_t serialIndex = 0;
        uint8_t nameIndex = 0;
        libusb_device_handle* handle = nullptr;
        if (!deviceInfoStrings(devices[i], serialIndex, nameIndex) || libusb_open(devices[i], &handle) != 0)
            continue;
        // The device's first language, which its strings are in.
        unsigned char languages[4] = {};
        // String 0 lists the language ids after a two-byte head, so four bytes hold exactly the
        // first: 09 04 at the end gives 0x0409.
        const bool language = libusb_get_string_descriptor(handle, 0, 0, languages, sizeof languages) == 4;
        const uint16_t languageId = uint16_t(languages[2] | (languages[3] << 8));
        const QString serial = language ? stringDescriptor(handle, serialIndex, languageId) : QString();
        if (!serial.isEmpty())
            names[serial.toStdString()] =
                cameracodepage::encodeFitted(stringDescriptor(handle, nameIndex, languageId), bytes).toStdString();
        libusb_close(handle);
    }
    if (devices != nullptr)
        libusb_free_device_list(devices, 1);
    libusb_exit(context);
    return names;
}

// `refusal` means something when null is returned; after a success it still holds NotFound.
std::unique_ptr<Usb3Memory> Usb3Memory::open(const std::string& serial, Refusal* refusal)
{
    Refusal why = Refusal::NotFound;
    if (refusal != nullptr)
        *refusal = why;
    std::unique_ptr<Usb3Memory> memory(new Usb3Memory);
    // The context is set to null on this path so that the destructor does not exit one that was
    // never made.
    if (serial.empty() || libusb_init(&memory->m_context) != 0) {
        memory->m_context = nullptr;
        return nullptr;
    }
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(memory->m_context, &devices);
    for (ssize_t i = 0; i < count && memory->m_handle == nullptr; ++i) {
        int number = -1;
        unsigned char in = 0;
        unsigned char out = 0;
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(devices[i], &descriptor) != 0 || descriptor.iSerialNumber == 0 ||
            !controlInterface(devices[i], number, in, out))
            continue;
        libusb_device_handle* handle = nullptr;
        if (libusb_open(devices[i], &handle) != 0)
            continue;  // which camera it is cannot be told
        unsigned char text[256] = {};
        const int length = libusb_get_string_descriptor_ascii(handle, descriptor.iSerialNumber, text, sizeof text);
        if (length <= 0 || serial != std::string(reinterpret_cast<const char*>(text), size_t(length))) {
            libusb_close(handle);
            continue;
        }
        // The claim is what keeps others off the control interface while this object lives; its
        // failure decides the refusal reported.
        const int claimed = libusb_claim_interface(handle, number);
        if (claimed != 0) {
            why = claimed == LIBUSB_ERROR_BUSY ? Refusal::InUse
                  : claimed == LIBUSB_ERROR_ACCESS ? Refusal::NoPermission
                                                   : Refusal::NotFound;
            libusb_close(handle);
            break;  // the camera asked for
        }
        memory->m_handle = handle;
        memory->m_interface = number;
        memory->m_in = in;
        memory->m_out = out;
    }
    // Dropping the list's references leaves the chosen camera usable, since an open handle holds
    // its own.
    if (devices != nullptr)
        libusb_free_device_list(devices, 1);
    if (memory->m_handle == nullptr) {
        if (refusal != nullptr)
            *refusal = why;
        return nullptr;
    }
    // Pieces as large as the camera answers, within reason.
    std::vector<uint8_t> bytes;
    // Needs the handle and endpoints set above. A failure here is not fatal: the piece size just
    // stays as it was.
    if (memory->read(kAbrmSbrm, 8, bytes) && bytes.size() == 8) {
        const uint64_t sbrm = little64(bytes.data());
        if (memory->read(sbrm + kSbrmMaxAckTransfer, 4, bytes) && bytes.size() == 4) {
            const uint32_t largest = little32(bytes.data());
            // The header counts towards the camera's limit, and the check also keeps the
            // subtraction from wrapping. The rest is rounded down to a multiple of four: 510 bytes
            // become 508.
            if (largest >= kGencpHeaderBytes + 64)
                memory->m_piece = std::min<size_t>(kLargestPiece, (largest - kGencpHeaderBytes) & ~size_t(3));
        }
    }
    return memory;
}

// The interface goes before its handle and the handle before the context, as libusb requires; the
// null checks cover an open() that gave up halfway.
Usb3Memory::~Usb3Memory()
{
    if (m_handle != nullptr) {
        libusb_release_interface(m_handle, m_interface);
        libusb_close(m_handle);
    }
    if (m_context != nullptr)
        libusb_exit(m_context);
}

// With pieces of 1024, 2500 bytes are read as 1024, 1024 and 452. On failure `out` keeps the
// pieces that came before; a length of 0 succeeds without a request.
bool Usb3Memory::read(uint64_t address, size_t length, std::vector<uint8_t>& out)
{
    out.clear();
    std::vector<uint8_t> piece;
    while (out.size() < length) {
        const uint16_t count = static_cast<uint16_t>(std::min(m_piece, length - out.size()));
        if (!readPiece(address + out.size(), count, piece))
            return false;
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return true;
}

bool Usb3Memory::readPiece(uint64_t address, uint16_t count, std::vector<uint8_t>& out)
{
    const uint16_t id = ++m_requestId;
    std::vector<uint8_t> command = gencpReadCommand(id, address, count);
    int sent = 0;
    if (libusb_bulk_transfer(m_handle, m_out, command.data(), int(command.size()), &sent, kTransferMs) != 0 ||
        sent != int(command.size()))
        return false;
    std::vector<uint8_t> buffer(kGencpHeaderBytes + kLargestPiece + 512);
    unsigned waitMs = kTransferMs;
    // Set once per request, so repeated pending answers do not push the deadline back.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongestPendingMs);
    for (;;) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        int got = 0;
        if (libusb_bulk_transfer(m_handle, m_in, buffer.data(), int(buffer.size()), &got, waitMs) != 0)
            return false;
        GencpAnswer answer;
        if (!parseGencpAnswer(buffer.data(), size_t(got), id, answer))
            continue;  // an answer to an earlier request
        if (answer.command == kGencpPending) {
            // The camera's announced time plus a margin, held between 500 and 5000 ms: 2000 gives
            // 2500, 9000 gives 5000.
            waitMs = std::max<unsigned>(kTransferMs, std::min<unsigned>(answer.pendingMs + kTransferMs, kLongestPendingMs));
            continue;
        }
        // An answer of another length is refused, because read() derives the next address from the
        // bytes gathered so far.
        if (answer.status != 0 || answer.command != kGencpReadMemAck || answer.data.size() != count)
            return false;
        out = std::move(answer.data);
        return true;
    }
}

}  // namespace aravis
}  // namespace wox
