// The IP configurator window on simulated GigE cameras: the camera table, the detail of
// the selected camera, the editors, a saved change and a batch, with boxes answered by
// the kit's test responder.
#include "IpSimFixture.h"
#include "MainWidget.h"
#include "QBatchSettingDlg.h"
#include "QSaveThread.h"

#include "JUXCustomAdaptiveStringWidget.h"
#include "JUXCustomButtons.h"
#include "JUXCustomCheckHeaderView.h"
#include "JUXCustomContainers.h"
#include "JUXCustomEdits.h"
#include "JUXCustomLoadingDialog.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTableWidget.h"
#include "JUXCustomTestResponder.h"
#include "TextFit.h"
#include "QDevFinder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QApplication>
#include <QLayout>
#include <QSettings>
#include <QTableWidgetItem>
#include <QTextCodec>
#include <QTranslator>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

namespace {

class IpWindowTest : public IpSimTest
{
protected:
    std::unique_ptr<MainWidget> openWindow(int expectedRows)
    {
        auto window = std::make_unique<MainWidget>();
        EXPECT_TRUE(dorvtest::waitUntil([&] {
            return window->refreshButton()->isEnabled() && window->CountRowsWithCheckBox() == expectedRows;
        }, 10000));
        return window;
    }
    static int rowOfSerial(MainWidget& w, const QString& serial)
    {
        for (int r = 0; r < w.table()->rowCount(); ++r)
            if (w.table()->item(r, 3) && w.table()->item(r, 3)->text() == serial)
                return r;
        return -1;
    }
    JUXCustomTestResponder responder;
};

TEST_F(IpWindowTest, ListsGigECamerasAndShowsTheFirstOne)
{
    useCameraSet("[Adapter]\nIp=192.168.10.1\nMask=255.255.255.0\n[Cameras]\nCount=7\n"
                 "[Camera1]\nModel=GigEMono\nSerial=SIMIP1\nIp=192.168.10.101\nUserID=Left\n"
                 "[Camera2]\nModel=USB3Color\n"
                 "[Camera3]\nModel=GigEMono\nSerial=SIMIP3\nIp=10.9.9.9\nMask=255.0.0.0\n"
                 "[Camera4]\nModel=GigEMono\nSerial=SIMIP4\nIp=192.168.10.104\nInUse=true\n"
                 "[Camera5]\nModel=GigEMono\nSerial=SIMIP5\nIp=192.168.10.105\n"
                 "[Camera6]\nModel=GigEMono\nSerial=SIMIP6\nIp=192.168.10.106\n"
                 "[Camera7]\nModel=GigEMono\nSerial=SIMIP7\nIp=192.168.10.107\n");
    auto w = openWindow(6);  // the USB3 camera is not listed
    EXPECT_EQ(w->table()->rowCount(), 6);  // a sixth camera adds a row to the five placeholders
    EXPECT_EQ(w->table()->columnCount(), 9);
    EXPECT_EQ(w->TitleText(), QStringLiteral("IP Configurator"));
    EXPECT_FALSE(w->batchButton()->isEnabled());

    const int first = rowOfSerial(*w, "SIMIP1");
    ASSERT_GE(first, 0);
    EXPECT_EQ(w->table()->item(first, 2)->text(), QStringLiteral("Left"));
    EXPECT_EQ(w->table()->item(first, 7)->text(), QStringLiteral("192.168.10.101"));
    EXPECT_EQ(w->table()->item(first, 5)->text(), QStringLiteral("Free"));
    EXPECT_GE(w->detailRow(), 0);
    EXPECT_EQ(w->detailValue(5), w->table()->item(w->detailRow(), 7)->text());

    // An unreachable camera can be checked here; a camera in use cannot.
    const int unreachable = rowOfSerial(*w, "SIMIP3");
    const int inUse = rowOfSerial(*w, "SIMIP4");
    ASSERT_GE(unreachable, 0);
    ASSERT_GE(inUse, 0);
    EXPECT_EQ(w->table()->item(unreachable, 5)->text(), QStringLiteral("Unreachable"));
    EXPECT_TRUE(w->table()->cellCheckEnable(unreachable, 0));
    EXPECT_EQ(w->table()->item(inUse, 5)->text(), QStringLiteral("In Use"));
    EXPECT_FALSE(w->table()->cellCheckEnable(inUse, 0));

    w->table()->userToggled(unreachable, 0);
    EXPECT_EQ(w->table()->cellCheckState(unreachable, 0), Qt::Checked);
    EXPECT_TRUE(w->batchButton()->isEnabled());
    EXPECT_EQ(w->header()->checkState(0), Qt::PartiallyChecked);

    // Selecting the camera in use leaves nothing to edit.
    w->table()->setCurrentCell(inUse, 1);
    EXPECT_FALSE(w->saveButton()->isEnabled());
    EXPECT_FALSE(w->staticRadio()->isEnabled());
    EXPECT_FALSE(w->userIdEdit()->isEnabled());
}

TEST_F(IpWindowTest, CheckLimitFromToolsConfig)
{
    struct Row {
        const char* value;  // nullptr: no file
        int checkable;      // how many of six boxes can be checked one by one
    } rows[] = {{nullptr, 6}, {"2", 2}, {"0", 0}, {"-1", 6}, {"many", 0}};
    useGigeCameras({101, 102, 103, 104, 105, 106});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "no file");
        const QString path = ZELInterface::programDataPath() + QStringLiteral("/ToolsConfig.ini");
        QFile::remove(path);
        if (row.value) {
            QSettings ini(path, QSettings::IniFormat);
            ini.setValue(QStringLiteral("Common/MaxCameraNum"), QString::fromLatin1(row.value));
        }
        responder.clear();
        auto w = openWindow(6);
        for (int r = 0; r < 6; ++r)
            w->table()->userToggled(r, 0);
        EXPECT_EQ(w->CountCheckedRows(), row.checkable);
        const int refused = 6 - row.checkable;
        EXPECT_EQ(responder.count(), refused);
        if (refused) {
            EXPECT_EQ(responder.last().title, QStringLiteral("Prompt"));
            EXPECT_EQ(responder.last().text,
                      QStringLiteral("Operation failed. You can operate %1 devices at most.").arg(w->maxCameraNum()));
        }
    }
}

