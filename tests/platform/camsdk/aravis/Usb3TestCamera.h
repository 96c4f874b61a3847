// USB3 Vision cameras of the tests' own, behind libusb: the shared library
// libdorv_usb3_test_camera.so defines the libusb-1.0 functions Aravis and the SDK call, and
// behind them simulated devices as a USB3 Vision camera presents itself on the bus (its
// descriptors, GenCP on the control interface, its bootstrap registers and description, the
// streaming interface's leader, payload and trailer). A test program loads it ahead of the
// real libusb (LD_PRELOAD, Usb3TestCameraEntry.cpp) and plugs cameras in and out through the
// functions below, found with dlsym: it does not link them.
//
// To try a program by hand with them, preload the library and name the cameras in
// DORV_USB3_TEST_CAMERAS ("serial/model/user ID" separated by ";"); while the file named by
// DORV_USB3_TEST_UNPLUGGED exists, they are unplugged.
#pragma once

#include <cstdint>

extern "C" {

// What a camera has been through since it was added.
struct Usb3TestCameraCounts {
    uint64_t framesSent;        // whole frames (leader, payload, trailer) taken by the host
    uint64_t commands;          // GenCP commands received
    uint64_t pendingAcks;       // answers that asked the host to wait
    uint32_t openHandles;       // libusb handles open on the device now
    uint32_t claimedInterfaces; // interfaces claimed now
    uint32_t transfersInFlight; // asynchronous transfers submitted and not yet given back
    uint32_t plugged;           // 1 while on the bus
    uint32_t streaming;         // 1 while its streaming interface is enabled and it acquires
    uint32_t width;
    uint32_t height;
};

// Adds a camera on the bus (plugged in); false when the serial number is taken.
bool dorv_usb3_add_camera(const char* serial, const char* model, const char* userId);
// Pulls the camera's cable out, or plugs it back in (a new device on the bus, its registers
// as at power-up but its user-defined name, which it keeps in its flash).
bool dorv_usb3_set_plugged(const char* serial, bool plugged);
// Every write of a command to the register at `address` takes `ms`: the camera answers
// at once that the host should wait (a pending answer), then its answer. 0: at once again.
bool dorv_usb3_slow_down_writes(const char* serial, uint64_t address, unsigned ms);
// The camera serves these bytes as its description file from now on (and after a power
// cycle), named in its manifest as a zip archive or as uncompressed text.
bool dorv_usb3_serve_description(const char* serial, const char* bytes, unsigned size, bool zipped);
// The camera's description file as it serves it: its size (0: no such camera), the first
// `size` bytes copied.
unsigned dorv_usb3_description(const char* serial, char* bytes, unsigned size);
// The next `frames` frames lose the second half of their payload inside the camera (its
// buffer overran): the trailer says how much it sent.
bool dorv_usb3_cut_frames(const char* serial, unsigned frames);
// Another program claims the camera's interfaces (it has the camera open), or lets them go.
bool dorv_usb3_hold_elsewhere(const char* serial, bool held);
// The camera's next answer comes `ms` late, without asking the host to wait: after the
// host gave up on it, ahead of the answer to the host's next command.
bool dorv_usb3_delay_next_answer(const char* serial, unsigned ms);
// Whether the camera keeps its region (Width, Height) as it is while it streams, as its
// description says (TLParamsLocked) and its registers enforce: it does from the start. One
// that does not takes a new region at once and sends its next frames in it, its transfers cut
// as the host set them up for the region it started with.
bool dorv_usb3_lock_region(const char* serial, bool locked);
// Frames a second while acquiring.
bool dorv_usb3_set_frame_rate(const char* serial, unsigned perSecond);
bool dorv_usb3_counts(const char* serial, Usb3TestCameraCounts* counts);
// The user-defined name the camera holds now.
bool dorv_usb3_user_id(const char* serial, char* text, unsigned size);
// Whether libusb reports devices arriving and leaving (it does unless the host gives it no
// way to hear of them, as in a container without udev's netlink messages): without, a
// hotplug callback cannot be registered.
void dorv_usb3_offer_hotplug(bool offered);
// Removes every camera (unplugged first).
void dorv_usb3_remove_all();
}

// Where the test camera's registers live: its features' registers (little-endian, 4 bytes).
constexpr uint64_t kUsb3TestWidthRegister = 0x10000;
constexpr uint64_t kUsb3TestHeightRegister = 0x10004;
constexpr uint64_t kUsb3TestAcquisitionStartRegister = 0x10010;
constexpr uint64_t kUsb3TestGainRegister = 0x10018;
