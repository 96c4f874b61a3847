// The finder against the host's own adapters: passes run on a worker thread, every
// pass ends with SigEndEnumThread, a pass that finds nothing new reports nothing.
#include "FinderRecorder.h"
#include "HostAdapters.h"
#include "QDevFinder.h"
#include "TestEnvironment.h"

#include <QSet>
#include <gtest/gtest.h>

#include <memory>

namespace {

class QDevFinderHostTest : public dorvtest::IsolatedTest
{
};

TEST_F(QDevFinderHostTest, RefreshReturnsAtOnceAndEndsThePassWithItsSignal)
{
    QDevFinder finder;
    FinderRecorder recorder(finder);
    finder.setEnumDeviceType(0);  // no cameras: only adapters
    finder.Refresh();
    EXPECT_TRUE(finder.isRefreshing());
    EXPECT_TRUE(recorder.reports.isEmpty());  // nothing is reported from inside Refresh
    ASSERT_TRUE(dorvtest::waitUntil([&] { return recorder.count("end") == 1; }, kPassTimeoutMs));
    EXPECT_FALSE(finder.isRefreshing());
    EXPECT_EQ(recorder.reports.last().kind, QStringLiteral("end"));

    // Each host adapter once (the camera SDK may add its simulated adapter), with
    // distinct indexes.
    QSet<QString> macs;
    QSet<quint32> indexes;
    for (const FinderReport& report : recorder.of("newNet")) {
        macs.insert(report.adapter().mac);
        indexes.insert(report.adapter().index);
    }
    EXPECT_EQ(macs.size(), recorder.count("newNet"));
    EXPECT_EQ(indexes.size(), recorder.count("newNet"));
    for (const devfinder::AdapterSnapshot& host : devfinder::hostAdapters())
        EXPECT_TRUE(macs.contains(host.record.mac)) << host.key.toStdString();

    // A second pass over the same host reports nothing but its end.
    recorder.clear();
    finder.Refresh();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return recorder.count("end") == 1; }, kPassTimeoutMs));
    EXPECT_EQ(recorder.reports.size(), 1);
}

TEST_F(QDevFinderHostTest, RefreshDuringAPassRunsOneMorePassAfterIt)
{
    QDevFinder finder;
    FinderRecorder recorder(finder);
    finder.setEnumDeviceType(0);
    finder.Refresh();
    finder.Refresh();
    finder.Refresh();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return recorder.count("end") == 2 && !finder.isRefreshing(); }, kPassTimeoutMs));
    dorvtest::waitUntil([] { return false; }, 50);
    EXPECT_EQ(recorder.count("end"), 2);  // the two requests made during the pass ran as one
}

TEST_F(QDevFinderHostTest, DestroyingTheFinderDuringAPassIsSafe)
{
    for (int i = 0; i < 5; ++i) {
        auto finder = std::make_unique<QDevFinder>();
        FinderRecorder recorder(*finder);
        finder->Refresh();
        finder.reset();
        dorvtest::waitUntil([] { return false; }, 20);  // a queued result must not reach the dead finder
        EXPECT_EQ(recorder.count("end"), 0);
    }
}

TEST_F(QDevFinderHostTest, AReceiverMayDeleteTheFinderFromItsEndSignal)
{
    auto* finder = new QDevFinder;
    bool ended = false;
    QObject::connect(finder, &QDevFinder::SigNewNetWork, finder, [&] {});
    QObject::connect(finder, &QDevFinder::SigEndEnumThread, finder, [&] {
        ended = true;
        finder->Refresh();  // requested and then dropped with the finder
        delete finder;
    });
    finder->Refresh();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return ended; }, kPassTimeoutMs));
}

}  // namespace