TEST_F(IpWindowTest, HeaderBoxChecksUpToTheLimit)
{
    useGigeCameras({101, 102, 103, 104, 105, 106, 107});
    QSettings(ZELInterface::programDataPath() + QStringLiteral("/ToolsConfig.ini"), QSettings::IniFormat)
        .setValue(QStringLiteral("Common/MaxCameraNum"), 4);
    auto w = openWindow(7);
    w->header()->setCheckState(0, Qt::Checked, true);
    EXPECT_EQ(w->CountCheckedRows(), 4);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(w->table()->cellCheckState(r, 0), Qt::Checked) << r;
    EXPECT_EQ(w->header()->checkState(0), Qt::Checked);
    EXPECT_TRUE(w->batchButton()->isEnabled());
    w->header()->setCheckState(0, Qt::Unchecked, true);
    EXPECT_EQ(w->CountCheckedRows(), 0);
    EXPECT_FALSE(w->batchButton()->isEnabled());
}

TEST_F(IpWindowTest, EditorsFollowTheModeAndCheckTheirText)
{
    useGigeCameras({101});
    {
        // The camera uses DHCP before the window opens.
        CameraDeviceInfo d = device("SIMIP1");
        WOX_HANDLE h = nullptr;
        ASSERT_EQ(WOX_CC_CreateHandle(&h, &d), 0);
        ASSERT_EQ(WOX_GIGE_SetIpConfig(h, WOX_IP_CFG_DHCP), 0);
        WOX_CC_DestroyHandle(h);
    }
    auto w = openWindow(1);
    w->table()->setCurrentCell(0, 1);
    EXPECT_TRUE(w->dhcpRadio()->isChecked());
    EXPECT_FALSE(w->ipEdit()->isEnabled());
    w->staticRadio()->click();
    EXPECT_EQ(w->ipEdit()->text(), QStringLiteral("192.168.10."));
    EXPECT_EQ(w->maskEdit()->text(), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(w->gatewayEdit()->text(), QStringLiteral("192.168.10.254"));
    EXPECT_TRUE(w->ipEdit()->isEnabled());
    EXPECT_FALSE(w->saveButton()->isEnabled());  // the address lacks its last part
    w->ipEdit()->setText(QStringLiteral("192.168.10.77"));
    EXPECT_TRUE(w->saveButton()->isEnabled());
    w->maskEdit()->setText(QStringLiteral("255.255.255.128"));
    EXPECT_FALSE(w->saveButton()->isEnabled());  // the gateway .254 is outside .0/25
    w->maskEdit()->setText(QStringLiteral("255.255.255.0"));
    EXPECT_TRUE(w->saveButton()->isEnabled());
}

// The single camera's editors refuse what the camera would refuse without naming the field,
// and say beside the editors which field is wrong and why.
TEST_F(IpWindowTest, EditorsSayWhatIsWrongBesideThem)
{
    useGigeCameras({101});
    auto w = openWindow(1);
    w->show();
    w->table()->setCurrentCell(0, 1);
    ASSERT_TRUE(w->staticRadio()->isChecked());
    JUXCustomLineEdit* const edits[] = {w->ipEdit(), w->maskEdit(), w->gatewayEdit()};
    const struct {
        const char* ip;
        const char* mask;
        const char* gateway;
        const char* problem;  // empty: accepted
        int faulty;           // index into edits, -1 for none
    } cases[] = {
        {"192.168.10.255", "255.255.255.0", "192.168.10.254",
         "IP Address: 192.168.10.255 is the address of the subnet itself or its broadcast address.", 0},
        {"192.168.10.0", "255.255.255.0", "0.0.0.0", "IP Address: 192.168.10.0 is the address of the subnet", 0},
        {"192.168.10.77", "255.255.255.0", "192.168.11.254",
         "Default Gateway: 192.168.11.254 is not in the subnet of the camera's address.", 2},
        {"192.168.10.77", "255.255.255.128", "192.168.10.254", "Default Gateway: 192.168.10.254 is not in the subnet",
         2},
        {"192.168.10.77", "255.255.255.0", "192.168.10.255", "Default Gateway: 192.168.10.255 is the address", 2},
        {"192.168.10.77", "255.255.0.255", "0.0.0.0", "Subnet Mask: the mask must be ones followed by zeros", 1},
        {"192.168.10.", "255.255.255.0", "0.0.0.0", "IP Address: enter four numbers", 0},
        {"192.168.10.77", "255.255.255.128", "192.168.10.126", "", -1},
        {"192.168.10.77", "255.255.255.0", "0.0.0.0", "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ip) + " " + c.mask + " " + c.gateway);
        w->ipEdit()->setText(QString::fromLatin1(c.ip));
        w->maskEdit()->setText(QString::fromLatin1(c.mask));
        w->gatewayEdit()->setText(QString::fromLatin1(c.gateway));
        const bool accepted = c.problem[0] == 0;
        EXPECT_EQ(w->saveButton()->isEnabled(), accepted);
        EXPECT_EQ(w->problemLabel()->text().isEmpty(), accepted) << w->problemLabel()->text().toStdString();
        EXPECT_TRUE(accepted || w->problemLabel()->text().startsWith(QString::fromUtf8(c.problem)))
            << w->problemLabel()->text().toStdString();
        for (int e = 0; e < 3; ++e)
            EXPECT_EQ(edits[e]->styleSheet().contains(QLatin1String("red")), e == c.faulty) << e;
        if (accepted)
            continue;
        // Asked directly, Save sends nothing and says why.
        responder.clear();
        w->OnBtnSave();
        ASSERT_EQ(responder.count(), 1);
        EXPECT_EQ(responder.last().text, w->problemLabel()->text());
        EXPECT_EQ(ipOf("SIMIP1"), QStringLiteral("192.168.10.101"));
    }
    // DHCP sends no address: nothing is refused, and the reason goes.
    w->ipEdit()->setText(QStringLiteral("192.168.10.255"));
    ASSERT_FALSE(w->problemLabel()->text().isEmpty());
    w->dhcpRadio()->click();
    EXPECT_TRUE(w->problemLabel()->text().isEmpty());
    EXPECT_TRUE(w->saveButton()->isEnabled());
}

// A new address in another subnet and a new user ID, on the camera found after sorting by
// the user ID: both are changed, or the user is told that nothing was.
TEST_F(IpWindowTest, SaveChangesTheUserIdWithAnAddressInAnotherSubnet)
{
    useCameraSet("[Adapter]\nIp=192.168.10.1\nMask=255.255.255.0\n[Cameras]\nCount=2\n"
                 "[Camera1]\nModel=GigEMono\nSerial=SIMIP1\nIp=192.168.10.101\nUserID=Right\n"
                 "[Camera2]\nModel=GigEMono\nSerial=SIMIP2\nIp=192.168.10.102\nUserID=Left\n");
    auto w = openWindow(2);
    w->onSortTableWidget(2, true);
    const int left = rowOfSerial(*w, "SIMIP2");
    ASSERT_EQ(w->table()->item(left, 2)->text(), QStringLiteral("Left"));
    w->table()->setCurrentCell(left, 1);
    ASSERT_EQ(w->detailValue(2), QStringLiteral("SIMIP2"));
    w->ipEdit()->setText(QStringLiteral("10.20.0.5"));
    w->maskEdit()->setText(QStringLiteral("255.255.0.0"));
    w->gatewayEdit()->setText(QStringLiteral("10.20.0.1"));
    w->userIdEdit()->setText(QStringLiteral("Moved"));
    ASSERT_TRUE(w->saveButton()->isEnabled()) << w->problemLabel()->text().toStdString();
    // A camera that cannot be opened keeps both, and the user is told with an error's icon.
    responder.clear();
    WOXSIM_FailNextCall("WOX_CC_OpenDevice", WOX_E_ACCESS_DENIED);
    w->saveButton()->click();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w->worker()->isFinished(); }, 10000));
    bool told = false;
    for (const JUXCustomBoxRecord& r : responder.records())
        if (r.kind == JUXCustomBoxRecord::Simple) {
            told = true;
            EXPECT_EQ(r.title, QStringLiteral("Error"));
            EXPECT_EQ(r.iconStyle, int(JUXCustomAdaptiveStringWidget::HintFailure));
            EXPECT_TRUE(r.text.startsWith(QStringLiteral("Failed to change the Device User ID."))) << r.text.toStdString();
        }
    EXPECT_TRUE(told);
    EXPECT_EQ(ipOf("SIMIP2"), QStringLiteral("192.168.10.102"));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w->saveButton()->isEnabled(); }, 10000));
    responder.clear();
    w->saveButton()->click();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w->worker()->isFinished(); }, 10000));
    for (const JUXCustomBoxRecord& r : responder.records())
        EXPECT_EQ(r.kind, JUXCustomBoxRecord::Loading) << r.text.toStdString();
    EXPECT_EQ(ipOf("SIMIP2"), QStringLiteral("10.20.0.5"));
    EXPECT_STREQ(device("SIMIP2").SpecialInfo.stGigEInfo.chUserDefinedName, "Moved");
    EXPECT_STREQ(device("SIMIP1").SpecialInfo.stGigEInfo.chUserDefinedName, "Right");
}

