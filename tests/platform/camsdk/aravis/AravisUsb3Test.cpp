// USB3 Vision cameras through the SDK's Aravis backend, on cameras of the tests' own behind
// libusb (Usb3TestCamera.h), preloaded into this program: found, opened, read and written,
// streaming, and pulled out and plugged back in while idle and while streaming.
#include "AravisFixture.h"
#include "GvcpTestCamera.h"
#include "Usb3TestCamera.h"

#include <QDir>
#include <QFile>

#include <glib.h>

#include <dlfcn.h>

namespace {

// The test cameras' control, as the preloaded library defines it.
struct Usb3Cameras {
    decltype(&dorv_usb3_add_camera) add = nullptr;
    decltype(&dorv_usb3_set_plugged) setPlugged = nullptr;
    decltype(&dorv_usb3_slow_down_writes) slowDownWrites = nullptr;
    decltype(&dorv_usb3_set_frame_rate) setFrameRate = nullptr;
    decltype(&dorv_usb3_lock_region) lockRegion = nullptr;
    decltype(&dorv_usb3_delay_next_answer) delayNextAnswer = nullptr;
    decltype(&dorv_usb3_hold_elsewhere) holdElsewhere = nullptr;
    decltype(&dorv_usb3_cut_frames) cutFrames = nullptr;
    decltype(&dorv_usb3_serve_description) serveDescription = nullptr;
    decltype(&dorv_usb3_description) description = nullptr;
    decltype(&dorv_usb3_counts) counts = nullptr;
    decltype(&dorv_usb3_user_id) userId = nullptr;
    decltype(&dorv_usb3_offer_hotplug) offerHotplug = nullptr;
    decltype(&dorv_usb3_remove_all) removeAll = nullptr;

    // Empty when the library is preloaded and its libusb functions are the ones the process
    // calls, else what is wrong.
    std::string load()
    {
        std::string missing;
        const auto resolve = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(RTLD_DEFAULT, name));
            if (function == nullptr)
                missing += std::string(missing.empty() ? "" : ", ") + name;
        };
        resolve(add, "dorv_usb3_add_camera");
        resolve(setPlugged, "dorv_usb3_set_plugged");
        resolve(slowDownWrites, "dorv_usb3_slow_down_writes");
        resolve(setFrameRate, "dorv_usb3_set_frame_rate");
        resolve(lockRegion, "dorv_usb3_lock_region");
        resolve(delayNextAnswer, "dorv_usb3_delay_next_answer");
        resolve(holdElsewhere, "dorv_usb3_hold_elsewhere");
        resolve(cutFrames, "dorv_usb3_cut_frames");
        resolve(serveDescription, "dorv_usb3_serve_description");
        resolve(description, "dorv_usb3_description");
        resolve(counts, "dorv_usb3_counts");
        resolve(userId, "dorv_usb3_user_id");
        resolve(offerHotplug, "dorv_usb3_offer_hotplug");
        resolve(removeAll, "dorv_usb3_remove_all");
        if (!missing.empty())
            return "the USB3 test cameras' library is not preloaded: no " + missing;
        // Every libusb function Aravis and the SDK call is the test cameras' one: the real one
        // would be handed devices it never made.
        for (const char* name :
             {"libusb_init", "libusb_exit", "libusb_get_device_list", "libusb_free_device_list",
              "libusb_get_device_descriptor", "libusb_get_config_descriptor", "libusb_get_active_config_descriptor",
              "libusb_free_config_descriptor", "libusb_open", "libusb_close", "libusb_get_device",
              "libusb_get_string_descriptor_ascii", "libusb_control_transfer", "libusb_claim_interface",
              "libusb_release_interface", "libusb_set_auto_detach_kernel_driver", "libusb_clear_halt",
              "libusb_bulk_transfer", "libusb_alloc_transfer", "libusb_free_transfer", "libusb_submit_transfer",
              "libusb_cancel_transfer", "libusb_handle_events_timeout", "libusb_hotplug_register_callback",
              "libusb_hotplug_deregister_callback", "libusb_error_name"}) {
            Dl_info info{};
            void* function = dlsym(RTLD_DEFAULT, name);
            if (function == nullptr || dladdr(function, &info) == 0 || info.dli_fname == nullptr ||
                std::strstr(info.dli_fname, "dorv_usb3_test_camera") == nullptr)
                return std::string(name) + " comes from " + (info.dli_fname ? info.dli_fname : "nowhere");
        }
        return std::string();
    }

    Usb3TestCameraCounts of(const char* serial) const
    {
        Usb3TestCameraCounts c{};
        EXPECT_TRUE(counts(serial, &c)) << serial;
        return c;
    }
};

