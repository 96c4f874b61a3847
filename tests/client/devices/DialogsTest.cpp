// The three dialogs of the device tree, run modally with the control kit's test
// responder standing in for the user.
#include "DeviceTreeFixture.h"
#include "JUXCustomCheckBox.h"
#include "JUXCustomComboBox.h"
#include "JUXCustomPushButton.h"
#include "QAddCameraWidget.h"
#include "QForceIPWidget.h"
#include "QMulitcastSettingDlg.h"
#include "QPingThread.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <atomic>

namespace {

using devtest::SimulatedCamerasTest;

// No test spells out an address as a number. Both the expected value and the one a dialog reads
// back pass through the client's own conversion, so the comparisons don't depend on its byte
// order. The one mask written as a number, all bits set, is the same in either order.
quint32 ip(const char* text) { return ZELInterface::strIP2IntIP(QString::fromLatin1(text)); }

// Runs a dialog modally; `user` plays the user on the live dialog and returns when done.
// Message boxes shown meanwhile are answered and collected.
class DialogRunner
{
public:
    // The handler keeps a pointer to this runner, so the runner has to stay in place and alive
    // while a dialog runs.
    DialogRunner()
    {
        responder.setHandler([this](const JUXCustomBoxRecord& record, QDialog* box) {
            // Boxes that open while the play is still going come through this same handler. They
            // are recorded and get their default answer without calling `user`, so a play only
            // ever sees the dialog itself.
            if (record.kind != JUXCustomBoxRecord::Dialog) {
                boxes << record.text;
                return record.defaultAnswer;
            }
            if (user)
                user(box);
            // The result the dialog has when the play returns becomes its answer. An accepted OK
            // has set it to 1 by then; a refused OK, or a play that presses nothing, leaves the 0
            // it started with.
            return box->result();
        });
    }
    // Blocks until the dialog has closed, so a play may capture the caller's local variables by
    // reference.
    int run(JUXCustomDialog& dialog, std::function<void(QDialog*)> play)
    {
        user = std::move(play);
        return dialog.exec();
    }
    // Texts in the order the boxes appeared. They are not cleared between runs, which is why the
    // tests make a new runner for each case.
    QStringList boxes;

private:
    JUXCustomTestResponder responder;
    std::function<void(QDialog*)> user;
};

// The index follows the order of the dialog's child objects, not their place on screen: 0 and 1
// are address and port in the multicast dialog; 0, 1 and 2 are address, mask and gateway in the
// Modify IP Address dialog. An index past the end gives a null pointer.
QLineEdit* edit(QWidget* dialog, int index) { return dialog->findChildren<QLineEdit*>().value(index); }

// ---- Add remote camera -------------------------------------------------------------------------

class AddCameraDialogTest : public SimulatedCamerasTest {};

TEST_F(AddCameraDialogTest, OkAcceptsOnlyAValidUnicastAddress)
{
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"192.168.1.30", true},  {"10.0.0.5", true},     {"192.168.1.300", false}, {"224.0.0.1", false},
        {"255.1.1.1", false},    {"192.168.1", false},   {"", false},              {"a.b.c.d", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new dialog for each case keeps the 1 of an accepted address from passing for the
        // result of the next. The text it may offer from the case before is overwritten before OK
        // is pressed.
        QAddCameraWidget dialog(nullptr, 2);
        ASSERT_TRUE(dialog.Init());
        EXPECT_EQ(dialog.TitleText(), QStringLiteral("Add Remote Camera"));
        DialogRunner runner;
        const int result = runner.run(dialog, [&](QDialog*) {
            edit(&dialog, 0)->setText(QString::fromLatin1(c.text));
            // click() runs the button's slots before it returns, so acceptance or refusal is
            // settled when the play ends.
            dialog.GetOKBtn()->click();
        });
        EXPECT_EQ(result, c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_TRUE(runner.boxes.isEmpty());
            EXPECT_EQ(dialog.GetIPAddress(), QString::fromLatin1(c.text));
        } else {
            // Comparing the whole list also proves that the box appeared once and that no other
            // came with it.
            EXPECT_EQ(runner.boxes, QStringList(QStringLiteral("Check the validity of the IP address.")));
        }
    }
}

