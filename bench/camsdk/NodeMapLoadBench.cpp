// Opening a camera whose GenICam description is large: the SDK's node map load (the checks
// of the text, the GenICam engine's own reading, the feature list) of descriptions of the
// size cameras ship (5 to 10 MB: tens of thousands of features over registers, formulas,
// enumerations, tool tips) and of one huge tool tip. Prints the time of each load (the best
// of a few) and the bytes a millisecond.
#include "GenicamNodeMap.h"
#include "MemoryRegisters.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class Memory : public MemoryRegisters
{
public:
    Memory() : MemoryRegisters(1 << 20) {}
};

std::string header()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><RegisterDescription ModelName=\"M\" VendorName=\"V\" "
           "StandardNameSpace=\"None\" SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" SchemaSubMinorVersion=\"0\" "
           "MajorVersion=\"1\" MinorVersion=\"0\" SubMinorVersion=\"0\" ProductGuid=\"0\" VersionGuid=\"0\">";
}

std::string footer()
{
    return "<Port Name=\"Device\"/></RegisterDescription>";
}

// A camera's features, repeated until the text has `bytes`: each an Integer over its
// register with a limit from a formula, a float converter, an enumeration of eight entries,
// tool tips and descriptions, in categories of a hundred.
std::string cameraLike(size_t bytes)
{
    std::string features;
    std::string nodes;
    int categories = 0;
    for (int i = 0; header().size() + nodes.size() + features.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        if (i % 100 == 0) {
            if (i > 0)
                features += "</Category>";
            features += "<Category Name=\"Group" + std::to_string(categories) + "\">";
            ++categories;
        }
        features += "<pFeature>Int" + n + "</pFeature><pFeature>Real" + n + "</pFeature><pFeature>Mode" + n +
                    "</pFeature>";
        const std::string address = std::to_string((i * 16) % (1 << 19));
        nodes += "<Integer Name=\"Int" + n + "\"><ToolTip>The sensor's setting number " + n +
                 ", in lines of the sensor.</ToolTip><Description>Set before the acquisition starts; read while it "
                 "runs.</Description><Visibility>Expert</Visibility><pValue>IntReg" + n + "</pValue><Min>0</Min>"
                 "<pMax>IntMax" + n + "</pMax><Inc>2</Inc></Integer>"
                 "<IntReg Name=\"IntReg" + n + "\"><Address>" + address + "</Address><Length>4</Length><AccessMode>RW"
                 "</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>"
                 "<IntSwissKnife Name=\"IntMax" + n + "\"><pVariable Name=\"W\">IntReg" + n + "</pVariable><Formula>"
                 "(W &gt; 0) ? (4096 / W) * 2 : 4096</Formula></IntSwissKnife>"
                 "<Converter Name=\"Real" + n + "\"><ToolTip>Microseconds.</ToolTip><pVariable Name=\"K\">IntReg" + n +
                 "</pVariable><FormulaTo>FROM * 10</FormulaTo><FormulaFrom>TO / 10 + K * 0</FormulaFrom><pValue>"
                 "RealReg" + n + "</pValue></Converter>"
                 "<IntReg Name=\"RealReg" + n + "\"><Address>" + std::to_string((i * 16 + 4) % (1 << 19)) +
                 "</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign>"
                 "<Endianess>BigEndian</Endianess></IntReg>"
                 "<Enumeration Name=\"Mode" + n + "\"><ToolTip>How it runs.</ToolTip>";
        for (int e = 0; e < 8; ++e)
            nodes += "<EnumEntry Name=\"Mode" + n + "_" + std::to_string(e) + "\"><Value>" + std::to_string(e) +
                     "</Value></EnumEntry>";
        nodes += "<pValue>ModeReg" + n + "</pValue></Enumeration>"
                 "<IntReg Name=\"ModeReg" + n + "\"><Address>" + std::to_string((i * 16 + 8) % (1 << 19)) +
                 "</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign>"
                 "<Endianess>BigEndian</Endianess></IntReg>";
    }
    std::string root = "<Category Name=\"Root\">";
    for (int c = 0; c < categories; ++c)
        root += "<pFeature>Group" + std::to_string(c) + "</pFeature>";
    root += "</Category>";
    return header() + root + features + "</Category>" + nodes + footer();
}

// One feature with a tool tip of `bytes`.
std::string hugeToolTip(size_t bytes)
{
    return header() + "<Category Name=\"Root\"><pFeature>Tipped</pFeature></Category><Integer Name=\"Tipped\"><ToolTip>" +
           std::string(bytes, 't') + "</ToolTip><pValue>R</pValue></Integer><IntReg Name=\"R\"><Address>0</Address>"
           "<Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign>"
           "<Endianess>LittleEndian</Endianess></IntReg>" + footer();
}

}  // namespace

int main(int argc, char** argv)
{
    // [runs [first letters of the shapes to load]]
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const char* only = argc > 2 ? argv[2] : "";
    const struct {
        const char* name;
        std::function<std::string()> make;
    } shapes[] = {
        {"camera-like, 5 MB", [] { return cameraLike(5u << 20); }},
        {"camera-like, 10 MB", [] { return cameraLike(10u << 20); }},
        {"a 50 MB tool tip", [] { return hugeToolTip(50u << 20); }},
    };
    std::printf("%-22s %10s %10s %10s %12s\n", "description", "bytes", "features", "load ms", "bytes/ms");
    for (const auto& shape : shapes) {
        if (std::strncmp(shape.name, only, std::strlen(only)) != 0)
            continue;
        const std::string xml = shape.make();
        double best = 1e300;
        size_t features = 0;
        for (int r = 0; r < runs; ++r) {
            Memory memory;
            std::string why;
            const auto start = std::chrono::steady_clock::now();
            auto map = wox::genicam::GenicamNodeMap::load(xml, &memory, &why);
            if (!map) {
                std::printf("%-22s refused: %s\n", shape.name, why.c_str());
                return 1;
            }
            features = map->features().size();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            best = std::min(best, ms);
        }
        std::printf("%-22s %10zu %10zu %10.1f %12.0f\n", shape.name, xml.size(), features, best, xml.size() / best);
    }
    return 0;
}
