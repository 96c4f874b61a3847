/*
 * Drives the filter client through its public functions while a fake transport takes the place of
 * the driver. The fixture points the client at an ordinary temporary file, so opening the device
 * succeeds, and routes its requests to a recorder that stores each one and replies with canned
 * bytes. Tests set an answer or a refusal first, call the client, then compare the returned code
 * or the recorded bytes. The recorder is shared with the client's heartbeat thread, so it is
 * locked, and the transport is taken away again before the recorder is destroyed.
 */
#include "GevFilterClient.h"
#include "TestEnvironment.h"

#include <QFile>

#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Stands where the kernel driver would be: keeps every request it gets and answers with
// the bytes it was given for each code.
struct DriverSide
{
    // The input is kept as a copy, because the request only carries an address and its bytes
    // belong to the caller.
    struct Seen
    {
        uint32_t code;
        std::vector<unsigned char> input;
        uint32_t outputSize;
    };
    std::mutex lock;  // requests arrive from the caller and from the heartbeat thread
    std::vector<Seen> seen;
    std::map<uint32_t, std::vector<unsigned char>> answers;
    std::atomic<bool> refuse{false};

    // An answer stays in force for its code until another replaces it, so a test can query, change
    // the answer and query again.
    void answer(uint32_t code, std::vector<unsigned char> bytes)
    {
        std::lock_guard<std::mutex> guard(lock);
        answers[code] = std::move(bytes);
    }
    // Returns a copy, so the test can go on reading it after the lock is released while the
    // heartbeat thread appends to the vector. An index past the end throws instead of reading
    // beyond the vector.
    Seen at(size_t i)
    {
        std::lock_guard<std::mutex> guard(lock);
        return seen.at(i);
    }
    // Needs at least one recorded request, since back() on an empty vector is undefined.
    Seen last()
    {
        std::lock_guard<std::mutex> guard(lock);
        return seen.back();
    }

    // Records the request before it looks at the refusal, so refused requests are counted too. The
    // mutex is not recursive: calling at(), last() or count() from here would lock it twice on one
    // thread.
    bool handle(int, uint32_t code, GevFilterRequest& request)
    {
        std::lock_guard<std::mutex> guard(lock);
        Seen s{code, {}, request.outputSize};
        // The request carries its buffers as integers, hence the cast through uintptr_t before
        // they become pointers.
        const auto* in = reinterpret_cast<const unsigned char*>(static_cast<uintptr_t>(request.input));
        s.input.assign(in, in + request.inputSize);
        seen.push_back(s);
        if (refuse) {
            return false;
        }
        const auto it = answers.find(code);
        if (it != answers.end() && request.output) {
            // Copies no more than the caller's buffer holds but reports the full length of the
            // answer. With a 32-byte answer and a 16-byte buffer, 16 bytes are copied and 32 is
            // reported, which lets the client notice that the answer did not fit. A code without
            // an answer succeeds and leaves the returned size as it came in.
            const size_t n = std::min<size_t>(it->second.size(), request.outputSize);
            std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(request.output)), it->second.data(), n);
            request.returned = static_cast<uint32_t>(it->second.size());
        }
        return true;
    }
    size_t count(uint32_t code)
    {
        std::lock_guard<std::mutex> guard(lock);
        size_t n = 0;
        for (const Seen& s : seen) {
            n += s.code == code ? 1 : 0;
        }
        return n;
    }
};

// Gives each test a device that opens and an empty recorder. A test that wants the device missing
// changes the path itself.
class GevFilterClientTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        device = tempPath("JuxGEVFilter");
        QFile file(device);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // These ten bytes are what the direct device read returns later, so that test and this
        // line must change together.
        file.write("ABCDEFGHIJ");
        file.close();
        ASSERT_TRUE(setGevFilterDevicePath(device.toStdString()));
        // The lambda holds a pointer to this fixture, so it must not outlive it.
        setGevFilterTransport([this](int fd, uint32_t code, GevFilterRequest& r) { return driver.handle(fd, code, r); });
    }
    void TearDown() override
    {
        // Goes first, so that nothing can reach the recorder through the stored lambda once the
        // fixture is gone.
        setGevFilterTransport(nullptr);
        clearGevFilterDevicePath();
        IsolatedTest::TearDown();
    }
    QString device;
    DriverSide driver;
};

