/*
 * Writes log lines and checks the two places they arrive: an in-process capture, and a file named
 * after the module and the day under the test's home folder. One test compares a single line in
 * both, another lets eight threads write together and parses the file afterwards, and the last
 * makes the folder unusable and expects the capture to get its line all the same. A capture has to
 * exist before the write it is meant to see.
 */
#include "Evlog.h"
#include "LogCapture.h"
#include "TestEnvironment.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <thread>
#include <vector>

class EvlogTest : public dorvtest::IsolatedTest
{
protected:
    QString todaysFile(const char* module) const
    {
        return homePath() + "/DORV/Log/" + module + "_" + QDate::currentDate().toString("yyyyMMdd") + ".log";
    }
};

TEST_F(EvlogTest, writesPrefixedLineToModuleFileAndHook)
{
    dorvtest::LogCapture capture;
    EVLOG_AT(EVLOG_ERROR, "ZEL", "QCameraTask::Init", "failed (0x%x)", 0x80000003u);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 5);
    EXPECT_EQ(lines[0].module, "ZEL");
    EXPECT_TRUE(lines[0].text.startsWith("<")) << lines[0].text.toStdString();
    EXPECT_TRUE(lines[0].text.endsWith(">\t<QCameraTask::Init>,failed (0x80000003)")) << lines[0].text.toStdString();

    QFile file(todaysFile("ZEL"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.endsWith("<QCameraTask::Init>,failed (0x80000003)\n"));
    // The file carries the level as a number inside the line, while the capture has it as a
    // separate field.
    EXPECT_TRUE(content.contains(" [5] "));
}

TEST_F(EvlogTest, linesFromEightThreadsArriveWhole)
{
    const int threads = 8;
    const int perThread = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                Evlog_Write(EVLOG_INFO, "STRESS", "thread=%d index=%d payload=%s", t, i,
                            "0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz");
        });
    }
    for (std::thread& w : workers)
        w.join();

    QFile file(todaysFile("STRESS"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The newline at the end of the file leaves an empty last piece, which the loop skips.
    const QList<QByteArray> lines = file.readAll().split('\n');
    std::vector<int> next(threads, 0);
    int whole = 0;
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        int t = -1, i = -1;
        const int at = line.indexOf("thread=");
        ASSERT_GE(at, 0) << line.constData();
        ASSERT_EQ(std::sscanf(line.constData() + at, "thread=%d index=%d", &t, &i), 2) << line.constData();
        ASSERT_TRUE(line.endsWith("uvwxyz")) << line.constData();
        // Must hold before t is used as an index into next.
        ASSERT_TRUE(t >= 0 && t < threads);
        // Lines of different threads may mix, but within one thread the index must count 0, 1, 2
        // and so on.
        EXPECT_EQ(i, next[t]++) << "lines of one thread stay in order";
        ++whole;
    }
    // 8 threads times 500 lines gives 4000, so lines lost from the end of a thread's run show up
    // here.
    EXPECT_EQ(whole, threads * perThread);
}

TEST_F(EvlogTest, unwritableFolderDoesNotFailTheCaller)
{
    // /proc takes no new folders, even from root, so the log file cannot be created.
    Evlog_SetFolder("/proc/no-such-folder");
    dorvtest::LogCapture capture;
    Evlog_Write(EVLOG_INFO, "ZEL", "still %s", "captured");
    Evlog_SetFolder(nullptr);
    EXPECT_TRUE(capture.contains("still captured"));
}
