// GenICam descriptions as broken as cameras in the field ship them, and worse, for the tests of
// every layer that opens them (the node map alone, and the real-camera backend on the tests'
// own camera): in each, one feature is at fault in its own way while the rest of the camera
// works. Only the nodes at fault: each test puts them into a description of its own.
#pragma once

#include "WOXCameraControl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dorvtest {

// `count` formulas from `top`, each reading the next one `fanOut` times; the last reads `last`.
inline std::string fanningFormulas(const std::string& top, int count, int fanOut, const std::string& last)
{
    std::string nodes = "<Integer Name=\"" + top + "\"><pValue>L0</pValue></Integer>";
    for (int i = 0; i < count; ++i) {
        const std::string next = i + 1 < count ? "L" + std::to_string(i + 1) : last;
        nodes += "<IntSwissKnife Name=\"L" + std::to_string(i) + "\">";
        std::string formula;
        for (int k = 0; k < fanOut; ++k) {
            nodes += "<pVariable Name=\"V" + std::to_string(k) + "\">" + next + "</pVariable>";
            formula += (k ? "+V" : "V") + std::to_string(k);
        }
        nodes += "<Formula>" + formula + "</Formula></IntSwissKnife>";
    }
    return nodes;
}

// `count` formulas in a chain from `top`, each adding 1 to the next; the last reads `last`.
inline std::string formulaChain(const std::string& top, int count, const std::string& last)
{
    std::string nodes = "<Integer Name=\"" + top + "\"><pValue>C0</pValue></Integer>";
    for (int i = 0; i < count; ++i)
        nodes += "<IntSwissKnife Name=\"C" + std::to_string(i) + "\"><pVariable Name=\"X\">" +
                 (i + 1 < count ? "C" + std::to_string(i + 1) : last) + "</pVariable><Formula>X+1</Formula></IntSwissKnife>";
    return nodes;
}

// Where the hostile nodes live in a test's description.
struct HostileLayout {
    std::string feature;    // the feature at fault
    std::string working;    // a register node of the description that reads and writes
    std::string zero;       // the address of four bytes of the port "Device" that hold 0
    std::string endianess;  // of the camera's registers
};

struct HostileDescription {
    const char* what;
    std::string nodes;  // the feature at fault and the nodes it reads
    unsigned read;      // the status of a read of the feature (0: it reads)
    int64_t written;    // what is written to it (a string: that many characters)
    unsigned write;     // the status of that write
    char kind = 'i';    // of the feature: 'i'nteger, 'f'loat, 'e'numeration, 's'tring, 'c'ommand
};

// The cases every layer meets alike: evaluations that could not end, nodes the description
// lacks, registers of no length a register has, numbers no feature can have, a limit that
// divides by zero, an entry available through itself.
inline std::vector<HostileDescription> hostileDescriptions(const HostileLayout& at)
{
    constexpr unsigned kAccess = WOX_E_GC_ACCESS;
    constexpr unsigned kGeneric = WOX_E_GC_GENERIC;
    constexpr unsigned kRange = WOX_E_GC_RANGE;
    const std::string f = at.feature;
    const auto reg = [&](const std::string& name, const std::string& address, const std::string& length,
                         const std::string& port) {
        return "<IntReg Name=\"" + name + "\"><Address>" + address + "</Address><Length>" + length +
               "</Length><AccessMode>RW</AccessMode><pPort>" + port + "</pPort><Sign>Unsigned</Sign><Endianess>" +
               at.endianess + "</Endianess></IntReg>";
    };
    const std::string readsReg = "<Integer Name=\"" + f + "\"><pValue>Reg</pValue></Integer>";
    const std::string z = reg("Z", at.zero, "4", "Device");
    return {
        // Evaluations that could not end.
        {"a value that is its own value", "<Integer Name=\"" + f + "\"><pValue>" + f + "</pValue></Integer>", kAccess,
         1, kAccess},
        {"two values reading each other", "<Integer Name=\"" + f + "\"><pValue>A</pValue></Integer><Integer Name=\"A\">"
                                          "<pValue>B</pValue></Integer><Integer Name=\"B\"><pValue>A</pValue></Integer>",
         kAccess, 1, kAccess},
        {"forty formulas each reading the next twice", fanningFormulas(f, 40, 2, at.working), kAccess, 1, kAccess},
        {"a chain of 300 formulas", formulaChain(f, 300, at.working), kAccess, 1, kAccess},
        // Nodes the description lacks.
        {"a value that is no node", "<Integer Name=\"" + f + "\"><pValue>Missing</pValue></Integer>", kAccess, 1,
         kAccess},
        {"a register on a port the description lacks", readsReg + reg("Reg", at.zero, "4", "Nowhere"), kAccess, 1,
         kAccess},
        // Registers of lengths no register has.
        {"an integer register of -1 bytes", readsReg + reg("Reg", at.zero, "-1", "Device"), kAccess, 1, kAccess},
        {"a string register of 256 MiB",
         "<StringReg Name=\"" + f + "\"><Address>" + at.zero + "</Address><Length>0x10000000</Length>"
         "<AccessMode>RW</AccessMode><pPort>Device</pPort></StringReg>",
         kAccess, 1, kAccess, 's'},
        // Numbers no feature can have.
        {"an integer past 64 bits", "<Integer Name=\"" + f + "\"><Value>99999999999999999999</Value></Integer>",
         kAccess, 1, kAccess},
        {"a float that is not a number", "<Float Name=\"" + f + "\"><Value>NaN</Value></Float>", kAccess, 1, kAccess,
         'f'},
        {"a float that is not a number, in small letters", "<Float Name=\"" + f + "\"><Value>nan</Value></Float>",
         kAccess, 1, kAccess, 'f'},
        {"an integer whose minimum is above its maximum",
         "<Integer Name=\"" + f + "\"><pValue>" + at.working + "</pValue><Min>10</Min><Max>5</Max></Integer>", 0, 7,
         kRange},
        // A limit that divides by zero.
        {"a maximum that divides by zero",
         "<Integer Name=\"" + f + "\"><pValue>" + at.working + "</pValue><pMax>M</pMax></Integer><IntSwissKnife "
         "Name=\"M\"><pVariable Name=\"D\">Z</pVariable><Formula>4096 / D</Formula></IntSwissKnife>" + z,
         kGeneric, 1, kGeneric},
        // An entry the engine would make a value up for.
        {"an enumeration entry implemented through itself",
         "<Enumeration Name=\"" + f + "\"><EnumEntry Name=\"Off\"><Value>0</Value></EnumEntry><EnumEntry Name=\"E\">"
         "<pIsImplemented>E</pIsImplemented><Value>1</Value></EnumEntry><pValue>Z</pValue></Enumeration>" + z,
         0, 1, kAccess, 'e'},
    };
}

}  // namespace dorvtest
