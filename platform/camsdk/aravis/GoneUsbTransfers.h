// Aravis's synchronous USB transfers to a device that has left the bus. Aravis waits for a
// USB3 Vision camera's answer in a loop that asks again until its deadline (the camera's
// response time, or as long as a pending answer asked for, up to a minute); once a transfer
// finds the device gone it fails every further one itself, and the loop turns into a busy
// loop on the control gate's thread for the rest of that time. Such a transfer here tells of
// the loss on the device at once ("control-lost", which lets every caller go), then waits out
// its own time-out before it fails, as a camera that stays silent would: Aravis's deadline
// passes in one wait, without a processor kept busy.
#pragma once

#include <string>

typedef struct _ArvDevice ArvDevice;

namespace wox {
namespace aravis {

// Puts the wait between Aravis and libusb's synchronous bulk transfer (libusb's function as
// Aravis found it stays the one called); once, before the first USB3 Vision device is opened.
// Empty when done, else why it could not be.
std::string waitOutTransfersToGoneDevices();

// For as long as it lives, the USB transfers this thread makes are of `device`'s control
// channel (an access carried out on it): one that finds the device gone tells of the loss on
// `device` and waits. Elsewhere a transfer fails as libusb failed it.
class ControlTransfersOf
{
public:
    explicit ControlTransfersOf(ArvDevice* device);
    ~ControlTransfersOf();
    ControlTransfersOf(const ControlTransfersOf&) = delete;
    ControlTransfersOf& operator=(const ControlTransfersOf&) = delete;

private:
    ArvDevice* const m_outer;
    const bool m_outerTold;
};

}  // namespace aravis
}  // namespace wox
