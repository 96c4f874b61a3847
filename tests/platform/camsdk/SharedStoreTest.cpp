// The records file the simulated cameras share between the suite's programs, read back by a
// second store on the same folder, as another program reads it.
#include "SimShared.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using wox::sim::SharedCamera;
using wox::sim::SharedStore;

class SharedStoreTest : public dorvtest::IsolatedTest
{
protected:
    std::string folder() const { return tempPath(QStringLiteral("shared")).toStdString(); }
};

// A camera's user name is bytes in the code page of the program that wrote it: the tools write
// GBK, a name cut by the camera can end in half a character, and none of it is UTF-8. Another
// program sees the very bytes.
TEST_F(SharedStoreTest, UserNameBytesReachAnotherProgramUnchanged)
{
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder())));
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"ASCII", "Line 3 left"},
        {"GBK", "\xCF\xE0\xBB\xFA" "A1"},                     // two Chinese characters, then ASCII
        {"cut in a character", "ABCDEFGHIJKLMN\xCF"},        // 15 bytes, the last half a character
        {"Latin-1", "Kamera \xC4\xD6"},                      // not UTF-8 either
        {"empty", ""},
    };
    SharedStore writer(folder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SharedCamera record;
        record.base = "GigEMono 192.168.10.11 255.255.255.0 0.0.0.0 ";
        record.ip = 0xC0A80A0B;
        record.userId = c.bytes;
        record.version = "1.2.3";
        writer.publish({"SIMNAME1", {}}, record);

        SharedStore reader(folder());
        std::map<std::string, SharedCamera> records;
        ASSERT_TRUE(reader.readIfChanged(records));
        ASSERT_EQ(records.count("SIMNAME1"), 1u);
        EXPECT_EQ(records["SIMNAME1"].userId, c.bytes);
        EXPECT_TRUE(records["SIMNAME1"] == record);
    }
}

}  // namespace