// What GLib and the libraries on it (Aravis) warned of while a test ran: a critical warning
// is a program error of the library or of its caller.
struct GlibWarnings {
    std::mutex lock;
    std::vector<std::string> messages;
    GLogFunc previous = nullptr;
    gpointer previousData = nullptr;
};
GlibWarnings g_glibWarnings;

void noteGlibWarning(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer)
{
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
        std::lock_guard<std::mutex> lock(g_glibWarnings.lock);
        g_glibWarnings.messages.push_back(std::string(domain ? domain : "") + ": " + (message ? message : ""));
    }
    if (g_glibWarnings.previous)
        g_glibWarnings.previous(domain, level, message, g_glibWarnings.previousData);
}

// Losses the open cameras reported through the exception callback.
std::atomic<int> g_losses{0};

void countLoss(unsigned int type, void*)
{
    g_losses += type == WOX_EXCEPTION_DEV_DISCONNECT;
}

std::string text(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

}  // namespace

class AravisUsb3Test : public AravisTest
{
protected:
    void SetUp() override
    {
        AravisTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const std::string why = m_usb.load();
        ASSERT_TRUE(why.empty()) << why;
        g_losses = 0;
        {
            std::lock_guard<std::mutex> lock(g_glibWarnings.lock);
            g_glibWarnings.messages.clear();
        }
        static const bool watched = [] {
            g_glibWarnings.previous = g_log_set_default_handler(noteGlibWarning, nullptr);
            return true;
        }();
        (void)watched;
    }

    void TearDown() override
    {
        AravisTest::TearDown();
        if (m_usb.removeAll)
            m_usb.removeAll();
        std::lock_guard<std::mutex> lock(g_glibWarnings.lock);
        for (const std::string& message : g_glibWarnings.messages)
            ADD_FAILURE() << "GLib warned: " << message;
    }

    static std::vector<CameraDeviceInfo> usbDevices() { return devices(WOX_USB_DEVICE); }

    static bool findUsb(const std::string& serial, CameraDeviceInfo* out = nullptr)
    {
        for (const CameraDeviceInfo& d : usbDevices()) {
            if (d.nTLayerType == WOX_USB_DEVICE && serialOf(d) == serial) {
                if (out)
                    *out = d;
                return true;
            }
        }
        return false;
    }

    Usb3Cameras m_usb;
};

// The device list shows what the client's list and tooltips show of a USB3 camera: its model,
// serial number and user-defined name, the name in the camera code page as a GigE camera's
// (the client decodes it so), fitted to its field, a control character in it replaced; a
// camera off the bus is not listed.
TEST_F(AravisUsb3Test, CamerasOnTheBusAreListedWithModelSerialAndUserId)
{
    ASSERT_TRUE(m_usb.add("U3V0001", "U3V-Test-1", "Left"));
    ASSERT_TRUE(m_usb.add("U3V0011", "U3V-Test-11", "\xE5\xB7\xA5\xE4\xBD\x8D 4"));  // "工位 4" in UTF-8
    // A line break, a character the code page lacks (a camera, as a surrogate pair), more than
    // the 63 bytes the name's field holds.
    const std::string longName = "Line\nTwo \xF0\x9F\x93\xB7 " + std::string(60, 'x');
    ASSERT_TRUE(m_usb.add("U3V0031", "U3V-Test-31", longName.c_str()));
    ASSERT_TRUE(m_usb.add("U3V0021", "U3V-Test-21", ""));
    ASSERT_TRUE(m_usb.setPlugged("U3V0021", false));
    struct Case {
        const char* serial;
        const char* model;
        QByteArray userId;
    };
    const QByteArray gbk("\xB9\xA4\xCE\xBB 4");  // "工位 4" in GBK
    for (const Case& c : {Case{"U3V0001", "U3V-Test-1", "Left"}, Case{"U3V0011", "U3V-Test-11", gbk},
                          Case{"U3V0031", "U3V-Test-31", "Line?Two ? " + QByteArray(63 - 11, 'x')}}) {
        SCOPED_TRACE(c.serial);
        CameraDeviceInfo info{};
        ASSERT_TRUE(findUsb(c.serial, &info));
        const WOX_USB3_DEVICE_INFO& u = info.SpecialInfo.stUsb3VInfo;
        EXPECT_EQ(info.nTLayerType, unsigned(WOX_USB_DEVICE));
        EXPECT_EQ(text(u.chModelName, sizeof u.chModelName), c.model);
        EXPECT_EQ(text(u.chSerialNumber, sizeof u.chSerialNumber), c.serial);
        EXPECT_EQ(text(u.chUserDefinedName, sizeof u.chUserDefinedName), c.userId.toStdString());
    }
    EXPECT_FALSE(findUsb("U3V0021"));
    EXPECT_EQ(usbDevices().size(), 3u);
}

