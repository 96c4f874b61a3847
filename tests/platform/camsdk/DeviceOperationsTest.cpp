/*
 * Runs whole operations on simulated cameras: address changes, action commands, file transfers,
 * firmware upgrades, feature files and resets. A test typically obtains a handle by model name,
 * performs the operation, and then confirms the effect by another route, such as a new
 * enumeration, a node value or the bytes of a local file. Device entries are snapshots, so they
 * are fetched again after a change. A test that destroys a handle known to the fixture also calls
 * forget for it.
 */
#include "TestEnvironment.h"
#include "SimFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// A file that cannot be opened gives an empty array, just like an empty file, so callers compare
// with non-empty content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces earlier content, since WriteOnly truncates. The QFile closes on return, which flushes
// the data before the caller hands the path to the library.
bool writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Builds an upgrade file in memory: the raw bytes of the header, then imageBytes filler bytes.
// nImageSize matches the filler, so a file differs from an acceptable one only in what the caller
// passes, such as the board number.
QByteArray firmware(uint32_t board, const char* version, int imageBytes)
{
    WOX_FIRMWARE_HEADER header{};
    std::memcpy(header.chMagic, WOX_FIRMWARE_MAGIC, 8);
    header.nBoardType = board;
    header.nImageSize = static_cast<uint32_t>(imageBytes);
    // At most size - 1 characters are copied into a zeroed array, so the version stays terminated
    // even when it is cut short.
    std::strncpy(header.chVersion, version, sizeof header.chVersion - 1);
    return QByteArray(reinterpret_cast<const char*>(&header), sizeof header) + QByteArray(imageBytes, '\x5A');
}

}  // namespace

