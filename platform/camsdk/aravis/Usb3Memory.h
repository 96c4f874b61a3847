// A USB3 Vision camera's memory read through its control interface with libusb, ahead of
// Aravis: Aravis opens a USB3 Vision camera in one call that also unpacks its zipped
// description trusting the archive's headers, so the SDK reads and checks them first.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct libusb_context;
struct libusb_device_handle;

namespace wox {
namespace aravis {

// The user-defined names of the USB3 Vision cameras on the bus, by serial number, in the
// camera code page and at most `bytes` bytes: as each camera's device info descriptor names
// them, read without claiming the camera (also while a program has it open). A camera this
// user may not open is missing.
std::map<std::string, std::string> usb3UserNames(int bytes);

class Usb3Memory
{
public:
    // Why a camera's memory cannot be read: it is not found (not on the bus, no serial number
    // to find it by, or its USB device cannot be opened to read it), this user may not claim
    // its control interface, or another program has claimed it.
    enum class Refusal { NotFound, NoPermission, InUse };

    // The USB3 Vision camera with this serial number, its control interface claimed; null
    // (`refusal` says why) when it is not found, cannot be opened or is in use.
    static std::unique_ptr<Usb3Memory> open(const std::string& serial, Refusal* refusal = nullptr);
    ~Usb3Memory();
    Usb3Memory(const Usb3Memory&) = delete;
    Usb3Memory& operator=(const Usb3Memory&) = delete;

    // GenCP reads of the camera's memory; false when the camera does not answer or refuses.
    bool read(uint64_t address, size_t length, std::vector<uint8_t>& out);

private:
    Usb3Memory() = default;
    bool readPiece(uint64_t address, uint16_t count, std::vector<uint8_t>& out);

    libusb_context* m_context = nullptr;
    libusb_device_handle* m_handle = nullptr;
    int m_interface = -1;
    unsigned char m_in = 0;
    unsigned char m_out = 0;
    uint16_t m_requestId = 0;
    size_t m_piece = 64;  // bytes a read; the camera's own limit once read
};

}  // namespace aravis
}  // namespace wox
