// The simulated camera models: what a camera of each model is built from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wox {
namespace sim {

struct SimModel {
    const char* key;          // name in SimCameras.ini
    const char* modelName;    // DeviceModelName
    const char* xmlResource;  // Qt resource path of the GenICam XML
    uint32_t transport;       // WOX_GIGE_DEVICE or WOX_USB_DEVICE
    uint32_t boardType;       // firmware board type
    const char* version;      // DeviceVersion
    const char* firmware;     // DeviceFirmwareVersion
    uint64_t storageBytes;    // camera file storage
    double fullScaleExposureUs;  // exposure at which white reaches full scale at 0 dB
};

const std::vector<SimModel>& simModels();
const SimModel* findSimModel(const std::string& keyOrName);

constexpr const char* kSimVendor = "DORV";

}  // namespace sim
}  // namespace wox