TEST_F(SimTest, forceIpOnAnUnopenedHandleMovesTheCamera)
{
    useCameraSet("[Cameras]\nCount=2\n[Camera1]\nModel=GigEMono\nIp=10.9.9.9\nMask=255.255.255.0\n"
                 "[Camera2]\nModel=GigEColor\n");
    // Copied out of the loop because the vector returned by devices() is gone once the loop ends.
    CameraDeviceInfo stray{};
    for (const CameraDeviceInfo& d : devices())
        if (modelOf(d) == "DV-GM1310M")
            stray = d;
    ASSERT_FALSE(WOX_CC_IsDeviceAccessible(&stray, WOX_ACCESS_CONTROL)) << "other subnet";
    WOX_HANDLE h = nullptr;
    ASSERT_EQ(WOX_CC_CreateHandleWithoutLog(&h, &stray), 0);
    // The handle was made without the fixture's helpers, so it is listed by hand; forget takes it
    // off again once it is destroyed.
    m_handles.push_back(h);
    const uint32_t taken = deviceOfModel("DV-GC2010C").SpecialInfo.stGigEInfo.nCurrentIp;
    // The address belongs to the other camera, so the conflict is found although the mask is
    // valid.
    EXPECT_EQ(unsigned(WOX_GIGE_ForceIpEx(h, taken, 0xFFFFFF00, 0)), WOX_E_IP_CONFLICT);
    EXPECT_EQ(unsigned(WOX_GIGE_ForceIpEx(h, 0xC0A80AFF, 0xFFFFFF00, 0)), WOX_E_PARAMETER) << "broadcast address";
    EXPECT_EQ(unsigned(WOX_GIGE_ForceIpEx(h, 0xC0A80A30, 0xFF00FF00, 0)), WOX_E_PARAMETER) << "mask with holes";
    ASSERT_EQ(WOX_GIGE_ForceIpEx(h, 0xC0A80A30, 0xFFFFFF00, 0xC0A80A01), 0);
    ASSERT_EQ(WOX_CC_DestroyHandle(h), 0);
    forget(h);

    // Enumerated again, since stray still holds the address from before the move.
    const CameraDeviceInfo moved = deviceOfModel("DV-GM1310M");
    EXPECT_EQ(moved.SpecialInfo.stGigEInfo.nCurrentIp, 0xC0A80A30u);
    EXPECT_EQ(moved.SpecialInfo.stGigEInfo.nDefultGateWay, 0xC0A80A01u);
    EXPECT_TRUE(WOX_CC_IsDeviceAccessible(&moved, WOX_ACCESS_CONTROL));
    WOX_HANDLE open = openModel("DV-GM1310M");
    ASSERT_NE(open, nullptr);
    WOX_CC_INTVALUE ip{};
    ASSERT_EQ(WOX_CC_GetIntValue(open, "GevCurrentIPAddress", &ip), 0);
    EXPECT_EQ(ip.nCurValue, 0xC0A80A30u);
    // The address is free and the mask valid, so the refusal comes from the camera being open;
    // forcing an address needs an unopened one.
    EXPECT_EQ(unsigned(WOX_GIGE_ForceIpEx(open, 0xC0A80A31, 0xFFFFFF00, 0)), WOX_E_ACCESS_DENIED) << "in use";

    // IP configuration modes show in the device information.
    ASSERT_EQ(WOX_GIGE_SetIpConfig(open, WOX_IP_CFG_DHCP), 0);
    // The mask 3 keeps the low two bits, where the DHCP and static flags lie. Link-local
    // addressing sets neither, so the same expression gives 0 for it below.
    EXPECT_EQ(deviceOfModel("DV-GM1310M").SpecialInfo.stGigEInfo.nIpCfgCurrent & 3u, unsigned(WOX_IP_CFG_BIT_DHCP));
    bool dhcp = false;
    ASSERT_EQ(WOX_CC_GetBoolValue(open, "GevCurrentIPConfigurationDHCP", &dhcp), 0);
    EXPECT_TRUE(dhcp);
    ASSERT_EQ(WOX_GIGE_SetIpConfig(open, WOX_IP_CFG_LLA), 0);
    EXPECT_EQ(deviceOfModel("DV-GM1310M").SpecialInfo.stGigEInfo.nIpCfgCurrent & 3u, 0u);
    ASSERT_EQ(WOX_GIGE_SetIpConfig(open, WOX_IP_CFG_STATIC), 0);
    EXPECT_EQ(deviceOfModel("DV-GM1310M").SpecialInfo.stGigEInfo.nIpCfgCurrent & 3u, unsigned(WOX_IP_CFG_BIT_STATIC));
    EXPECT_EQ(unsigned(WOX_GIGE_SetIpConfig(open, 0x07000000)), WOX_E_PARAMETER);

    WOX_HANDLE colour = openModel("DV-GC2010C");
    ASSERT_NE(colour, nullptr);
    // The return value is the packet size itself, not a status, so success is not 0 here.
    EXPECT_EQ(WOX_CC_GetOptimalPacketSize(colour), 9000) << "the simulated adapter has jumbo frames";
    EXPECT_NE(WOX_CC_IsDriverWorking(colour), 0);
    EXPECT_EQ(WOX_GIGE_SetResend(colour, 1, 10, 50), 0);
    // Only the third argument differs from the accepted call: 10 passes and 101 is out of range.
    EXPECT_EQ(unsigned(WOX_GIGE_SetResend(colour, 1, 101, 50)), WOX_E_PARAMETER);
}