// A probe gives 0 when the device opens and 0x80000002 when it does not, while the value query has
// no error code and falls back to 0.
TEST_F(GevFilterClientTest, ProbeTellsWhetherTheDeviceOpens)
{
    EXPECT_EQ(probeGevFilterDriver(), 0u);
    ASSERT_TRUE(setGevFilterDevicePath(tempPath("absent").toStdString()));
    EXPECT_EQ(probeGevFilterDriver(), 0x80000002u);
    EXPECT_EQ(queryGevFilterValue(), 0u) << "no device, no value";

    // The path length has a limit: 63 characters are accepted, 64 and an empty path are refused.
    // The accepted path need not exist.
    EXPECT_FALSE(setGevFilterDevicePath(std::string(64, 'x')));
    EXPECT_FALSE(setGevFilterDevicePath(""));
    EXPECT_TRUE(setGevFilterDevicePath(std::string(63, 'x')));
}

// Drops the path that SetUp made, so the client is left with what the system itself offers. The
// transport is still in place, which is how the last check can tell that no request was sent.
TEST_F(GevFilterClientTest, OnThisSystemTheDriverIsNotAvailableAndNothingIsLookedFor)
{
    clearGevFilterDevicePath();
    EXPECT_FALSE(gevFilterAvailable());
    EXPECT_TRUE(gevFilterDevicePath().empty()) << "no made-up device path";
    EXPECT_EQ(probeGevFilterDriver(), 0x80000002u);
    EXPECT_EQ(queryGevFilterValue(), 0u);
    GevFilterClient* client = nullptr;
    ASSERT_EQ(createGevFilterClient(&client), 0u);
    // A valid size is needed here, otherwise the start would fail with the code for a bad size
    // before it got to the device.
    setGevFilterPacketSize(client, 1500);
    EXPECT_EQ(startGevFilterStream(client), 0x80000002u);
    EXPECT_EQ(destroyGevFilterClient(client), 0u);
    EXPECT_TRUE(driver.seen.empty()) << "no request reached any device";
}

TEST_F(GevFilterClientTest, ValueQueryUsesATemporaryClient)
{
    // The lowest byte comes first: 78 56 34 12 is read as 0x12345678.
    driver.answer(0x12C824, {0x78, 0x56, 0x34, 0x12});
    EXPECT_EQ(queryGevFilterValue(), 0x12345678u);
    driver.answer(0x12C824, {1, 2});  // short answer
    EXPECT_EQ(queryGevFilterValue(), 0u);
}

// Operations that return a code give 0x80000000 for a null client. The three that return a byte
// count give 0 instead, so their callers cannot tell a missing client from no data.
TEST_F(GevFilterClientTest, EveryOperationWithoutAClientSaysSo)
{
    char buffer[64];
    const uint32_t none = 0x80000000u;
    EXPECT_EQ(destroyGevFilterClient(nullptr), none);
    EXPECT_EQ(setGevFilterAddress(nullptr, 1), none);
    EXPECT_EQ(setGevFilterPort(nullptr, 1), none);
    EXPECT_EQ(setGevFilterPacketSize(nullptr, 1000), none);
    EXPECT_EQ(setGevFilterParams(nullptr, 1, 2), none);
    EXPECT_EQ(startGevFilterStream(nullptr), none);
    EXPECT_EQ(stopGevFilterStream(nullptr), none);
    EXPECT_EQ(waitGevFilterEvents(nullptr, 0), none);
    EXPECT_EQ(queryGevFilterStatus(nullptr, buffer), none);
    EXPECT_EQ(queryGevFilterInfo(nullptr, buffer, sizeof buffer), none);
    EXPECT_EQ(getGevFilterMode(nullptr), none);
    EXPECT_EQ(readGevFilterData(nullptr, buffer, sizeof buffer), 0u);
    EXPECT_EQ(getGevFilterData1(nullptr, buffer, sizeof buffer), 0u);
    EXPECT_EQ(getGevFilterData2(nullptr, buffer, sizeof buffer), 0u);
}

// With the device absent, the code tells which check came first: 0x80000001 for the size,
// 0x80000002 for the device. Sizes from 64 to 10240 are accepted, both ends included, so 63 and
// 10241 lie just outside.
TEST_F(GevFilterClientTest, PacketSizeIsCheckedBeforeTheDeviceIsOpened)
{
    ASSERT_TRUE(setGevFilterDevicePath(tempPath("absent").toStdString()));
    GevFilterClient* client = nullptr;
    ASSERT_EQ(createGevFilterClient(&client), 0u);
    for (uint32_t size : {0u, 63u, 10241u, 0xFFFFFFFFu}) {
        setGevFilterPacketSize(client, size);
        EXPECT_EQ(startGevFilterStream(client), 0x80000001u) << size;
    }
    // The same client is used again, so a refused start must leave it able to try once more with
    // new settings.
    setGevFilterPacketSize(client, 64);
    EXPECT_EQ(startGevFilterStream(client), 0x80000002u) << "a good size gets as far as the device";
    EXPECT_TRUE(driver.seen.empty());
    EXPECT_EQ(destroyGevFilterClient(client), 0u);

    ASSERT_TRUE(setGevFilterDevicePath(device.toStdString()));
    for (uint32_t size : {64u, 10240u}) {
        // Each size gets a client of its own, so the second start does not run on a stream that is
        // already registered.
        ASSERT_EQ(createGevFilterClient(&client), 0u);
        setGevFilterPacketSize(client, size);
        EXPECT_EQ(startGevFilterStream(client), 0u) << size;
        EXPECT_EQ(destroyGevFilterClient(client), 0u);
    }
}

