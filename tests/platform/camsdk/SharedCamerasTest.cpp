// One set of simulated cameras for all the programs of the suite that a user runs: this test
// and the camera client, started as a child, see the same cameras.
#include "SimFixture.h"
#include "SimShared.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QDate>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const char kSet[] = "[Cameras]\nCount=2\n"
                    "[Camera1]\nModel=GigEMono\nSerial=SHAREDMONO\nIp=192.168.10.11\n"
                    "[Camera2]\nModel=GigEColor\nSerial=SHAREDCOLOUR\nIp=192.168.20.12\n";

class SharedCamerasTest : public SimTest
{
protected:
    CameraDeviceInfo deviceWithSerial(const std::string& serial)
    {
        for (const CameraDeviceInfo& d : devices())
            if (serialOf(d) == serial)
                return d;
        ADD_FAILURE() << "no camera " << serial;
        return CameraDeviceInfo{};
    }

    // The client started on this test's cameras and runtime folder with a project that opens
    // the colour camera (and names its user "FromChild").
    void startClient(QProcess& client)
    {
        const QString home = tempPath(QStringLiteral("client-home"));
        ASSERT_TRUE(QDir().mkpath(home));
        const QString project = tempPath(QStringLiteral("shared.yvcfg"));
        QFile file(project);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\r\n7d93cf56-39fb-424b-94d0-1d10f6057f2f\r\nSHAREDCOLOUR\r\n"
                   "34be7aa9-f6a1-4a50-9edf-8205286ad0c9\r\n"
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Features>\r\n"
                   "<DeviceModelName>DV-GC2010C</DeviceModelName>\r\n"
                   "<Feature>\r\n<Name>DeviceUserID</Name>\r\n<Type>StringReg</Type>\r\n"
                   "<Value>FromChild</Value>\r\n</Feature>\r\n</Features>");
        file.close();
        // The same user: the cameras, the data folder where they keep their saved values, and
        // the runtime folder; a home and settings of its own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DORV_CAMERA_BACKENDS"), QStringLiteral("sim"));
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(QCoreApplication::applicationDirPath() + QStringLiteral("/DORV_CAPTURE"), {project});
        ASSERT_TRUE(client.waitForStarted(30000 * dorvtest::waitScale()));
    }
};

}  // namespace

TEST_F(SharedCamerasTest, clientChildSeesAForcedAddressHoldsTheCameraAndFreesItWhenKilled)
{
    useCameraSet(kSet);
    const CameraDeviceInfo colour = deviceWithSerial("SHAREDCOLOUR");
    const CameraDeviceInfo mono = deviceWithSerial("SHAREDMONO");

    // The colour camera sits on another subnet: nobody can open it until its address is forced.
    EXPECT_EQ(WOX_CC_IsDeviceAccessible(&colour, WOX_ACCESS_CONTROL), 0);
    WOX_HANDLE forcer = handleFor(colour);
    const uint32_t address = QHostAddress(QStringLiteral("192.168.10.12")).toIPv4Address();
    ASSERT_EQ(WOX_GIGE_ForceIpEx(forcer, address, 0xFFFFFF00u, 0), 0);
    ASSERT_EQ(WOX_CC_IsDeviceAccessible(&colour, WOX_ACCESS_CONTROL), 1);

    // The client finds the camera at its forced address and opens it from the project.
    QProcess client;
    startClient(client);
    const bool held = dorvtest::waitUntil(
        [&] { return WOX_CC_IsDeviceAccessible(&colour, WOX_ACCESS_CONTROL) == 0; }, 60000);
    const bool named = held && dorvtest::waitUntil(
        [&] {
            for (const CameraDeviceInfo& d : devices())
                if (serialOf(d) == "SHAREDCOLOUR")
                    return std::string(d.SpecialInfo.stGigEInfo.chUserDefinedName) == "FromChild";
            return false;
        },
        30000);
    if (!held)
        client.kill();
    ASSERT_TRUE(held) << "the client holds the camera it opened";
    EXPECT_TRUE(named) << "the user name the client gave the camera";

    // In use for this program: it cannot take control, and cannot force its address away.
    WOX_HANDLE h = handleFor(colour);
    EXPECT_EQ(unsigned(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0)), WOX_E_ACCESS_DENIED);
    EXPECT_EQ(unsigned(WOX_GIGE_ForceIpEx(forcer, address + 1, 0xFFFFFF00u, 0)), WOX_E_ACCESS_DENIED);
    EXPECT_EQ(WOX_CC_IsDeviceAccessible(&mono, WOX_ACCESS_CONTROL), 1) << "the camera it did not open is free";

    // Killed, the client leaves nothing behind: the camera is free at once.
    client.kill();
    ASSERT_TRUE(client.waitForFinished(30000 * dorvtest::waitScale()));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return WOX_CC_IsDeviceAccessible(&colour, WOX_ACCESS_CONTROL) == 1; },
                                    5000));
    EXPECT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0), 0);
}