namespace {

// Whether every pixel of a frame follows its first as the camera draws a frame (byte i is
// the frame's own value plus i): a frame put together from pieces of two differs.
bool wholeFrame(const std::vector<unsigned char>& buffer, const GrabFrameInfo& frame)
{
    const size_t size = size_t(frame.nWidth) * frame.nHeight;
    if (size == 0 || frame.nFrameLen != size)
        return false;
    for (size_t i = 0; i < size; ++i) {
        if (buffer[i] != uint8_t(buffer[0] + i))
            return false;
    }
    return true;
}

}  // namespace

class AravisUsb3StreamTest : public AravisUsb3Test
{
protected:
    // Opens the camera, its losses counted.
    WOX_HANDLE openUsb(const char* serial)
    {
        CameraDeviceInfo info{};
        EXPECT_TRUE(dorvtest::waitUntil([&] { return findUsb(serial, &info); }, 10000)) << serial << " is not listed";
        WOX_HANDLE h = openCamera(info);
        g_losses = 0;
        if (h) {
            EXPECT_EQ(WOX_CC_RegisterExceptionCallBack(h, countLoss, nullptr), 0);
        }
        return h;
    }

    // Takes `count` frames; each must be whole and of the camera's geometry.
    ::testing::AssertionResult takeFrames(WOX_HANDLE h, int count, unsigned width, unsigned height)
    {
        std::vector<unsigned char> buffer(width * height + 4096);
        for (int i = 0; i < count; ++i) {
            GrabFrameInfo frame{};
            const int status = WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &frame,
                                                         5000u * unsigned(dorvtest::waitScale()));
            if (status != 0)
                return ::testing::AssertionFailure() << "frame " << i << ": status " << std::hex << status;
            if (frame.nWidth != width || frame.nHeight != height || !wholeFrame(buffer, frame))
                return ::testing::AssertionFailure() << "frame " << i << " (" << frame.nWidth << " x " << frame.nHeight
                                                     << ", " << frame.nFrameLen << " bytes) is not the camera's";
        }
        return ::testing::AssertionSuccess();
    }

    // Nothing of the camera left held: no handle, no interface claimed, no transfer in flight.
    ::testing::AssertionResult letGo(const char* serial, int withinMs = 5000)
    {
        Usb3TestCameraCounts c{};
        const bool released = dorvtest::waitUntil(
            [&] {
                c = m_usb.of(serial);
                return c.openHandles == 0 && c.claimedInterfaces == 0 && c.transfersInFlight == 0;
            },
            withinMs);
        if (released)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << c.openHandles << " handles open, " << c.claimedInterfaces
                                             << " interfaces claimed, " << c.transfersInFlight
                                             << " transfers in flight";
    }

    // A new camera of this serial number at 100 frames a second, open and streaming, its first
    // frames whole; null (and a failure) when it is not.
    WOX_HANDLE streamingCamera(const char* serial, const char* model)
    {
        if (!m_usb.add(serial, model, "") || !m_usb.setFrameRate(serial, 100)) {
            ADD_FAILURE() << serial << " cannot be added";
            return nullptr;
        }
        WOX_HANDLE h = openUsb(serial);
        if (h == nullptr)
            return nullptr;
        const int status = WOX_CC_StartGrabbing(h);
        EXPECT_EQ(status, 0);
        const ::testing::AssertionResult taken = status == 0 ? takeFrames(h, 2, 320, 240) : ::testing::AssertionFailure();
        EXPECT_TRUE(taken);
        return taken ? h : nullptr;
    }

    // Starts the stream, takes `count` whole frames of that geometry and stops it.
    ::testing::AssertionResult streamFrames(WOX_HANDLE h, int count, unsigned width, unsigned height)
    {
        int status = WOX_CC_StartGrabbing(h);
        if (status != 0)
            return ::testing::AssertionFailure() << "the stream does not start: " << std::hex << status;
        const ::testing::AssertionResult taken = takeFrames(h, count, width, height);
        status = WOX_CC_StopGrabbing(h);
        if (taken && status != 0)
            return ::testing::AssertionFailure() << "the stream does not stop: " << std::hex << status;
        return taken;
    }

    // Closes the camera, which is let go, never lost meanwhile.
    ::testing::AssertionResult closeAndLetGo(WOX_HANDLE h, const char* serial)
    {
        const int status = WOX_CC_CloseDevice(h);
        if (status != 0)
            return ::testing::AssertionFailure() << "the close fails: " << std::hex << status;
        if (g_losses != 0)
            return ::testing::AssertionFailure() << "the camera was lost";
        return letGo(serial);
    }
};

