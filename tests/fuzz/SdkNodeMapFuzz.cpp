// The camera SDK's GenICam node map (GenicamNodeMap, both camera backends) loading any
// description: refused at once with a reason when it is no GenICam description, and
// otherwise every feature below "Root" is read and written with a status, never a hang
// or a crash; a feature found unusable at load (one whose evaluation could not end among
// them) is never offered.
#include "FuzzSupport.h"
#include "GenicamNodeMap.h"
#include "MemoryRegisters.h"

#include <cstring>
#include <vector>

using wox::FeatureKind;
using wox::genicam::GenicamNodeMap;

namespace {

// The camera's registers.
class Memory : public MemoryRegisters
{
public:
    Memory() : MemoryRegisters(256 * 1024, 0x11) {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Memory memory;
    std::string why;
    auto map = GenicamNodeMap::load(std::string(reinterpret_cast<const char*>(data), size), &memory, &why);
    if (!map) {
        FUZZ_CHECK(!why.empty(), QStringLiteral("refused without a reason"));
        return 0;
    }
    // What the node map found unusable is never offered to a client.
    for (const auto* unusable : {&map->lackingNodes(), &map->faultyNodes()}) {
        for (const auto& entry : *unusable) {
            WOX_XML_AccessMode mode = WOX_AM_RW;
            FUZZ_CHECK(map->accessMode(entry.first.c_str(), true, mode) != WOX_OK || mode == WOX_AM_NA,
                       QString::fromStdString(entry.first + " is not available: " + entry.second));
        }
    }
    const std::vector<std::string> names = map->features();
    FUZZ_CHECK(names.size() <= size, QString::number(names.size()));
    size_t visited = 0;
    for (const std::string& name : names) {
        if (++visited > 64)
            break;
        const char* n = name.c_str();
        WOX_XML_AccessMode mode;
        map->accessMode(n, true, mode);
        map->accessMode(n, false, mode);
        map->valueAsString(n);
        map->registerAddress(n);
        switch (map->kind(n)) {
        case FeatureKind::Integer: {
            wox::IntFeature value;
            if (map->getInt(n, value) == WOX_OK)
                map->setInt(n, value.value);
            break;
        }
        case FeatureKind::Float: {
            wox::FloatFeature value;
            if (map->getFloat(n, value) == WOX_OK)
                map->setFloat(n, value.value);
            break;
        }
        case FeatureKind::Enumeration: {
            wox::EnumFeature value;
            if (map->getEnum(n, value) == WOX_OK)
                map->setEnum(n, value.value);
            map->readEnumEntry(n);
            break;
        }
        case FeatureKind::Boolean: {
            bool value = false;
            if (map->getBool(n, value) == WOX_OK)
                map->setBool(n, !value);
            break;
        }
        case FeatureKind::String: {
            std::string value;
            int64_t maxLength = 0;
            if (map->getString(n, value, maxLength) == WOX_OK)
                map->setString(n, value.c_str());
            break;
        }
        case FeatureKind::Command:
            map->execute(n);
            break;
        default:
            break;
        }
    }
    return 0;
}