TEST_F(SimTest, actionCommandsReachMatchingCamerasOnTheTargetSubnet)
{
    // The first two cameras name no address and get one on the adapter's subnet; the third is
    // placed on 10.x to stay out of reach.
    useCameraSet("[Cameras]\nCount=3\n[Camera1]\nModel=GigEMono\n[Camera2]\nModel=GigEColor\n"
                 "[Camera3]\nModel=GigEMono\nIp=10.0.0.5\nMask=255.0.0.0\n");
    WOX_ACTION_CMD_INFO cmd{};
    cmd.nGroupMask = 0xFFFFFFFF;
    cmd.pBroadcastAddress = "255.255.255.255";
    cmd.nTimeOut = 100;
    WOX_ACTION_CMD_RESULT_LIST results{};
    ASSERT_EQ(WOX_GIGE_IssueActionCommand(&cmd, &results), 0);
    ASSERT_EQ(results.nNumResults, 2u) << "the camera on 10.x does not hear the adapter";
    EXPECT_STREQ(results.pResults[0].strDeviceAddress, "192.168.10.11");
    EXPECT_EQ(results.pResults[0].nStatus, 0);

    // The broadcast address of the cameras' own subnet reaches the same two as the general one.
    // One for a foreign subnet reaches none, which is still a success with an empty list.
    cmd.pBroadcastAddress = "192.168.10.255";
    ASSERT_EQ(WOX_GIGE_IssueActionCommand(&cmd, &results), 0);
    EXPECT_EQ(results.nNumResults, 2u);
    cmd.pBroadcastAddress = "192.168.77.255";
    ASSERT_EQ(WOX_GIGE_IssueActionCommand(&cmd, &results), 0);
    EXPECT_EQ(results.nNumResults, 0u);

    cmd.pBroadcastAddress = "255.255.255.255";
    // cmd{} left this key at 0, which the cameras accepted above. A wrong key makes them stay
    // silent rather than report an error.
    cmd.nDeviceKey = 5;
    ASSERT_EQ(WOX_GIGE_IssueActionCommand(&cmd, &results), 0);
    EXPECT_EQ(results.nNumResults, 0u) << "device key does not match";
    cmd.nDeviceKey = 0;
    // Without a waiting time the call returns no results, so an empty list here does not mean that
    // no camera was reached.
    cmd.nTimeOut = 0;
    ASSERT_EQ(WOX_GIGE_IssueActionCommand(&cmd, &results), 0);
    EXPECT_EQ(results.nNumResults, 0u) << "no acknowledgement asked for";
    cmd.pBroadcastAddress = "not an address";
    EXPECT_EQ(unsigned(WOX_GIGE_IssueActionCommand(&cmd, &results)), WOX_E_PARAMETER);

    // A scheduled command triggers a camera waiting for its trigger, at the latched time plus a delay.
    WOX_HANDLE h = openModel("DV-GC2010C");
    ASSERT_NE(h, nullptr);
    // Set before grabbing starts, so the camera delivers no free-running frames and the frame
    // fetched below has to come from the action command.
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "TriggerMode", 1), 0);
    ASSERT_EQ(WOX_CC_SetImageNodeNum(h, 4), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    // The latch copies the camera clock into GevTimestampValue, so it has to run before the value
    // is read.
    ASSERT_EQ(WOX_CC_SetCommandValue(h, "GevTimestampControlLatch"), 0);
    WOX_CC_INTVALUE_EX now{};
    ASSERT_EQ(WOX_CC_GetIntValueEx(h, "GevTimestampValue", &now), 0);
    cmd.pBroadcastAddress = "255.255.255.255";
    cmd.nTimeOut = 100;
    cmd.bActionTimeEnable = 1;
    // The clock counts nanoseconds: 300000000 ticks are 300 ms.
    cmd.nActionTime = now.nCurValue + 300000000;  // 300 ms after the latch
    // Taken some time after the latch, so the wait measured from here can be shorter than 300 ms.
    // The 200 ms bound below leaves 100 ms for that gap.
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(WOX_GIGE_IssueActionCommand(&cmd, &results), 0);
    EXPECT_EQ(results.nNumResults, 2u);
    // One byte per pixel for 1920 x 1080, which is 2073600 bytes.
    std::vector<unsigned char> buffer(1920 * 1080);
    GrabFrameInfo info{};
    EXPECT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 2000), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(200)) << "not before its time";
    // Five seconds before the latched time. The call as a whole succeeds, and the refusal appears
    // in the status of each camera's result.
    cmd.nActionTime = now.nCurValue - 5000000000ll;
    ASSERT_EQ(WOX_GIGE_IssueActionCommand(&cmd, &results), 0);
    ASSERT_EQ(results.nNumResults, 2u);
    EXPECT_EQ(unsigned(results.pResults[0].nStatus), WOX_E_PARAMETER) << "an action time long past is refused";
}

