// The simulated camera backend: a simulated GigE adapter and the set of simulated
// cameras, built from DORV_SIM_CAMERAS, <program data>/SimCameras.ini or a default
// of two GigE cameras and one USB3 camera.
#pragma once

#include "CameraBackend.h"

#include <memory>
#include <mutex>
#include <vector>

namespace wox {
namespace sim {

class SimCamera;
struct SimCameraConfig;
class SharedStore;

struct SimAdapter {
    uint32_t ip = 0xC0A80A01;    // 192.168.10.1
    uint32_t mask = 0xFFFFFF00;
    uint32_t gateway = 0;
    uint32_t mtu = 9000;
    uint8_t mac[6] = {0x02, 0x44, 0x4F, 0x00, 0x00, 0x01};
    std::string name = "simeth0";
    std::string description = "DORV simulated GigE adapter";
};

class SimSystem : public Backend
{
public:
    static SimSystem& instance();

    // Drops all cameras (open handles see them as lost) and reads the set again; its cameras
    // come up when the set is next looked at.
    void reset();
    // Forgets the state the cameras share with the suite's other programs.
    void forgetShared();
    std::shared_ptr<SimCamera> camera(const std::string& serial);
    SimAdapter adapter();
    // True when another camera than `except` answers at `ip`.
    bool addressInUse(uint32_t ip, const SimCamera* except);

    void enumerate(unsigned tlMask, std::vector<CameraDeviceInfo>& out) override;
    void interfaces(std::vector<WOX_CC_INTERFACE_INFO>& out) override;
    std::shared_ptr<Device> find(const CameraDeviceInfo& info) override;
    int actionCommand(const WOX_ACTION_CMD_INFO& cmd, std::vector<WOX_ACTION_CMD_RESULT>& results) override;

private:
    SimSystem() = default;
    ~SimSystem() override;
    // Reads the set's configuration (cameras, adapter, shared store), once after each reset.
    void readSetLocked();
    // The above, and builds the cameras read but not built yet.
    void loadLocked();
    std::vector<std::shared_ptr<SimCamera>> camerasSnapshot();

    std::mutex m_lock;  // protects m_loaded, m_pending, m_cameras, m_adapter and m_store
    bool m_loaded = false;
    std::vector<SimCameraConfig> m_pending;  // read, not built yet
    std::vector<std::shared_ptr<SimCamera>> m_cameras;
    SimAdapter m_adapter;
    std::shared_ptr<SharedStore> m_store;
};

}  // namespace sim
}  // namespace wox
