/*
 * Pins down fixed values behind the device tree: the icon name and resource path for each device
 * state, the default multicast setting, and the packing of a node's kind and id into one QSize.
 * The three tests share no state and need neither a tree nor a camera.
 */
#include "DeviceRecordValues.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceStateIcons, EveryStateNamesItsTreeIcon)
{
    const char* const expected[] = {
        "CameraFree",   "CameraInUse",    "CameraNoReachable", "CameraUsed",     "MulticastDisConnect",
        "MulticastConnected", "USBDisConnect", "USBInUse",      "USBConnected",   "USBNoReachable",
        "USB2DisConnect", "USB2InUse",    "USB2Connected",     "USB2NoReachable",
    };
    // States count from 1, so state 5 reads expected[4], "MulticastDisConnect".
    for (quint32 state = 1; state <= 14; ++state) {
        EXPECT_EQ(deviceStateIconName(state), QLatin1String(expected[state - 1])) << state;
        EXPECT_EQ(deviceStateIconPath(state), QStringLiteral(":/ZEL/tree/%1.png").arg(QLatin1String(expected[state - 1])));
    }
    EXPECT_EQ(deviceStateIconPath(quint32(DeviceState::CameraFree)), QStringLiteral(":/ZEL/tree/CameraFree.png"));
    // 0 and 15 lie just outside the range 1 to 14.
    for (quint32 state : {0u, 15u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(deviceStateIconName(state).isEmpty()) << state;
        EXPECT_TRUE(deviceStateIconPath(state).isEmpty()) << state;
    }
}

TEST(MulticastInfoDefaults, ControllerAndReceiverDisabledOnTheStandardGroup)
{
    const MulticastInfo info;
    EXPECT_EQ(info.role, 0u);
    EXPECT_FALSE(info.enabled);
    EXPECT_EQ(info.groupAddress, 0xEFC00101u);  // 239.192.1.1
    EXPECT_EQ(info.port, 1042u);
}

TEST(DeviceTreeNodeData, KindAndIdTravelInOneSize)
{
    const QSize data = deviceTreeNodeData(NodeGigECamera, 12);
    EXPECT_EQ(data.width(), 5);
    EXPECT_EQ(data.height(), 12);
    EXPECT_EQ(kDeviceTreeDataRole, int(Qt::UserRole));
    EXPECT_TRUE(isCameraNodeKind(5));
    EXPECT_TRUE(isCameraNodeKind(6));
    // 4 and 7 are the direct neighbours of the camera kinds 5 and 6.
    for (int kind : {2, 3, 4, 7, -1})
        EXPECT_FALSE(isCameraNodeKind(kind)) << kind;
}

}  // namespace
