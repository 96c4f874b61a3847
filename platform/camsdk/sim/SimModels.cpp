#include "SimModels.h"

#include "WOXCameraControl.h"

namespace wox {
namespace sim {

// Never destroyed: cameras keep pointers to their model, and their threads may outlive static
// objects when the program ends with exit().
const std::vector<SimModel>& simModels()
{
    static const std::vector<SimModel>* models = new std::vector<SimModel>{
        {"GigEColor", "DV-GC2010C", ":/woxsim/cameras/DV-GC2010C.xml", WOX_GIGE_DEVICE, 0x2010C, "V1.4.2",
         "FW 2.6.1 build 20261012", 256 * 1024, 12500},
        {"GigEMono", "DV-GM1310M", ":/woxsim/cameras/DV-GM1310M.xml", WOX_GIGE_DEVICE, 0x1310D, "V1.3.0",
         "FW 2.6.1 build 20261012", 256 * 1024, 12500},
        {"USB3Color", "DV-UC2010C", ":/woxsim/cameras/DV-UC2010C.xml", WOX_USB_DEVICE, 0x3010C, "V2.0.1",
         "FW 3.1.0 build 20260820", 128 * 1024, 12500},
        {"GigELineScan", "DV-GL4096M", ":/woxsim/cameras/DV-GL4096M.xml", WOX_GIGE_DEVICE, 0x4096D, "V1.1.5",
         "FW 1.9.4 build 20260517", 256 * 1024, 125},
    };
    return *models;
}

const SimModel* findSimModel(const std::string& keyOrName)
{
    for (const SimModel& m : simModels())
        if (keyOrName == m.key || keyOrName == m.modelName)
            return &m;
    return nullptr;
}

}  // namespace sim
}  // namespace wox