// Closing the window while a change runs (the window manager's close, with the loading box up)
// is refused: the change ends in sight, with its result, instead of going on in a program
// whose window has gone.
TEST_F(IpWindowTest, WindowStaysWhileAChangeRuns)
{
    useGigeCameras({101});
    std::atomic<bool> release{false};
    std::atomic<bool> pinging{false};
    QPingThread::SetRunner([&](const QString&, const QStringList&, int, int) {
        pinging = true;
        QElapsedTimer held;
        held.start();
        while (!release && held.elapsed() < 60000)
            QThread::msleep(5);
        return 1;  // nobody answers: the address is free
    });
    auto w = openWindow(1);
    w->show();
    w->table()->setCurrentCell(0, 1);
    w->ipEdit()->setText(QStringLiteral("192.168.10.77"));
    bool closed = true;
    bool visible = false;
    bool loadingClosed = true;
    bool loadingVisible = false;
    QTimer::singleShot(0, w.get(), [&] {
        EXPECT_TRUE(dorvtest::waitUntil([&] { return pinging.load(); }, 10000));
        closed = w->close();
        visible = w->isVisible();
        // Alt+F4 on the loading box would uncover the window while the change runs.
        JUXCustomLoadingDialog* loading = w->findChild<JUXCustomLoadingDialog*>();
        if (loading) {
            loadingClosed = loading->close();
            loadingVisible = loading->isVisible();
        }
        release = true;
    });
    w->saveButton()->click();  // runs the loading box until the worker ends
    release = true;
    EXPECT_FALSE(closed);
    EXPECT_TRUE(visible);
    EXPECT_FALSE(loadingClosed);
    EXPECT_TRUE(loadingVisible);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(ipOf("SIMIP1"), QStringLiteral("192.168.10.77"));
    // Once the change has ended the window closes as usual.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w->saveButton()->isEnabled(); }, 10000));
    EXPECT_TRUE(w->close());
}

