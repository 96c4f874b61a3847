#include "ControlGate.h"

#include "SdkLog.h"

#include <arv.h>

namespace wox {
namespace aravis {
namespace {

// Aravis's own register and memory access of its GigE Vision devices. Every access of a
// device's control channel from outside Aravis goes through these four (the GenICam engine's
// port, our direct register accesses); they are taken once, before the first device exists,
// and the device class calls ours in their place.
struct AravisAccess {
    gboolean (*readMemory)(ArvDevice*, guint64, guint32, void*, GError**) = nullptr;
    gboolean (*writeMemory)(ArvDevice*, guint64, guint32, void*, GError**) = nullptr;
    gboolean (*readRegister)(ArvDevice*, guint64, guint32*, GError**) = nullptr;
    gboolean (*writeRegister)(ArvDevice*, guint64, guint32, GError**) = nullptr;
};
AravisAccess g_aravis;  // written once by install(), before any GigE device is made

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

bool isTimeout(const GError* error)
{
    return error != nullptr && error->domain == ARV_DEVICE_ERROR && error->code == ARV_DEVICE_ERROR_TIMEOUT;
}

// One access through the gate: refused at once while it is closed, and a time-out closes it.
template <typename Access>
gboolean gated(ArvDevice* device, GError** error, Access access)
{
    const std::shared_ptr<ControlGate> gate = gateOf(device);
    if (!gate)
        return access(error);
    if (gate->closed()) {
        g_set_error(error, ARV_DEVICE_ERROR, ARV_DEVICE_ERROR_TIMEOUT,
                     "the camera does not answer on its control channel");
        return FALSE;
    }
    GError* local = nullptr;
    const gboolean done = access(&local);
    if (!done && isTimeout(local))
        gate->close();
    if (local != nullptr)
        g_propagate_error(error, local);
    return done;
}

gboolean readMemory(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error)
{
    return gated(device, error, [&](GError** e) { return g_aravis.readMemory(device, address, size, buffer, e); });
}

gboolean writeMemory(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error)
{
    return gated(device, error, [&](GError** e) { return g_aravis.writeMemory(device, address, size, buffer, e); });
}

gboolean readRegister(ArvDevice* device, guint64 address, guint32* value, GError** error)
{
    return gated(device, error, [&](GError** e) { return g_aravis.readRegister(device, address, value, e); });
}

gboolean writeRegister(ArvDevice* device, guint64 address, guint32 value, GError** error)
{
    return gated(device, error, [&](GError** e) { return g_aravis.writeRegister(device, address, value, e); });
}

}  // namespace

void ControlGate::install()
{
    static const bool installed = [] {
        // The class lives as long as the program: the reference is never given back.
        auto* device = static_cast<ArvDeviceClass*>(g_type_class_ref(ARV_TYPE_GV_DEVICE));
        g_aravis.readMemory = device->read_memory;
        g_aravis.writeMemory = device->write_memory;
        g_aravis.readRegister = device->read_register;
        g_aravis.writeRegister = device->write_register;
        device->read_memory = readMemory;
        device->write_memory = writeMemory;
        device->read_register = readRegister;
        device->write_register = writeRegister;
        return true;
    }();
    (void)installed;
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
