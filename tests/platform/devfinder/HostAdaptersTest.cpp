/*
 * Checks how adapter data is obtained and used: default gateways parsed from a routing table, the
 * subnet test, and the list of the machine's real adapters. The first two run on fixed input and
 * have exact results. The last depends on the host, so it checks only rules that each listed
 * adapter must meet.
 */
#include "HostAdapters.h"

#include <gtest/gtest.h>

namespace {

TEST(HostAdapters, DefaultGatewaysComeFromTheDefaultRoutes)
{
    // Addresses are hex with their bytes reversed: 010200C0 is 0xC0000201. Only rows with
    // destination 00000000 are default routes.
    const QByteArray table =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
        "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
        "eth0\t00000000\t020200C0\t0003\t0\t0\t200\t00000000\t0\t0\t0\n"
        "eth1\t0000A8C0\t0100A8C0\t0003\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
        "wlan0\t00000000\tFE01A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
        "broken line\n"
        "eth2\t00000000\tnothex\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    const QHash<QString, quint32> gateways = devfinder::parseDefaultGateways(table);
    // Only eth0 and wlan0 remain: eth1 has a nonzero destination, the broken line lacks the
    // columns, and the gateway of eth2 is not hex.
    EXPECT_EQ(gateways.size(), 2);
    EXPECT_EQ(gateways.value(QStringLiteral("eth0")), 0xC0000201u);  // 192.0.2.1, the first default route
    EXPECT_EQ(gateways.value(QStringLiteral("wlan0")), 0xC0A801FEu);
    EXPECT_FALSE(gateways.contains(QStringLiteral("eth1")));  // no default route
    EXPECT_TRUE(devfinder::parseDefaultGateways(QByteArray()).isEmpty());
}

TEST(HostAdapters, SubnetTestUsesEveryAddressOfTheAdapter)
{
    StructNetWork adapter;
    adapter.addresses.append({0xC0A80A01, 0xFFFFFF00, 0});  // 192.168.10.1/24
    adapter.addresses.append({0x0A000001, 0xFF000000, 0});  // 10.0.0.1/8
    EXPECT_TRUE(devfinder::inAdapterSubnet(adapter, 0xC0A80A40));
    EXPECT_TRUE(devfinder::inAdapterSubnet(adapter, 0x0A7F0001));
    EXPECT_FALSE(devfinder::inAdapterSubnet(adapter, 0xC0A80B40));
    // An adapter without addresses has no subnet and matches nothing.
    EXPECT_FALSE(devfinder::inAdapterSubnet(StructNetWork(), 0xC0A80A40));
}

TEST(HostAdapters, HostListHasNoLoopbackAndOnlyIPv4Entries)
{
    for (const devfinder::AdapterSnapshot& adapter : devfinder::hostAdapters()) {
        EXPECT_FALSE(adapter.key.isEmpty());
        EXPECT_FALSE(adapter.record.mac.isEmpty());
        EXPECT_EQ(adapter.record.mac, adapter.record.mac.toUpper());
        // The top byte is the first octet, and 127 marks loopback.
        for (const StructNetWorkAddress& address : adapter.record.addresses)
            EXPECT_NE(address.ip >> 24, 127u) << adapter.key.toStdString();
    }
}

}  // namespace