TEST_F(IpWindowTest, SaveChangesTheCameraAndRefreshes)
{
    useGigeCameras({101});
    auto w = openWindow(1);
    w->table()->setCurrentCell(0, 1);
    ASSERT_TRUE(w->staticRadio()->isChecked());
    w->ipEdit()->setText(QStringLiteral("192.168.10.88"));
    w->userIdEdit()->setText(QStringLiteral("ABCDEFGHIJKLMNOPQRST"));  // 20 characters, 15 bytes kept
    w->saveButton()->click();  // runs the loading dialog until the worker ends
    EXPECT_EQ(ipOf("SIMIP1"), QStringLiteral("192.168.10.88"));
    EXPECT_STREQ(device("SIMIP1").SpecialInfo.stGigEInfo.chUserDefinedName, "ABCDEFGHIJKLMNO");
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        return w->refreshButton()->isEnabled() && w->table()->item(0, 7) &&
               w->table()->item(0, 7)->text() == QStringLiteral("192.168.10.88");
    }, 10000));
    bool sawLoading = false;
    for (const JUXCustomBoxRecord& r : responder.records())
        sawLoading = sawLoading || r.kind == JUXCustomBoxRecord::Loading;
    EXPECT_TRUE(sawLoading);
    EXPECT_TRUE(w->saveButton()->isEnabled());
}