TEST_F(AravisUsb3StreamTest, ACameraIsOpenedItsFeaturesReadAndWrittenAndItsWritesThatTakeLongAreWaitedFor)
{
    ASSERT_TRUE(m_usb.add("U3V0002", "U3V-Test-2", "Right"));
    WOX_HANDLE h = openUsb("U3V0002");
    ASSERT_NE(h, nullptr);
    WOX_CC_STRINGVALUE s{};
    ASSERT_EQ(WOX_CC_GetStringValue(h, "DeviceModelName", &s), 0);
    EXPECT_STREQ(s.chCurValue, "U3V-Test-2");
    ASSERT_EQ(WOX_CC_GetStringValue(h, "DeviceUserID", &s), 0);
    EXPECT_STREQ(s.chCurValue, "Right");
    WOX_CC_INTVALUE_EX width{};
    ASSERT_EQ(WOX_CC_GetIntValueEx(h, "Width", &width), 0);
    EXPECT_EQ(width.nCurValue, 320);
    EXPECT_EQ(width.nMax, 640);

    EXPECT_EQ(WOX_CC_SetIntValueEx(h, "Width", 160), 0);
    EXPECT_EQ(m_usb.of("U3V0002").width, 160u);
    WOX_CC_INTVALUE_EX payload{};
    ASSERT_EQ(WOX_CC_GetIntValueEx(h, "PayloadSize", &payload), 0);
    EXPECT_EQ(payload.nCurValue, 160 * 240) << "the camera's own register, read again";
    // A write the camera takes longer to carry out than it answers in: it asks the host to
    // wait, and the write succeeds.
    ASSERT_TRUE(m_usb.slowDownWrites("U3V0002", kUsb3TestGainRegister, 600));
    const uint64_t pendingBefore = m_usb.of("U3V0002").pendingAcks;
    EXPECT_EQ(WOX_CC_SetIntValueEx(h, "Gain", 12), 0);
    EXPECT_GT(m_usb.of("U3V0002").pendingAcks, pendingBefore);
    WOX_CC_INTVALUE_EX gain{};
    ASSERT_EQ(WOX_CC_GetIntValueEx(h, "Gain", &gain), 0);
    EXPECT_EQ(gain.nCurValue, 12);
    // A value the camera refuses is refused, and it keeps what it had.
    EXPECT_NE(WOX_CC_SetIntValueEx(h, "Gain", 49), 0);
    ASSERT_EQ(WOX_CC_GetIntValueEx(h, "Gain", &gain), 0);
    EXPECT_EQ(gain.nCurValue, 12);

    ASSERT_EQ(WOX_CC_SetStringValue(h, "DeviceUserID", "Station 4"), 0);
    char held[64] = {};
    ASSERT_TRUE(m_usb.userId("U3V0002", held, sizeof held));
    EXPECT_STREQ(held, "Station 4");
    EXPECT_TRUE(closeAndLetGo(h, "U3V0002"));
    // The list shows the name the camera now holds.
    CameraDeviceInfo info{};
    ASSERT_TRUE(findUsb("U3V0002", &info));
    EXPECT_EQ(text(info.SpecialInfo.stUsb3VInfo.chUserDefinedName, 64), "Station 4");
}