TEST_F(AddCameraDialogTest, LastTextTypedIsOfferedNextTimeEvenWhenCancelled)
{
    {
        // The inner block destroys the dialog before the stored text is read. Nothing presses OK,
        // hence the result 0.
        QAddCameraWidget dialog(nullptr, 2);
        ASSERT_TRUE(dialog.Init());
        DialogRunner runner;
        EXPECT_EQ(runner.run(dialog, [&](QDialog*) { edit(&dialog, 0)->setText(QStringLiteral("10.0.0.5")); }), 0);
    }
    EXPECT_EQ(QLocalCfg::GetInstance()->GetAddCameraIP(), QStringLiteral("10.0.0.5"));
    QAddCameraWidget next(nullptr, 2);
    ASSERT_TRUE(next.Init());
    EXPECT_EQ(next.GetIPAddress(), QStringLiteral("10.0.0.5"));

    // Released widgets store nothing and give no address.
    QLocalCfg::GetInstance()->SetAddCameraIP(QStringLiteral("1.2.3.4"));
    {
        QAddCameraWidget released(nullptr, 2);
        ASSERT_TRUE(released.Init());
        released.ReleaseWidgets();
        EXPECT_TRUE(released.GetIPAddress().isEmpty());
    }
    EXPECT_EQ(QLocalCfg::GetInstance()->GetAddCameraIP(), QStringLiteral("1.2.3.4"));
}

// ---- Multicast setting -----------------------------------------------------------------------

class MulticastDialogTest : public SimulatedCamerasTest
{
protected:
    void SetUp() override
    {
        SimulatedCamerasTest::SetUp();
        dialog = std::make_unique<QMulitcastSettingDlg>(nullptr, 2);
        // The fields are looked up only after Init() has succeeded.
        ASSERT_TRUE(dialog->Init());
        role = dialog->findChild<JUXCustomComboBox*>();
        enable = dialog->findChild<JUXCustomCheckBox*>();
        address = edit(dialog.get(), 0);
        port = edit(dialog.get(), 1);
        // A fatal failure in SetUp() keeps the test body from running, so the tests use these four
        // pointers without checking them.
        ASSERT_TRUE(role && enable && address && port);
    }
    void TearDown() override
    {
        // The combo box, check box and edits are children of the dialog and are deleted with it,
        // so the raw pointers must not be used after this. The dialog goes before the simulated
        // cameras do.
        dialog.reset();
        SimulatedCamerasTest::TearDown();
    }
    QString rows() const  // hidden state of the enable, address and port fields: "1" shown
    {
        QString text;
        // isHidden() tells whether a field itself was hidden, even while the dialog is not on
        // screen; isVisible() would be false for all three then. "011" means that the enable box
        // is hidden and address and port are shown.
        for (QWidget* w : {static_cast<QWidget*>(enable), static_cast<QWidget*>(address), static_cast<QWidget*>(port)})
            text += w->isHidden() ? QLatin1Char('0') : QLatin1Char('1');
        return text;
    }

    std::unique_ptr<QMulitcastSettingDlg> dialog;
    JUXCustomComboBox* role = nullptr;
    JUXCustomCheckBox* enable = nullptr;
    QLineEdit* address = nullptr;
    QLineEdit* port = nullptr;
};