// The records file as it is now: its cameras by key.
static QJsonObject sharedRecords()
{
    QFile file(QString::fromStdString(wox::sim::SharedStore::defaultFolder()) + QStringLiteral("/state"));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("cameras")].toObject();
}

// A camera's saved user ID and address, in a records file an older build wrote: it filed a record
// under the serial's own text (the first 15 characters, in UTF-8), where this build spells the
// serial's bytes in the cameras' code page as "%XX". The camera comes back with its saved values,
// and the next change files them the new way.
TEST_F(SharedCamerasTest, recordAnOlderBuildFiledUnderTheSerialsTextBringsBackTheCamerasSavedValues)
{
    const struct {
        const char* what;
        const char* serial;
    } cases[] = {
        {"Chinese", "\xE7\x9B\xB8\xE6\x9C\xBA" "A1"},                 // 相机A1
        {"longer than the camera keeps",                                    // 八个汉字的相机序号01: 7 characters kept
         "\xE5\x85\xAB\xE4\xB8\xAA\xE6\xB1\x89\xE5\xAD\x97\xE7\x9A\x84\xE7\x9B\xB8\xE6\x9C\xBA"
         "\xE5\xBA\x8F\xE5\x8F\xB7" "01"},
        {"ASCII with a blank and a dot", "CAM 01.5"},
    };
    const uint32_t saved = QHostAddress(QStringLiteral("192.168.10.77")).toIPv4Address();
    const uint32_t later = QHostAddress(QStringLiteral("192.168.10.78")).toIPv4Address();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useCameraSet(QByteArray("[Adapter]\nIp=192.168.10.1\nMask=255.255.255.0\n[Cameras]\nCount=1\n"
                                "[Camera1]\nModel=GigEMono\nIp=192.168.10.11\nSerial=") + c.serial + "\n");
        // The values saved, as this build files them.
        WOX_HANDLE h = openModel("DV-GM1310M");
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(WOX_CC_SetStringValue(h, "DeviceUserID", "Saved name"), 0);
        ASSERT_EQ(WOX_CC_CloseDevice(h), 0);
        ASSERT_EQ(WOX_GIGE_ForceIpEx(h, saved, 0xFFFFFF00u, 0), 0);
        QJsonObject records = sharedRecords();
        ASSERT_EQ(records.size(), 1);
        const QJsonObject record = records.begin().value().toObject();
        ASSERT_EQ(record[QStringLiteral("userId")].toString().toStdString(), "Saved name");

        // A program of the older build's day starts on the records it left.
        forget(h);
        WOX_CC_DestroyHandle(h);
        WOXSIM_Reset();  // this program's cameras and shared records gone; the camera set stays
        const QString olderKey = QString::fromUtf8(c.serial).left(15);
        QJsonObject older;
        older[olderKey] = record;
        QJsonObject root;
        root[QStringLiteral("cameras")] = older;
        QFile file(QString::fromStdString(wox::sim::SharedStore::defaultFolder()) + QStringLiteral("/state"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(root).toJson());
        file.close();

        const CameraDeviceInfo back = deviceOfModel("DV-GM1310M");
        EXPECT_EQ(std::string(back.SpecialInfo.stGigEInfo.chUserDefinedName), "Saved name");
        EXPECT_EQ(back.SpecialInfo.stGigEInfo.nCurrentIp, saved);

        // A change from now on files the record under the new key alone.
        WOX_HANDLE again = handleFor(back);
        ASSERT_EQ(WOX_GIGE_ForceIpEx(again, later, 0xFFFFFF00u, 0), 0);
        records = sharedRecords();
        ASSERT_EQ(records.size(), 1) << QJsonDocument(records).toJson().constData();
        EXPECT_NE(records.begin().key(), olderKey);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_%-]+$")).match(records.begin().key()).hasMatch())
            << records.begin().key().toStdString();
        EXPECT_EQ(records.begin().value().toObject()[QStringLiteral("userId")].toString().toStdString(), "Saved name");
        EXPECT_EQ(deviceOfModel("DV-GM1310M").SpecialInfo.stGigEInfo.nCurrentIp, later);
        forget(again);
        WOX_CC_DestroyHandle(again);
    }
}