// The simulated cameras' settings file names them as the window does: GBK on the camera, cut
// between characters within the 15 bytes the window sends, whether the file is UTF-8 or GBK
// (a Chinese editor's). Their serial numbers are kept the same way, within the 15 bytes their
// 16-byte field holds. The table shows each as the camera keeps it.
TEST_F(IpWindowTest, UserIdsAndSerialsOfTheSimulatedCamerasFileAreCutAsTheWindowCutsThem)
{
    const struct {
        const char* written;  // UTF-8, as the name and the serial number of one camera
        const char* shown;
        QByteArray bytes;     // on the camera
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},
        // 8 Chinese characters: 16 bytes of GBK, one too many.
        {"\xe7\x9b\xb8\xe6\x9c\xba\xe7\x9b\xb8\xe6\x9c\xba\xe7\x9b\xb8\xe6\x9c\xba\xe7\x9b\xb8\xe6\x9c\xba",
         "\xe7\x9b\xb8\xe6\x9c\xba\xe7\x9b\xb8\xe6\x9c\xba\xe7\x9b\xb8\xe6\x9c\xba\xe7\x9b\xb8",
         "\xCF\xE0\xBB\xFA\xCF\xE0\xBB\xFA\xCF\xE0\xBB\xFA\xCF\xE0"},
        {"ABCDEFGHIJKLMN\xe7\x9b\xb8", "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN"},  // half of it would not fit
        {"\xe7\x9b\xb8\xe6\x9c\xba" "A1", "\xe7\x9b\xb8\xe6\x9c\xba" "A1", "\xCF\xE0\xBB\xFA" "A1"},
    };
    for (const char* codec : {"UTF-8", "GBK"}) {
        SCOPED_TRACE(codec);
        QByteArray ini = "[Adapter]\nIp=192.168.10.1\nMask=255.255.255.0\n[Cameras]\nCount=4\n";
        int n = 0;
        for (const auto& c : cases) {
            const QByteArray text = QTextCodec::codecForName(codec)->fromUnicode(QString::fromUtf8(c.written));
            ++n;
            ini += "[Camera" + QByteArray::number(n) + "]\nModel=GigEMono\nSerial=" + text +
                   "\nIp=192.168.10.10" + QByteArray::number(n) + "\nUserID=" + text + "\n";
        }
        useCameraSet(ini);
        auto w = openWindow(4);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.shown);
            const CameraDeviceInfo camera = device(c.bytes.constData());
            const WOX_GIGE_DEVICE_INFO& gige = camera.SpecialInfo.stGigEInfo;
            EXPECT_EQ(QByteArray(gige.chUserDefinedName, int(strnlen(gige.chUserDefinedName, 16))), c.bytes);
            EXPECT_EQ(QByteArray(gige.chSerialNumber, int(strnlen(gige.chSerialNumber, 16))), c.bytes);
            const int row = rowOfSerial(*w, QString::fromUtf8(c.shown));
            ASSERT_GE(row, 0);
            ASSERT_NE(w->table()->item(row, 2), nullptr);
            EXPECT_EQ(w->table()->item(row, 2)->text(), QString::fromUtf8(c.shown));
        }
    }
}

// The camera keeps its name in 15 bytes of GBK. What the user types stops where the field is
// full, in whole characters; a character GBK has no bytes for is named beside the editors and
// nothing is sent; a Chinese name reaches the camera as GBK and comes back into the table.
TEST_F(IpWindowTest, UserIdTakesWhatTheCameraCanKeep)
{
    useGigeCameras({101});
    auto w = openWindow(1);
    w->show();
    w->table()->setCurrentCell(0, 1);
    ASSERT_TRUE(w->userIdEdit()->isEnabled());
    // Each character as the keyboard delivers it, with its text.
    const auto type = [&](const QString& text) {
        w->userIdEdit()->setFocus();
        w->userIdEdit()->selectAll();
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(w->userIdEdit(), &erase);
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w->userIdEdit(), &press);
        }
    };
    const struct {
        const char* typed;
        const char* shown;
        const char* problem;  // empty: none
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO", ""},
        {"\xe7\x9b\xb8\xe6\x9c\xba\xe7\x9b\xb8\xe6\x9c\xba\xe7\x9b\xb8\xe6\x9c\xba\xe7\x9b\xb8\xe6\x9c\xba",  // 8 Chinese characters
         "\xe7\x9b\xb8\xe6\x9c\xba\xe7\x9b\xb8\xe6\x9c\xba\xe7\x9b\xb8\xe6\x9c\xba\xe7\x9b\xb8", ""},
        {"ABCDEFGHIJKLMN\xe7\x9b\xb8", "ABCDEFGHIJKLMN", ""},  // half of it would not fit
        {"Kamera \xc3\x84\xc3\x96", "Kamera \xc3\x84\xc3\x96",
         "Device User ID: the camera cannot store \"\xc3\x84\xc3\x96\" in its name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        type(QString::fromUtf8(c.typed));
        EXPECT_EQ(w->userIdEdit()->text(), QString::fromUtf8(c.shown));
        const bool accepted = c.problem[0] == 0;
        EXPECT_EQ(w->problemLabel()->text().isEmpty(), accepted) << w->problemLabel()->text().toStdString();
        EXPECT_TRUE(accepted || w->problemLabel()->text().startsWith(QString::fromUtf8(c.problem)))
            << w->problemLabel()->text().toStdString();
        EXPECT_EQ(w->saveButton()->isEnabled(), accepted);
        EXPECT_EQ(w->userIdEdit()->styleSheet().contains(QLatin1String("red")), !accepted);
    }
    // Asked directly, Save sends nothing and says why.
    responder.clear();
    w->OnBtnSave();
    ASSERT_EQ(responder.count(), 1);
    EXPECT_EQ(responder.last().text, w->problemLabel()->text());
    EXPECT_STREQ(device("SIMIP1").SpecialInfo.stGigEInfo.chUserDefinedName, "");

    type(QString::fromUtf8("\xe7\x9b\xb8\xe6\x9c\xba" "A1"));
    EXPECT_TRUE(w->problemLabel()->text().isEmpty());
    w->saveButton()->click();  // runs the loading dialog until the worker ends
    EXPECT_STREQ(device("SIMIP1").SpecialInfo.stGigEInfo.chUserDefinedName, "\xCF\xE0\xBB\xFA" "A1");
    EXPECT_TRUE(dorvtest::waitUntil([&] {
        return w->refreshButton()->isEnabled() && w->table()->item(0, 2) &&
               w->table()->item(0, 2)->text() == QString::fromUtf8("\xe7\x9b\xb8\xe6\x9c\xba" "A1");
    }, 10000));

    // Set by the program rather than typed, a name too long is still cut in whole characters.
    w->table()->setCurrentCell(0, 1);
    w->userIdEdit()->setText(QString::fromUtf8("ABCDEFGHIJKLMN\xe7\x9b\xb8"));
    w->saveButton()->click();
    EXPECT_STREQ(device("SIMIP1").SpecialInfo.stGigEInfo.chUserDefinedName, "ABCDEFGHIJKLMN");
}

