/*
 * Starts the built tools as separate processes and talks to them by instance name through
 * HostToolInstance. For each tool a first copy is started and awaited, a second one must end by
 * itself, and the first must then report its language and close on request.
 */
#include "HostToolInstance.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

// The built programs started for real, each in the test's own home and temporary folder.
class ToolStartupTest : public dorvtest::IsolatedTest
{
protected:
    static QString program(const QString& name) { return QCoreApplication::applicationDirPath() + "/" + name; }

    // Asks the running copy on a side thread, so the event loop of this test stays free.
    static bool ask(const QString& instance, const QString& request, QString* answer)
    {
        // The flag is atomic because both threads use it. The result and the answer are plain data
        // written by the side thread, and may be read only after join().
        std::atomic<bool> done{false};
        bool sent = false;
        std::thread asker([&] {
            sent = HostToolInstance::sendRequest(instance, request, answer, 5000);
            done = true;
        });
        dorvtest::waitUntil([&] { return done.load(); }, 10000);
        asker.join();
        return sent;
    }
    static bool waitForCopy(const QString& instance)
    {
        // A started process does not answer at once, so short pings of 100 ms are repeated until
        // one gets through or 15 seconds have passed.
        return dorvtest::waitUntil(
            [&] { return HostToolInstance::sendRequest(instance, QStringLiteral("ping"), nullptr, 100); }, 15000);
    }
};

struct ToolCase
{
    const char* program;
    const char* instance;
    QStringList arguments;
    const char* language;  // what the running copy says it shows
};

class ToolStartupCase : public ToolStartupTest, public ::testing::WithParamInterface<ToolCase>
{
};

TEST_P(ToolStartupCase, SecondCopyEndsAndTheFirstAnswersItsLanguageAndCloses)
{
    const ToolCase& c = GetParam();
    {
        // If an assertion leaves the test early, the QProcess destructor kills a copy that is
        // still running, so none stays behind for the next case.
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(program(c.program), c.arguments);
        ASSERT_TRUE(first.waitForStarted(10000 * dorvtest::waitScale()));
        // The second copy may start only once the first one answers, otherwise it could become the
        // first itself.
        ASSERT_TRUE(waitForCopy(c.instance));

        QProcess second;
        second.start(program(c.program), QStringList());
        ASSERT_TRUE(second.waitForFinished(30000 * dorvtest::waitScale()));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(first.state(), QProcess::Running);

        QString language;
        EXPECT_TRUE(ask(c.instance, QStringLiteral("language"), &language));
        EXPECT_EQ(language, QString::fromLatin1(c.language));
        EXPECT_TRUE(ask(c.instance, QStringLiteral("close"), nullptr));
        ASSERT_TRUE(first.waitForFinished(30000 * dorvtest::waitScale()));
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0);
    }
}

// "CH" is expected to turn the first tool to Chinese, while the last one, started with "ch", still
// reports "En".
INSTANTIATE_TEST_SUITE_P(Tools, ToolStartupCase,
                         ::testing::Values(ToolCase{"DORV_System_Info", "ZEL_SystemInfo", {"CH"}, "Zh_cn"},
                                           ToolCase{"DORV_Driver_Installation_Tool", "Driver_Install", {}, "En"},
                                           ToolCase{"DORV_Network_Adapter_Configuration", "NetworkAdapterConfig",
                                                    {"ch"}, "En"}),
                         [](const ::testing::TestParamInfo<ToolCase>& info) {
                             // Names each case after its program, which works because the program
                             // names hold only letters and underscores.
                             return std::string(info.param.program);
                         });

}  // namespace