namespace {

// What the cameras keep for the user and how a restart finds it: the camera set of one
// monochrome GigE camera, its values given through the SDK as the client gives them.
class SavedValuesTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        logFolder = tempPath(QStringLiteral("sdk-log"));
        ASSERT_EQ(WOX_CC_SetSDKLogPath(logFolder.toLocal8Bit().constData()), 0);
        stateFolder = dataHome() + QStringLiteral("/DORV/Local/SimCameraState");
        runtimeFolder = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    }
    QByteArray sdkLog() const
    {
        return dorvtest::sdkLogText(logFolder);
    }
    // Saves user set 1 with this exposure, makes it the power-up set and names the camera.
    void saveValues(float exposure, const char* name, unsigned expectedStatus = 0)
    {
        WOX_HANDLE h = openModel("DV-GM1310M");
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(WOX_CC_SetStringValue(h, "DeviceUserID", name), 0);
        ASSERT_EQ(WOX_CC_SetFloatValue(h, "ExposureTime", exposure), 0);
        ASSERT_EQ(WOX_CC_SetEnumValue(h, "UserSetSelector", 1), 0);
        EXPECT_EQ(unsigned(WOX_CC_SetCommandValue(h, "UserSetSave")), expectedStatus);
        ASSERT_EQ(WOX_CC_SetEnumValue(h, "UserSetDefault", 1), 0);
        ASSERT_EQ(WOX_CC_CloseDevice(h), 0);
        forget(h);
        WOX_CC_DestroyHandle(h);
    }
    // What the camera has kept: its name, its power-up set and user set 1's exposure.
    void expectValues(float exposure, const char* name)
    {
        WOX_HANDLE h = openModel("DV-GM1310M");
        ASSERT_NE(h, nullptr);
        WOX_CC_STRINGVALUE s{};
        ASSERT_EQ(WOX_CC_GetStringValue(h, "DeviceUserID", &s), 0);
        EXPECT_STREQ(s.chCurValue, name);
        WOX_CC_ENUMVALUE powerUp{};
        ASSERT_EQ(WOX_CC_GetEnumValue(h, "UserSetDefault", &powerUp), 0);
        EXPECT_EQ(powerUp.nCurValue, 1u);
        ASSERT_EQ(WOX_CC_SetFloatValue(h, "ExposureTime", 777.0f), 0);
        ASSERT_EQ(WOX_CC_SetEnumValue(h, "UserSetSelector", 1), 0);
        ASSERT_EQ(WOX_CC_SetCommandValue(h, "UserSetLoad"), 0);
        WOX_CC_FLOATVALUE value{};
        ASSERT_EQ(WOX_CC_GetFloatValue(h, "ExposureTime", &value), 0);
        EXPECT_FLOAT_EQ(value.fCurValue, exposure);
        ASSERT_EQ(WOX_CC_CloseDevice(h), 0);
        forget(h);
        WOX_CC_DestroyHandle(h);
    }
    // The computer restarts: the runtime folder is new and empty, and the program starts again.
    void restartComputer()
    {
        ASSERT_TRUE(QDir(runtimeFolder).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(runtimeFolder));
        QFile::setPermissions(runtimeFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        WOXSIM_Restart();
    }
    // Files of a folder that are not whole saves (temporary files of a save cut short).
    static QStringList leftovers(const QString& folder)
    {
        return QDir(folder).entryList({QStringLiteral("*.tmp*"), QStringLiteral(".probe*")},
                                      QDir::Files | QDir::Hidden);
    }

    QString logFolder, stateFolder, runtimeFolder;
};

}  // namespace