TEST_F(IpWindowTest, EditorsAndSaveKeepTheirCameraWhenTheTableIsSortedOrARowGoes)
{
    useGigeCameras({101, 102, 103});
    auto w = openWindow(3);
    const auto recordOf = [&](const char* serial) {
        for (const StructDeviceInfo& info : w->deviceMap())
            if (std::strncmp(info.cameraInfo.SpecialInfo.stGigEInfo.chSerialNumber, serial, 16) == 0)
                return QVariant::fromValue(info);
        ADD_FAILURE() << "no record of " << serial;
        return QVariant();
    };
    w->table()->setCurrentCell(rowOfSerial(*w, "SIMIP3"), 1);
    ASSERT_EQ(w->detailValue(2), QStringLiteral("SIMIP3"));
    w->ipEdit()->setText(QStringLiteral("192.168.10.133"));

    struct Step {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        // The row the editors came from now holds another camera, and that camera's record
        // is refreshed by the finder.
        {"sorted by serial, descending", [&] { w->onSortTableWidget(3, false); }},
        {"refresh of the camera now in the old row", [&] { w->onUpdateDevice(recordOf("SIMIP1")); }},
        {"sorted back, ascending", [&] { w->onSortTableWidget(3, true); }},
        {"a camera above it goes away", [&] { w->onDeleteDevice(recordOf("SIMIP1")); }},
        {"refresh of the camera now in the old row", [&] { w->onUpdateDevice(recordOf("SIMIP2")); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(w->detailValue(2), QStringLiteral("SIMIP3"));
        EXPECT_EQ(w->detailBox()->title(), QStringLiteral("DV-GM1310M(SIMIP3)"));
        EXPECT_EQ(w->detailRow(), rowOfSerial(*w, "SIMIP3"));
        EXPECT_EQ(w->ipEdit()->text(), QStringLiteral("192.168.10.133"));
    }
    w->saveButton()->click();
    EXPECT_EQ(ipOf("SIMIP3"), QStringLiteral("192.168.10.133"));
    EXPECT_EQ(ipOf("SIMIP2"), QStringLiteral("192.168.10.102"));
    EXPECT_EQ(ipOf("SIMIP1"), QStringLiteral("192.168.10.101"));
}

TEST_F(IpWindowTest, CameraOfTheEditorsGoingAwayLeavesNothingToSave)
{
    useGigeCameras({101, 102});
    auto w = openWindow(2);
    w->table()->setCurrentCell(rowOfSerial(*w, "SIMIP2"), 1);
    ASSERT_EQ(w->detailValue(2), QStringLiteral("SIMIP2"));
    for (const StructDeviceInfo& info : w->deviceMap())
        if (std::strncmp(info.cameraInfo.SpecialInfo.stGigEInfo.chSerialNumber, "SIMIP2", 16) == 0) {
            w->onDeleteDevice(QVariant::fromValue(info));
            break;
        }
    EXPECT_EQ(w->detailRow(), -1);
    EXPECT_TRUE(w->detailValue(2).isEmpty());
    EXPECT_FALSE(w->saveButton()->isEnabled());
    responder.clear();
    w->OnBtnSave();
    EXPECT_EQ(responder.count(), 0) << "nothing started";
    EXPECT_EQ(ipOf("SIMIP1"), QStringLiteral("192.168.10.101"));
}

TEST_F(IpWindowTest, BatchWritesEachCamerasResult)
{
    useGigeCameras({101, 102});
    auto w = openWindow(2);
    w->table()->setCurrentCell(0, 1);
    w->header()->setCheckState(0, Qt::Checked, true);
    responder.setHandler([&](const JUXCustomBoxRecord& record, QDialog* box) {
        if (auto* dlg = qobject_cast<QBatchSettingDlg*>(box)) {
            dlg->startIpEdit()->setText(QStringLiteral("192.168.10.252"));
            dlg->okButton()->click();
            return 1;
        }
        return record.defaultAnswer;
    });
    w->batchButton()->click();
    // The responder answers the loading dialog at once; the worker reports when it is done.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w->worker()->isFinished() && w->refreshButton()->isEnabled(); }, 10000));
    for (int r = 0; r < 2; ++r) {
        ASSERT_NE(w->table()->item(r, 8), nullptr);
        EXPECT_EQ(w->table()->item(r, 8)->text(), QStringLiteral("Modifying succeeded."));
    }
    QStringList addresses{ipOf("SIMIP1"), ipOf("SIMIP2")};
    addresses.sort();
    EXPECT_EQ(addresses, (QStringList{QStringLiteral("192.168.10.252"), QStringLiteral("192.168.10.253")}));
}

// Without the right to ping (no capability, unprivileged ping off, a namespace of its own) or
// a route to the address, ping ends with its own error (exit code 2), which says nothing of the
// address: the window asks before using it, instead of taking it as free. Answered, it stays
// silent or taken as before.
TEST_F(IpWindowTest, AnAddressThatCannotBeCheckedIsUsedOnlyWhenTheUserSaysSo)
{
    const struct {
        const char* name;
        int pingExit;  // what ping ends with for the new address
        int answer;    // to the question, when asked
        bool asked;
        bool changed;
    } cases[] = {
        {"ping not allowed, the user goes on", 2, 1, true, true},
        {"ping not allowed, the user stops", 2, 0, true, false},
        {"ping did not start or end", -1, 0, true, false},
        {"no reply: free", 1, 0, false, true},
        {"a reply: taken", 0, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useGigeCameras({101});
        QPingThread::SetRunner([&](const QString&, const QStringList&, int, int) { return c.pingExit; });
        auto w = openWindow(1);
        w->table()->setCurrentCell(0, 1);
        w->ipEdit()->setText(QStringLiteral("192.168.10.77"));
        responder.clear();
        responder.setReply(c.answer);
        w->saveButton()->click();  // runs the loading dialog until the worker ends
        ASSERT_TRUE(dorvtest::waitUntil([&] { return w->worker()->isFinished(); }, 10000));
        responder.clearReply();
        QStringList asked;
        QStringList told;
        for (const JUXCustomBoxRecord& r : responder.records()) {
            if (r.kind == JUXCustomBoxRecord::Ask)
                asked << r.text;
            else if (r.kind == JUXCustomBoxRecord::Simple)
                told << r.text;
        }
        ASSERT_EQ(asked.size(), c.asked ? 1 : 0) << asked.join(QStringLiteral(" | ")).toStdString();
        if (c.asked) {
            EXPECT_TRUE(asked[0].contains(QStringLiteral("192.168.10.77"))) << asked[0].toStdString();
            EXPECT_TRUE(asked[0].contains(QStringLiteral("could not be checked"))) << asked[0].toStdString();
            EXPECT_TRUE(told.isEmpty()) << "the answer is the user's own: " << told.join(QStringLiteral(" | ")).toStdString();
        }
        if (c.pingExit == 0) {
            EXPECT_EQ(told, QStringList{QStringLiteral("The IP address has been used by other devices.")});
        }
        EXPECT_EQ(ipOf("SIMIP1"), c.changed ? QStringLiteral("192.168.10.77") : QStringLiteral("192.168.10.101"));
        ASSERT_TRUE(dorvtest::waitUntil([&] { return w->refreshButton()->isEnabled(); }, 10000));
    }
}

// A batch asks once for all its cameras; stopped, every camera keeps its address and its row
// says why.
TEST_F(IpWindowTest, ABatchWhoseAddressesCannotBeCheckedAsksOnce)
{
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        useGigeCameras({101, 102});
        QPingThread::SetRunner([](const QString&, const QStringList&, int, int) { return 2; });
        auto w = openWindow(2);
        w->table()->setCurrentCell(0, 1);
        w->header()->setCheckState(0, Qt::Checked, true);
        responder.clear();
        responder.setHandler([&](const JUXCustomBoxRecord& record, QDialog* box) {
            if (auto* dlg = qobject_cast<QBatchSettingDlg*>(box)) {
                dlg->startIpEdit()->setText(QStringLiteral("192.168.10.20"));
                dlg->okButton()->click();
                return 1;
            }
            return record.kind == JUXCustomBoxRecord::Ask ? answer : record.defaultAnswer;
        });
        w->batchButton()->click();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return w->worker()->isFinished() && w->refreshButton()->isEnabled(); }, 10000));
        responder.setHandler(nullptr);
        int asked = 0;
        for (const JUXCustomBoxRecord& r : responder.records())
            asked += r.kind == JUXCustomBoxRecord::Ask ? 1 : 0;
        EXPECT_EQ(asked, 1);
        QStringList addresses{ipOf("SIMIP1"), ipOf("SIMIP2")};
        addresses.sort();
        for (int r = 0; r < 2; ++r) {
            ASSERT_NE(w->table()->item(r, 8), nullptr);
            EXPECT_EQ(w->table()->item(r, 8)->text(),
                      answer == 1 ? QStringLiteral("Modifying succeeded.")
                                  : QStringLiteral("Not changed: whether its new address is free could not be checked."));
        }
        EXPECT_EQ(addresses, answer == 1 ? (QStringList{QStringLiteral("192.168.10.20"), QStringLiteral("192.168.10.21")})
                                         : (QStringList{QStringLiteral("192.168.10.101"), QStringLiteral("192.168.10.102")}));
    }
}