TEST_F(AravisUsb3StreamTest, FramesStreamWholeAndCountedAndTheCameraIsLetGoWhenClosed)
{
    ASSERT_TRUE(m_usb.add("U3V0003", "U3V-Test-3", ""));
    ASSERT_TRUE(m_usb.setFrameRate("U3V0003", 100));
    WOX_HANDLE h = openUsb("U3V0003");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(streamFrames(h, 30, 320, 240));
    EXPECT_FALSE(m_usb.of("U3V0003").streaming);

    // Another region, the stream started again: its frames have the new geometry.
    ASSERT_EQ(WOX_CC_SetIntValueEx(h, "Height", 100), 0);
    // Every frame the camera sent was received whole, none lost. A caller held off the
    // processor for longer than the SDK's queue lasts at the camera's rate loses frames on any
    // machine: such a run is made again.
    ProcessorPauseWatch pauses;
    for (int run = 0;; ++run) {
        pauses.takeLongest();
        ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
        const WOX_MATCH_INFO_NET_DETECT before = netStatistics(h);
        EXPECT_TRUE(takeFrames(h, 10, 320, 100));
        const WOX_MATCH_INFO_NET_DETECT net = netStatistics(h);
        EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
        const auto held = pauses.takeLongest();
        const uint64_t lost = net.nLostFrameCount - before.nLostFrameCount;
        if (lost != 0 && held >= std::chrono::milliseconds(50) && run < 5) {
            std::printf("This process waited %lld ms for the processor: the run is made again\n",
                        static_cast<long long>(held.count()));
            continue;
        }
        EXPECT_EQ(lost, 0u) << describe(net);
        EXPECT_GE(net.nNetRecvFrameCount, 10u) << describe(net);
        break;
    }
    EXPECT_GE(m_usb.of("U3V0003").framesSent, 40u);
    EXPECT_TRUE(closeAndLetGo(h, "U3V0003"));
}

// The cable pulled out while the camera streams, and while it is open and idle: the camera is
// lost promptly (a USB device that left the bus fails every transfer at once: nothing to wait
// out), calls on it fail instead of waiting, closing it returns and lets it go, it leaves the
// list; plugged back in, it is listed, opened and streams again, also when it is back before
// the lost camera was closed. Also where libusb hears of no device leaving (no hotplug on the
// host): the failing transfers tell.
TEST_F(AravisUsb3StreamTest, ACameraUnpluggedIsLostPromptlyClosedAndFoundAndReopenedWhenPluggedBackIn)
{
    ASSERT_TRUE(m_usb.add("U3V0004", "U3V-Test-4", "Gate"));
    struct Case {
        const char* what;
        bool streaming;
        bool hotplug;
        bool backBeforeClose;
    };
    for (const Case& c : {Case{"while streaming", true, true, false}, Case{"while idle", false, true, false},
                          Case{"while streaming, no hotplug", true, false, false},
                          Case{"while idle, no hotplug", false, false, false},
                          Case{"while streaming, back before it is closed", true, true, true},
                          Case{"while idle, back before it is closed", false, true, true}}) {
        SCOPED_TRACE(c.what);
        m_usb.offerHotplug(c.hotplug);
        WOX_HANDLE h = openUsb("U3V0004");
        ASSERT_NE(h, nullptr);
        if (c.streaming) {
            ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
            ASSERT_TRUE(takeFrames(h, 3, 320, 240));
        }
        // A caller waiting for a frame as a live view does, with a long time-out.
        std::atomic<int> waited{1};
        std::atomic<long long> waitEndedAfterMs{-1};
        const auto pulled = std::chrono::steady_clock::now();
        std::thread waiter;
        if (c.streaming) {
            waited = -1;
            waiter = std::thread([&] {
                std::vector<unsigned char> buffer(320 * 240);
                GrabFrameInfo frame{};
                int status = 0;
                // Frames already on their way may still come; the wait that follows must end.
                while ((status = WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &frame,
                                                           60000)) == 0) {
                }
                waitEndedAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - pulled)
                                       .count();
                waited = status;
            });
        }
        ASSERT_TRUE(m_usb.setPlugged("U3V0004", false));
        ASSERT_TRUE(dorvtest::waitUntil([&] { return g_losses > 0; }, 10000)) << "the camera is not lost";
        const auto lostAfter =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pulled);
        // Well before a silent camera would be judged lost (its silence of 2 s).
        EXPECT_LT(lostAfter.count(), 1500 * dorvtest::waitScale()) << "lost after " << lostAfter.count() << " ms";
        if (c.streaming) {
            // The waiting caller is let go by the loss, not by its time-out.
            EXPECT_TRUE(returnsWithin([&] { waiter.join(); }, 10000));
            EXPECT_NE(waited, 0) << "the frame wait ended after " << waitEndedAfterMs << " ms";
        }
        if (c.backBeforeClose) {
            ASSERT_TRUE(m_usb.setPlugged("U3V0004", true));
            ASSERT_TRUE(dorvtest::waitUntil([&] { return findUsb("U3V0004"); }, 10000)) << "not listed again";
        }
        std::vector<unsigned char> buffer(320 * 240);
        GrabFrameInfo frame{};
        EXPECT_TRUE(returnsWithin(
            [&] {
                EXPECT_NE(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &frame, 100), 0);
                WOX_CC_INTVALUE_EX gain{};
                EXPECT_NE(WOX_CC_GetIntValueEx(h, "Gain", &gain), 0);
                if (c.streaming)
                    WOX_CC_StopGrabbing(h);
                EXPECT_EQ(WOX_CC_CloseDevice(h), 0);
            },
            5000));
        EXPECT_TRUE(letGo("U3V0004"));
        EXPECT_EQ(findUsb("U3V0004"), c.backBeforeClose) << "listed off the bus, or not listed on it";
        EXPECT_EQ(g_losses, 1);
        const QByteArray log = sdkLogText();
        EXPECT_TRUE(log.contains("Real camera U3V-Test-4 stopped answering: lost (its USB connection is gone)"))
            << log.constData();

        // Plugged back in: listed again, and opened through the same handle.
        ASSERT_TRUE(m_usb.setPlugged("U3V0004", true));
        ASSERT_TRUE(dorvtest::waitUntil([&] { return findUsb("U3V0004"); }, 10000)) << "not listed again";
        g_losses = 0;
        ASSERT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0), 0);
        EXPECT_TRUE(streamFrames(h, 5, 320, 240));
        EXPECT_TRUE(closeAndLetGo(h, "U3V0004"));
        destroy(h);
    }
}