TEST_F(SavedValuesTest, savedValuesOutlastARestartOfTheProgramAndOfTheComputer)
{
    saveValues(1234.0f, "Line 3");
    WOXSIM_Restart();
    expectValues(1234.0f, "Line 3");
    restartComputer();
    expectValues(1234.0f, "Line 3");
    EXPECT_TRUE(QFile::exists(stateFolder + "/state"));
    EXPECT_EQ(QFileInfo(stateFolder).permissions() & 0x0077, 0) << "private to the user";
}

// A camera powers up at the user set chosen by UserSetDefault: a program started afresh finds
// the saved values live, without loading the set; a change another program makes later (here
// the records file rewritten as that program would) leaves what this program set alone.
TEST_F(SavedValuesTest, aProgramStartedAfreshFindsTheCameraAtItsPowerUpSet)
{
    const auto liveExposure = [](WOX_HANDLE h) {
        WOX_CC_FLOATVALUE value{};
        EXPECT_EQ(WOX_CC_GetFloatValue(h, "ExposureTime", &value), 0);
        return value.fCurValue;
    };
    saveValues(1234.0f, "Line 3");
    WOXSIM_Restart();
    WOX_HANDLE h = openModel("DV-GM1310M");
    ASSERT_NE(h, nullptr);
    EXPECT_FLOAT_EQ(liveExposure(h), 1234.0f) << "the factory values after a restart";

    ASSERT_EQ(WOX_CC_SetFloatValue(h, "ExposureTime", 500.0f), 0);
    QJsonObject records = sharedRecords();
    ASSERT_EQ(records.size(), 1);
    QJsonObject record = records.begin().value().toObject();
    record.remove(QStringLiteral("userIdBytes"));
    record[QStringLiteral("userId")] = QStringLiteral("Renamed");
    record[QStringLiteral("userSets")] = record[QStringLiteral("userSets")].toDouble() + 1;
    records[records.begin().key()] = record;
    QJsonObject root;
    root[QStringLiteral("cameras")] = records;
    QSaveFile file(stateFolder + QStringLiteral("/state"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(root).toJson());
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(std::string(deviceOfModel("DV-GM1310M").SpecialInfo.stGigEInfo.chUserDefinedName), "Renamed");
    EXPECT_FLOAT_EQ(liveExposure(h), 500.0f) << "another program's change loaded the power-up set again";

    // Back to the factory set for power-up: the next start has the factory values.
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "UserSetDefault", 0), 0);
    ASSERT_EQ(WOX_CC_CloseDevice(h), 0);
    forget(h);
    WOX_CC_DestroyHandle(h);
    WOXSIM_Restart();
    h = openModel("DV-GM1310M");
    ASSERT_NE(h, nullptr);
    EXPECT_FLOAT_EQ(liveExposure(h), 10000.0f);
    ASSERT_EQ(WOX_CC_CloseDevice(h), 0);
    forget(h);
    WOX_CC_DestroyHandle(h);
}