// The camera table's captions are shown whole, in English and in Chinese, with room for the
// sort arrow.
TEST_F(IpWindowTest, TableCaptionsAreShownWholeInEitherLanguage)
{
    const QString qmName = QStringLiteral("DORV_Ip_Configurator_zh_CN.qm");
    dorvtest::inEitherLanguage(qmName, [&](bool inChinese) {
        auto w = std::make_unique<MainWidget>();
        w->show();
        EXPECT_EQ(dorvtest::clippedCaptions(w->header(), [&](int c) { return w->header()->isSortEnabled(c); }), QStringList());
        if (inChinese)
            return;
        // The configurator changes its language while it is open, too.
        QTranslator chinese;
        ASSERT_TRUE(chinese.load(qmName, QCoreApplication::applicationDirPath()));
        QCoreApplication::installTranslator(&chinese);
        EXPECT_TRUE(dorvtest::waitUntil([&] {
            return w->table()->horizontalHeaderItem(2)->text() != QStringLiteral("Device User ID");
        }, 3000));
        EXPECT_EQ(dorvtest::clippedCaptions(w->header(), [&](int c) { return w->header()->isSortEnabled(c); }), QStringList());
        QCoreApplication::removeTranslator(&chinese);
        EXPECT_TRUE(dorvtest::waitUntil([&] {
            return w->table()->horizontalHeaderItem(2)->text() == QStringLiteral("Device User ID");
        }, 3000));
    });
}