TEST_F(SimTest, cameraFilesWriteThenReadWithProgress)
{
    WOX_HANDLE h = openModel("DV-GM1310M");
    ASSERT_NE(h, nullptr);
    QByteArray data(3000, '\0');
    // The values wrap at 256, and as 7 is odd they repeat only after 256 bytes, so lost or shifted
    // data would show in the comparison.
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    const QString source = tempPath("upload.bin"), target = tempPath("download.bin");
    ASSERT_TRUE(writeAll(source, data));
    // These arrays own the path bytes that request.pUserFileName points to, so they have to
    // outlive each call that uses the request.
    const QByteArray src = source.toLocal8Bit(), dst = target.toLocal8Bit();

    // Another thread polls the progress while the copy blocks this one.
    std::atomic<bool> done{false};
    std::vector<int64_t> seen;
    // Only this thread touches seen until join returns, so the vector needs no lock; done is
    // atomic because both threads use it.
    std::thread poller([&] {
        while (!done) {
            WOX_CC_FILE_ACCESS_PROGRESS p{};
            // Polls made before the transfer has announced its total of 3000 are ignored.
            if (WOX_CC_GetFileAccessProgress(h, &p) == 0 && p.nTotal == 3000)
                seen.push_back(p.nCompleted);
            std::this_thread::yield();
        }
    });
    WOX_CC_FILE_ACCESS request{};
    request.pUserFileName = src.constData();
    request.pDevFileName = "UserData";
    // The result is kept and asserted only after the join. A failing ASSERT returns at once, and
    // destroying a thread that is still joinable ends the program.
    const int written = WOX_CC_FileAccessWrite(h, &request);
    done = true;
    poller.join();
    ASSERT_EQ(written, 0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // The copy may finish before the first poll, so an empty list is accepted.
    EXPECT_TRUE(seen.empty() || seen.back() <= 3000);
    WOX_CC_FILE_ACCESS_PROGRESS finalProgress{};
    // The counters stay readable after the transfer has ended.
    ASSERT_EQ(WOX_CC_GetFileAccessProgress(h, &finalProgress), 0);
    EXPECT_EQ(finalProgress.nCompleted, 3000);
    EXPECT_EQ(finalProgress.nTotal, 3000);

    WOX_CC_INTVALUE size{};
    // FileSize describes the entry chosen by FileSelector, so the selector is set first.
    ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "FileSelector", "UserData"), 0);
    ASSERT_EQ(WOX_CC_GetIntValue(h, "FileSize", &size), 0);
    EXPECT_EQ(size.nCurValue, 3000u);

    // Only the local path changes; the request still names UserData.
    request.pUserFileName = dst.constData();
    ASSERT_EQ(WOX_CC_FileAccessRead(h, &request), 0);
    EXPECT_EQ(readAll(target), data);

    // Refusals: an unknown entry, a file larger than the storage, a missing local file, a monitor.
    request.pDevFileName = "NoSuchEntry";
    EXPECT_EQ(unsigned(WOX_CC_FileAccessRead(h, &request)), WOX_E_GC_ARGUMENT);
    request.pDevFileName = "UserData";
    // 300 * 1024 is 307200 bytes, more than the entry can hold. This overwrites the upload file,
    // not the downloaded one.
    ASSERT_TRUE(writeAll(source, QByteArray(300 * 1024, 'x')));
    request.pUserFileName = src.constData();
    EXPECT_EQ(unsigned(WOX_CC_FileAccessWrite(h, &request)), WOX_E_GC_RANGE);
    request.pUserFileName = "/nonexistent/folder/file.bin";
    EXPECT_EQ(unsigned(WOX_CC_FileAccessWrite(h, &request)), WOX_E_PARAMETER);
    request.pUserFileName = nullptr;
    EXPECT_EQ(unsigned(WOX_CC_FileAccessWrite(h, &request)), WOX_E_PARAMETER);

    // A user set read from the camera can be written back to another set.
    request.pUserFileName = dst.constData();
    request.pDevFileName = "UserSet1";
    // Replaces the downloaded user data in the local file with the user set, which the next write
    // then sends to UserSet2.
    ASSERT_EQ(WOX_CC_FileAccessRead(h, &request), 0);
    request.pDevFileName = "UserSet2";
    EXPECT_EQ(WOX_CC_FileAccessWrite(h, &request), 0);
}