TEST_F(GevFilterClientTest, StartRegistersTheStreamAndStopUnregistersIt)
{
    GevFilterClient* client = nullptr;
    ASSERT_EQ(createGevFilterClient(&client), 0u);
    // Address and port are passed in host order, and the client turns them into network order for
    // the driver. 0xC0A80164 must therefore arrive as the bytes 192, 168, 1, 100, whatever the
    // byte order of the machine.
    setGevFilterAddress(client, 0xC0A80164);  // 192.168.1.100
    setGevFilterPort(client, 0x1234);
    setGevFilterPacketSize(client, 8164);
    setGevFilterParams(client, 7, 9);
    // Taken before the start, so the time measured below can never be shorter than the life of the
    // heartbeat thread.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(startGevFilterStream(client), 0u);
    EXPECT_EQ(getGevFilterMode(client), 1u);

    ASSERT_EQ(driver.count(0x12C808), 1u);
    // The registration has to be the very first request. Its size is checked before the bytes are
    // read as a block.
    const std::vector<unsigned char> raw = driver.at(0).input;
    ASSERT_EQ(raw.size(), 36u);
    GevFilterRegistrationBlock block;
    std::memcpy(&block, raw.data(), sizeof block);
    EXPECT_EQ(block.packetSize, 8164u);
    EXPECT_EQ(block.address, htonl(0xC0A80164));
    EXPECT_EQ(raw.at(4), 192);
    EXPECT_EQ(raw.at(7), 100);
    EXPECT_EQ(block.port, htons(0x1234));
    EXPECT_EQ(block.streamKind, 3);
    EXPECT_EQ(block.param1, 7u);
    EXPECT_EQ(block.param2, 9u);
    EXPECT_NE(block.events[0], block.events[1]);
    EXPECT_NE(block.events[1], block.events[2]);
    EXPECT_EQ(block.reserved, 0u);

    // A second start registers again; the one heartbeat thread keeps running.
    ASSERT_EQ(startGevFilterStream(client), 0u);
    EXPECT_EQ(driver.count(0x12C808), 2u);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return driver.count(0x12C838) >= 1; }, 3000)) << "heartbeat about once a second";

    EXPECT_EQ(stopGevFilterStream(client), 0u);
    ASSERT_EQ(driver.count(0x12C834), 1u);
    // A thread sends a heartbeat after each second it has waited; the test may itself have
    // waited seconds on a busy machine before it stopped the stream.
    const size_t heartbeats = driver.count(0x12C838);
    // The heartbeats are counted before the clock is read, so a delay between the two only raises
    // the limit. Whole seconds are enough: after 2.9 s the limit is 2, and one thread has finished
    // two waits by then, while two threads would have sent about four.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    EXPECT_LE(heartbeats, size_t(seconds.count())) << "one thread, not two, in " << seconds.count() << " s";
    // Taking the last request also requires that no heartbeat follows the unregistration. Its six
    // bytes are the address and then the port, both in network order, so 0x1234 ends it as 0x12,
    // 0x34.
    const DriverSide::Seen unregister = driver.last();
    ASSERT_EQ(unregister.input.size(), 6u);
    EXPECT_EQ(unregister.input.at(0), 192);
    EXPECT_EQ(unregister.input.at(4), 0x12);
    EXPECT_EQ(unregister.input.at(5), 0x34);

    // Stopped: queries find no device.
    char status[48];
    EXPECT_EQ(queryGevFilterStatus(client, status), 0x80000001u);
    EXPECT_EQ(destroyGevFilterClient(client), 0u);
    EXPECT_EQ(driver.count(0x12C834), 1u) << "nothing left to unregister";
}