TEST(MulticastAddress, OnlyFourDecimalPartsInTheMulticastRange)
{
    // The first part may run from 224 to 239, so 223 and 240 are the nearest refusals. " 239" and
    // "+1" are there because QString's number conversions would accept them, and the row of nines
    // because it overflows an integer.
    const std::pair<const char*, bool> cases[] = {
        {"239.192.1.1", true}, {"224.0.0.1", true},   {"239.255.255.255", true}, {"240.0.0.1", false},
        {"223.1.1.1", false},  {"239.1.1", false},    {"239.1.1.256", false},    {"239.1..1", false},
        {"", false},           {"239.1.1.1.", false}, {" 239.1.1.1", false},     {"239.+1.1.1", false},
        {"239.1.1.99999999999999999999", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QMulitcastSettingDlg::IsValidMulticastAddress(QString::fromLatin1(c.first)), c.second) << c.first;
}

TEST_F(MulticastDialogTest, ShowsTheSettingByRoleAndConnection)
{
    EXPECT_EQ(dialog->TitleText(), QStringLiteral("Multicast Setting"));
    struct Case {
        const char* what;
        bool connected;
        MulticastInfo info;
        int roleEntries;
        bool roleEnabled;
        bool checked;
        const char* rows;
        bool fieldsEnabled;
    };
    // With the camera closed the enable box is hidden and reads as checked although the setting
    // says off, and the role can be chosen. With it open the role is locked and the box follows
    // the setting: off gives "100", on gives "111". A data receiver adds a third role entry and
    // shows address and port locked.
    const Case cases[] = {
        {"controller, closed camera", false, {MulticastController, false, ip("239.1.2.3"), 5000}, 2, true, true, "011", true},
        {"controller and receiver, open, on", true, {MulticastControllerAndReceiver, true, ip("239.1.2.3"), 5000}, 2,
         false, true, "111", true},
        {"controller, open, off", true, {MulticastController, false, ip("239.1.2.3"), 5000}, 2, false, false, "100",
         true},
        {"data receiver", true, {MulticastDataReceiver, true, ip("239.1.2.3"), 5000}, 3, false, true, "011", false},
    };
    // One dialog goes through all the cases, so each call must also undo the one before: the data
    // receiver case has to show the address and port that the "off" case hid.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog->SetMulticastInfo(c.connected, c.info);
        EXPECT_EQ(role->count(), c.roleEntries);
        // The role's number serves as the index in the combo box, so the entries have to stay in
        // the order of the role values.
        EXPECT_EQ(role->currentIndex(), int(c.info.role));
        EXPECT_EQ(role->isEnabled(), c.roleEnabled);
        EXPECT_EQ(enable->isChecked(), c.checked);
        EXPECT_EQ(rows(), QString::fromLatin1(c.rows));
        EXPECT_EQ(address->isEnabled(), c.fieldsEnabled);
        EXPECT_EQ(port->isEnabled(), c.fieldsEnabled);
        EXPECT_EQ(address->text(), QStringLiteral("239.1.2.3"));
        EXPECT_EQ(port->text(), QStringLiteral("5000"));
    }
    // This relies on the data receiver case being last in the table, since the other roles leave
    // only two entries.
    EXPECT_EQ(role->itemText(2), QStringLiteral("Data receiver"));
}

TEST_F(MulticastDialogTest, ClearingEnableOnAnOpenCameraHidesAddressAndPortAndReadsBackOff)
{
    dialog->SetMulticastInfo(true, {MulticastControllerAndReceiver, true, ip("239.1.2.3"), 5000});
    enable->setChecked(false);
    EXPECT_EQ(rows(), QStringLiteral("100"));
    MulticastInfo read;
    dialog->GetMulticastInfo(read);
    // Off reads back as role 0 and not enabled, while the hidden fields still give their address
    // and port. Ticking the box again therefore brings the same values back.
    EXPECT_EQ(read.role, 0u);
    EXPECT_FALSE(read.enabled);
    EXPECT_EQ(read.groupAddress, ip("239.1.2.3"));
    EXPECT_EQ(read.port, 5000u);
    enable->setChecked(true);
    EXPECT_EQ(rows(), QStringLiteral("111"));
}

