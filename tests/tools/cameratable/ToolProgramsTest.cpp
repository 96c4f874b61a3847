// The six tool programs started for real through their one start-up routine: the first copy
// listens in the private runtime folder, a second copy ends, and the first answers the
// client's requests for its language and to close.
#include "TestEnvironment.h"
#include "ZELLocalSocket.h"
#include "ZELToolInstance.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The built programs started for real, each in the test's own home and runtime folder, on
// the simulated cameras only.
class ToolProgramsTest : public dorvtest::IsolatedTest
{
protected:
    static QString program(ZELTools::Tool tool)
    {
        return QCoreApplication::applicationDirPath() + "/" + ZELTools::programName(tool);
    }
    static void start(QProcess& process, ZELTools::Tool tool, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DORV_CAMERA_BACKENDS"), QStringLiteral("sim"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program(tool), arguments);
    }

    // The running copy is another process: asking may block this thread.
    static bool ask(const QString& socket, const QByteArray& request, QString* answer)
    {
        return ZELLocalSocket::sendRequest(socket, request, answer, 5000 * dorvtest::waitScale());
    }
    static bool waitForCopy(const QString& socket)
    {
        return dorvtest::waitUntil([&] { return ZELLocalSocket::sendRequest(socket, "ping", nullptr, 100); }, 15000);
    }
};

struct ToolCase
{
    ZELTools::Tool tool;
    QStringList arguments;
    const char* language;  // what the running copy says it shows
};

void PrintTo(const ToolCase& c, std::ostream* out)
{
    *out << ZELTools::programName(c.tool).toStdString() << " " << c.arguments.join(' ').toStdString();
}

class ToolProgramCase : public ToolProgramsTest, public ::testing::WithParamInterface<ToolCase>
{
};

TEST_P(ToolProgramCase, SecondCopyEndsAndTheFirstAnswersItsLanguageAndCloses)
{
    const ToolCase& c = GetParam();
    {
        const QString socket = ZELTools::socketPath(c.tool);
        ASSERT_EQ(QFileInfo(socket).path(), ZELLocalSocket::runtimeFolder());
        QProcess first;
        start(first, c.tool, c.arguments);
        ASSERT_TRUE(first.waitForStarted(10000 * dorvtest::waitScale()));
        ASSERT_TRUE(waitForCopy(socket));

        QProcess second;
        start(second, c.tool, QStringList());
        // A sanitized program starts slowly on a loaded machine.
        ASSERT_TRUE(second.waitForFinished(30000 * dorvtest::waitScale()));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(first.state(), QProcess::Running);

        QString language;
        EXPECT_TRUE(ask(socket, ZELTools::kLanguage, &language));
        EXPECT_EQ(language, QString::fromLatin1(c.language));
        EXPECT_TRUE(ask(socket, ZELTools::kClose, nullptr));
        ASSERT_TRUE(first.waitForFinished(30000 * dorvtest::waitScale()));
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolProgramCase,
                         ::testing::Values(ToolCase{ZELTools::IpConfigurator, {"ENG"}, "En"},
                                           ToolCase{ZELTools::ImportExportFeatures, {"CH"}, "Zh_cn"},
                                           ToolCase{ZELTools::FirmwareUpdater, {"CH"}, "Zh_cn"},
                                           ToolCase{ZELTools::NetworkAdapterConfiguration, {"ch"}, "En"},
                                           ToolCase{ZELTools::DriverInstallationTool, {}, "En"},
                                           ToolCase{ZELTools::SystemInfo, {"CH"}, "Zh_cn"}),
                         [](const ::testing::TestParamInfo<ToolCase>& info) {
                             return ZELTools::programName(info.param.tool).toStdString();
                         });

}  // namespace