// A wrong answer from the driver gives 0x800000FF, a buffer the caller got wrong gives 0x80000001,
// and the data reads report a plain byte count.
TEST_F(GevFilterClientTest, QueriesCheckTheAnswerSizeAndTheCallersBuffer)
{
    GevFilterClient* client = nullptr;
    ASSERT_EQ(createGevFilterClient(&client), 0u);
    setGevFilterPacketSize(client, 1500);
    ASSERT_EQ(startGevFilterStream(client), 0u);

    unsigned char status[48] = {};
    driver.answer(0x12C81C, std::vector<unsigned char>(48, 0xAB));
    EXPECT_EQ(queryGevFilterStatus(client, status), 0u);
    // The last byte is looked at because it only changes if all 48 were copied.
    EXPECT_EQ(status[47], 0xAB);
    // Eight bytes short of the full status: the call must fail although the driver itself reported
    // success.
    driver.answer(0x12C81C, std::vector<unsigned char>(40, 0xCD));
    EXPECT_EQ(queryGevFilterStatus(client, status), 0x800000FFu);
    EXPECT_EQ(queryGevFilterStatus(client, nullptr), 0x80000001u);

    unsigned char info[64] = {};
    driver.answer(0x12C820, std::vector<unsigned char>(64, 0x11));
    EXPECT_EQ(queryGevFilterInfo(client, info, 63), 0x80000001u) << "too small a buffer is refused";
    // The refused call must not have written into the buffer, which still holds its zeros.
    EXPECT_EQ(info[0], 0);
    EXPECT_EQ(queryGevFilterInfo(client, info, 64), 0u);
    EXPECT_EQ(info[63], 0x11);

    unsigned char data[16] = {};
    driver.answer(0x12C82C, {1, 2, 3});
    driver.answer(0x12C830, std::vector<unsigned char>(32, 9));  // more than the buffer holds
    // Three bytes fit and are counted. The 32-byte answer is larger than the 16-byte buffer, so
    // the result is 0 and not a cut-off count.
    EXPECT_EQ(getGevFilterData1(client, data, sizeof data), 3u);
    EXPECT_EQ(getGevFilterData2(client, data, sizeof data), 0u);

    // Mode 1 reads the device itself; the buffer must hold more than the address block.
    char buffer[10];
    EXPECT_EQ(readGevFilterData(client, buffer, 5), 0u);
    EXPECT_EQ(readGevFilterData(client, buffer, sizeof buffer), 10u);
    EXPECT_EQ(std::memcmp(buffer, "ABCDEFGHIJ", 10), 0);

    // Set while the stream is running, and left on for the destroy, which must still return 0 when
    // the driver refuses everything.
    driver.refuse = true;
    EXPECT_EQ(queryGevFilterStatus(client, status), 0x800000FFu);
    EXPECT_EQ(destroyGevFilterClient(client), 0u);
}

// A refusal by the driver is passed on as 0x800000FF, and the client that never got its stream can
// still be destroyed normally.
TEST_F(GevFilterClientTest, RefusedRegistrationFailsTheStart)
{
    driver.refuse = true;
    GevFilterClient* client = nullptr;
    ASSERT_EQ(createGevFilterClient(&client), 0u);
    setGevFilterPacketSize(client, 1500);
    EXPECT_EQ(startGevFilterStream(client), 0x800000FFu);
    EXPECT_EQ(destroyGevFilterClient(client), 0u);
}

// Needs no running stream: building the registration block is enough to get the event handles, and
// the test writes to them in the driver's place.
TEST_F(GevFilterClientTest, WaitReportsEverySignalledEventOnce)
{
    GevFilterClient* client = nullptr;
    ASSERT_EQ(createGevFilterClient(&client), 0u);
    GevFilterRegistrationBlock block;
    ASSERT_EQ(buildGevFilterRegistration(client, &block), 0u);
    EXPECT_EQ(waitGevFilterEvents(client, 0), 0u) << "time-out";

    const uint64_t one = 1;
    // The driver signals events 1 and 2 through the handles it was registered with.
    ASSERT_EQ(::write(static_cast<int>(block.events[2]), &one, sizeof one), 8);
    ASSERT_EQ(::write(static_cast<int>(block.events[1]), &one, sizeof one), 8);
    // Bit n stands for event n, so events 1 and 2 together give 2 + 4 = 6, reported by a single
    // wait.
    EXPECT_EQ(waitGevFilterEvents(client, 1000), 0b110u);
    EXPECT_EQ(waitGevFilterEvents(client, 0), 0u) << "events reset once reported";
    ASSERT_EQ(::write(static_cast<int>(block.events[0]), &one, sizeof one), 8);
    EXPECT_EQ(waitGevFilterEvents(client, 1000), 0b001u);
    EXPECT_EQ(destroyGevFilterClient(client), 0u);
}

}  // namespace