TEST_F(MulticastDialogTest, OkChecksAddressAndPortEvenForADataReceiver)
{
    struct Case {
        const char* what;
        quint32 role;
        const char* address;
        const char* port;
        const char* box;  // empty: accepted
        quint32 readPort;
    };
    // 65535 and 65536 stand on either side of the port limit. In the refused cases `readPort` is
    // only a filler, because nothing is read back after a refusal.
    const Case cases[] = {
        {"valid", MulticastController, "239.192.1.1", "1042", "", 1042},
        {"empty port is port 0", MulticastController, "239.192.1.1", "", "", 0},
        {"highest port", MulticastController, "224.0.0.1", "65535", "", 65535},
        {"port above the range", MulticastController, "239.192.1.1", "65536",
         "The multicast port must lie within 0 to 65535.", 0},
        {"unicast address", MulticastController, "192.168.1.1", "1042", "Check the validity of the IP address.", 0},
        {"data receiver with a broken address", MulticastDataReceiver, "239.1.1", "1042",
         "Check the validity of the IP address.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog->SetMulticastInfo(false, {c.role, true, ip("239.192.1.1"), 1042});
        // The accepted cases leave a result of 1, which must not show up as the result of a
        // refused case after them.
        dialog->setResult(0);  // the same dialog runs once per case
        DialogRunner runner;
        const int result = runner.run(*dialog, [&](QDialog*) {
            // setText() works on a disabled edit too, so a broken address can be put in whatever
            // the role does to the field.
            address->setText(QString::fromLatin1(c.address));
            port->setText(QString::fromLatin1(c.port));
            dialog->GetOKBtn()->click();
        });
        if (*c.box) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(runner.boxes, QStringList(QString::fromLatin1(c.box)));
            continue;
        }
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(runner.boxes.isEmpty());
        MulticastInfo read;
        dialog->GetMulticastInfo(read);
        EXPECT_EQ(read.role, c.role);
        EXPECT_TRUE(read.enabled);
        EXPECT_EQ(read.groupAddress, ip(c.address));
        EXPECT_EQ(read.port, c.readPort);
    }
}

// ---- Modify IP address ---------------------------------------------------------------------------

class ForceIpDialogTest : public SimulatedCamerasTest
{
protected:
    void SetUp() override
    {
        SimulatedCamerasTest::SetUp();
        // Ping answers only the addresses the test names.
        QPingThread::SetRunner([this](const QString&, const QStringList& arguments, int, int) {
            return arguments.contains(answering()) ? 0 : 1;
        });
        dialog = std::make_unique<QForceIPWidget>(nullptr, 2);
        ASSERT_TRUE(dialog->Init());
        // The camera's present address comes first, then the adapter's, from which the proposal is
        // made.
        dialog->SetAddresses(ip("10.0.0.7"), ip("192.168.10.5"));
    }
    void TearDown() override
    {
        // The dialog goes first, while the runner its ping uses is still set. The runner is shared
        // by the whole process and holds a pointer to this fixture, so it has to be replaced
        // before the fixture is gone.
        dialog.reset();
        QPingThread::SetRunner(QPingThread::Runner());
        SimulatedCamerasTest::TearDown();
    }
    QString answering() const
    {
        // The copy is made before the lock is released, so the caller can go on using it while the
        // test names another address.
        std::lock_guard<std::mutex> lock(m_lock);
        return m_answering;
    }
    void setAnswering(const QString& address)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_answering = address;
    }
    // Types the address, presses OK and waits for the ping (if one starts) to end.
    int pressOk(DialogRunner& runner, const QString& address)
    {
        // The play must outlast the ping, because the dialog's result is read as soon as the play
        // returns. OK is disabled while a ping runs; if the address was refused before one
        // started, the button is still enabled and the wait ends at once.
        return runner.run(*dialog, [&](QDialog* box) {
            edit(box, 0)->setText(address);
            dialog->GetOKBtn()->click();
            dorvtest::waitUntil([&] { return dialog->GetOKBtn()->isEnabled(); }, 30000);
        });
    }

    std::unique_ptr<QForceIPWidget> dialog;
    mutable std::mutex m_lock;  // guards m_answering (read on the ping thread)
    QString m_answering;
};