// A camera whose description is a zip archive: the SDK reads the archive's headers itself
// ahead of Aravis, through the camera's control interface, and lets the interface go for
// Aravis to open the camera; an archive whose headers do not hold is refused with its reason,
// and the camera is let go.
TEST_F(AravisUsb3StreamTest, AZippedDescriptionIsCheckedThroughTheControlInterfaceAndABrokenOneRefused)
{
    ASSERT_TRUE(m_usb.add("U3V0005", "U3V-Test-5", ""));
    std::vector<char> xml(m_usb.description("U3V0005", nullptr, 0));
    ASSERT_FALSE(xml.empty());
    m_usb.description("U3V0005", xml.data(), unsigned(xml.size()));
    const QByteArray zip = GvcpTestCamera::zipped("U3V-Test-5.xml", QByteArray(xml.data(), int(xml.size())));
    ASSERT_TRUE(m_usb.serveDescription("U3V0005", zip.constData(), unsigned(zip.size()), true));
    const uint64_t commandsBefore = m_usb.of("U3V0005").commands;
    WOX_HANDLE h = openUsb("U3V0005");
    ASSERT_NE(h, nullptr);
    WOX_CC_STRINGVALUE s{};
    ASSERT_EQ(WOX_CC_GetStringValue(h, "DeviceModelName", &s), 0);
    EXPECT_STREQ(s.chCurValue, "U3V-Test-5");
    EXPECT_TRUE(streamFrames(h, 3, 320, 240));
    EXPECT_TRUE(closeAndLetGo(h, "U3V0005"));
    EXPECT_GT(m_usb.of("U3V0005").commands, commandsBefore);

    // The first answer of the next open (to the SDK's own read ahead of Aravis) comes after the
    // SDK gave up on it, ahead of the next one's: it is not taken for that one, and the archive
    // is checked as before.
    ASSERT_TRUE(m_usb.delayNextAnswer("U3V0005", 700));
    ASSERT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0), 0);
    ASSERT_EQ(WOX_CC_GetStringValue(h, "DeviceModelName", &s), 0);
    EXPECT_STREQ(s.chCurValue, "U3V-Test-5");
    EXPECT_TRUE(closeAndLetGo(h, "U3V0005"));

    // Every size of its file past the archive's length; the first answer late again.
    QByteArray broken = zip;
    const QByteArray huge("\xff\xff\xff\x7f\xff\xff\xff\x7f", 8);
    broken.replace(18, 8, huge);
    broken.replace(broken.indexOf(QByteArray("PK\x01\x02", 4)) + 20, 8, huge);
    ASSERT_TRUE(m_usb.serveDescription("U3V0005", broken.constData(), unsigned(broken.size()), true));
    ASSERT_TRUE(m_usb.delayNextAnswer("U3V0005", 700));
    EXPECT_TRUE(returnsWithin([&] { EXPECT_EQ(unsigned(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0)), WOX_E_GC_GENERIC); },
                              10000));
    const QByteArray log = sdkLogText();
    EXPECT_TRUE(log.contains("Real camera U3V-Test-5 cannot be opened: its GenICam description is refused: a file of "
                             "the zip archive runs past its end"))
        << log.constData();
    EXPECT_TRUE(letGo("U3V0005"));
}

