// The GenICam node map over descriptions a camera could send: one whose evaluation could
// not end, or with a register of a length no register of its kind has, is refused at load
// with the reason, before the GenICam engine evaluates any of it; features that read a node
// the description lacks are not available while the rest works; an unusual but valid one
// evaluates; and a category listing itself is entered once.
#include "GenicamNodeMap.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>
#include <map>
#include <vector>

using wox::IntFeature;
using wox::genicam::GenicamNodeMap;

namespace {

// Registers in memory: reads and writes within the block succeed.
class Memory : public wox::genicam::RegisterSpace
{
public:
    bool readRegisters(uint64_t address, uint32_t size, void* buffer) override
    {
        if (address > m_bytes.size() || size > m_bytes.size() - address)
            return false;
        std::memcpy(buffer, m_bytes.data() + address, size);
        return true;
    }
    bool writeRegisters(uint64_t address, uint32_t size, const void* buffer) override
    {
        if (address > m_bytes.size() || size > m_bytes.size() - address)
            return false;
        std::memcpy(m_bytes.data() + address, buffer, size);
        return true;
    }

private:
    std::vector<unsigned char> m_bytes = std::vector<unsigned char>(4096);
};

// A description whose root category lists `rootFeatures`, with `nodes` and a register.
std::string description(const std::string& nodes, const std::string& rootFeatures = "<pFeature>Value</pFeature>")
{
    return "<?xml version=\"1.0\"?><RegisterDescription ModelName=\"M\" VendorName=\"V\" StandardNameSpace=\"None\" "
           "SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" SchemaSubMinorVersion=\"0\" MajorVersion=\"1\" "
           "MinorVersion=\"0\" SubMinorVersion=\"0\" ProductGuid=\"0\" VersionGuid=\"0\">"
           "<Category Name=\"Root\">" + rootFeatures + "</Category>" +
           nodes +
           "<IntReg Name=\"Value_Reg\"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode>"
           "<pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>"
           "<Port Name=\"Device\"/></RegisterDescription>";
}

// `count` formulas, each reading the next `fanOut` times.
std::string fanningFormulas(int count, int fanOut)
{
    std::string nodes = "<Integer Name=\"Value\"><pValue>F0</pValue></Integer>";
    for (int i = 0; i < count; ++i) {
        nodes += "<IntSwissKnife Name=\"F" + std::to_string(i) + "\">";
        std::string formula;
        for (int k = 0; k < fanOut; ++k) {
            const std::string next = i + 1 < count ? "F" + std::to_string(i + 1) : std::string("Value_Reg");
            nodes += "<pVariable Name=\"V" + std::to_string(k) + "\">" + next + "</pVariable>";
            formula += (k ? "+V" : "V") + std::to_string(k);
        }
        nodes += "<Formula>" + formula + "</Formula></IntSwissKnife>";
    }
    return nodes;
}

std::string nested(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<Group>";
    for (int i = 0; i < depth; ++i)
        s += "</Group>";
    return s;
}

// A register of this kind and length, read by "Value".
std::string registerOf(const std::string& kind, const std::string& length)
{
    return "<Integer Name=\"Value\"><pValue>R</pValue></Integer><" + kind + " Name=\"R\"><Address>0</Address><Length>" +
           length + "</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></" + kind + ">";
}

TEST(GenicamNodeMap, DescriptionsWhoseEvaluationCannotEndOrWhoseRegistersCannotBeAreRefusedAtLoad)
{
    const struct {
        const char* name;
        std::string xml;
        const char* reason;
    } cases[] = {
        {"a value that is its own value", description("<Integer Name=\"Value\"><pValue>Value</pValue></Integer>"),
         "lead back"},
        {"two formulas reading each other",
         description("<Integer Name=\"Value\"><pValue>Other</pValue></Integer>"
                     "<IntSwissKnife Name=\"Other\"><pVariable Name=\"V\">Value</pVariable><Formula>V</Formula>"
                     "</IntSwissKnife>"),
         "lead back"},
        {"a feature available when it is available",
         description("<Integer Name=\"Value\"><pIsAvailable>Value</pIsAvailable><pValue>Value_Reg</pValue></Integer>"),
         "lead back"},
        {"an enumeration entry implemented through itself",
         description("<Enumeration Name=\"Value\"><EnumEntry Name=\"E\"><pIsImplemented>E</pIsImplemented>"
                     "<Value>0</Value></EnumEntry><pValue>Value_Reg</pValue></Enumeration>"),
         "lead back"},
        {"40 formulas each reading the next twice", description(fanningFormulas(40, 2)), "more than"},
        {"nested 100 deep", description(nested(100) + "<Integer Name=\"Value\"><pValue>Value_Reg</pValue></Integer>"),
         "deeper than"},
        {"not XML", "<RegisterDescription><Category Name=\"Root\">", "not well-formed"},
        // An integer register of no bytes would read memory nobody wrote; one of 100 MB takes
        // minutes through a control channel.
        {"an integer register of no bytes", description(registerOf("IntReg", "0")), "the IntReg R is 0 bytes long"},
        {"an integer register of nine bytes", description(registerOf("MaskedIntReg", "9")), "MaskedIntReg R is 9 bytes long"},
        {"a float register of three bytes", description(registerOf("FloatReg", "3")), "FloatReg R is 3 bytes long"},
        {"a string register of 100 MB", description(registerOf("StringReg", "0x5F5E100")), "StringReg R is 100000000 bytes long"},
        {"a register of no number of bytes", description(registerOf("Register", "four")), "the Register R is \"four\" bytes long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Memory memory;
        std::string why;
        EXPECT_EQ(GenicamNodeMap::load(c.xml, &memory, &why), nullptr);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST(GenicamNodeMap, FeaturesReadingANodeTheDescriptionLacksAreUnavailableAndTheRestWorks)
{
    // Each case: "Value" reads a node that is not there, in its own way; "Other" reads the
    // register alone; "Sum" reads "Value".
    const struct {
        const char* name;
        std::string nodes;
        const char* lacked;
        const char* between = nullptr;  // a node between "Value" and the one lacked
    } cases[] = {
        {"a value", "<Integer Name=\"Value\"><pValue>Missing</pValue></Integer>", "Missing"},
        {"a formula variable",
         "<IntSwissKnife Name=\"Value\"><pVariable Name=\"X\">Value_Reg</pVariable>"
         "<pVariable Name=\"Y\">Gone</pVariable><Formula>X+Y</Formula></IntSwissKnife>",
         "Gone"},
        {"a register's index",
         "<Integer Name=\"Value\"><pValue>R</pValue></Integer><IntReg Name=\"R\"><Address>0</Address>"
         "<pIndex Offset=\"4\">NoSelector</pIndex><Length>4</Length><AccessMode>RW</AccessMode>"
         "<pPort>Device</pPort></IntReg>",
         "NoSelector", "R"},
        {"a limit", "<Integer Name=\"Value\"><pValue>Value_Reg</pValue><pMax>NoMax</pMax></Integer>", "NoMax"},
        {"its availability", "<Integer Name=\"Value\"><pIsAvailable>NoFlag</pIsAvailable><pValue>Value_Reg</pValue></Integer>",
         "NoFlag"},
        {"an empty reference", "<Integer Name=\"Value\"><pValue> </pValue></Integer>", ""},
    };
    const std::string common =
        "<Integer Name=\"Other\"><pValue>Value_Reg</pValue></Integer>"
        "<IntSwissKnife Name=\"Sum\"><pVariable Name=\"V\">Value</pVariable><Formula>V+1</Formula></IntSwissKnife>";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Memory memory;
        std::string why;
        auto map = GenicamNodeMap::load(
            description(c.nodes + common, "<pFeature>Value</pFeature><pFeature>Other</pFeature><pFeature>Sum</pFeature>"),
            &memory, &why);
        ASSERT_NE(map, nullptr) << why;
        std::map<std::string, std::string> lacking{{"Value", c.lacked}, {"Sum", c.lacked}};
        if (c.between)
            lacking.emplace(c.between, c.lacked);
        EXPECT_EQ(map->lackingNodes(), lacking);
        for (const char* name : {"Value", "Sum"}) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(map->hasNode(name)) << "still listed";
            WOX_XML_AccessMode mode = WOX_AM_RW;
            EXPECT_EQ(map->accessMode(name, true, mode), 0);
            EXPECT_EQ(mode, WOX_AM_NA);
            IntFeature feature{};
            EXPECT_EQ(unsigned(map->getInt(name, feature)), WOX_E_GC_ACCESS) << "read as " << feature.value;
            EXPECT_NE(map->setInt(name, 3), 0);
            int64_t value = -1;
            EXPECT_FALSE(map->readInt(name, value)) << "read as " << value;
            EXPECT_FALSE(map->writeInt(name, 3));
            EXPECT_EQ(map->valueAsString(name), "");
        }
        ASSERT_TRUE(map->writeInt("Value_Reg", 41));
        IntFeature other{};
        EXPECT_EQ(map->getInt("Other", other), 0);
        EXPECT_EQ(other.value, 41);
        const std::vector<std::string> features = map->features();
        EXPECT_EQ(features, (std::vector<std::string>{"Value", "Other", "Sum"}));
    }
}

TEST(GenicamNodeMap, UnusualButValidDescriptionsLoadAndEvaluate)
{
    // Formulas with conditions, hexadecimal constants and shifts, a selector choosing an
    // indexed register, an entry never available, registers of every valid length, a feature
    // named before the nodes it reads, and none of the optional standard features.
    const std::string nodes =
        "<IntSwissKnife Name=\"Value\"><pVariable Name=\"G\">Gain</pVariable><pVariable Name=\"S\">Sel</pVariable>"
        "<Formula>(S = 1) ? ((G &lt;&lt; 4) | 0x0F) : (G &gt; 5 ? G * 2 : 0 - G)</Formula></IntSwissKnife>"
        "<SwissKnife Name=\"Rate\"><pVariable Name=\"P\">Value_Reg</pVariable>"
        "<Formula>(P &gt; 0) ? (1000000.0 / P) : 0</Formula></SwissKnife>"
        "<Enumeration Name=\"Sel\"><EnumEntry Name=\"All\"><Value>0</Value></EnumEntry>"
        "<EnumEntry Name=\"Red\"><Value>1</Value></EnumEntry>"
        "<EnumEntry Name=\"Blue\"><pIsAvailable>Never</pIsAvailable><Value>2</Value></EnumEntry>"
        "<pValue>SelReg</pValue><pSelected>Gain</pSelected></Enumeration>"
        "<Integer Name=\"Never\"><Value>0</Value></Integer>"
        "<Integer Name=\"Gain\"><pValue>GainReg</pValue><Min>0</Min><Max>100</Max></Integer>"
        "<IntReg Name=\"GainReg\"><Address>0x100</Address><pIndex Offset=\"8\">Sel</pIndex><Length>8</Length>"
        "<AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>"
        "<IntReg Name=\"SelReg\"><Address>0x200</Address><Length>1</Length><AccessMode>RW</AccessMode>"
        "<pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>"
        "<FloatReg Name=\"F32\"><Address>0x300</Address><Length>4</Length><AccessMode>RW</AccessMode>"
        "<pPort>Device</pPort><Endianess>LittleEndian</Endianess></FloatReg>"
        "<StringReg Name=\"Text\"><Address>0x400</Address><Length>0x40</Length><AccessMode>RW</AccessMode>"
        "<pPort>Device</pPort></StringReg>";
    Memory memory;
    std::string why;
    auto map = GenicamNodeMap::load(description(nodes, "<pFeature>Value</pFeature><pFeature>Sel</pFeature>"), &memory, &why);
    ASSERT_NE(map, nullptr) << why;
    ASSERT_EQ(map->setEnumByString("Sel", "Red"), 0);
    ASSERT_TRUE(map->writeInt("Gain", 7));
    ASSERT_EQ(map->setEnumByString("Sel", "All"), 0);
    ASSERT_TRUE(map->writeInt("Gain", 9));
    int64_t value = 0;
    ASSERT_TRUE(map->readInt("Value", value));
    EXPECT_EQ(value, 18) << "the gain of All, doubled";
    ASSERT_EQ(map->setEnumByString("Sel", "Red"), 0);
    ASSERT_TRUE(map->readInt("Gain", value));
    EXPECT_EQ(value, 7) << "the selector chooses the register";
    ASSERT_TRUE(map->readInt("Value", value));
    EXPECT_EQ(value, (7 << 4) | 0x0F);
    EXPECT_NE(map->setEnumByString("Sel", "Blue"), 0) << "an entry never available";
    ASSERT_TRUE(map->writeInt("Value_Reg", 40));
    double rate = 0;
    ASSERT_TRUE(map->readFloat("Rate", rate));
    EXPECT_DOUBLE_EQ(rate, 25000.0);
}

TEST(GenicamNodeMap, SharedButFiniteReferencesLoadAndEvaluate)
{
    // Limits that read each other's nodes are no cycle: a value never reads a limit.
    {
        Memory memory;
        std::string why;
        EXPECT_NE(GenicamNodeMap::load(description("<Integer Name=\"Value\"><pValue>Value_Reg</pValue>"
                                                   "<pMax>Other</pMax></Integer>"
                                                   "<Integer Name=\"Other\"><pValue>Value_Reg</pValue>"
                                                   "<pMax>Value</pMax></Integer>"),
                                       &memory, &why),
                  nullptr)
            << why;
    }
    Memory memory;
    std::string why;
    auto map = GenicamNodeMap::load(description(fanningFormulas(6, 2)), &memory, &why);
    ASSERT_NE(map, nullptr) << why;
    ASSERT_TRUE(map->writeInt("Value_Reg", 3));
    int64_t value = 0;
    ASSERT_TRUE(map->readInt("Value", value));
    EXPECT_EQ(value, 3 * 64) << "each of the six formulas doubles the register";
}

TEST(GenicamNodeMap, CategoriesListingThemselvesAreEnteredOnce)
{
    Memory memory;
    std::string why;
    auto map = GenicamNodeMap::load(description("<Category Name=\"Loop\"><pFeature>Loop</pFeature>"
                                                "<pFeature>Back</pFeature><pFeature>Value</pFeature></Category>"
                                                "<Category Name=\"Back\"><pFeature>Loop</pFeature></Category>"
                                                "<Integer Name=\"Value\"><pValue>Value_Reg</pValue></Integer>",
                                                "<pFeature>Loop</pFeature>"),
                                    &memory, &why);
    ASSERT_NE(map, nullptr) << why;
    const std::vector<std::string> names = map->features();
    EXPECT_EQ(names, (std::vector<std::string>{"Loop", "Loop", "Back", "Value", "Loop"}));
}

TEST(GenicamNodeMap, TheSimulatedCamerasDescriptionsLoad)
{
    for (const char* model : {"DV-GC2010C", "DV-GM1310M", "DV-UC2010C", "DV-GL4096M"}) {
        QFile file(QStringLiteral(DORV_CAMERA_XML_DIR "/%1.xml").arg(QLatin1String(model)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << model;
        const QByteArray xml = file.readAll();
        Memory memory;
        std::string why;
        auto map = GenicamNodeMap::load(std::string(xml.constData(), size_t(xml.size())), &memory, &why);
        ASSERT_NE(map, nullptr) << model << ": " << why;
        EXPECT_GT(map->features().size(), 50u) << model;
        EXPECT_TRUE(map->lackingNodes().empty()) << model << ": " << map->lackingNodes().begin()->first << " reads "
                                                 << map->lackingNodes().begin()->second << ", which it lacks";
    }
}

}  // namespace