TEST_F(ForceIpDialogTest, ProposesAnAddressInTheAdaptersSubnet)
{
    EXPECT_EQ(dialog->TitleText(), QStringLiteral("Modify IP Address"));
    EXPECT_EQ(edit(dialog.get(), 0)->text(), QStringLiteral("192.168.10."));
    EXPECT_EQ(edit(dialog.get(), 1)->text(), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(edit(dialog.get(), 2)->text(), QStringLiteral("192.168.10.254"));

    // A malformed mask is not refused: it reads back with all bits set.
    edit(dialog.get(), 0)->setText(QStringLiteral("192.168.10.20"));
    edit(dialog.get(), 1)->setText(QStringLiteral("255.255.0"));
    // None of the expected values is 0, so an output that GetAddresses() left unwritten would be
    // noticed.
    quint32 address = 0, mask = 0, gateway = 0;
    dialog->GetAddresses(address, mask, gateway);
    EXPECT_EQ(address, ip("192.168.10.20"));
    EXPECT_EQ(mask, 0xFFFFFFFFu);
    EXPECT_EQ(gateway, ip("192.168.10.254"));
}

TEST_F(ForceIpDialogTest, OkRefusesInvalidAndUsedAddressesAndAcceptsAFreeOne)
{
    // A camera the client knows sits at 192.168.10.30.
    QCameraBasicTask* known = QCameraTaskList::GetInstance()->AddCamera(77);
    ASSERT_NE(known, nullptr);
    CameraDeviceInfo info{};
    info.nTLayerType = TransportGigE;
    info.SpecialInfo.stGigEInfo.nCurrentIp = ip("192.168.10.30");
    known->SetDeviceInfo(77, info);
    // Only .40 answers a ping. The known camera's .30 does not, so its refusal can come only from
    // the client's list of cameras.
    setAnswering(QStringLiteral("192.168.10.40"));

    struct Case {
        const char* what;
        const char* address;
        const char* box;  // empty: no box
        int result;
    };
    // The camera's own address opens no box and yet does not accept the dialog. Only the last
    // address, which neither answers nor belongs to a known camera, gives 1.
    const Case cases[] = {
        {"the proposal as it stands", "192.168.10.", "Check the validity of the IP address.", 0},
        {"multicast", "230.1.1.1", "Check the validity of the IP address.", 0},
        {"broadcast range", "255.1.1.1", "Check the validity of the IP address.", 0},
        {"the camera's own address does nothing", "10.0.0.7", "", 0},
        {"answers a ping", "192.168.10.40", "The IP address is in use.", 0},
        {"a known camera's address", "192.168.10.30", "The IP address is in use.", 0},
        {"free", "192.168.10.50", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog->setResult(0);
        DialogRunner runner;
        EXPECT_EQ(pressOk(runner, QString::fromLatin1(c.address)), c.result);
        EXPECT_EQ(runner.boxes, *c.box ? QStringList(QString::fromLatin1(c.box)) : QStringList());
        // Whatever the outcome, the dialog must be usable again: OK enabled and the address open
        // to editing.
        EXPECT_TRUE(dialog->GetOKBtn()->isEnabled());
        EXPECT_FALSE(edit(dialog.get(), 0)->isReadOnly());
    }
}

TEST_F(ForceIpDialogTest, AddressStaysFixedWhileItsPingRuns)
{
    // Atomic because the test's thread sets it while the ping thread reads it.
    std::atomic<bool> release{false};
    QPingThread::SetRunner([&](const QString&, const QStringList&, int, int) {
        // Holds the ping open until the test lets go, so the checks of the locked state cannot
        // come too late.
        while (!release.load())
            QThread::yieldCurrentThread();
        return 1;  // no answer
    });
    DialogRunner runner;
    const int result = runner.run(*dialog, [&](QDialog* box) {
        edit(box, 0)->setText(QStringLiteral("192.168.10.60"));
        dialog->GetOKBtn()->click();
        // These checks must not be ASSERTs: a failing one would return from the play before
        // `release` is set, and the ping thread would spin on.
        EXPECT_FALSE(dialog->GetOKBtn()->isEnabled());
        EXPECT_TRUE(edit(box, 0)->isReadOnly());
        release = true;
        dorvtest::waitUntil([&] { return dialog->GetOKBtn()->isEnabled(); }, 30000);
    });
    // No answer means that the address is free, so the end of the ping accepts the dialog without
    // a second press of OK.
    EXPECT_EQ(result, 1);
    quint32 address = 0, mask = 0, gateway = 0;
    dialog->GetAddresses(address, mask, gateway);
    EXPECT_EQ(address, ip("192.168.10.60"));
}

}  // namespace