// Frames the camera lost part of (its buffer overran while the host was slow): never handed
// over as pictures, counted as lost frames, and the stream goes on with whole frames.
TEST_F(AravisUsb3StreamTest, FramesTheCameraCutShortAreCountedLostAndNeverHandedOver)
{
    WOX_HANDLE h = streamingCamera("U3V0006", "U3V-Test-6");
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(m_usb.cutFrames("U3V0006", 3));
    EXPECT_TRUE(takeFrames(h, 20, 320, 240));
    const WOX_MATCH_INFO_NET_DETECT net = netStatistics(h);
    EXPECT_GE(net.nLostFrameCount, 3u) << describe(net);
    EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
    EXPECT_TRUE(closeAndLetGo(h, "U3V0006"));
}

// Settings changed while the camera streams: the gain takes effect and the stream goes on;
// the region, which fixes the stream's transfers, is refused with an error and the frames stay
// whole; stopped, changed and started again, the frames have the new geometry.
TEST_F(AravisUsb3StreamTest, SettingsChangedMidStreamKeepTheStreamWholeAndANewRegionComesAfterARestart)
{
    WOX_HANDLE h = streamingCamera("U3V0007", "U3V-Test-7");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WOX_CC_SetIntValueEx(h, "Gain", 30), 0);
    EXPECT_TRUE(takeFrames(h, 5, 320, 240));
    EXPECT_NE(WOX_CC_SetIntValueEx(h, "Height", 100), 0);
    EXPECT_EQ(m_usb.of("U3V0007").height, 240u);
    EXPECT_TRUE(takeFrames(h, 5, 320, 240));
    EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
    struct Case {
        unsigned width;
        unsigned height;
    };
    for (const Case& c : {Case{320, 100}, Case{640, 480}, Case{160, 240}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ASSERT_EQ(WOX_CC_SetIntValueEx(h, "Width", c.width), 0);
        ASSERT_EQ(WOX_CC_SetIntValueEx(h, "Height", c.height), 0);
        EXPECT_TRUE(streamFrames(h, 10, c.width, c.height));
    }
    WOX_CC_INTVALUE_EX gain{};
    ASSERT_EQ(WOX_CC_GetIntValueEx(h, "Gain", &gain), 0);
    EXPECT_EQ(gain.nCurValue, 30);
    EXPECT_TRUE(closeAndLetGo(h, "U3V0007"));
}

// A camera that takes a new region while it streams (its description does not lock the region,
// nor do its registers): the stream follows it, smaller or larger, and goes on with whole
// frames of the new size (Aravis's stream, its transfers set up for the size it started with,
// waited for ever after a smaller frame).
TEST_F(AravisUsb3StreamTest, ARegionTheCameraTakesWhileStreamingIsFollowedByTheStream)
{
    ASSERT_TRUE(m_usb.add("U3V0010", "U3V-Test-10", ""));
    ASSERT_TRUE(m_usb.lockRegion("U3V0010", false));
    ASSERT_TRUE(m_usb.setFrameRate("U3V0010", 100));
    WOX_HANDLE h = openUsb("U3V0010");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    ASSERT_TRUE(takeFrames(h, 3, 320, 240));
    struct Case {
        unsigned width;
        unsigned height;
    };
    for (const Case& c : {Case{320, 100}, Case{640, 480}, Case{160, 240}, Case{320, 240}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ASSERT_EQ(WOX_CC_SetIntValueEx(h, "Width", c.width), 0);
        ASSERT_EQ(WOX_CC_SetIntValueEx(h, "Height", c.height), 0);
        const Usb3TestCameraCounts camera = m_usb.of("U3V0010");
        ASSERT_EQ(camera.width, c.width);
        ASSERT_EQ(camera.height, c.height);
        // Frames on their way as the region changed may still come whole in an earlier one.
        std::vector<unsigned char> buffer(640 * 480 + 4096);
        bool arrived = false;
        for (int i = 0; i < 10 && !arrived; ++i) {
            GrabFrameInfo frame{};
            const int status = WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &frame,
                                                         5000u * unsigned(dorvtest::waitScale()));
            ASSERT_EQ(status, 0) << "frame " << i << " after the change";
            ASSERT_TRUE(wholeFrame(buffer, frame)) << frame.nWidth << " x " << frame.nHeight;
            arrived = frame.nWidth == c.width && frame.nHeight == c.height;
        }
        ASSERT_TRUE(arrived) << "no frame of the new region in 10";
        EXPECT_TRUE(takeFrames(h, 5, c.width, c.height));
    }
    EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
    EXPECT_TRUE(closeAndLetGo(h, "U3V0010"));
}