TEST_F(SimTest, localFilesTheDiskRefusesKeepTheUserEarlierFile)
{
    WOX_HANDLE h = openModel("DV-GM1310M");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "FileSelector", "UserData"), 0);
    WOX_CC_FILE_ACCESS upload{};
    const QByteArray source = tempPath("upload.bin").toLocal8Bit();
    ASSERT_TRUE(writeAll(tempPath("upload.bin"), QByteArray(3000, 'u')));
    upload.pUserFileName = source.constData();
    upload.pDevFileName = "UserData";
    // Puts 3000 bytes into the camera first, so that reading them back has to exceed the 64-byte
    // limit set below.
    ASSERT_EQ(WOX_CC_FileAccessWrite(h, &upload), 0);

    // Both ways of writing a local file go through the same checks; save returns the library's
    // status for the given path.
    struct Case {
        const char* name;
        std::function<int(const QByteArray& path)> save;
    };
    const Case cases[] = {
        {"feature file", [h](const QByteArray& path) { return WOX_CC_FeatureSave(h, path.constData()); }},
        {"camera file read",
         [h](const QByteArray& path) {
             WOX_CC_FILE_ACCESS request{};
             request.pUserFileName = path.constData();
             request.pDevFileName = "UserData";
             return WOX_CC_FileAccessRead(h, &request);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // c is a reference into the array, so the pointer difference is its index: kept-0.bin,
        // then kept-1.bin.
        const QString file = tempPath(QStringLiteral("kept-%1.bin").arg(&c - cases));
        ASSERT_TRUE(writeAll(file, "earlier file"));
        int status = 0;
        {
            // The limit is held by a block of its own, so it is gone before the checks and the
            // second save.
            dorvtest::FileSizeLimit fullDisk(64);
            status = c.save(file.toLocal8Bit());
        }
        EXPECT_EQ(unsigned(status), WOX_E_RESOURCE);
        EXPECT_EQ(readAll(file), QByteArray("earlier file"));
        // The pattern also matches names that extend the target's, hidden ones included, so a
        // count of 1 means the earlier file stands alone.
        EXPECT_EQ(QDir(tempPath(QString())).entryList({QFileInfo(file).fileName() + QLatin1Char('*')},
                                                      QDir::Files | QDir::Hidden).size(),
                  1)
            << "no temporary file left";
        // The same save works once the limit is lifted, so the earlier failure came from the disk
        // limit and left nothing that blocks a retry.
        EXPECT_EQ(c.save(file.toLocal8Bit()), 0);
        EXPECT_NE(readAll(file), QByteArray("earlier file"));
    }
}

TEST_F(SimTest, firmwareUpgradeReportsProgressAndRestartsWithTheNewVersion)
{
    // Progress follows the clock: long enough that a busy machine still polls it mid-way.
    const unsigned upgradeMs = 500 * unsigned(dorvtest::waitScale());
    WOXSIM_SetUpgradeDuration(upgradeMs);
    WOX_HANDLE h = handleFor(deviceOfModel("DV-UC2010C"));
    ASSERT_EQ(WOX_CC_OpenDeviceForUpgrade(h, WOX_ACCESS_EXCLUSIVE, 0), 0);
    unsigned char debug[128] = {};
    // Returns the number of bytes filled in, not a status. The 36 bytes hold a four-character tag
    // at 0, a zero word at 4 and the board number at 32, which ends at 36.
    ASSERT_EQ(WOX_CC_ReadDebugInfo(h, WOX_DEBUG_INFO_BOARD_TYPE, debug, sizeof debug), 36);
    EXPECT_EQ(std::memcmp(debug, "XWTQ", 4), 0);
    uint32_t board = 0, zero = 1;
    // Copied with memcpy, as a byte buffer is not guaranteed to be aligned for a uint32_t.
    std::memcpy(&zero, debug + 4, 4);
    std::memcpy(&board, debug + 32, 4);
    EXPECT_EQ(zero, 0u);
    WOX_BOARD_DEVICE_TYPE type{};
    ASSERT_EQ(WOX_CC_GetBoardDeviceType(h, &type), 0);
    EXPECT_EQ(type.nBoardType, board);
    // For this kind of information the byte count is 0: nothing is delivered.
    EXPECT_EQ(WOX_CC_ReadDebugInfo(h, 5, debug, sizeof debug), 0);

    unsigned percent = 0;
    EXPECT_EQ(unsigned(WOX_CC_GetUpgradeProcess(h, &percent)), WOX_E_CALLORDER) << "no upgrade yet";
    const QString wrong = tempPath("wrong.dav"), right = tempPath("right.dav"), junk = tempPath("junk.dav");
    // Well formed, but made for the next board number, so it fails with a version error. The junk
    // file has no valid header and fails as a bad parameter. Neither refusal prevents the good
    // upgrade that follows.
    ASSERT_TRUE(writeAll(wrong, firmware(board + 1, "V9.9.9", 1000)));
    ASSERT_TRUE(writeAll(right, firmware(board, "V2.1.0", 4096)));
    ASSERT_TRUE(writeAll(junk, QByteArray(500, 'j')));
    // The temporary QByteArray lives until the end of the full expression, so the pointer stays
    // valid during the call.
    EXPECT_EQ(unsigned(WOX_CC_LocalUpgrade(h, wrong.toLocal8Bit().constData())), WOX_E_VERSION);
    EXPECT_EQ(unsigned(WOX_CC_LocalUpgrade(h, junk.toLocal8Bit().constData())), WOX_E_PARAMETER);
    ASSERT_EQ(WOX_CC_LocalUpgrade(h, right.toLocal8Bit().constData()), 0);
    std::vector<unsigned> seen;
    // Twenty times the upgrade time: with a scale of 1 that is 10 s for a 500 ms upgrade, so a
    // stuck upgrade ends the loop instead of hanging the test.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(20 * upgradeMs);
    // LocalUpgrade only starts the work, so progress is polled until 100. The empty check comes
    // first because back() needs an element.
    while ((seen.empty() || seen.back() < 100) && std::chrono::steady_clock::now() < giveUp) {
        ASSERT_EQ(WOX_CC_GetUpgradeProcess(h, &percent), 0);
        seen.push_back(percent);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(seen.back(), 100u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // More than two values strictly between 0 and 100 show that progress climbs in steps rather
    // than jumping to the end.
    EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](unsigned p) { return p > 0 && p < 100; }), 2);
    // The new version has to appear both in a new enumeration and through the handle that was open
    // during the upgrade.
    EXPECT_STREQ(deviceOfModel("DV-UC2010C").SpecialInfo.stUsb3VInfo.chDeviceVersion, "V2.1.0");
    WOX_CC_STRINGVALUE version{};
    ASSERT_EQ(WOX_CC_GetStringValue(h, "DeviceVersion", &version), 0);
    EXPECT_STREQ(version.chCurValue, "V2.1.0");
}

