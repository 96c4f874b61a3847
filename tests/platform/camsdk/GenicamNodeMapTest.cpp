// The GenICam node map over descriptions a camera could send: one whose evaluation could
// not end (a cycle, a fan-out, a chain deeper than the engine's stack), or with a register of
// a length no register of its kind has, is refused at load with the reason, before the
// GenICam engine evaluates any of it; features that read a node the description lacks, or one
// the engine would evaluate to a value the camera never had (a formula it cannot parse, an
// enumeration without entries, a masked register's bits outside it, ...), are not available
// while the rest works; limits and entries a client cannot use give a clear status; unusual
// but valid descriptions evaluate; and a category listing itself is entered once.
#include "GenicamNodeMap.h"
#include "HostileDescriptions.h"
#include "MemoryRegisters.h"

extern "C" {
#include "ArvRegisterDevice.h"
}

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <string>
#include <limits>
#include <map>
#include <memory>
#include <vector>

using wox::IntFeature;
using wox::genicam::GenicamNodeMap;

namespace {

using Memory = MemoryRegisters;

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

// Returns `depth` empty groups inside one another, so nested(2) gives two opening tags followed by
// two closing ones. The text is balanced, which leaves its depth as the only thing to refuse.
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
    // The length is text, not a number, so a caller can pass one that cannot be parsed, such as
    // "four". The kind serves as both the opening and the closing tag. Neither a sign nor a byte
    // order is given.
    return "<Integer Name=\"Value\"><pValue>R</pValue></Integer><" + kind + " Name=\"R\"><Address>0</Address><Length>" +
           length + "</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></" + kind + ">";
}

// `nodes` in a description whose root category lists "Value" and "Other", a feature that
// reads the register alone.
std::unique_ptr<GenicamNodeMap> loadBesideOther(const std::string& nodes, Memory& memory, std::string& why)
{
    // "Other" is the control: it does not depend on the nodes under test, so a caller can show
    // that a fault in "Value" leaves the rest of the map usable. The nodes passed in have to
    // define "Value" themselves.
    return GenicamNodeMap::load(description(nodes + "<Integer Name=\"Other\"><pValue>Value_Reg</pValue></Integer>",
                                            "<pFeature>Value</pFeature><pFeature>Other</pFeature>"),
                                &memory, &why);
}