// A camera another program has open: listed with its name, its open refused at once as one in
// use and said so, nothing of it held afterwards, no library warned of a fault on the way;
// once the other program lets it go, it opens.
TEST_F(AravisUsb3StreamTest, ACameraAnotherProgramHoldsIsListedRefusedAsInUseAndOpensOnceLetGo)
{
    ASSERT_TRUE(m_usb.add("U3V0008", "U3V-Test-8", "Held"));
    ASSERT_TRUE(m_usb.holdElsewhere("U3V0008", true));
    CameraDeviceInfo info{};
    ASSERT_TRUE(findUsb("U3V0008", &info));
    EXPECT_EQ(text(info.SpecialInfo.stUsb3VInfo.chUserDefinedName, 64), "Held");
    WOX_HANDLE h = handleFor(info);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(returnsWithin(
        [&] { EXPECT_EQ(unsigned(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0)), WOX_E_ACCESS_DENIED); }, 10000));
    EXPECT_EQ(m_usb.of("U3V0008").openHandles, 0u);
    const QByteArray log = sdkLogText();
    EXPECT_TRUE(log.contains("Real camera U3V-Test-8 cannot be opened: another program has it open")) << log.constData();
    ASSERT_TRUE(m_usb.holdElsewhere("U3V0008", false));
    EXPECT_EQ(m_usb.of("U3V0008").claimedInterfaces, 0u);
    ASSERT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0), 0);
    EXPECT_TRUE(streamFrames(h, 3, 320, 240));
    EXPECT_TRUE(closeAndLetGo(h, "U3V0008"));
}

// The cable pulled while a write waits for the camera, which asked for more time: the write
// fails at once instead of waiting out the time the camera asked for (Aravis asks the gone
// device again and again until then), the camera is lost, and closing it returns; its device
// is let go once Aravis has given up.
TEST_F(AravisUsb3StreamTest, ACameraUnpluggedDuringAWriteItAskedTimeForFailsTheWriteAtOnceAndIsLost)
{
    constexpr unsigned kAskedMs = 6000;
    ASSERT_TRUE(m_usb.add("U3V0009", "U3V-Test-9", ""));
    ASSERT_TRUE(m_usb.slowDownWrites("U3V0009", kUsb3TestGainRegister, kAskedMs));
    for (const bool hotplug : {true, false}) {
        SCOPED_TRACE(hotplug ? "hotplug" : "no hotplug");
        m_usb.offerHotplug(hotplug);
        ASSERT_TRUE(m_usb.setPlugged("U3V0009", true));
        WOX_HANDLE h = openUsb("U3V0009");
        ASSERT_NE(h, nullptr);
        std::atomic<int> written{1};
        std::atomic<long long> endedAfterMs{-1};
        std::atomic<bool> pulled{false};
        std::chrono::steady_clock::time_point pulledAt;
        const uint64_t pendingBefore = m_usb.of("U3V0009").pendingAcks;
        std::thread writer([&] {
            written = -1;
            written = WOX_CC_SetIntValueEx(h, "Gain", 7);
            if (pulled)
                endedAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - pulledAt)
                                   .count();
        });
        ASSERT_TRUE(dorvtest::waitUntil([&] { return m_usb.of("U3V0009").pendingAcks > pendingBefore; }, 10000))
            << "the write did not reach the camera";
        pulledAt = std::chrono::steady_clock::now();
        pulled = true;
        ASSERT_TRUE(m_usb.setPlugged("U3V0009", false));
        EXPECT_TRUE(returnsWithin([&] { writer.join(); }, 2 * kAskedMs));
        EXPECT_NE(written, 0);
        EXPECT_GE(endedAfterMs, 0);
        EXPECT_LT(endedAfterMs, kAskedMs / 2) << "the write waited " << endedAfterMs << " ms";
        EXPECT_TRUE(dorvtest::waitUntil([&] { return g_losses > 0; }, 10000)) << "the camera is not lost";
        EXPECT_TRUE(returnsWithin([&] { EXPECT_EQ(WOX_CC_CloseDevice(h), 0); }, 5000));
        EXPECT_TRUE(letGo("U3V0009", 2 * kAskedMs));
        destroy(h);
    }
}