// Builds before kept the values in the runtime folder ("dorv-sim"): the first start of this
// build finds them there and keeps a copy for good, leaving theirs as it was.
TEST_F(SavedValuesTest, valuesAnEarlierVersionKeptUntilTheRestartAreFoundAndKeptForGood)
{
    saveValues(2345.0f, "Station 9");
    const QString older = runtimeFolder + "/dorv-sim";
    const QStringList files = QDir(stateFolder).entryList({"state", "*.userset*"}, QDir::Files);
    ASSERT_TRUE(files.contains("state"));
    ASSERT_GE(files.size(), 2) << files.join(' ').toStdString();
    for (const QString& name : files)
        ASSERT_TRUE(QFile::rename(stateFolder + "/" + name, older + "/" + name)) << name.toStdString();
    ASSERT_TRUE(QDir(stateFolder).removeRecursively());

    WOXSIM_Restart();
    expectValues(2345.0f, "Station 9");
    EXPECT_TRUE(sdkLog().contains("now kept for good in " + stateFolder.toLocal8Bit())) << sdkLog().constData();
    EXPECT_EQ(QDir(older).entryList({"state", "*.userset*"}, QDir::Files), files) << "the earlier copy stays";
    restartComputer();
    expectValues(2345.0f, "Station 9");
}

// A home that takes nothing (read-only: a data folder that cannot be made) or nothing more
// (full: files cannot grow past 64 KiB, less than a user set): the user is told, the save
// fails as a whole and what was saved before stays.
TEST_F(SavedValuesTest, aHomeThatTakesNothingMoreSaysSoAndLeavesNothingHalfWritten)
{
    saveValues(1111.0f, "Before");
    {
        // Files may grow to 64 KiB only: the disk takes part of the save.
        dorvtest::FileSizeLimit full(64 * 1024);
        saveValues(2222.0f, "Before", WOX_E_RESOURCE);
    }
    EXPECT_TRUE(sdkLog().contains("user set 1 could not be saved in " + stateFolder.toLocal8Bit()))
        << sdkLog().constData();
    EXPECT_EQ(leftovers(stateFolder), QStringList());

    // A user set written as a camera file meets the same full disk: set 2, never saved, stays
    // the camera's default settings.
    {
        WOX_HANDLE h = openModel("DV-GM1310M");
        ASSERT_NE(h, nullptr);
        const QByteArray image = tempPath(QStringLiteral("userset1.bin")).toLocal8Bit();
        WOX_CC_FILE_ACCESS request{};
        request.pUserFileName = image.constData();
        request.pDevFileName = "UserSet1";
        ASSERT_EQ(WOX_CC_FileAccessRead(h, &request), 0);
        request.pDevFileName = "UserSet2";
        {
            dorvtest::FileSizeLimit full(64 * 1024);
            EXPECT_EQ(unsigned(WOX_CC_FileAccessWrite(h, &request)), WOX_E_RESOURCE);
        }
        ASSERT_EQ(WOX_CC_SetEnumValue(h, "UserSetSelector", 2), 0);
        ASSERT_EQ(WOX_CC_SetCommandValue(h, "UserSetLoad"), 0);
        WOX_CC_FLOATVALUE exposure{};
        ASSERT_EQ(WOX_CC_GetFloatValue(h, "ExposureTime", &exposure), 0);
        EXPECT_FLOAT_EQ(exposure.fCurValue, 10000.0f);
        ASSERT_EQ(WOX_CC_CloseDevice(h), 0);
        forget(h);
        WOX_CC_DestroyHandle(h);
    }
    EXPECT_EQ(QDir(stateFolder).entryList({QStringLiteral("*.userset2*")}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(sdkLog().contains("user set 2 could not be saved in " + stateFolder.toLocal8Bit()));

    expectValues(1111.0f, "Before");
    WOXSIM_Restart();
    expectValues(1111.0f, "Before");

    // A data folder that cannot be made, whoever runs the test: the values are kept, as
    // builds before kept them, until the computer restarts, and the log says why.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/proc/self/no-home");
    WOXSIM_Restart();
    saveValues(3333.0f, "Read-only home");
    expectValues(3333.0f, "Read-only home");
    EXPECT_TRUE(sdkLog().contains("cannot be kept for good (the folder /proc/self/no-home/DORV/Local cannot be made); "
                                  "they are kept in " + runtimeFolder.toLocal8Bit() + "/dorv-sim until the computer restarts"))
        << sdkLog().constData();
    EXPECT_TRUE(QFile::exists(runtimeFolder + "/dorv-sim/state"));
    qputenv("XDG_DATA_HOME", dataHome);
    WOXSIM_Restart();
    expectValues(1111.0f, "Before");
}
