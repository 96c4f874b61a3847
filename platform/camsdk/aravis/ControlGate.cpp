#include "ControlGate.h"

#include "Gvcp.h"
#include "Heartbeat.h"
#include "SdkLog.h"

#include <arv.h>

namespace wox {
namespace aravis {
namespace {

// Aravis's own register and memory access of its GigE Vision and USB3 Vision devices. Every
// access of a device's control channel from outside Aravis goes through these four (the
// GenICam engine's port, our direct register accesses); they are taken once per class,
// before the first device exists, and the device classes call ours in their place.
struct AravisAccess {
    gboolean (*readMemory)(ArvDevice*, guint64, guint32, void*, GError**) = nullptr;
    gboolean (*writeMemory)(ArvDevice*, guint64, guint32, void*, GError**) = nullptr;
    gboolean (*readRegister)(ArvDevice*, guint64, guint32*, GError**) = nullptr;
    gboolean (*writeRegister)(ArvDevice*, guint64, guint32, GError**) = nullptr;
};
AravisAccess g_gige;  // written once by install(), before any device is made
AravisAccess g_usb;

GQuark gateQuark()
{
    static const GQuark quark = g_quark_from_static_string("dorv-control-gate");
    return quark;
}

gpointer copyGate(gpointer held, gpointer)
{
    return held ? new std::shared_ptr<ControlGate>(*static_cast<std::shared_ptr<ControlGate>*>(held)) : nullptr;
}

void dropGate(gpointer held)
{
    delete static_cast<std::shared_ptr<ControlGate>*>(held);
}

// The device's gate, copied under the device's data lock: a detach may run meanwhile.
std::shared_ptr<ControlGate> gateOf(ArvDevice* device)
{
    auto* held = static_cast<std::shared_ptr<ControlGate>*>(
        g_object_dup_qdata(G_OBJECT(device), gateQuark(), copyGate, nullptr));
    if (held == nullptr)
        return nullptr;
    std::shared_ptr<ControlGate> gate = *held;
    delete held;
    return gate;
}

// A failure that says the camera did not answer: Aravis's time-out, and on USB a transfer of
// the control endpoint that failed (a camera unplugged, an endpoint that stalls). A refusal
// (an address, an access) is an answer.
bool unanswered(const GError* error, bool usb)
{
    return error != nullptr && error->domain == ARV_DEVICE_ERROR &&
           (error->code == ARV_DEVICE_ERROR_TIMEOUT ||
            (usb && (error->code == ARV_DEVICE_ERROR_TRANSFER_ERROR || error->code == ARV_DEVICE_ERROR_NOT_CONNECTED)));
}

// One access through the gate: refused at once while it is closed, and one the camera did
// not answer closes it.
template <typename Access>
gboolean gated(ArvDevice* device, bool usb, GError** error, Access access)
{
    const std::shared_ptr<ControlGate> gate = gateOf(device);
    if (!gate)
        return access(error);
    // A GigE camera's heartbeat that is due goes first; one it did not answer closes the gate.
    if (!usb && !gate->closed())
        Heartbeat::beforeCall(device);
    if (gate->closed()) {
        g_set_error(error, ARV_DEVICE_ERROR, ARV_DEVICE_ERROR_TIMEOUT,
                     "the camera does not answer on its control channel");
        return FALSE;
    }
    GError* local = nullptr;
    const gboolean done = access(&local);
    if (!done && unanswered(local, usb)) {
        gate->close();
        // The caller sees the time-out whatever the transfer's own error was.
        if (local->code != ARV_DEVICE_ERROR_TIMEOUT) {
            g_clear_error(&local);
            g_set_error(&local, ARV_DEVICE_ERROR, ARV_DEVICE_ERROR_TIMEOUT,
                        "the camera does not answer on its control channel");
        }
    }
    if (local != nullptr)
        g_propagate_error(error, local);
    return done;
}

template <AravisAccess* Table, bool Usb>
gboolean readMemory(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error)
{
    return gated(device, Usb, error, [&](GError** e) { return Table->readMemory(device, address, size, buffer, e); });
}

template <AravisAccess* Table, bool Usb>
gboolean writeMemory(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error)
{
    const gboolean done =
        gated(device, Usb, error, [&](GError** e) { return Table->writeMemory(device, address, size, buffer, e); });
    // The camera's heartbeat time-out, as the GenICam engine writes it (four bytes, big-endian),
    // or within a larger block written through the port.
    if (done && !Usb && address <= kRegHeartbeatTimeout && address + size >= kRegHeartbeatTimeout + 4u) {
        const auto* b = static_cast<const guint8*>(buffer) + (kRegHeartbeatTimeout - address);
        Heartbeat::timeoutWritten(device, uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
    }
    return done;
}

template <AravisAccess* Table, bool Usb>
gboolean readRegister(ArvDevice* device, guint64 address, guint32* value, GError** error)
{
    return gated(device, Usb, error, [&](GError** e) { return Table->readRegister(device, address, value, e); });
}

template <AravisAccess* Table, bool Usb>
gboolean writeRegister(ArvDevice* device, guint64 address, guint32 value, GError** error)
{
    const gboolean done =
        gated(device, Usb, error, [&](GError** e) { return Table->writeRegister(device, address, value, e); });
    if (done && !Usb && address == kRegHeartbeatTimeout)
        Heartbeat::timeoutWritten(device, value);
    return done;
}

template <AravisAccess* Table, bool Usb>
void takeOver(GType type)
{
    // The class lives as long as the program: the reference is never given back.
    auto* device = static_cast<ArvDeviceClass*>(g_type_class_ref(type));
    Table->readMemory = device->read_memory;
    Table->writeMemory = device->write_memory;
    Table->readRegister = device->read_register;
    Table->writeRegister = device->write_register;
    device->read_memory = readMemory<Table, Usb>;
    device->write_memory = writeMemory<Table, Usb>;
    device->read_register = readRegister<Table, Usb>;
    device->write_register = writeRegister<Table, Usb>;
}

}  // namespace

void ControlGate::install()
{
    static const bool installed = [] {
        takeOver<&g_gige, false>(ARV_TYPE_GV_DEVICE);
        takeOver<&g_usb, true>(ARV_TYPE_UV_DEVICE);
        return true;
    }();
    (void)installed;
}

bool ControlGate::check(ArvDevice* device, uint64_t address)
{
    const bool usb = ARV_IS_UV_DEVICE(device);
    const AravisAccess& aravis = usb ? g_usb : g_gige;
    if (aravis.readMemory == nullptr)
        return false;
    // The class's own memory read goes to the camera itself; its register read might come back
    // through the class, and so through the gate.
    GError* error = nullptr;
    guint32 value = 0;
    const bool answered = aravis.readMemory(device, address, sizeof value, &value, &error) || !unanswered(error, usb);
    g_clear_error(&error);
    return answered;
}

ControlGate::Read ControlGate::readPast(ArvDevice* device, uint32_t address, uint32_t& value)
{
    const bool usb = ARV_IS_UV_DEVICE(device);
    const AravisAccess& aravis = usb ? g_usb : g_gige;
    if (aravis.readRegister == nullptr)
        return Read::Refused;
    GError* error = nullptr;
    guint32 read = 0;
    const bool done = aravis.readRegister(device, address, &read, &error);
    const bool silent = !done && unanswered(error, usb);
    g_clear_error(&error);
    if (done)
        value = read;
    return done ? Read::Read : silent ? Read::Unanswered : Read::Refused;
}

void ControlGate::attach(ArvDevice* device, const std::shared_ptr<ControlGate>& gate)
{
    g_object_set_qdata_full(G_OBJECT(device), gateQuark(), new std::shared_ptr<ControlGate>(gate), dropGate);
}

void ControlGate::detach(ArvDevice* device)
{
    g_object_set_qdata(G_OBJECT(device), gateQuark(), nullptr);
}

void ControlGate::close()
{
    m_closedAt = Clock::now().time_since_epoch().count();
    ++m_closings;
    if (!m_closed.exchange(true))
        sdkLog("Real camera %s does not answer on its control channel: its calls fail at once (time-out) until "
               "it answers again",
               m_camera.c_str());
}

void ControlGate::reopen()
{
    if (m_closed.exchange(false))
        sdkLog("Real camera %s answers on its control channel again", m_camera.c_str());
}

}  // namespace aravis
}  // namespace wox