TEST_F(SimTest, featureFilesSaveAndLoadTheUserSetFeatures)
{
    WOX_HANDLE h = openModel("DV-GC2010C");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "Width", 1024), 0);
    ASSERT_EQ(WOX_CC_SetFloatValue(h, "ExposureTime", 4321.0f), 0);
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "PixelFormat", WOX_PIXEL_BayerRG12), 0);
    const QByteArray path = tempPath("camera.yvt").toLocal8Bit();
    ASSERT_EQ(WOX_CC_FeatureSave(h, path.constData()), 0);
    EXPECT_TRUE(readAll(tempPath("camera.yvt")).contains("ExposureTime="));

    // Width and exposure are moved away from the saved values, so finding 1024 and 4321 again
    // proves that the load applied the file.
    ASSERT_EQ(WOX_CC_SetIntValue(h, "Width", 640), 0);
    ASSERT_EQ(WOX_CC_SetFloatValue(h, "ExposureTime", 100.0f), 0);
    ASSERT_EQ(WOX_CC_FeatureLoad(h, path.constData()), 0);
    WOX_CC_INTVALUE width{};
    WOX_CC_FLOATVALUE exposure{};
    WOX_CC_ENUMVALUE format{};
    ASSERT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);
    ASSERT_EQ(WOX_CC_GetFloatValue(h, "ExposureTime", &exposure), 0);
    ASSERT_EQ(WOX_CC_GetEnumValue(h, "PixelFormat", &format), 0);
    EXPECT_EQ(width.nCurValue, 1024u);
    EXPECT_FLOAT_EQ(exposure.fCurValue, 4321.0f);
    EXPECT_EQ(format.nCurValue, unsigned(WOX_PIXEL_BayerRG12));

    // A file of another model, or no feature file at all, is refused.
    WOX_HANDLE mono = openModel("DV-GM1310M");
    ASSERT_NE(mono, nullptr);
    // The file itself is valid but was saved by the colour camera, so the error is a version
    // mismatch. Unreadable content and a missing file both count as bad parameters.
    EXPECT_EQ(unsigned(WOX_CC_FeatureLoad(mono, path.constData())), WOX_E_VERSION);
    ASSERT_TRUE(writeAll(tempPath("junk.yvt"), "random bytes"));
    EXPECT_EQ(unsigned(WOX_CC_FeatureLoad(mono, tempPath("junk.yvt").toLocal8Bit().constData())), WOX_E_PARAMETER);
    EXPECT_EQ(unsigned(WOX_CC_FeatureLoad(mono, tempPath("missing.yvt").toLocal8Bit().constData())),
              WOX_E_PARAMETER);
}