// Covers texts refused as a whole. This differs from the later tests, where a bad node makes its
// own feature unavailable and the map still loads.
TEST(GenicamNodeMap, TextsThatAreNoGenicamDescriptionAreRefusedAtLoad)
{
    // Each row pairs a text with a fragment of the reason expected for it. A fragment keeps the
    // test independent of the rest of the message, such as a position in the text.
    const struct {
        const char* name;
        std::string xml;
        const char* reason;
    } cases[] = {
        {"nested 100 deep", description(nested(100) + "<Integer Name=\"Value\"><pValue>Value_Reg</pValue></Integer>"),
         "deeper than"},
        {"not XML", "<RegisterDescription><Category Name=\"Root\">", "not well-formed"},
        // Text in an encoding no codec knows: nothing can tell what its bytes say.
        {"a text in an encoding nobody knows",
         std::string(description("<Integer Name=\"Value\"><ToolTip>R\xe9glage</ToolTip><pValue>Value_Reg</pValue>"
                                 "</Integer>"))
             .replace(0, std::strlen("<?xml version=\"1.0\"?>"), "<?xml version=\"1.0\" encoding=\"x-dorv-none\"?>"),
         "not well-formed XML"},
        {"a control character in a Latin-1 text",
         description("<Integer Name=\"Value\"><ToolTip>R\xe9glage\x01</ToolTip><pValue>Value_Reg</pValue></Integer>"),
         "not well-formed XML"},
        // Well-formed XML of another kind: the engine would find no node in it.
        {"a root element of another name",
         std::string(description("<Integer Name=\"Value\"><pValue>Value_Reg</pValue></Integer>"))
             .replace(std::string(description("")).find("RegisterDescription "), std::strlen("RegisterDescription"),
                      "RegisterDescriptio"),
         "its root element is \"RegisterDescriptio\", not RegisterDescription"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Memory memory;
        std::string why;
        // A refusal has two parts that belong together: no map is returned, and `why` is filled
        // in. The map's absence alone would not tell a refusal for the intended reason from one
        // for another.
        EXPECT_EQ(GenicamNodeMap::load(c.xml, &memory, &why), nullptr);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST(GenicamNodeMap, FeaturesReadingANodeTheDescriptionLacksAreUnavailableAndTheRestWorks)
{
    // Each case: "Value" reads a node that is not there, in its own way; "Other" reads the
    // register alone; "Sum" reads "Value".
    const struct {
        // A row names the missing node and, where "Value" reaches it through another node, that
        // node as well, since it lacks the same thing.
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
    // "Sum" never names the missing node. It is there to show that being unavailable passes on
    // through a reference to "Value".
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
        // The map goes from each feature affected to the node that is missing at the end of its
        // references, not to its direct neighbour. For the register index, "Value", "R" and "Sum"
        // are each reported with NoSelector.
        std::map<std::string, std::string> lacking{{"Value", c.lacked}, {"Sum", c.lacked}};
        if (c.between)
            lacking.emplace(c.between, c.lacked);
        EXPECT_EQ(map->lackingNodes(), lacking);
        for (const char* name : {"Value", "Sum"}) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(map->hasNode(name)) << "still listed";
            // Starts as RW so that the NA expected below must come from the call. The status is 0
            // because the question about the node can be answered; it is the answer that says not
            // available.
            WOX_XML_AccessMode mode = WOX_AM_RW;
            EXPECT_EQ(map->accessMode(name, true, mode), 0);
            EXPECT_EQ(mode, WOX_AM_NA);
            IntFeature feature{};
            // The calls with a status and the plain calls returning bool are both checked, since
            // either could let a made-up number through. The start value -1 below would show in
            // the message if the call had stored something.
            EXPECT_EQ(unsigned(map->getInt(name, feature)), WOX_E_GC_ACCESS) << "read as " << feature.value;
            EXPECT_NE(map->setInt(name, 3), 0);
            int64_t value = -1;
            EXPECT_FALSE(map->readInt(name, value)) << "read as " << value;
            EXPECT_FALSE(map->writeInt(name, 3));
            EXPECT_EQ(map->valueAsString(name), "");
        }
        // Writing the register directly and reading it through "Other" shows that the path to the
        // memory still works beside the broken feature.
        ASSERT_TRUE(map->writeInt("Value_Reg", 41));
        IntFeature other{};
        EXPECT_EQ(map->getInt("Other", other), 0);
        EXPECT_EQ(other.value, 41);
        const std::vector<std::string> features = map->features();
        // The list follows the root category and keeps the unavailable features, so a client can
        // show them as existing.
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
    // Starts with zeros, so Sel reads as entry All until the first write to it.
    Memory memory;
    std::string why;
    // The root lists just two features. The other nodes are reached by name or through references,
    // so they need no place in a category.
    auto map = GenicamNodeMap::load(description(nodes, "<pFeature>Value</pFeature><pFeature>Sel</pFeature>"), &memory, &why);
    ASSERT_NE(map, nullptr) << why;
    ASSERT_EQ(map->setEnumByString("Sel", "Red"), 0);
    // The selector decides where Gain is stored: the register lies at 0x100 plus 8 times Sel. With
    // Red (1) the 7 goes to 0x108, and with All (0) the 9 goes to 0x100, so both values exist side
    // by side.
    ASSERT_TRUE(map->writeInt("Gain", 7));
    ASSERT_EQ(map->setEnumByString("Sel", "All"), 0);
    ASSERT_TRUE(map->writeInt("Gain", 9));
    int64_t value = 0;
    ASSERT_TRUE(map->readInt("Value", value));
    // With Sel at 0 the first condition fails, and the gain of 9 exceeds 5, so the second one
    // gives 9 * 2 = 18.
    EXPECT_EQ(value, 18) << "the gain of All, doubled";
    ASSERT_EQ(map->setEnumByString("Sel", "Red"), 0);
    ASSERT_TRUE(map->readInt("Gain", value));
    EXPECT_EQ(value, 7) << "the selector chooses the register";
    ASSERT_TRUE(map->readInt("Value", value));
    // With Sel at 1 the shift applies: 7 << 4 is 112, and or-ing in 0x0F gives 127.
    EXPECT_EQ(value, (7 << 4) | 0x0F);
    EXPECT_NE(map->setEnumByString("Sel", "Blue"), 0) << "an entry never available";
    // The entries available, in the order the description lists them.
    wox::EnumFeature choices;
    ASSERT_EQ(map->getEnum("Sel", choices), 0);
    EXPECT_EQ(choices.available, (std::vector<int64_t>{0, 1}));
    ASSERT_TRUE(map->writeInt("Value_Reg", 40));
    double rate = 0;
    ASSERT_TRUE(map->readFloat("Rate", rate));
    // 1000000.0 / 40 is 25000. The condition P > 0 holds, so the division is the branch taken.
    EXPECT_DOUBLE_EQ(rate, 25000.0);
}

TEST(GenicamNodeMap, SharedButFiniteReferencesLoadAndEvaluate)
{
    // Limits that read each other's nodes are no cycle: a value never reads a limit.
    {
        // This pair has a loop of names, Value to Other by its maximum and back again, but reading
        // either value goes straight to the register. A check that followed limits like values
        // would refuse it.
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
    // Six levels of formulas, each reading the next one twice. The number of paths to the register
    // doubles at each level, to 64, which is finite and small enough to be evaluated.
    auto map = GenicamNodeMap::load(description(dorvtest::fanningFormulas("Value", 6, 2, "Value_Reg")), &memory, &why);
    ASSERT_NE(map, nullptr) << why;
    ASSERT_TRUE(map->writeInt("Value_Reg", 3));
    int64_t value = 0;
    ASSERT_TRUE(map->readInt("Value", value));
    // From 3 the levels give 6, 12, 24, 48, 96 and 192.
    EXPECT_EQ(value, 3 * 64) << "each of the six formulas doubles the register";
}

// Loop lists itself and Back, and Back lists Loop again. A walk that entered a category each time
// it is named would not end.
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
    // A category is listed wherever it is named, but its contents are listed once. The order is
    // level by level: Loop from the root, then Loop, Back and Value from inside Loop, then the
    // Loop named in Back.
    EXPECT_EQ(names, (std::vector<std::string>{"Loop", "Loop", "Back", "Value", "Loop"}));
}

// Declared ahead of its definition because the test of the cameras' descriptions, just below,
// already calls it.
int clientRead(GenicamNodeMap& map, const char* name);

// The model's registers at power-up ("<address> <bytes> <kind> <value>" a line: i, I an
// integer, f, F a float, s a text).
void loadPowerUpRegisters(Memory& memory, const char* model)
{
    // Returns void because the ASSERT macros leave a function with a plain return. They end this
    // helper and not the test, so the caller has to wrap the call to stop as well.
    QFile file(QStringLiteral(DORV_CAMERA_XML_DIR "/%1.defaults").arg(QLatin1String(model)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << model;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // Empty lines, comment lines and lines without the three leading fields are skipped
        // without a word. A line with exactly three fields is kept and has an empty value.
        if (line.isEmpty() || line.startsWith('#') || parts.size() < 3)
            continue;
        bool ok = false;
        // The address is hexadecimal and the length decimal. Only the address sets `ok`, so that
        // is the field the assertion checks.
        const uint64_t address = parts[0].toULongLong(&ok, 16);
        const uint32_t length = parts[1].toUInt();
        ASSERT_TRUE(ok) << line.toStdString();
        // The line was split at blanks, so a text value with blanks in it is put together again
        // from its pieces.
        const QByteArray value = parts.mid(3).join(' ');
        // Filled with zeros up to the register's length, so a shorter value leaves no stray bytes
        // behind it.
        std::vector<char> bytes(length, 0);
        if (parts[2].toLower() == "i") {
            const int64_t v = value.toLongLong();
            // At most 8 bytes are copied, the size of the source, and no more than the register
            // holds. On a little-endian machine the value 300 for a 4-byte register gives the
            // bytes 2C 01 00 00.
            std::memcpy(bytes.data(), &v, std::min<size_t>(length, 8));
        } else if (parts[2].toLower() == "f") {
            const double v = value.toDouble();
            std::memcpy(bytes.data(), &v, std::min<size_t>(length, 8));
        } else {
            // The shorter of the two lengths counts: a text longer than its register is cut and a
            // shorter one is followed by zeros.
            std::memcpy(bytes.data(), value.constData(), std::min<size_t>(length, size_t(value.size())));
        }
        ASSERT_TRUE(memory.writeRegisters(address, length, bytes.data())) << line.toStdString();
    }
}

TEST(GenicamNodeMap, TheSimulatedCamerasDescriptionsLoad)
{
    for (const char* model : {"DV-GC2010C", "DV-GM1310M", "DV-UC2010C", "DV-GL4096M"}) {
        QFile file(QStringLiteral(DORV_CAMERA_XML_DIR "/%1.xml").arg(QLatin1String(model)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << model;
        const QByteArray xml = file.readAll();
        // 1,048,576 bytes, in place of the default size. The writes of the power-up values assert,
        // so a register beyond this would end the test and not be dropped silently.
        Memory memory(size_t(1) << 20);  // every register of the models
        // Without the wrapper, a failed assertion in the helper would end the helper alone, and
        // the description would be tested over half-filled registers.
        ASSERT_NO_FATAL_FAILURE(loadPowerUpRegisters(memory, model));
        std::string why;
        auto map = GenicamNodeMap::load(std::string(xml.constData(), size_t(xml.size())), &memory, &why);
        ASSERT_NE(map, nullptr) << model << ": " << why;
        EXPECT_GT(map->features().size(), 50u) << model;
        // The message dereferences begin(), which is valid only because GoogleTest evaluates the
        // streamed part after the check has failed, when the map has at least one element.
        EXPECT_TRUE(map->lackingNodes().empty()) << model << ": " << map->lackingNodes().begin()->first << " reads "
                                                 << map->lackingNodes().begin()->second << ", which it lacks";
        EXPECT_TRUE(map->faultyNodes().empty()) << model << ": " << map->faultyNodes().begin()->first << " reads "
                                                << map->faultyNodes().begin()->second;
        // Every feature reads at power-up, its limits too (the registers here are all zero: a
        // limit that divided by a register would say so).
        for (const std::string& name : map->features()) {
            const wox::FeatureKind kind = map->kind(name.c_str());
            // Commands must stay out of the read below, because clientRead executes them.
            // Categories, raw registers and other nodes have no typed value, and clientRead would
            // answer -1 for them.
            if (kind == wox::FeatureKind::Command || kind == wox::FeatureKind::Category ||
                kind == wox::FeatureKind::Register || kind == wox::FeatureKind::Other)
                continue;
            WOX_XML_AccessMode mode = WOX_AM_NA;
            ASSERT_EQ(map->accessMode(name.c_str(), true, mode), 0) << model << ": " << name;
            // A feature in any other mode may rightly fail to read in this state, so it is asked
            // for its mode alone.
            if (mode == WOX_AM_RO || mode == WOX_AM_RW) {
                EXPECT_EQ(clientRead(*map, name.c_str()), 0) << model << ": " << name;
            }
        }
    }
}

// What a client gets when it reads a feature of any kind (a command: when it executes one).
int clientRead(GenicamNodeMap& map, const char* name)
{
    // The value itself is thrown away: a caller learns just the status. Kinds without a typed
    // getter give -1, which is neither success nor one of the WOX error codes the tests compare
    // with.
    switch (map.kind(name)) {
    case wox::FeatureKind::Integer: {
        IntFeature f{};
        return map.getInt(name, f);
    }
    case wox::FeatureKind::Float: {
        wox::FloatFeature f{};
        return map.getFloat(name, f);
    }
    case wox::FeatureKind::Enumeration: {
        wox::EnumFeature f{};
        return map.getEnum(name, f);
    }
    case wox::FeatureKind::String: {
        std::string text;
        int64_t maxLength = 0;
        return map.getString(name, text, maxLength);
    }
    case wox::FeatureKind::Boolean: {
        bool on = false;
        return map.getBool(name, on);
    }
    // This branch acts on the camera, so a caller going through features has to leave commands out
    // unless it means to run them.
    case wox::FeatureKind::Command:
        return map.execute(name);
    default:
        return -1;
    }
}

std::string maskedReg(const char* endianess, int length, const std::string& bits)
{
    // `bits` is ready-made XML, either an LSB and MSB pair or a single Bit, so a caller can state
    // an invalid range. In the valid examples of this document a little-endian register has its
    // LSB at or below its MSB, as in 8 to 15, and a big-endian one the other way round, as in LSB
    // 31 and MSB 24.
    return "<Integer Name=\"Value\"><pValue>M</pValue></Integer><MaskedIntReg Name=\"M\"><Address>0x10</Address>"
           "<Length>" + std::to_string(length) + "</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>" + bits +
           "<Sign>Unsigned</Sign><Endianess>" + endianess + "</Endianess></MaskedIntReg>";
}

// These faults lie in the text of the description, so they are found at load, before a register is
// read, and hold as long as the map lives. Faults that depend on register values, such as a
// division by zero, are tested further down and give another status.
TEST(GenicamNodeMap, FeaturesTheEngineWouldEvaluateToMadeUpValuesAreUnavailableWithTheReason)
{
    // Each case: "Value" is, or reads, a node the GenICam engine would read as 0 (or as some
    // other value the camera never had) and report success; "Other" reads the register alone.
    const struct {
        // The reason starts with the node at fault, not with the feature asked about. Where
        // "Value" reads a bad node K, its own reason still begins with "K:", so the log leads to
        // the cause.
        const char* name;
        std::string nodes;
        const char* reason;             // what the log says of "Value"
        const char* between = nullptr;  // a node between "Value" and the one at fault
    } cases[] = {
        {"a formula whose parenthesis never closes",
         "<IntSwissKnife Name=\"Value\"><pVariable Name=\"A\">Value_Reg</pVariable><Formula>(A+</Formula></IntSwissKnife>",
         "Value: the formula \"(A+\" cannot be evaluated: Parsing error (parentheses mismatch)"},
        {"a formula with two operands side by side, read through an integer",
         "<Integer Name=\"Value\"><pValue>K</pValue></Integer><IntSwissKnife Name=\"K\"><pVariable Name=\"A\">Value_Reg"
         "</pVariable><Formula>A 2</Formula></IntSwissKnife>",
         "K: the formula \"A 2\" cannot be evaluated: Parsing error (remaining operands)", "K"},
        {"a function the engine does not know",
         "<SwissKnife Name=\"Value\"><pVariable Name=\"A\">Value_Reg</pVariable><Formula>CUBE(A)</Formula></SwissKnife>",
         "Value: the formula \"CUBE(A)\" cannot be evaluated: Parsing error (unknown variable)"},
        {"a variable the formula does not declare",
         "<SwissKnife Name=\"Value\"><pVariable Name=\"A\">Value_Reg</pVariable><Formula>A+Q</Formula></SwissKnife>",
         "Value: the formula \"A+Q\" cannot be evaluated: Parsing error (unknown variable)"},
        {"three stars", "<IntSwissKnife Name=\"Value\"><pVariable Name=\"A\">Value_Reg</pVariable><Formula>A***2</Formula>"
                        "</IntSwissKnife>",
         "Value: the formula \"A***2\" cannot be evaluated: Parsing error (missing arguments)"},
        {"conditions nested past the engine's stack",
         "<IntSwissKnife Name=\"Value\"><pVariable Name=\"A\">Value_Reg</pVariable><Formula>" +
             [] {
                 // Builds 200 conditions inside one another. With two it would read "A ? A ? 1 : 2
                 // : 2": valid text, so what fails is the depth and not the grammar.
                 std::string f;
                 for (int i = 0; i < 200; ++i)
                     f += "A ? ";
                 f += "1";
                 for (int i = 0; i < 200; ++i)
                     f += " : 2";
                 return f;
             }() +
             "</Formula></IntSwissKnife>",
         "cannot be evaluated: Parsing error (stack overflow)"},
        {"a converter's formula back to the feature",
         "<Converter Name=\"Value\"><FormulaTo>FROM*2</FormulaTo><FormulaFrom>TO*</FormulaFrom><pValue>Value_Reg</pValue>"
         "</Converter>",
         "Value: the formula \"TO*\" cannot be evaluated: Parsing error (missing arguments)"},
        {"a converter without the formula to the register",
         "<IntConverter Name=\"Value\"><FormulaFrom>TO</FormulaFrom><pValue>Value_Reg</pValue></IntConverter>",
         "Value: it has no FormulaTo"},
        {"a float whose minimum is not a number",
         "<Float Name=\"Value\"><Value>1.5</Value><Min>nan</Min><Max>10</Max></Float>", "Value: its Min is not a number"},
        {"a float whose maximum is minus infinity",
         "<Float Name=\"Value\"><Value>1.5</Value><Min>0</Min><Max>-INF</Max></Float>", "Value: its Max is -infinite"},
        {"an integer whose maximum is a word",
         "<Integer Name=\"Value\"><pValue>Value_Reg</pValue><Max>ten</Max></Integer>", "Value: its Max \"ten\" is no number"},
        {"an enumeration without entries", "<Enumeration Name=\"Value\"><pValue>Value_Reg</pValue></Enumeration>",
         "Value: it has no entries"},
        {"a command without its value", "<Command Name=\"Value\"><pValue>Value_Reg</pValue></Command>",
         "Value: it has no CommandValue"},
        {"a command without a register", "<Command Name=\"Value\"><CommandValue>1</CommandValue></Command>",
         "Value: it has no pValue to write"},
        {"a string register of no bytes",
         "<StringReg Name=\"Value\"><Address>0x10</Address><Length>0</Length><AccessMode>RW</AccessMode>"
         "<pPort>Device</pPort></StringReg>",
         "Value: it is 0 bytes long"},
        {"a little-endian masked register whose LSB is above its MSB",
         maskedReg("LittleEndian", 4, "<LSB>7</LSB><MSB>3</MSB>"), "M: its LSB 7 lies beyond its MSB 3", "M"},
        {"a big-endian masked register whose LSB is below its MSB",
         maskedReg("BigEndian", 4, "<LSB>24</LSB><MSB>31</MSB>"), "M: its LSB 24 lies beyond its MSB 31", "M"},
        {"a masked register's bits past its two bytes", maskedReg("LittleEndian", 2, "<LSB>8</LSB><MSB>70</MSB>"),
         "M: its MSB \"70\" is no bit of its 2 bytes", "M"},
        {"a masked register's single bit past it", maskedReg("LittleEndian", 4, "<Bit>32</Bit>"),
         "M: its Bit \"32\" is no bit of its 4 bytes", "M"},
        {"a structure entry's bits past the structure's register",
         "<StructReg Comment=\"S\"><Address>0x10</Address><Length>1</Length><AccessMode>RW</AccessMode>"
         "<pPort>Device</pPort><Endianess>LittleEndian</Endianess>"
         "<StructEntry Name=\"Value\"><LSB>4</LSB><MSB>11</MSB></StructEntry></StructReg>",
         "Value: its MSB \"11\" is no bit of its 1 bytes"},
        {"a structure of a byte order of no kind",
         "<StructReg Comment=\"S\"><Address>0x10</Address><Length>4</Length><AccessMode>RW</AccessMode>"
         "<pPort>Device</pPort><Endianess>Sideways</Endianess>"
         "<StructEntry Name=\"Value\"><LSB>0</LSB><MSB>7</MSB></StructEntry></StructReg>",
         "StructReg at line 1: its Endianess \"Sideways\" is no byte order", "StructReg at line 1"},
        {"a byte order of no kind",
         "<Integer Name=\"Value\"><pValue>R</pValue></Integer><IntReg Name=\"R\"><Address>0x10</Address><Length>4</Length>"
         "<AccessMode>RW</AccessMode><pPort>Device</pPort><Endianess>MiddleEndian</Endianess></IntReg>",
         "R: its Endianess \"MiddleEndian\" is no byte order", "R"},
        {"a sign of no kind",
         "<Integer Name=\"Value\"><pValue>R</pValue></Integer><IntReg Name=\"R\"><Address>0x10</Address><Length>4</Length>"
         "<AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Maybe</Sign></IntReg>",
         "R: its Sign \"Maybe\" is neither Signed nor Unsigned", "R"},
        {"an indexed address past 64 bits",
         "<Integer Name=\"Value\"><pValue>R</pValue></Integer><Integer Name=\"Index\"><Value>1</Value></Integer>"
         "<IntReg Name=\"R\"><Address>0x7FFFFFFFFFFFFFF0</Address><pIndex Offset=\"0x100\">Index</pIndex>"
         "<Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>",
         "R: its Address \"0x7FFFFFFFFFFFFFF0\" and index Offset \"0x100\" pass the last address", "R"},
    };
    // The same checks run for each row whatever kind "Value" has, so they use clientRead, which
    // picks the getter by kind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Memory memory;
        std::string why;
        auto map = loadBesideOther(c.nodes, memory, why);
        ASSERT_NE(map, nullptr) << why;
        // A node that is there but wrong is reported as faulty, not as lacking; the two maps are
        // kept apart.
        EXPECT_TRUE(map->lackingNodes().empty());
        // Asserted, because at() below throws if "Value" has no entry.
        ASSERT_EQ(map->faultyNodes().count("Value"), 1u);
        const std::string reason = map->faultyNodes().at("Value");
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // The exact size shows that the fault does not spread: it covers "Value" and, where there
        // is one, the node between, but neither "Other" nor Value_Reg.
        EXPECT_EQ(map->faultyNodes().size(), c.between ? 2u : 1u);
        if (c.between) {
            EXPECT_EQ(map->faultyNodes().count(c.between), 1u);
        }
        WOX_XML_AccessMode mode = WOX_AM_RW;
        EXPECT_EQ(map->accessMode("Value", true, mode), 0);
        EXPECT_EQ(mode, WOX_AM_NA);
        // The status is the one for a feature that is not available, so a client need not know
        // about faulty descriptions to handle it.
        EXPECT_EQ(unsigned(clientRead(*map, "Value")), WOX_E_GC_ACCESS);
        int64_t value = -1;
        EXPECT_FALSE(map->readInt("Value", value)) << "read as " << value;
        EXPECT_EQ(map->valueAsString("Value"), "");
        // After all the refusals the register can still be written, and "Other" reads the new
        // value from it.
        ASSERT_TRUE(map->writeInt("Value_Reg", 41));
        IntFeature other{};
        EXPECT_EQ(map->getInt("Other", other), 0);
        EXPECT_EQ(other.value, 41);
        EXPECT_EQ(map->features(), (std::vector<std::string>{"Value", "Other"}));
    }
}

TEST(GenicamNodeMap, OddLimitsAndEntriesGiveAClearStatusNeverAValueTheCameraCannotHold)
{
    // Limits the client cannot use, entries that share a value or that their register cannot hold.
    const std::string nodes =
        "<Integer Name=\"Backwards\"><pValue>Value_Reg</pValue><Min>10</Min><Max>5</Max></Integer>"
        "<Integer Name=\"NoStep\"><pValue>Value_Reg</pValue><Min>0</Min><Max>100</Max><Inc>0</Inc></Integer>"
        "<Float Name=\"Unbounded\"><pValue>F64</pValue><Min>-INF</Min><Max>INF</Max></Float>"
        "<Float Name=\"Stored\"><pValue>F64</pValue><Min>0</Min><Max>100</Max></Float>"
        "<FloatReg Name=\"F64\"><Address>0x20</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>"
        "<Endianess>LittleEndian</Endianess></FloatReg>"
        "<Enumeration Name=\"Mode\"><EnumEntry Name=\"Off\"><Value>0</Value></EnumEntry>"
        "<EnumEntry Name=\"Huge\"><Value>300</Value></EnumEntry>"
        "<EnumEntry Name=\"Hidden\"><pIsAvailable>Never</pIsAvailable><Value>1</Value></EnumEntry>"
        "<EnumEntry Name=\"Shown\"><Value>1</Value></EnumEntry><pValue>Byte</pValue></Enumeration>"
        "<Integer Name=\"Never\"><Value>0</Value></Integer>"
        "<IntReg Name=\"Byte\"><Address>0x30</Address><Length>1</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>"
        "<Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>";
    // Shared by all the checks below, which run in order on one map: a value written in one block
    // is still in the registers for the next.
    Memory memory;
    std::string why;
    auto map = GenicamNodeMap::load(description(nodes), &memory, &why);
    ASSERT_NE(map, nullptr) << why;
    // A limit that makes no sense is not a fault of the node: the feature stays available, and the
    // limit is dealt with when it is used.
    EXPECT_TRUE(map->faultyNodes().empty()) << map->faultyNodes().begin()->second;

    // With a minimum of 10 and a maximum of 5 no number fits. Reading still succeeds, while each
    // write is refused, including 5 and 10, the limits themselves.
    IntFeature backwards{};
    EXPECT_EQ(map->getInt("Backwards", backwards), 0);
    for (int64_t v : {5, 7, 10})
        EXPECT_EQ(unsigned(map->setInt("Backwards", v)), WOX_E_GC_RANGE) << v;

    IntFeature noStep{};
    ASSERT_EQ(map->getInt("NoStep", noStep), 0);
    // An increment of 0 is given out as 1, so a client that divides by it or steps with it gets a
    // usable number. The write of 37 then passes like any whole number from 0 to 100.
    EXPECT_EQ(noStep.inc, 1);
    EXPECT_EQ(map->setInt("NoStep", 37), 0);
    ASSERT_EQ(map->getInt("NoStep", noStep), 0);
    EXPECT_EQ(noStep.value, 37);

    wox::FloatFeature unbounded{};
    ASSERT_EQ(map->getFloat("Unbounded", unbounded), 0);
    // Infinite limits come out as the largest finite doubles, so a client can compare and print
    // them as ordinary numbers.
    EXPECT_EQ(unbounded.min, -std::numeric_limits<double>::max());
    EXPECT_EQ(unbounded.max, std::numeric_limits<double>::max());
    EXPECT_EQ(map->setFloat("Unbounded", 2.5e10), 0);
    ASSERT_EQ(map->getFloat("Unbounded", unbounded), 0);
    EXPECT_EQ(unbounded.value, 2.5e10);
    // The register holds no number: the value is not read as one.
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    // Written straight into the memory, past the node map, since the aim is a register that
    // already holds such bytes when the feature is read.
    ASSERT_TRUE(memory.writeRegisters(0x20, 8, &notANumber));
    wox::FloatFeature stored{};
    EXPECT_NE(map->getFloat("Stored", stored), 0) << "read as " << stored.value;

    wox::EnumFeature mode{};
    ASSERT_EQ(map->getEnum("Mode", mode), 0);
    // Sorted because the check is about which values are offered, not about their order.
    std::sort(mode.available.begin(), mode.available.end());
    // Value 1 appears once although two entries have it: Hidden is never available and Shown is.
    // The 300 of Huge is past 255, the most an unsigned byte holds.
    EXPECT_EQ(mode.available, (std::vector<int64_t>{0, 1})) << "300 does not fit the byte";
    // Refused by number and by name alike. Cut to a byte, 300 would be stored as 44, a value no
    // entry has, so the check that follows looks at the byte through its entry.
    EXPECT_EQ(unsigned(map->setEnum("Mode", 300)), WOX_E_GC_RANGE);
    EXPECT_EQ(unsigned(map->setEnumByString("Mode", "Huge")), WOX_E_GC_RANGE);
    EXPECT_EQ(map->readEnumEntry("Mode"), "Off") << "the byte was left alone";
    // The name decides which of the two entries with value 1 is meant, so the unavailable Hidden
    // does not block Shown.
    EXPECT_EQ(map->setEnumByString("Mode", "Shown"), 0) << "the available entry of value 1";
    ASSERT_EQ(map->getEnum("Mode", mode), 0);
    EXPECT_EQ(mode.value, 1);
}

TEST(GenicamNodeMap, LongChainsLongFormulasAndLongTextsEndWithinTheStack)
{
    // The engine evaluates a chain of nodes by recursion: one of thousands would overflow the
    // stack on the first read. Not available; a long but real chain evaluates.
    {
        // The description itself loads, for its text is in order. What is refused is the
        // evaluation, so the feature counts as faulty with the depth of its references as the
        // reason.
        Memory memory;
        std::string why;
        auto map = GenicamNodeMap::load(description(dorvtest::formulaChain("Value", 20000, "Value_Reg")), &memory, &why);
        ASSERT_NE(map, nullptr) << why;
        IntFeature value{};
        EXPECT_EQ(unsigned(map->getInt("Value", value)), WOX_E_GC_ACCESS);
        ASSERT_EQ(map->faultyNodes().count("Value"), 1u);
        EXPECT_NE(map->faultyNodes().at("Value").find("references deep"), std::string::npos)
            << map->faultyNodes().at("Value");
        // The register at the end of the chain is one step away when read by its own name, so it
        // keeps working.
        ASSERT_TRUE(map->writeInt("Value_Reg", 5));
        int64_t held = 0;
        ASSERT_TRUE(map->readInt("Value_Reg", held));
        EXPECT_EQ(held, 5);
    }
    {
        Memory memory;
        std::string why;
        auto map = GenicamNodeMap::load(description(dorvtest::formulaChain("Value", 200, "Value_Reg")), &memory, &why);
        ASSERT_NE(map, nullptr) << why;
        ASSERT_TRUE(map->writeInt("Value_Reg", 5));
        IntFeature value{};
        ASSERT_EQ(map->getInt("Value", value), 0);
        // Each of the 200 formulas adds 1 to what it reads, so 5 arrives as 205. The exact sum
        // shows that no link was left out.
        EXPECT_EQ(value.value, 205);
    }
    // A formula nested a hundred thousand parentheses deep, and a description of 50 MB (a
    // tool tip of them): both load and read.
    const std::string deep = std::string(100000, '(') + "A*3" + std::string(100000, ')');
    // The 50 << 20 characters are 52,428,800 bytes in one text node. The feature that carries them
    // is an ordinary one, so reading it shows that the length of a text has no bearing on its
    // node.
    const std::string longText =
        "<Integer Name=\"Tipped\"><ToolTip>" + std::string(size_t(50) << 20, 't') + "</ToolTip><pValue>Value_Reg</pValue></Integer>";
    Memory memory;
    std::string why;
    auto map = GenicamNodeMap::load(
        description("<IntSwissKnife Name=\"Value\"><pVariable Name=\"A\">Value_Reg</pVariable><Formula>" + deep +
                        "</Formula></IntSwissKnife>" + longText,
                    "<pFeature>Value</pFeature><pFeature>Tipped</pFeature>"),
        &memory, &why);
    ASSERT_NE(map, nullptr) << why;
    ASSERT_TRUE(map->writeInt("Value_Reg", 7));
    IntFeature value{};
    ASSERT_EQ(map->getInt("Value", value), 0);
    // The parentheses change nothing about the formula: 7 * 3 is 21, read through 100,000 levels
    // of them.
    EXPECT_EQ(value.value, 21);
    ASSERT_EQ(map->getInt("Tipped", value), 0);
    EXPECT_EQ(value.value, 7);
}

TEST(GenicamNodeMap, FormulasReadTheirValueAndAConditionThatGuardsADivisionKeepsItsMeaning)
{
    // Each formula as an IntSwissKnife (in integers) and as a SwissKnife (in doubles), A being
    // the register. The engine evaluates both branches of a condition: a division by zero in
    // the branch not taken would read the whole formula as 0.
    const struct {
        // The formulas are escaped for XML because they are pasted into the description as they
        // stand. The last check of the loop looks for the same escaped form in the map's text.
        const char* formula;
        int64_t a;
        // The two results differ where an integer division drops a remainder. A / 2 * 2 with 7 is
        // 3 * 2 = 6 in integers but 7 in doubles, and 1 / A with 4 is 0 against 0.25.
        int64_t integer;  // what the IntSwissKnife reads
        double real;      // what the SwissKnife reads
    } cases[] = {
        {"A + 2 * 3", 4, 10, 10},
        {"(A + 2) * 3", 4, 18, 18},
        {"A - 3 - 2", 10, 5, 5},
        {"A / 3", 7, 2, 7.0 / 3},
        {"A / 2 * 2", 7, 6, 7},
        {"A % 3", 7, 1, 1},
        {"A ** 2 + 1", 3, 10, 10},
        {"-A ** 2", 3, 9, 9},
        {"A &lt;&lt; 2 | 1", 3, 13, 13},
        {"A &amp; 6 ^ 3", 5, 7, 7},
        {"A = 4 &amp;&amp; A &lt;&gt; 5", 4, 1, 1},
        {"A &gt; 3 || A &lt; 0", 2, 0, 0},
        {"A &gt;= 4 = 1", 4, 1, 1},
        {"0x10 + A", 1, 17, 17},
        {"SGN(A - 10)", 4, -1, -1},
        {"(A &gt; 0) ? (70 / A) : 0", 7, 10, 10},
        {"A ? 1 : 2", 0, 2, 2},
        {"1 ? 2 : 3 ? 4 : 5", 0, 2, 2},
        {"A ? 2 : A ? 4 : 5", 0, 5, 5},
        {"A + 1 ? 7 : 8", 0, 7, 7},
        // Conditions guarding a division.
        {"(A &gt; 0) ? (1 / A) : 5", 0, 5, 5},
        {"(A &gt; 0) ? (1 / A) : 5", 4, 0, 0.25},
        {"A &gt; 0 ? 1 / A : 5", 0, 5, 5},
        {"(A = 0) ? 5 : (7 % A)", 0, 5, 5},
        {"(A = 0) ? 5 : (7 % A)", 4, 3, 3},
        {"A = 0 ? 100 : (A &gt; 10 ? 1000 / A : 10 / (A - 5))", 0, 100, 100},
        {"A = 0 ? 100 : (A &gt; 10 ? 1000 / A : 10 / (A - 5))", 20, 50, 50},
        {"A = 0 ? 100 : (A &gt; 10 ? 1000 / A : 10 / (A - 5))", 6, 10, 10},
        {"A = 5 ? 1 : (A &gt; 0 ? 100 / (A - 5) : 2)", 5, 1, 1},
        {"2 * ((A &gt; 0) ? SGN(12 / A) : 3) + 1", 0, 7, 7},
        {"(A = 0 ? 1 : 60 / A) + (A = 0 ? 2 : 120 / A)", 0, 3, 3},
        // The engine cuts a condition to an integer: A / 2 is 0.5 and takes the second branch.
        {"(A / 2) ? 10 / (A - 1) : 3", 1, 3, 3},
    };
    // The rows also fix how operators bind. -A ** 2 with 3 is 9, so the sign applies before the
    // power, and A & 6 ^ 3 with 5 is (5 & 6) ^ 3 = 4 ^ 3 = 7, so the bitwise and comes first.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.formula) + " with A = " + std::to_string(c.a));
        Memory memory;
        std::string why;
        // Both nodes are in one description over one register, so a single write sets A for the
        // integer and the double evaluation.
        auto map = GenicamNodeMap::load(
            description("<IntSwissKnife Name=\"Value\"><pVariable Name=\"A\">Value_Reg</pVariable><Formula>" +
                            std::string(c.formula) + "</Formula></IntSwissKnife>"
                            "<SwissKnife Name=\"Real\"><pVariable Name=\"A\">Value_Reg</pVariable><Formula>" +
                            std::string(c.formula) + "</Formula></SwissKnife>",
                        "<pFeature>Value</pFeature><pFeature>Real</pFeature>"),
            &memory, &why);
        ASSERT_NE(map, nullptr) << why;
        // A formula with a guarded division must not be marked as faulty at load: whether it
        // divides by zero is a matter of the value of A.
        EXPECT_TRUE(map->faultyNodes().empty()) << map->faultyNodes().begin()->second;
        ASSERT_TRUE(map->writeInt("Value_Reg", c.a));
        IntFeature integer{};
        ASSERT_EQ(map->getInt("Value", integer), 0);
        EXPECT_EQ(integer.value, c.integer);
        // Starts at -1, which no row expects, so a call that reports success without storing a
        // value fails the comparison.
        double real = -1;
        ASSERT_TRUE(map->readFloat("Real", real));
        EXPECT_DOUBLE_EQ(real, c.real);
        // The client's text is the camera's.
        EXPECT_NE(map->text().find(c.formula), std::string::npos);
    }
}

// The node map of a description that has no node at fault, what it tells the SDK log in `notes`.
std::unique_ptr<GenicamNodeMap> loadWithNotes(const std::string& xml, Memory& memory, std::vector<std::string>& notes)
{
    // The log callback keeps a reference to `notes`, and the map works on `memory`, so both have
    // to outlive the map's use. The callback is set after loading, so `notes` collects what later
    // reads and writes report.
    std::string why;
    auto map = GenicamNodeMap::load(xml, &memory, &why);
    EXPECT_NE(map, nullptr) << why;
    // EXPECT does not leave the function, so a failed load comes this far and has to be kept from
    // being dereferenced. Callers get the null pointer and assert on it.
    if (map) {
        EXPECT_TRUE(map->faultyNodes().empty()) << map->faultyNodes().begin()->second;
        map->setEvaluationLog([&notes](const std::string& note) { notes.push_back(note); });
    }
    return map;
}

// A formula node reading the register as A.
std::string formulaNode(const char* kind, const std::string& name, const std::string& formula)
{
    // The formula goes into the XML unchanged, so a caller has to escape characters such as >
    // itself. The variable is named A in each of these nodes.
    return "<" + std::string(kind) + " Name=\"" + name + "\"><pVariable Name=\"A\">Value_Reg</pVariable><Formula>" +
           formula + "</Formula></" + kind + ">";
}

// Unlike a faulty formula, one that divides by zero stays available. The failure belongs to the
// single read, gives the generic error instead of the access one, and is gone with the next
// register value that allows a result.
TEST(GenicamNodeMap, AFormulaThatDividesByZeroOnTheWayItTakesIsNoValue)
{
    // The engine reads a formula that divides by zero as 0, and says nothing: a made-up
    // value a client would show and save. Whether it divides by zero depends on the values
    // read, so the read fails (and says which formula), and reads again once it does not.
    // "Value" is read; A is the register.
    const struct {
        const char* what;
        std::string nodes;
        // The same formula often appears twice, once with a divisor of 0 and once without, so that
        // a map refusing every division would fail as well.
        int64_t a;
        bool divides;     // the read fails
        double value;     // else what it reads
        const char* why;  // the formula the note names
    } cases[] = {
        {"an integer formula", formulaNode("IntSwissKnife", "Value", "70 / A"), 0, true, 0, "Value"},
        {"an integer formula", formulaNode("IntSwissKnife", "Value", "70 / A"), 7, false, 10, ""},
        {"a remainder", formulaNode("IntSwissKnife", "Value", "70 % A"), 0, true, 0, "Value"},
        {"a float formula", formulaNode("SwissKnife", "Value", "1 / A"), 0, true, 0, "Value"},
        {"a float formula", formulaNode("SwissKnife", "Value", "1 / A"), 4, false, 0.25, ""},
        {"a division that gives 0", formulaNode("IntSwissKnife", "Value", "0 / A"), 5, false, 0, ""},
        {"a division by a number", formulaNode("IntSwissKnife", "Value", "A / 8 + A % 0x10"), 0, false, 0, ""},
        {"a division by the number 0", formulaNode("IntSwissKnife", "Value", "A = 7 ? 1 : A / 0x0"), 5, true, 0, "Value"},
        {"a division by a power of a number", formulaNode("SwissKnife", "Value", "1 / 2 ** A"), 0, false, 1, ""},
        {"a condition that takes the dividing branch",
         formulaNode("IntSwissKnife", "Value", "(A &gt;= 0) ? (70 / A) : 5"), 0, true, 0, "Value"},
        {"a condition that does not", formulaNode("IntSwissKnife", "Value", "(A &gt; 0) ? (70 / A) : 5"), 0, false, 5,
         ""},
        {"a named expression", "<IntSwissKnife Name=\"Value\"><pVariable Name=\"A\">Value_Reg</pVariable>"
                               "<Expression Name=\"D\">70 / A</Expression><Formula>D + 1</Formula></IntSwissKnife>",
         0, true, 0, "Value"},
        // A converter's FormulaFrom reads its pValue as TO.
        {"a converter", "<IntConverter Name=\"Value\"><FormulaTo>70 / FROM</FormulaTo><FormulaFrom>70 / TO</FormulaFrom>"
                        "<pValue>Value_Reg</pValue></IntConverter>",
         0, true, 0, "Value"},
        {"a float converter's variable",
         "<Float Name=\"Value\"><pValue>C</pValue></Float><Converter Name=\"C\"><pVariable Name=\"A\">Value_Reg"
         "</pVariable><FormulaTo>FROM * A</FormulaTo><FormulaFrom>TO / A</FormulaFrom><pValue>K</pValue></Converter>"
         "<Integer Name=\"K\"><Value>3</Value></Integer>",
         0, true, 0, "C"},
        {"a value that reads the formula", "<Integer Name=\"Value\"><pValue>K</pValue></Integer>" +
                                               formulaNode("IntSwissKnife", "K", "70 / A"),
         0, true, 0, "K"},
        {"a formula that reads the formula",
         "<IntSwissKnife Name=\"Value\"><pVariable Name=\"K\">K</pVariable><Formula>K + 5</Formula></IntSwissKnife>" +
             formulaNode("IntSwissKnife", "K", "70 / A"),
         0, true, 0, "K"},
        {"a formula that reads the formula", 
         "<IntSwissKnife Name=\"Value\"><pVariable Name=\"K\">K</pVariable><Formula>K + 5</Formula></IntSwissKnife>" +
             formulaNode("IntSwissKnife", "K", "70 / A"),
         7, false, 15, ""},
        {"an enumeration", "<Enumeration Name=\"Value\"><EnumEntry Name=\"Zero\"><Value>0</Value></EnumEntry>"
                           "<EnumEntry Name=\"Ten\"><Value>10</Value></EnumEntry><pValue>K</pValue></Enumeration>" +
                               formulaNode("IntSwissKnife", "K", "70 / A"),
         0, true, 0, "K"},
        {"an enumeration", "<Enumeration Name=\"Value\"><EnumEntry Name=\"Zero\"><Value>0</Value></EnumEntry>"
                           "<EnumEntry Name=\"Ten\"><Value>10</Value></EnumEntry><pValue>K</pValue></Enumeration>" +
                               formulaNode("IntSwissKnife", "K", "70 / A"),
         7, false, 10, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " with A = " + std::to_string(c.a));
        Memory memory;
        std::vector<std::string> notes;
        auto map = loadWithNotes(description(c.nodes), memory, notes);
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(map->writeInt("Value_Reg", c.a));
        // Read before the typed calls, while the register holds the row's value. It is judged
        // after the switch, when the register has still not been changed.
        const std::string text = map->valueAsString("Value");
        // Each kind has its own getter with a status and its own plain reader, and a made-up 0
        // could get out through either, so both are asked.
        switch (map->kind("Value")) {
        case wox::FeatureKind::Integer: {
            IntFeature value{};
            const int status = map->getInt("Value", value);
            int64_t own = -1;
            if (c.divides) {
                // The generic error says that the feature exists and is readable but gave no value
                // this time.
                EXPECT_EQ(unsigned(status), WOX_E_GC_GENERIC) << "read as " << value.value;
                EXPECT_FALSE(map->readInt("Value", own)) << "read as " << own;
            } else {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(value.value, int64_t(c.value));
                EXPECT_TRUE(map->readInt("Value", own));
                EXPECT_EQ(own, int64_t(c.value));
            }
            break;
        }
        case wox::FeatureKind::Float: {
            wox::FloatFeature value{};
            const int status = map->getFloat("Value", value);
            double own = -1;
            if (c.divides) {
                EXPECT_EQ(unsigned(status), WOX_E_GC_GENERIC) << "read as " << value.value;
                EXPECT_FALSE(map->readFloat("Value", own)) << "read as " << own;
            } else {
                EXPECT_EQ(status, 0);
                EXPECT_DOUBLE_EQ(value.value, c.value);
            }
            break;
        }
        case wox::FeatureKind::Enumeration: {
            wox::EnumFeature value{};
            const int status = map->getEnum("Value", value);
            if (c.divides) {
                EXPECT_EQ(unsigned(status), WOX_E_GC_GENERIC) << "read as " << value.value;
                // A made-up 0 would be a real entry here, Zero, and so could not be told from a
                // true reading; the empty name is the sign of no value.
                EXPECT_EQ(map->readEnumEntry("Value"), "") << "read as an entry";
            } else {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(value.value, int64_t(c.value));
                // The one enumeration row that does not divide by zero reads 70 / 7 = 10, hence
                // the fixed name.
                EXPECT_EQ(map->readEnumEntry("Value"), "Ten");
            }
            break;
        }
        default:
            ADD_FAILURE() << "Value is of no kind read here";
        }
        // The text a feature file saves: none when there is no value.
        EXPECT_EQ(text.empty(), c.divides) << text;
        if (c.divides) {
            EXPECT_FALSE(notes.empty());
            // Several reads were made, so there may be several notes, and each has to name the
            // formula that divides. For a value read through K that is K, not "Value".
            for (const std::string& note : notes)
                EXPECT_NE(note.find(std::string(c.why) + " divides by zero"), std::string::npos) << note;
            // Once the register no longer makes it divide by zero, the feature reads again.
            ASSERT_TRUE(map->writeInt("Value_Reg", 7));
            // With 7 in the register no row divides by zero: 70 / A gives 10, and the formula with
            // the literal zero takes its other branch, as its condition is A = 7.
            EXPECT_FALSE(map->valueAsString("Value").empty());
        } else {
            // A read that succeeds must leave the log empty, also when its formula has a dividing
            // branch that was not taken.
            for (const std::string& note : notes)
                ADD_FAILURE() << note;
        }
    }
}

TEST(GenicamNodeMap, AWriteAConverterWouldDivideByZeroIsRefusedAndTheRegisterKeepsItsValue)
{
    // The engine writes 0 to the register when a converter's FormulaTo divides by zero, and
    // reports success. The register holds 5; "Value" is written 0, then 7.
    const struct {
        const char* what;
        std::string nodes;
        // Both rows expect 70 / 7 = 10. The second one takes its 70 from another node, and its
        // converter sits behind a Float, so the check has to reach through a reference.
        int64_t written;  // what the register holds after "Value" is written 7
    } cases[] = {
        {"an integer converter", "<IntConverter Name=\"Value\"><FormulaTo>70 / FROM</FormulaTo><FormulaFrom>TO"
                                 "</FormulaFrom><pValue>Value_Reg</pValue></IntConverter>",
         10},
        {"a value over a float converter",
         "<Float Name=\"Value\"><pValue>C</pValue></Float><Converter Name=\"C\"><pVariable Name=\"K\">K</pVariable>"
         "<FormulaTo>K / FROM</FormulaTo><FormulaFrom>TO</FormulaFrom><pValue>Value_Reg</pValue></Converter>"
         "<Integer Name=\"K\"><Value>70</Value></Integer>",
         10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Memory memory;
        std::string why;
        auto map = GenicamNodeMap::load(description(c.nodes), &memory, &why);
        ASSERT_NE(map, nullptr) << why;
        std::vector<std::string> notes;
        map->setEvaluationLog([&](const std::string& note) { notes.push_back(note); });
        // A start value that differs from 0 and from the expected 10, so a register cleared by the
        // refused write would show.
        ASSERT_TRUE(map->writeInt("Value_Reg", 5));
        // The setter has to match the kind of "Value": the first row is an integer feature, the
        // second a float one.
        const bool real = map->kind("Value") == wox::FeatureKind::Float;
        // A range error, because it is the value written that cannot be converted: another value
        // goes through, as the write of 7 below shows. The plain writer has to refuse it too.
        EXPECT_EQ(unsigned(real ? map->setFloat("Value", 0) : map->setInt("Value", 0)), WOX_E_GC_RANGE);
        EXPECT_FALSE(real ? map->writeFloat("Value", 0) : map->writeInt("Value", 0));
        int64_t held = -1;
        ASSERT_TRUE(map->readInt("Value_Reg", held));
        EXPECT_EQ(held, 5);
        ASSERT_FALSE(notes.empty());
        // The note gives the value that went in as FROM, so the log shows which write was refused
        // and not just which formula.
        EXPECT_NE(notes.front().find("divides by zero with FROM = 0"), std::string::npos) << notes.front();
        EXPECT_EQ(real ? map->setFloat("Value", 7) : map->setInt("Value", 7), 0);
        ASSERT_TRUE(map->readInt("Value_Reg", held));
        EXPECT_EQ(held, c.written);
    }
}

TEST(GenicamNodeMap, ARegisterWhoseLengthANodeGivesIsReadOnlyAtALengthARegisterOfItsKindHas)
{
    // The engine makes a buffer of the length a register's pLength reads before it reads the
    // register: of -1 bytes (or a terabyte) it ends the program, of 100 MB it reads 100 MB
    // through the camera's control channel. L is the length, read from the register at 0x100.
    const struct {
        const char* what;
        std::string nodes;
        // The smallest check that the refusal depends on the length alone: the same map has to
        // work once the length is this one.
        int64_t good;  // a length the register may have
    } cases[] = {
        {"an integer register", "<Integer Name=\"Value\"><pValue>R</pValue></Integer><IntReg Name=\"R\"><Address>0"
                                "</Address><pLength>L</pLength><AccessMode>RW</AccessMode><pPort>Device</pPort>"
                                "<Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>",
         4},
        {"a float register", "<Float Name=\"Value\"><pValue>R</pValue></Float><FloatReg Name=\"R\"><Address>0</Address>"
                             "<pLength>L</pLength><AccessMode>RW</AccessMode><pPort>Device</pPort>"
                             "<Endianess>LittleEndian</Endianess></FloatReg>",
         8},
        {"a string register", "<StringReg Name=\"Value\"><Address>0</Address><pLength>L</pLength><AccessMode>RW"
                              "</AccessMode><pPort>Device</pPort></StringReg>",
         16},
    };
    // Signed and 8 bytes wide, so that -1 and 1 << 40 can be stored and read back as they are. It
    // lies at 0x100, clear of the registers at address 0 whose length it gives.
    const std::string length = "<Integer Name=\"L\"><pValue>LReg</pValue></Integer><IntReg Name=\"LReg\"><Address>0x100"
                               "</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>"
                               "<Sign>Signed</Sign><Endianess>LittleEndian</Endianess></IntReg>";
    for (const auto& c : cases) {
        // Besides the three extreme lengths, 9 is just one more than the 8 bytes of an integer or
        // a double, so the limit for numbers is tested close to its edge.
        for (const int64_t bad : {int64_t(-1), int64_t(1) << 40, int64_t(100000000), int64_t(9)}) {
            SCOPED_TRACE(std::string(c.what) + " of " + std::to_string(bad) + " bytes");
            if (bad == 9 && c.good == 16)
                continue;  // a string may have nine bytes
            Memory memory;
            std::string why;
            auto map = GenicamNodeMap::load(description(c.nodes + length), &memory, &why);
            ASSERT_NE(map, nullptr) << why;
            std::vector<std::string> notes;
            map->setEvaluationLog([&](const std::string& note) { notes.push_back(note); });
            // The length is set after loading. When the text was checked the length register held
            // something else, so the check must be made on each use and not once at load.
            ASSERT_TRUE(map->writeInt("LReg", bad));
            WOX_XML_AccessMode mode = WOX_AM_RW;
            // Not even the access mode is given while the length is impossible, and the status is
            // the generic one: the fault lies in a value read, not in the description.
            EXPECT_EQ(unsigned(map->accessMode("Value", true, mode)), WOX_E_GC_GENERIC);
            IntFeature integer{};
            wox::FloatFeature real{};
            std::string text;
            int64_t maxLength = 0;
            const wox::FeatureKind kind = map->kind("Value");
            // The variables are declared for all three kinds, but one getter runs, chosen by the
            // kind of "Value".
            const int status = kind == wox::FeatureKind::Integer ? map->getInt("Value", integer)
                               : kind == wox::FeatureKind::Float ? map->getFloat("Value", real)
                                                                 : map->getString("Value", text, maxLength);
            EXPECT_EQ(unsigned(status), WOX_E_GC_GENERIC);
            EXPECT_EQ(map->valueAsString("Value"), "");
            EXPECT_FALSE(map->writeFromString("Value", "1"));
            // Four calls failed up to this point, the mode, the typed read, the text and the write
            // from text, yet the log has a single note.
            ASSERT_EQ(notes.size(), 1u) << "each register named once";
            // For the string row "Value" is the register itself; in the other two it is an Integer
            // or Float reading the register R.
            const std::string named = kind == wox::FeatureKind::String ? "Value" : "R";
            EXPECT_NE(notes.front().find(named + " is " + std::to_string(bad) + " bytes long (its pLength L)"),
                      std::string::npos)
                << notes.front();
            // A length the register may have: it reads.
            ASSERT_TRUE(map->writeInt("LReg", c.good));
            EXPECT_EQ(map->accessMode("Value", true, mode), 0);
            EXPECT_EQ(mode, WOX_AM_RW);
            // Written and read back as text, which works for all three kinds: the integer, the
            // float and the string each come back as "1".
            EXPECT_TRUE(map->writeFromString("Value", "1"));
            EXPECT_EQ(map->valueAsString("Value"), "1");
        }
    }
}

// The tool tip of the first node of this kind in the text, as an XML reader reads it.
QString toolTipOf(const std::string& text)
{
    // Works on the bytes, so the reader decodes them by the declaration the text carries. A
    // declaration that did not match the bytes would show as a wrong tip or as an error.
    QXmlStreamReader reader(QByteArray::fromStdString(text));
    // readNextStartElement returns false at an end tag too, not just at the end of the document,
    // so the second condition keeps the loop going until the reader is really done.
    while (reader.readNextStartElement() || !reader.atEnd()) {
        if (reader.isStartElement() && reader.name() == QLatin1String("ToolTip"))
            return reader.readElementText();
        // Errors and a missing tip come back as texts in parentheses, so the comparison in the
        // caller fails and shows the reason in its message.
        if (reader.hasError())
            return QStringLiteral("(%1)").arg(reader.errorString());
        if (!reader.isStartElement())
            reader.readNext();
    }
    return QStringLiteral("(no tool tip)");
}

TEST(GenicamNodeMap, DescriptionsInAnEightBitEncodingKeepEveryFeatureAndReadAsTheySay)
{
    // Cameras ship descriptions made with Windows tools: a Latin-1 or Windows-1252 text that
    // says so, says nothing, or says it is UTF-8. The engine would stop at the first such
    // byte (before "Value" and the rest). Every feature stays, the text reads as it means.
    const std::string latin1 = "R\xe9glage \xb5s, 40 \xb0" "C";
    // The literal is split before the C because C is a hexadecimal digit: "\xb0C" in one piece
    // would be read as a single, longer escape.
    const QString meant = QString::fromUtf8("R\xc3\xa9glage \xc2\xb5s, 40 \xc2\xb0" "C");
    const struct {
        const char* name;
        const char* declaration;  // "" when the text has none
        // The tip is in raw bytes as the camera would send them, and `read` is the same text as
        // characters. The bytes 0x80 and 0x96 tell the two encodings apart: in Windows-1252 they
        // are the euro sign and a dash, while in Latin-1 they are control characters.
        std::string tip;
        QString read;
    } cases[] = {
        {"Latin-1 that says nothing", "", latin1, meant},
        {"Latin-1 that says so", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", latin1, meant},
        {"Latin-1 that says it is UTF-8", "<?xml version='1.0' encoding='utf-8'?>", latin1, meant},
        {"Windows-1252 that says nothing", "<?xml version=\"1.0\"?>", "5 \x80 \x96 " + latin1,
         QString::fromUtf8("5 \xe2\x82\xac \xe2\x80\x93 ") + meant},
        {"Windows-1252 that says so", "<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?>",
         "\x80 " + latin1, QString::fromUtf8("\xe2\x82\xac ") + meant},
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", meant.toStdString(), meant},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tip appears twice, in front of the pValue the feature needs, so a reader stopping at
        // the first odd byte would lose the register reference as well.
        std::string xml = description("<Integer Name=\"Value\"><ToolTip>" + c.tip + "</ToolTip><DisplayName>" + c.tip +
                                      "</DisplayName><pValue>Value_Reg</pValue></Integer>");
        // Swaps the declaration that description() puts first for the row's own. An empty one
        // removes it, and the text then begins with its root element.
        xml.replace(0, std::strlen("<?xml version=\"1.0\"?>"), c.declaration);
        Memory memory;
        std::string why;
        auto map = GenicamNodeMap::load(xml, &memory, &why);
        ASSERT_NE(map, nullptr) << why;
        EXPECT_TRUE(map->faultyNodes().empty());
        EXPECT_TRUE(map->lackingNodes().empty());
        // The feature list and the value read below show that the nodes behind the odd bytes
        // survived, not just that the text was accepted.
        EXPECT_EQ(map->features(), std::vector<std::string>{"Value"});
        ASSERT_TRUE(map->writeInt("Value_Reg", 7));
        IntFeature value{};
        ASSERT_EQ(map->getInt("Value", value), 0);
        EXPECT_EQ(value.value, 7);
        // The text a client reads: UTF-8 that says so (or says nothing), the tip as meant.
        EXPECT_EQ(toolTipOf(map->text()), c.read);
        // The text given out is UTF-8, so a declaration still naming the old encoding would make a
        // client decode it wrongly.
        EXPECT_EQ(map->text().find("ISO-8859-1"), std::string::npos);
        EXPECT_EQ(map->text().find("windows-1252"), std::string::npos);
        // A note is expected exactly when the text had to be converted. In this table that leaves
        // the last row, the one already in UTF-8, as the only one without a note.
        EXPECT_EQ(map->textNote().empty(), c.read == meant && c.tip == meant.toStdString());
        if (c.tip == meant.toStdString()) {
            EXPECT_EQ(map->text(), xml) << "a UTF-8 text is taken as it is";
        }
    }
}

// The text in UTF-16 or UTF-32 (`bits` a character) of that byte order, with a byte order
// mark or without.
std::string wide(const QString& text, int bits, bool littleEndian, bool marked)
{
    std::string out;
    // For 32 bits a pair of surrogates has to become one code, which toUcs4 does. For 16 bits the
    // pair stays as two units, each written out by itself.
    QVector<uint> codes = bits == 32 ? text.toUcs4() : QVector<uint>();
    if (bits == 16) {
        for (const QChar c : text)
            codes.append(c.unicode());
    }
    // The mark is added as an ordinary code, so it gets the byte order of the text: FF FE at the
    // start of little-endian UTF-16, FE FF for big-endian.
    if (marked)
        codes.prepend(0xFEFF);
    for (const uint code : codes) {
        // The bytes are laid out with the highest first; 16-bit units use the last two, and
        // little-endian output reverses the unit. The code 0x66DD gives 66 DD in big-endian and DD
        // 66 in little-endian UTF-16.
        const char bytes[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
        const std::string unit = bits == 32 ? std::string(bytes, 4) : std::string(bytes + 2, 2);
        out += littleEndian ? std::string(unit.rbegin(), unit.rend()) : unit;
    }
    return out;
}

TEST(GenicamNodeMap, DescriptionsInUtf16OrUtf32ReadAsTheirByteOrderMarkOrDeclarationSays)
{
    // Some cameras' tools write descriptions in UTF-16, or UTF-32. Read as the byte order mark
    // says (or, without one, as a UTF-16 text's declaration says), the text reaches a client as
    // UTF-8 saying so; one that tells its encoding neither way (a UTF-32 text without a mark)
    // is refused with the reason. The tool tip has a character past 16 bits (a pair of
    // surrogates) and Chinese.
    const QString tip = QString::fromUtf8("\xe6\x9b\x9d\xe5\x85\x89 \xc2\xb5s \xf0\x9d\x92\xae");
    // The fixed declaration is cut off, so that each row can put its own in front, or none. The
    // tip passes through UTF-8 on the way, and the result is a string of characters that wide()
    // encodes as the row asks.
    const QString body = QString::fromStdString(description("<Integer Name=\"Value\"><ToolTip>" + tip.toStdString() +
                                                            "</ToolTip><pValue>Value_Reg</pValue></Integer>"))
                             .mid(int(std::strlen("<?xml version=\"1.0\"?>")));
    const QString utf16Declared = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
    const QString utf32Declared = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-32\"?>");
    const QString plain = QStringLiteral("<?xml version=\"1.0\"?>");
    const QString latin1 = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    const struct {
        const char* name;
        int bits;
        QString declaration;
        bool littleEndian;
        bool marked;
        // The reasons are compared in full, not by a fragment, since they tell a user what was
        // recognised and what was missing.
        const char* refused;  // "" when the text reads
    } cases[] = {
        {"little-endian with a byte order mark", 16, plain, true, true, ""},
        {"big-endian with a byte order mark", 16, plain, false, true, ""},
        {"little-endian with a byte order mark, declared", 16, utf16Declared, true, true, ""},
        {"big-endian with a byte order mark, declared", 16, utf16Declared, false, true, ""},
        {"big-endian declared with its order", 16, QStringLiteral("<?xml version='1.0' encoding='UTF-16BE'?>"), false,
         false, ""},
        {"little-endian declared, no byte order mark", 16, utf16Declared, true, false, ""},
        {"without a byte order mark or a declaration", 16, QString(), true, false,
         "a text of 16 bits a character (UTF-16LE by its first character) with neither a byte order mark nor a "
         "declaration saying so"},
        {"without a byte order mark, its declaration naming no encoding", 16, plain, false, false,
         "a text of 16 bits a character (UTF-16BE by its first character) with neither a byte order mark nor a "
         "declaration saying so"},
        {"with a byte order mark, declared Latin-1", 16, latin1, true, true,
         "a text of 16 bits a character (UTF-16LE) whose declaration says it is ISO-8859-1"},
        {"little-endian with a byte order mark", 32, plain, true, true, ""},
        {"big-endian with a byte order mark", 32, plain, false, true, ""},
        {"little-endian with a byte order mark, declared", 32, utf32Declared, true, true, ""},
        {"big-endian with a byte order mark, without a declaration", 32, QString(), false, true, ""},
        {"little-endian without a byte order mark", 32, utf32Declared, true, false,
         "a text of 32 bits a character (UTF-32LE by its first character) without a byte order mark"},
        {"big-endian without a byte order mark", 32, plain, false, false,
         "a text of 32 bits a character (UTF-32BE by its first character) without a byte order mark"},
        {"with a byte order mark, declared Latin-1", 32, latin1, false, true,
         "a text of 32 bits a character (UTF-32BE) whose declaration says it is ISO-8859-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in UTF-" + std::to_string(c.bits));
        // A camera's memory past the text reads as zeros.
        const std::string xml = wide(c.declaration + body, c.bits, c.littleEndian, c.marked) + std::string(9, '\0');
        // The nine zero bytes at the end are no whole number of 16-bit or 32-bit units, so the
        // conversion also has to cope with a partial unit after the text.
        Memory memory;
        std::string why;
        auto map = GenicamNodeMap::load(xml, &memory, &why);
        // A refused text ends its row here, since there is no map to ask. The rest of the loop is
        // for texts that load.
        if (*c.refused != '\0') {
            EXPECT_EQ(map, nullptr);
            EXPECT_EQ(why, c.refused);
            continue;
        }
        ASSERT_NE(map, nullptr) << why;
        EXPECT_EQ(map->features(), std::vector<std::string>{"Value"});
        ASSERT_TRUE(map->writeInt("Value_Reg", 7));
        IntFeature value{};
        ASSERT_EQ(map->getInt("Value", value), 0);
        EXPECT_EQ(value.value, 7);
        EXPECT_EQ(toolTipOf(map->text()), tip);
        // The name without a byte order, as both UTF-16 and UTF-16BE contain it, so one search
        // covers each declaration used in the table.
        const std::string encoding = "UTF-" + std::to_string(c.bits);
        EXPECT_EQ(map->text().find(encoding), std::string::npos) << "the text says what it is no longer";
        // The zeros after the text must be gone as well, or a client would find them at the end of
        // its XML.
        EXPECT_EQ(map->text().find('\0'), std::string::npos);
        // rfind with position 0 can match at the very start alone, so this asks whether the text
        // begins with the given string. With a mark left in front it would not.
        EXPECT_EQ(map->text().rfind(c.declaration.isEmpty() ? "<RegisterDescription" : "<?xml", 0), 0u)
            << "no byte order mark before the text";
        // The note names the encoding with its byte order even where the declaration said just
        // UTF-16, so it must come from what was found in the bytes.
        EXPECT_NE(map->textNote().find(encoding + (c.littleEndian ? "LE" : "BE")), std::string::npos)
            << map->textNote();
    }
}

TEST(GenicamNodeMap, OddButValidDescriptionsKeepEveryFeature)
{
    // What cameras in the field ship and the engine evaluates right: none of it is at fault.
    // The register at 0x10 holds the bytes 11 22 33 44, Value_Reg holds 7.
    const struct {
        // The counterpart of the table of faults: a check made too strict would take one of these
        // features away from a working camera.
        const char* name;
        std::string nodes;
        int64_t value;  // what "Value" reads
    } cases[] = {
        {"a power", "<IntSwissKnife Name=\"Value\"><pVariable Name=\"A\">Value_Reg</pVariable><Formula>A**2</Formula>"
                    "</IntSwissKnife>",
         49},
        {"a constant and a named expression",
         "<IntSwissKnife Name=\"Value\"><pVariable Name=\"A\">Value_Reg</pVariable><Constant Name=\"K\">3</Constant>"
         "<Expression Name=\"D\">A*K</Expression><Formula>D+1</Formula></IntSwissKnife>",
         22},
        {"a division guarded by a condition",
         "<IntSwissKnife Name=\"Value\"><pVariable Name=\"A\">Value_Reg</pVariable><Formula>(A &gt; 0) ? (70 / A) : 0"
         "</Formula></IntSwissKnife>",
         10},
        // The engine evaluates both branches: the division by zero it meets is no fault of the text.
        {"a division by zero that its condition rules out",
         "<IntSwissKnife Name=\"Value\"><pVariable Name=\"A\">Value_Reg</pVariable><Formula>(A = A) ? 0 : 1 / (A - A)"
         "</Formula></IntSwissKnife>",
         0},
        {"a converter", "<IntConverter Name=\"Value\"><FormulaTo>FROM/2</FormulaTo><FormulaFrom>TO*2</FormulaFrom>"
                        "<pValue>Value_Reg</pValue></IntConverter>",
         14},
        {"a big-endian masked register counting bits from the most significant",
         maskedReg("BigEndian", 4, "<LSB>31</LSB><MSB>24</MSB>"), 0x44},
        {"a little-endian masked register", maskedReg("LittleEndian", 4, "<LSB>8</LSB><MSB>15</MSB>"), 0x22},
        {"a single bit", maskedReg("LittleEndian", 4, "<Bit>0</Bit>"), 1},
        {"a structure entry", "<StructReg Comment=\"S\"><Address>0x10</Address><Length>4</Length><AccessMode>RW"
                              "</AccessMode><pPort>Device</pPort><Endianess>LittleEndian</Endianess>"
                              "<StructEntry Name=\"Value\"><LSB>16</LSB><MSB>23</MSB></StructEntry>"
                              "<StructEntry Name=\"Next\"><Bit>0</Bit></StructEntry></StructReg>",
         0x33},
        {"an indexed register", "<Integer Name=\"Value\"><pValue>R</pValue></Integer><Integer Name=\"Index\"><Value>2"
                                "</Value></Integer><IntReg Name=\"R\"><Address>0x0C</Address><pIndex Offset=\"2\">Index"
                                "</pIndex><Length>2</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>"
                                "<Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>",
         0x1122},
        {"a selector naming the port and a node that is not there as what it selects",
         "<Integer Name=\"Value\"><pValue>Value_Reg</pValue><pSelected>Device</pSelected><pSelected>Nowhere</pSelected>"
         "</Integer>",
         7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Memory memory;
        // The masked rows read these bytes in different ways. Little-endian bits 8 to 15 are the
        // second byte, 0x22, and bits 16 to 23 the third, 0x33; big-endian bits 31 to 24 are the
        // last byte, 0x44.
        const unsigned char bytes[] = {0x11, 0x22, 0x33, 0x44};
        ASSERT_TRUE(memory.writeRegisters(0x10, 4, bytes));
        std::string why;
        // The indexed register lies at 0x0C plus 2 times 2, which is 0x10. Read there as two
        // big-endian bytes it gives 0x1122.
        auto map = GenicamNodeMap::load(description(c.nodes), &memory, &why);
        ASSERT_NE(map, nullptr) << why;
        EXPECT_TRUE(map->faultyNodes().empty()) << map->faultyNodes().begin()->second;
        // For the rows that read Value_Reg, 7 gives 7 ** 2 = 49, 7 * 3 + 1 = 22, 70 / 7 = 10 and,
        // through the converter, 7 * 2 = 14.
        ASSERT_TRUE(map->writeInt("Value_Reg", 7));
        IntFeature value{};
        ASSERT_EQ(map->getInt("Value", value), 0);
        EXPECT_EQ(value.value, c.value);
    }

    // A command whose value a node holds, and a tool tip in Latin-1 of a text that says so.
    std::string xml = description("<Command Name=\"Value\"><pValue>Value_Reg</pValue><pCommandValue>Key</pCommandValue>"
                                  "<ToolTip>R\xe9glage \xb5s</ToolTip></Command><Integer Name=\"Key\"><Value>5</Value>"
                                  "</Integer>");
    // The tip is in Latin-1 bytes, so the declaration has to say so for this text to be one that
    // describes itself correctly.
    xml.replace(0, std::strlen("<?xml version=\"1.0\"?>"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    Memory memory;
    std::string why;
    auto map = GenicamNodeMap::load(xml, &memory, &why);
    ASSERT_NE(map, nullptr) << why;
    EXPECT_TRUE(map->faultyNodes().empty()) << map->faultyNodes().begin()->second;
    // The command has no fixed value of its own: it takes 5 from Key when it runs and writes that
    // to the register.
    EXPECT_EQ(map->execute("Value"), 0);
    int64_t written = 0;
    ASSERT_TRUE(map->readInt("Value_Reg", written));
    EXPECT_EQ(written, 5);
}

// What a client gets when it writes `value` to a feature of any kind (a string: that many
// characters; a command: when it executes it).
int clientWrite(GenicamNodeMap& map, const char* name, int64_t value)
{
    // The setter is picked by kind and its status handed back; the test judges it. A kind without
    // a setter gives -1.
    switch (map.kind(name)) {
    case wox::FeatureKind::Integer:
        return map.setInt(name, value);
    case wox::FeatureKind::Float:
        return map.setFloat(name, double(value));
    case wox::FeatureKind::Enumeration:
        return map.setEnum(name, value);
    case wox::FeatureKind::String:
        // Here the value is a length, so it must not be negative: converted to size_t, that would
        // ask for an enormous string.
        return map.setString(name, std::string(size_t(value), 'x').c_str());
    case wox::FeatureKind::Command:
        return map.execute(name);
    default:
        return -1;
    }
}

// An integer register of the description's port: 4 bytes, little-endian.
std::string intRegAt(const char* name, const char* address, const char* length = "4")
{
    // Address and length are inserted as text, so a row can give an address such as -16 that no
    // number type for addresses would allow.
    return "<IntReg Name=\"" + std::string(name) + "\"><Address>" + address + "</Address><Length>" + length +
           "</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign>"
           "<Endianess>LittleEndian</Endianess></IntReg>";
}

// A float register of the description's port: 8 bytes, little-endian.
std::string floatRegAt(const char* name, const char* address)
{
    // Eight bytes make it a double, which the tests fill by copying a double's bytes straight into
    // the memory.
    return "<FloatReg Name=\"" + std::string(name) + "\"><Address>" + address + "</Address><Length>8</Length>"
           "<AccessMode>RW</AccessMode><pPort>Device</pPort><Endianess>LittleEndian</Endianess></FloatReg>";
}

TEST(GenicamNodeMap, HostileDescriptionsOpenAndOnlyTheFeatureAtFaultFails)
{
    // Descriptions as broken as cameras in the field ship them, and worse: those the
    // real-camera backend meets too, and more. Each opens; "Value" gives the status of its
    // case when read and when written, "Other" (the register alone) works, and nothing crashes
    // or reads memory it should not. R (at 0x10) holds 0, Z (at 0x30) holds 0, FR (at 0x20)
    // holds a float that is no number.
    constexpr unsigned kAccess = WOX_E_GC_ACCESS;
    // The codes divide the cases: access for a description wrong in its text, generic for a value
    // or place that fails when used, range for a written value that cannot be accepted.
    constexpr unsigned kGeneric = WOX_E_GC_GENERIC;
    constexpr unsigned kRange = WOX_E_GC_RANGE;
    const std::string r = intRegAt("R", "0x10");
    const std::string z = intRegAt("Z", "0x30");
    const std::string fr = floatRegAt("FR", "0x20");
    std::vector<dorvtest::HostileDescription> cases =
        dorvtest::hostileDescriptions({"Value", "Value_Reg", "0x10", "LittleEndian"});
    // A row gives the status expected of a read, the value to write and the status expected of
    // that write. The two can differ: the register holding no number fails to read but takes a 1,
    // which replaces the bad bytes.
    const dorvtest::HostileDescription own[] = {
        // Evaluations that could not end.
        {"a formula reading itself", "<IntSwissKnife Name=\"Value\"><pVariable Name=\"X\">Value</pVariable>"
                                     "<Formula>X+1</Formula></IntSwissKnife>",
         kAccess, 1, kAccess},
        {"a feature available when it is available",
         "<Integer Name=\"Value\"><pIsAvailable>Value</pIsAvailable><pValue>R</pValue></Integer>" + r, kAccess, 1, kAccess},
        {"a maximum read through a cycle",
         "<Integer Name=\"Value\"><pValue>R</pValue><pMax>L</pMax></Integer><IntSwissKnife Name=\"L\"><pVariable "
         "Name=\"X\">L2</pVariable><Formula>X</Formula></IntSwissKnife><Integer Name=\"L2\"><pValue>L</pValue></Integer>" +
             r,
         kAccess, 1, kAccess},
        // Nodes the description lacks, or names no node can have.
        {"a maximum that is no node", "<Integer Name=\"Value\"><pValue>R</pValue><pMax>NoMax</pMax></Integer>" + r,
         kAccess, 1, kAccess},
        {"an empty name", "<Integer Name=\"Value\"><pValue></pValue></Integer><IntReg Name=\"\"><Address>0x10</Address>"
                          "<Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>",
         kAccess, 1, kAccess},
        // Registers of lengths and places no register has.
        {"an integer register of 100 MB", registerOf("MaskedIntReg", "100000000"), kAccess, 1, kAccess},
        {"a float register of three bytes", registerOf("FloatReg", "3"), kAccess, 1, kAccess},
        {"a register of no number of bytes", registerOf("IntReg", "four"), kAccess, 1, kAccess},
        {"a register whose length a node gives as -1",
         "<Integer Name=\"Value\"><pValue>N</pValue></Integer><IntReg Name=\"N\"><Address>0x10</Address><pLength>L"
         "</pLength><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg><Integer Name=\"L\"><Value>-1</Value>"
         "</Integer>",
         kGeneric, 1, kGeneric},
        {"a register at a negative address", "<Integer Name=\"Value\"><pValue>N</pValue></Integer>" + intRegAt("N", "-16"),
         kGeneric, 1, kGeneric},
        {"a masked register's bits past its bytes", maskedReg("LittleEndian", 2, "<LSB>8</LSB><MSB>70</MSB>"), kAccess, 1,
         kAccess},
        {"a string register without a terminating zero, written past its length",
         "<StringReg Name=\"Value\"><Address>0x48</Address><Length>8</Length><AccessMode>RW</AccessMode>"
         "<pPort>Device</pPort></StringReg>",
         0, 9, kRange, 's'},
        // Numbers no feature can have.
        {"a minimum past 64 bits", "<Integer Name=\"Value\"><pValue>R</pValue><Min>-99999999999999999999</Min></Integer>" + r,
         kAccess, 1, kAccess},
        {"a float of infinite value", "<Float Name=\"Value\"><Value>INF</Value></Float>", kAccess, 1, kAccess, 'f'},
        {"a float register holding no number", "<Float Name=\"Value\"><pValue>FR</pValue></Float>" + fr, kGeneric, 1, 0,
         'f'},
        {"a float whose minimum is above its maximum",
         "<Float Name=\"Value\"><pValue>F</pValue><Min>10</Min><Max>5</Max></Float>" + floatRegAt("F", "0x60"),
         0, 7, kRange, 'f'},
        {"an increment past the whole range",
         "<Integer Name=\"Value\"><pValue>R</pValue><Min>0</Min><Max>100</Max><Inc>1000</Inc></Integer>" + r, 0, 50,
         kRange},
        // Limits and values that divide by zero.
        {"a float minimum that divides by zero",
         "<Float Name=\"Value\"><pValue>F</pValue><pMin>M</pMin></Float><SwissKnife Name=\"M\"><pVariable "
         "Name=\"D\">Z</pVariable><Formula>1 / D</Formula></SwissKnife>" + floatRegAt("F", "0x60") + z,
         kGeneric, 1, kGeneric, 'f'},
        {"a converter that divides by zero both ways",
         "<IntConverter Name=\"Value\"><FormulaTo>100 / FROM</FormulaTo><FormulaFrom>100 / TO</FormulaFrom>"
         "<pValue>Z</pValue></IntConverter>" + z,
         kGeneric, 0, kRange},
        // Entries, commands and formulas the engine would make values up for.
        {"an enumeration without entries", "<Enumeration Name=\"Value\"><pValue>R</pValue></Enumeration>" + r, kAccess, 0,
         kAccess, 'e'},
        {"a command without its value", "<Command Name=\"Value\"><pValue>R</pValue></Command>" + r, kAccess, 0, kAccess,
         'c'},
        {"a formula the engine cannot parse",
         "<IntSwissKnife Name=\"Value\"><pVariable Name=\"A\">R</pVariable><Formula>(A+</Formula></IntSwissKnife>" + r,
         kAccess, 1, kAccess},
    };
    // The shared descriptions and these run through the same loop, so each of them has to define a
    // feature called "Value" and leave "Other" alone.
    cases.insert(cases.end(), std::begin(own), std::end(own));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Memory memory;
        const double notANumber = std::numeric_limits<double>::quiet_NaN();
        ASSERT_TRUE(memory.writeRegisters(0x20, 8, &notANumber));
        ASSERT_TRUE(memory.writeRegisters(0x48, 10, "ABCDEFGHIJ"));
        std::string why;
        auto map = loadBesideOther(c.nodes, memory, why);
        ASSERT_NE(map, nullptr) << why;
        EXPECT_EQ(map->features(), (std::vector<std::string>{"Value", "Other"}));
        EXPECT_EQ(unsigned(clientRead(*map, "Value")), c.read);
        WOX_XML_AccessMode mode = WOX_AM_RW;
        const int modeStatus = map->accessMode("Value", true, mode);
        // A feature with the access error must be not available by its mode and have its reason in
        // exactly one of the two maps, which is what the sum of the counts says.
        if (c.read == kAccess) {
            EXPECT_EQ(modeStatus, 0);
            EXPECT_EQ(mode, WOX_AM_NA);
            EXPECT_EQ(map->faultyNodes().count("Value") + map->lackingNodes().count("Value"), 1u);
        }
        // The second condition picks rows by their description, so renaming a row can switch this
        // check off for it.
        if (c.read == kAccess || std::strstr(c.what, "no number")) {
            EXPECT_EQ(map->valueAsString("Value"), "") << "a feature file would save it";
        }
        // The write comes after the reads because, where it is accepted, it changes the register
        // and with it what a read would give.
        EXPECT_EQ(unsigned(clientWrite(*map, "Value", c.written)), c.write);
        // The rest of the camera works.
        ASSERT_TRUE(map->writeInt("Value_Reg", 41));
        IntFeature other{};
        ASSERT_EQ(map->getInt("Other", other), 0);
        EXPECT_EQ(other.value, 41);
        // The control feature is also written, since a fault that spoiled writing alone would not
        // show in the read above.
        EXPECT_EQ(map->setInt("Other", 42), 0);
        ASSERT_EQ(map->getInt("Other", other), 0);
        EXPECT_EQ(other.value, 42);
    }
}

TEST(GenicamNodeMap, ALimitThatHasNoValueIsAnErrorNeverAMadeUpBound)
{
    // The engine reads a limit whose formula divides by zero as 0 (and a converter's as an
    // error it does not tell a client of): a bound the client would show, or check a value
    // against. Value's register R (at 0x10) holds 7; D (the register at 0x30) is the divisor,
    // 0 and then 4; with 4 the limit is `bound`.
    const std::string r = intRegAt("R", "0x10");
    // D is both the divisor and a register that can be written by name, so the test turns the same
    // limit from impossible to valid without loading again.
    const std::string d = intRegAt("D", "0x30");
    // The float register shares address 0x10 with R. A row uses one of the two, never both.
    const std::string fr = floatRegAt("FR", "0x10");
    const struct {
        const char* what;
        std::string nodes;
        const char* logged;  // what the log names
        // With D at 4 the formulas give 400 / 4 = 100, 4 % 4 - 1 = -1, 4 / 4 = 1 and 0 - 2 / 4 =
        // -0.5.
        double bound;        // the limit once D is 4
    } cases[] = {
        {"an integer's maximum", "<Integer Name=\"Value\"><pValue>R</pValue><pMax>M</pMax></Integer>"
                                 "<IntSwissKnife Name=\"M\"><pVariable Name=\"X\">D</pVariable><Formula>400 / X"
                                 "</Formula></IntSwissKnife>" + r + d,
         "M divides by zero with X = 0 (its formula \"400 / X\"): the maximum of Value has no value", 100},
        {"an integer's minimum", "<Integer Name=\"Value\"><pValue>R</pValue><pMin>M</pMin></Integer>"
                                 "<IntSwissKnife Name=\"M\"><pVariable Name=\"X\">D</pVariable><Formula>4 % X - 1"
                                 "</Formula></IntSwissKnife>" + r + d,
         "M divides by zero with X = 0 (its formula \"4 % X - 1\"): the minimum of Value has no value", -1},
        {"an integer's increment", "<Integer Name=\"Value\"><pValue>R</pValue><pInc>M</pInc></Integer>"
                                   "<IntSwissKnife Name=\"M\"><pVariable Name=\"X\">D</pVariable><Formula>4 / X"
                                   "</Formula></IntSwissKnife>" + r + d,
         "the increment of Value has no value", 1},
        {"a maximum read through a value", "<Integer Name=\"Value\"><pMax>K</pMax><pValue>R</pValue></Integer>"
                                           "<Integer Name=\"K\"><pValue>M</pValue></Integer><IntSwissKnife Name=\"M\">"
                                           "<pVariable Name=\"X\">D</pVariable><Formula>400 / X</Formula>"
                                           "</IntSwissKnife>" + r + d,
         "M divides by zero with X = 0", 100},
        {"the maximum of the node the value is", "<Integer Name=\"Value\"><pValue>Inner</pValue></Integer>"
                                                 "<Integer Name=\"Inner\"><pValue>R</pValue><pMax>M</pMax></Integer>"
                                                 "<IntSwissKnife Name=\"M\"><pVariable Name=\"X\">D</pVariable>"
                                                 "<Formula>400 / X</Formula></IntSwissKnife>" + r + d,
         "M divides by zero with X = 0", 100},
        {"a maximum a converter gives", "<Integer Name=\"Value\"><pValue>R</pValue><pMax>C</pMax></Integer>"
                                        "<IntConverter Name=\"C\"><FormulaTo>FROM</FormulaTo><FormulaFrom>400 / TO"
                                        "</FormulaFrom><pValue>D</pValue></IntConverter>" + r + d,
         "C divides by zero with TO = 0", 100},
        {"a float's maximum", "<Float Name=\"Value\"><pValue>FR</pValue><pMax>M</pMax></Float>"
                              "<SwissKnife Name=\"M\"><pVariable Name=\"X\">D</pVariable><Formula>400 / X"
                              "</Formula></SwissKnife>" + fr + d,
         "M divides by zero with X = 0 (its formula \"400 / X\"): the maximum of Value has no value", 100},
        {"a float's minimum", "<Float Name=\"Value\"><pValue>FR</pValue><pMin>M</pMin></Float>"
                              "<SwissKnife Name=\"M\"><pVariable Name=\"X\">D</pVariable><Formula>0 - 2 / X"
                              "</Formula></SwissKnife>" + fr + d,
         "the minimum of Value has no value", -0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Memory memory;
        std::vector<std::string> notes;
        auto map = loadWithNotes(description(c.nodes), memory, notes);
        ASSERT_NE(map, nullptr);
        const bool real = map->kind("Value") == wox::FeatureKind::Float;
        const double seven = 7;
        // The float register is filled with the bytes of a double through the memory; the integer
        // is written through its node R. Neither way asks for the limits of "Value", which have no
        // value yet.
        ASSERT_TRUE(real ? memory.writeRegisters(0x10, 8, &seven) : map->writeInt("R", 7));
        IntFeature integer{};
        wox::FloatFeature floating{};
        const auto read = [&] { return real ? map->getFloat("Value", floating) : map->getInt("Value", integer); };
        const auto write = [&](int value) { return real ? map->setFloat("Value", value) : map->setInt("Value", value); };
        // The getter returns a value together with its limits, so one limit without a value makes
        // the whole read fail, although the register could be read.
        EXPECT_EQ(unsigned(read()), WOX_E_GC_GENERIC) << "limits " << integer.min << ".." << integer.max << " by "
                                                      << integer.inc << ", " << floating.min << ".." << floating.max;
        // Both writes must fail, whichever side the missing limit is on. Checked against a made-up
        // maximum of 0, the write of 0 would pass and the write of 8 would be refused as out of
        // range.
        EXPECT_EQ(unsigned(write(0)), WOX_E_GC_GENERIC) << "a write checked against no limit";
        EXPECT_EQ(unsigned(write(8)), WOX_E_GC_GENERIC);
        // The text holds the value without its limits, so it is still available for saving.
        EXPECT_EQ(map->valueAsString("Value"), "7") << "the value itself reads";
        ASSERT_FALSE(notes.empty());
        EXPECT_NE(notes.front().find(c.logged), std::string::npos) << notes.front();
        // Once the divisor is not 0, the limit is the formula's and checks writes.
        ASSERT_TRUE(map->writeInt("D", 4));
        ASSERT_EQ(read(), 0);
        // Which limit to look at follows from the row: a negative bound is a minimum, a row that
        // mentions the increment means that, and the others are maxima.
        const double limit = real ? (c.bound < 0 ? floating.min : floating.max)
                                  : (std::strstr(c.what, "increment") ? double(integer.inc)
                                     : c.bound < 0                      ? double(integer.min)
                                                                        : double(integer.max));
        EXPECT_DOUBLE_EQ(limit, c.bound);
        // 8 lies within the limits of each row, so the write refused before has to pass now.
        EXPECT_EQ(write(8), 0);
        if (c.bound == 100) {
            // Only the rows with a maximum of 100 have something for 101 to exceed.
            EXPECT_EQ(unsigned(write(101)), WOX_E_GC_RANGE);
        }
    }
}

// A camera's registers of which the one at 0x40 goes up by one whenever it is read (a counter,
// a sensor's value), for the first `changes` reads (-1: every read); its reads are counted.
class ChangingRegisters : public MemoryRegisters
{
public:
    explicit ChangingRegisters(int changes = -1) : m_changes(changes) {}
    // The caller gets the bytes from before the change, as the read comes first and the count goes
    // up afterwards. Two reads in a row therefore return different values.
    bool readRegisters(uint64_t address, uint32_t size, void* buffer) override
    {
        if (!MemoryRegisters::readRegisters(address, size, buffer))
            return false;
        // True when the read covers the byte at 0x40. Four bytes from 0x3C end just before it and
        // do not count; four bytes from 0x40 do.
        if (address <= kChanging && kChanging < address + size) {
            ++reads;
            if (m_changes != 0) {
                // Subtracts 1 while the number is positive and 0 when it is negative, so -1 never
                // runs out.
                m_changes -= m_changes > 0;
                uint32_t value = 0;
                // Calls the base class directly; through the override this read would count itself
                // and change the register again without end.
                MemoryRegisters::readRegisters(kChanging, 4, &value);
                ++value;
                MemoryRegisters::writeRegisters(kChanging, 4, &value);
            }
        }
        return true;
    }
    static constexpr uint64_t kChanging = 0x40;
    // Public so that a test can set it back to 0 and count the reads of a single call.
    int reads = 0;

private:
    // Changes still to come: 0 means that the register stays as it is from now on, a negative
    // number that it goes on changing.
    int m_changes;
};

// Ways a feature reads the changing register (C, 4 bytes at 0x40, holding 0x1234 at first)
// twice; `value` is what it reads when both reads have the same bytes.
struct TwiceRead {
    // Used by two tests, one over the simulated registers and one through Aravis, which meet the
    // same problem and solve it in different ways.
    const char* what;
    std::string nodes;
    int64_t value;
};

std::vector<TwiceRead> twiceReadCases()
{
    // Mixed readings would show in the results. If the first read gave 0x1234 and the second
    // 0x1235, X - Y would be -1, and the indexed row would pair an address from one reading with a
    // value from the other.
    const std::string c = intRegAt("C", "0x40");
    return {
        {"a formula reading one register through two variables",
         "<IntSwissKnife Name=\"Value\"><pVariable Name=\"X\">C</pVariable><pVariable Name=\"Y\">C</pVariable>"
         "<Formula>X - Y</Formula></IntSwissKnife>" + c,
         0},
        {"a formula reading two bit fields of one register",
         "<IntSwissKnife Name=\"Value\"><pVariable Name=\"H\">Hi</pVariable><pVariable Name=\"L\">Lo</pVariable>"
         "<Formula>(H &lt;&lt; 8) | L</Formula></IntSwissKnife>"
         "<MaskedIntReg Name=\"Hi\"><Address>0x40</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device"
         "</pPort><LSB>8</LSB><MSB>15</MSB><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></MaskedIntReg>"
         "<MaskedIntReg Name=\"Lo\"><Address>0x40</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device"
         "</pPort><LSB>0</LSB><MSB>7</MSB><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></MaskedIntReg>",
         0x1234},
        {"a value whose register the same register indexes, and that adds it",
         "<IntSwissKnife Name=\"Value\"><pVariable Name=\"V\">Indexed</pVariable><pVariable Name=\"S\">C</pVariable>"
         "<Formula>V * 65536 + S</Formula></IntSwissKnife>"
         "<IntReg Name=\"Indexed\"><Address>0x100</Address><pIndex Offset=\"4\">Sel</pIndex><Length>4</Length>"
         "<AccessMode>RO</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>"
         "</IntReg><IntSwissKnife Name=\"Sel\"><pVariable Name=\"S\">C</pVariable><Formula>S - 0x1234</Formula>"
         "</IntSwissKnife>" + c,
         0x1234},
    };
}

TEST(GenicamNodeMap, ARegisterReadTwiceInOneFeatureReadGivesTheSameBytesBothTimes)
{
    // A simulated camera's register read twice within one read of a feature is read once and
    // its bytes used again: the value is made of one reading. The register at 0x100 holds 0
    // (the value at index 0), so the third case reads C's value alone.
    for (const TwiceRead& c : twiceReadCases()) {
        SCOPED_TRACE(c.what);
        ChangingRegisters memory;
        const uint32_t start = 0x1234;
        ASSERT_TRUE(memory.writeRegisters(ChangingRegisters::kChanging, 4, &start));
        std::string why;
        auto map = GenicamNodeMap::load(description(c.nodes), &memory, &why);
        ASSERT_NE(map, nullptr) << why;
        // In each round getInt reads C once and raises it, and readInt then finds it 1 higher. In
        // round 0 they give 0x1234 and 0x1235 where the value depends on C; the difference of the
        // two variables stays 0 throughout.
        for (int read = 0; read < 3; ++read) {
            memory.reads = 0;
            IntFeature value{};
            ASSERT_EQ(map->getInt("Value", value), 0);
            EXPECT_EQ(value.value, c.value + (c.value == 0x1234 ? read : 0)) << "read " << read;
            // Checked before readInt below, which is a feature read of its own and goes to the
            // register again.
            EXPECT_EQ(memory.reads, 1) << "the register was read once";
            int64_t own = -1;
            ASSERT_TRUE(map->readInt("Value", own));
            EXPECT_EQ(own, c.value + (c.value == 0x1234 ? read + 1 : 0));
            // The register changed by the camera's own read: back to where the next round starts.
            const uint32_t next = start + uint32_t(read) + 1;
            ASSERT_TRUE(memory.writeRegisters(ChangingRegisters::kChanging, 4, &next));
        }
    }
}

TEST(GenicamNodeMap, ARealCamerasRegisterThatChangesBetweenTwoReadsIsReadAgainNeverMixed)
{
    // A real camera's reads are Aravis's: a feature whose register read other bytes the second
    // time within one read is read again, and given no value while it never reads the same
    // twice. Through a device of Aravis over the tests' registers, as a real camera's node map.
    for (const TwiceRead& c : twiceReadCases()) {
        // With one change the first try reads 0x1234 and 0x1235 and is given up, and the second
        // reads 0x1235 twice. With two, the second try finds 0x1236 both times. With -1 no try can
        // agree.
        for (const int changes : {1, 2, -1}) {
            SCOPED_TRACE(std::string(c.what) + ", changing on " + std::to_string(changes) + " reads");
            ChangingRegisters memory(changes);
            const uint32_t start = 0x1234;
            ASSERT_TRUE(memory.writeRegisters(ChangingRegisters::kChanging, 4, &start));
            const std::string xml = description(c.nodes);
            // The callbacks capture nothing, as they have to convert to plain C function pointers.
            // The registers reach them as the `user` pointer, so `memory` has to live as long as
            // the device is read.
            ArvDevice* device = wox_register_device_new(
                xml.data(), xml.size(),
                [](void* user, guint64 address, guint32 size, void* buffer) -> gboolean {
                    return static_cast<ChangingRegisters*>(user)->readRegisters(address, size, buffer);
                },
                [](void* user, guint64 address, guint32 size, const void* buffer) -> gboolean {
                    return static_cast<ChangingRegisters*>(user)->writeRegisters(address, size, buffer);
                },
                &memory);
            ASSERT_NE(device, nullptr);
            std::string why;
            auto map = GenicamNodeMap::attach(device, &why);
            // The test gives up its own reference at once and goes on using the map, so from here
            // on the device is kept alive by the map alone.
            g_object_unref(device);
            ASSERT_NE(map, nullptr) << why;
            std::vector<std::string> notes;
            map->setEvaluationLog([&](const std::string& note) { notes.push_back(note); });
            IntFeature value{};
            const int status = map->getInt("Value", value);
            // A try that disagrees takes at least two reads, so a register that stops changing
            // before twice the number of tries leaves a try in which the readings agree.
            if (changes > 0 && changes < 2 * GenicamNodeMap::kReadTries) {
                ASSERT_EQ(status, 0);
                // Read again until two reads agree: the value of the register as it is now.
                EXPECT_EQ(value.value, c.value == 0 ? 0 : c.value + changes);
                EXPECT_TRUE(notes.empty()) << notes.front();
            } else {
                EXPECT_EQ(unsigned(status), WOX_E_GC_GENERIC) << "read as " << value.value;
                EXPECT_GE(memory.reads, 2 * GenicamNodeMap::kReadTries);
                // Each try makes the same number of reads, so the total divides evenly by the
                // number of tries; a try broken off halfway would leave a remainder.
                EXPECT_EQ(memory.reads % GenicamNodeMap::kReadTries, 0) << memory.reads << " reads: as many each try";
                ASSERT_EQ(notes.size(), 1u);
                EXPECT_NE(notes.front().find("the register at 0x40 read "), std::string::npos) << notes.front();
                // The note names the register by address and the feature being read, since the
                // feature may reach the register through several nodes.
                EXPECT_NE(notes.front().find("within one reading of Value, on each of 3 tries"), std::string::npos)
                    << notes.front();
                int64_t own = -1;
                EXPECT_FALSE(map->readInt("Value", own)) << "read as " << own;
                // The second failing read adds no note, so a client that asks again and again does
                // not fill the log.
                EXPECT_EQ(notes.size(), 1u) << "the log names it once";
            }
        }
    }
}

// Whether a raw write of the camera's registers is proven applied by reading it back, by what
// the description says of the registers there: every byte written of plain registers it places
// (a literal address and length on the device's port, readable and writable), none of them a
// command's or marked as clearing itself (on the register, on a node that writes it, on an
// entry of a structure), and no register placed by computation that might be there otherwise.
TEST(GenicamNodeMap, ARawWriteIsProvenByItsReadBackOnlyOverPlainRegistersTheDescriptionPlaces)
{
    // Puts `more` between the length and the port, which is where a row states the access mode,
    // the self-clearing mark or the bits. The address is text, so it can be hexadecimal or
    // decimal.
    const auto reg = [](const std::string& kind, const std::string& name, const std::string& address, int length,
                        const std::string& more) {
        return "<" + kind + " Name=\"" + name + "\"><Address>" + address + "</Address><Length>" +
               std::to_string(length) + "</Length>" + more + "<pPort>Device</pPort></" + kind + ">";
    };
    const std::string rw = "<AccessMode>RW</AccessMode>";
    // `address` and `length` are the bytes written, not the register's. In the row with the larger
    // register, its 16 bytes from 0x10C reach to 0x11B and so cover the 4 bytes written at 0x110.
    const struct {
        const char* what;
        std::string nodes;
        uint64_t address;
        uint64_t length;
        // False is the answer wherever the description leaves a doubt, as for bytes it says
        // nothing about: a write of 8 bytes at 0x100 over a 4-byte register has 4 of them
        // unexplained.
        bool proven;
    } cases[] = {
        {"a plain register", reg("IntReg", "A", "0x100", 4, rw), 0x100, 4, true},
        {"a plain register given in decimal", reg("IntReg", "A", "256", 4, rw), 0x100, 4, true},
        {"past its end", reg("IntReg", "A", "0x100", 4, rw), 0x100, 8, false},
        {"two plain registers side by side", reg("IntReg", "A", "0x100", 4, rw) + reg("IntReg", "B", "0x104", 4, rw),
         0x100, 8, true},
        {"within a larger plain register", reg("Register", "A", "0x10C", 16, rw), 0x110, 4, true},
        {"within a group", "<Group Comment=\"g\">" + reg("IntReg", "A", "0x100", 4, rw) + "</Group>", 0x100, 4, true},
        {"an address the description names nothing at", reg("IntReg", "A", "0x100", 4, rw), 0x200, 4, false},
        {"nothing written", reg("IntReg", "A", "0x100", 4, rw), 0x100, 0, false},
        {"a read-only register", reg("IntReg", "A", "0x100", 4, "<AccessMode>RO</AccessMode>"), 0x100, 4, false},
        {"a register of no access mode (read-only)", reg("IntReg", "A", "0x100", 4, ""), 0x100, 4, false},
        {"a write-only register", reg("IntReg", "A", "0x100", 4, "<AccessMode>WO</AccessMode>"), 0x100, 4, false},
        {"a self-clearing register", reg("IntReg", "A", "0x100", 4, rw + "<IsSelfClearing>Yes</IsSelfClearing>"),
         0x100, 4, false},
        {"a register a command writes through an integer",
         "<Command Name=\"C\"><pValue>I</pValue><CommandValue>1</CommandValue></Command>"
         "<Integer Name=\"I\"><pValue>A</pValue></Integer>" +
             reg("IntReg", "A", "0x100", 4, rw),
         0x100, 4, false},
        {"a register a node marked self-clearing writes",
         "<Integer Name=\"I\"><pValue>A</pValue><IsSelfClearing>Yes</IsSelfClearing></Integer>" +
             reg("IntReg", "A", "0x100", 4, rw),
         0x100, 4, false},
        {"a plain register sharing its bits with a self-clearing one",
         reg("IntReg", "A", "0x100", 4, rw) +
             reg("MaskedIntReg", "M", "0x100", 4, rw + "<Bit>0</Bit><IsSelfClearing>Yes</IsSelfClearing>"),
         0x100, 4, false},
        {"a structure of plain entries",
         "<StructReg Name=\"S\"><Address>0x100</Address><Length>4</Length>" + rw +
             "<pPort>Device</pPort><StructEntry Name=\"E1\"><Bit>0</Bit></StructEntry>"
             "<StructEntry Name=\"E2\"><Bit>1</Bit></StructEntry></StructReg>",
         0x100, 4, true},
        {"a structure with a self-clearing entry",
         "<StructReg Name=\"S\"><Address>0x100</Address><Length>4</Length>" + rw +
             "<pPort>Device</pPort><StructEntry Name=\"E1\"><Bit>0</Bit></StructEntry>"
             "<StructEntry Name=\"E2\"><Bit>1</Bit><IsSelfClearing>Yes</IsSelfClearing></StructEntry></StructReg>",
         0x100, 4, false},
        {"a structure whose entry a command writes",
         "<Command Name=\"C\"><pValue>E2</pValue><CommandValue>1</CommandValue></Command>"
         "<StructReg Name=\"S\"><Address>0x100</Address><Length>4</Length>" +
             rw + "<pPort>Device</pPort><StructEntry Name=\"E1\"><Bit>0</Bit></StructEntry>"
                  "<StructEntry Name=\"E2\"><Bit>1</Bit></StructEntry></StructReg>",
         0x100, 4, false},
        {"a self-clearing register placed by computation, which may be anywhere",
         reg("IntReg", "A", "0x100", 4, rw) +
             "<IntReg Name=\"P\"><pAddress>Value</pAddress><Length>4</Length>" + rw +
             "<IsSelfClearing>Yes</IsSelfClearing><pPort>Device</pPort></IntReg>",
         0x100, 4, false},
        {"a plain register placed by computation",
         reg("IntReg", "A", "0x100", 4, rw) + "<IntReg Name=\"P\"><pAddress>Value</pAddress><Length>4</Length>" + rw +
             "<pPort>Device</pPort></IntReg>",
         0x100, 4, true},
        {"a register of a chunk port, not of the device",
         "<Port Name=\"Chunks\"><ChunkID>1</ChunkID></Port><IntReg Name=\"A\"><Address>0x100</Address><Length>4</Length>" +
             rw + "<pPort>Chunks</pPort></IntReg>",
         0x100, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Memory memory;
        std::string why;
        // "Value" is added to each row because the root category lists it and some rows take the
        // address of a register from it. Its register lies at address 0, away from the bytes the
        // rows ask about.
        const std::unique_ptr<GenicamNodeMap> map =
            GenicamNodeMap::load(description(c.nodes + "<Integer Name=\"Value\"><pValue>Value_Reg</pValue></Integer>"),
                                 &memory, &why);
        ASSERT_TRUE(map) << why;
        // The answer comes from the description alone: no register is written here, so the rows
        // need no contents in the memory.
        EXPECT_EQ(map->portWriteReadsBack(c.address, c.length), c.proven);
    }
}

}  // namespace