// Everything in the detail box is shown whole and apart, and no cell text of the table is
// cut, in English and in Chinese: the box once squashed the address edits on top of each
// other and cut its captions, and the MAC address column cut every address.
TEST_F(IpWindowTest, DetailBoxAndCellsAreShownWholeInEitherLanguage)
{
    useCameraSet("[Adapter]\nIp=192.168.10.1\nMask=255.255.255.0\n[Cameras]\nCount=2\n"
                 "[Camera1]\nModel=GigEMono\nSerial=SIMIP1\nIp=192.168.10.101\nUserID=Line 3 inspection left\n"
                 "[Camera2]\nModel=GigEMono\nSerial=SIMIP2\nIp=10.9.9.9\nMask=255.0.0.0\n");
    dorvtest::inEitherLanguage(QStringLiteral("DORV_Ip_Configurator_zh_CN.qm"), [&](bool) {
        auto w = openWindow(2);
        w->show();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return w->ipEdit()->isVisible() && w->detailBox()->height() > 0; }, 5000));
        w->detailBox()->layout()->activate();

        const auto checkBox = [&] {
            const QRect box = w->detailBox()->contentsRect();
            QList<QWidget*> shown;
            for (QWidget* child : w->detailBox()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (!child->isVisible() || child->width() <= 1)
                    continue;  // the separator line
                shown << child;
                const QString what = QString::fromLatin1(child->metaObject()->className()) + QLatin1Char(' ') +
                                     child->property("text").toString();
                EXPECT_TRUE(box.contains(child->geometry())) << what.toStdString();
                EXPECT_GE(child->height(), child->minimumSizeHint().height()) << what.toStdString();
            }
            for (int i = 0; i < shown.size(); ++i)
                for (int j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                        << shown[i]->property("text").toString().toStdString() << " / "
                        << shown[j]->property("text").toString().toStdString();
        };
        checkBox();
        // The longest reason, beside the editors, moves nothing and covers nothing.
        w->table()->setCurrentCell(rowOfSerial(*w, "SIMIP1"), 1);
        w->staticRadio()->click();
        w->ipEdit()->setText(QStringLiteral("0.1.2.3"));
        ASSERT_FALSE(w->problemLabel()->text().isEmpty());
        w->detailBox()->layout()->activate();
        checkBox();
        EXPECT_GE(w->problemLabel()->height(), w->problemLabel()->heightForWidth(w->problemLabel()->width()))
            << w->problemLabel()->text().toStdString();
        for (JUXCustomLineEdit* edit : {w->ipEdit(), w->maskEdit(), w->gatewayEdit()})
            EXPECT_GE(edit->height(), edit->sizeHint().height());

        QTableWidget* table = w->table();
        for (int r = 0; r < w->CountRowsWithCheckBox(); ++r) {
            for (int c = 1; c < table->columnCount(); ++c) {
                if (table->item(r, c) && !table->item(r, c)->text().isEmpty()) {
                    EXPECT_GE(table->columnWidth(c), table->sizeHintForIndex(table->model()->index(r, c)).width())
                        << table->item(r, c)->text().toStdString();
                }
            }
        }
    });
}

}  // namespace