TEST_F(SimTest, aFeatureSaveThatCannotBeWrittenWholeKeepsTheEarlierFile)
{
    WOX_HANDLE h = openModel("DV-GC2010C");
    ASSERT_NE(h, nullptr);
    const QString file = tempPath("kept.yvt");
    ASSERT_TRUE(writeAll(file, "earlier features"));
    // Files may grow to 100 bytes only: the disk takes part of the save.
    int status;
    {
        // The block ends the limit before the file is checked, and status is declared outside it
        // to survive. The earlier text has to be there whole, not the first 100 bytes of the new
        // features.
        dorvtest::FileSizeLimit limit(100);
        status = WOX_CC_FeatureSave(h, file.toLocal8Bit().constData());
    }
    EXPECT_EQ(unsigned(status), WOX_E_RESOURCE);
    EXPECT_EQ(readAll(file), QByteArray("earlier features"));
}

TEST_F(SimTest, deviceResetLosesTheCameraWhichComesBackWithItsPowerUpUserSet)
{
    WOX_HANDLE h = openModel("DV-GM1310M");
    ASSERT_NE(h, nullptr);
    // A lambda converts to a plain callback pointer only without captures, and a static can be
    // used without one. It is atomic because the callback may run on another thread, and set to 0
    // again since it keeps its value when the test is repeated.
    static std::atomic<unsigned> lost{0};
    lost = 0;
    ASSERT_EQ(WOX_CC_RegisterExceptionCallBack(h, [](unsigned type, void*) { lost = type; }, nullptr), 0);
    // 2222 is saved in user set 2, which becomes the power-up set; 3333 is then set but not saved.
    // Reading 2222 after the restart therefore proves a load from the set, not a surviving working
    // value.
    ASSERT_EQ(WOX_CC_SetFloatValue(h, "ExposureTime", 2222.0f), 0);
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "UserSetSelector", 2), 0);
    ASSERT_EQ(WOX_CC_SetCommandValue(h, "UserSetSave"), 0);
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "UserSetDefault", 2), 0);
    ASSERT_EQ(WOX_CC_SetFloatValue(h, "ExposureTime", 3333.0f), 0);
    // Written after the user set was saved, yet expected after the restart, so the name is kept
    // apart from the user sets.
    ASSERT_EQ(WOX_CC_SetStringValue(h, "DeviceUserID", "Station 4"), 0);

    ASSERT_EQ(WOX_CC_SetCommandValue(h, "DeviceReset"), 0);
    // The reset command returns before the loss is reported, so the test waits for the callback
    // before it destroys the handle.
    ASSERT_TRUE(dorvtest::waitUntil([] { return lost.load() == WOX_EXCEPTION_DEV_DISCONNECT; }, 3000));
    ASSERT_EQ(WOX_CC_DestroyHandle(h), 0);
    forget(h);
    // The default set has three cameras, so a count of 3 means the restarted one is listed again.
    // The old handle is not reused; a new one is opened below.
    ASSERT_TRUE(dorvtest::waitUntil([this] { return devices().size() == 3; }, 3000)) << "back after the restart";

    WOX_HANDLE again = openModel("DV-GM1310M");
    ASSERT_NE(again, nullptr);
    WOX_CC_FLOATVALUE exposure{};
    ASSERT_EQ(WOX_CC_GetFloatValue(again, "ExposureTime", &exposure), 0);
    EXPECT_FLOAT_EQ(exposure.fCurValue, 2222.0f) << "loaded from user set 2 at power-up";
    WOX_CC_STRINGVALUE name{};
    ASSERT_EQ(WOX_CC_GetStringValue(again, "DeviceUserID", &name), 0);
    EXPECT_STREQ(name.chCurValue, "Station 4");
}
