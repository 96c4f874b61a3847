// The address checks of the IP configurator's editors and batch dialog.
#include "IpChecks.h"
#include "QSaveThread.h"

#include <gtest/gtest.h>

namespace {

// Feeds dotted IPv4 texts and packed 32-bit addresses to the ipchecks functions and to
// QSaveThread::DottedToAddress, and compares the answers with tables of expected values. Each row
// carries its own text, which is also printed on failure, so a broken row names itself. The tests
// share no state and can run in any order.
struct Case {
    const char* text;
    bool address;
    bool gateway;
};

TEST(IpChecks, EditorsAreStrict)
{
    const Case cases[] = {
        {"192.168.1.10", true, true},   {"192.168.1.010", true, true},  {"0.1.2.3", false, false},
        {"0.0.0.0", false, true},       {"127.0.0.1", false, false},    {"224.1.1.1", false, false},
        {"223.255.255.255", true, true}, {"192.168.1", false, false},   {"192.168.1.", false, false},
        {"192.168..1", false, false},   {"192.168.1.256", false, false}, {"192.168.1.-1", false, false},
        {"19a.1.1.1", false, false},    {"", false, false},             {"1.1.1.99999999999999999999", false, false},
        {"10..1.5", false, false},      {"x.1.2.3", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ipchecks::isValidStaticAddress(c.text), c.address) << c.text;
        EXPECT_EQ(ipchecks::isValidStaticGateway(c.text), c.gateway) << c.text;
    }
    for (const char* mask : {"255.255.255.0", "255.255.0.0", "255.0.0.0", "255.255.255.128"})
        EXPECT_TRUE(ipchecks::isValidStaticMask(mask)) << mask;
    // The trailing blank in the third mask must be refused, not trimmed away.
    for (const char* mask : {"255.255.255.255", "0.0.0.0", "255.255.255.0 ", "255.255.0.255"})
        EXPECT_FALSE(ipchecks::isValidStaticMask(mask)) << mask;
}

TEST(IpChecks, MasksAreContiguousOnesThenZeros)
{
    const struct {
        const char* text;
        int prefix;  // -1: not a mask a camera can use
    } cases[] = {
        {"255.255.255.0", 24},  {"255.255.0.0", 16},    {"255.0.0.0", 8},      {"255.255.255.128", 25},
        {"255.255.255.252", 30}, {"128.0.0.0", 1},      {"255.255.254.0", 23}, {"255.255.0.255", -1},
        {"255.0.255.0", -1},    {"0.255.255.255", -1},  {"255.255.255.254", -1}, {"255.255.255.255", -1},
        {"0.0.0.0", -1},        {"256.0.0.0", -1},      {"255.255.255", -1},   {"255.255.255.0 ", -1},
        {"255.255.x.0", -1},    {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ipchecks::maskPrefixLength(QString::fromLatin1(c.text)), c.prefix) << c.text;
}

TEST(IpChecks, ProposalsAndConfigurationTexts)
{
    EXPECT_EQ(ipchecks::proposedAddressPrefix(0xC0A80514), QStringLiteral("192.168.5."));
    EXPECT_EQ(ipchecks::proposedGateway(0xC0A80514), QStringLiteral("192.168.5.254"));
    // Several bits may be set at once: 1 wins over 2, and 2 over 4. With none set the text is
    // still LLA.
    EXPECT_STREQ(ipchecks::ipConfigTextKey(1 | 2 | 4), "Static IP");
    EXPECT_STREQ(ipchecks::ipConfigTextKey(2 | 4), "DHCP");
    EXPECT_STREQ(ipchecks::ipConfigTextKey(4), "LLA");
    EXPECT_STREQ(ipchecks::ipConfigTextKey(0), "LLA");
    uint32_t address = 0;
    EXPECT_TRUE(QSaveThread::DottedToAddress("10.0.3.7", &address));
    EXPECT_EQ(address, 0x0A000307u);
    EXPECT_FALSE(QSaveThread::DottedToAddress("10.0.3", &address));
}

}  // namespace
