// The action command window against the simulated GigE cameras (they hold device key 0,
// group key 0 and group mask 0xFFFFFFFF, and answer through the simulated adapter), the
// device tree's adapters, and the benchmark camera picker.
#include "../devices/DeviceTreeFixture.h"
#include "StarTranslator.h"
#include "TextFit.h"

#include "JUXCustomButtons.h"
#include "JUXCustomContainers.h"
#include "JUXCustomEdits.h"
#include "JUXCustomPathWidgets.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomValueControls.h"
#include "ZELActionCommandWidget.h"
#include "ZELCamSelecteWidget.h"

#include <QApplication>
#include <QHostAddress>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QValidator>
#include <gtest/gtest.h>

namespace {

// Counts the action commands since the last WOXSIM_ClearCallList(). The first call asks for the
// length of the list alone, the second fills a buffer with one byte more for the terminator. Whole
// lines are compared, so a longer function name that contains this one is not counted.
int actionCalls()
{
    const size_t length = WOXSIM_GetCallList(nullptr, 0);
    QByteArray text(int(length) + 1, '\0');
    WOXSIM_GetCallList(text.data(), size_t(text.size()));
    return QString::fromLatin1(text.constData()).split('\n').count("WOX_GIGE_IssueActionCommand");
}

// Keeps the row order, oldest line first. Tests that compare with okLines sort both sides, because
// the order in which the cameras answer is not part of the check.
QStringList lines(QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

StructNetWork adapterAt(const char* ip, const char* mask, const char* name)
{
    StructNetWork adapter;
    adapter.index = 900;
    adapter.name = name;
    StructNetWorkAddress address;
    address.ip = QHostAddress(QString(ip)).toIPv4Address();
    address.mask = QHostAddress(QString(mask)).toIPv4Address();
    adapter.addresses.append(address);
    return adapter;
}

using dorvtest::StarTranslator;

// Puts the window on top of the simulated device tree. A test sets the inputs, calls press() and
// then looks at three places: actionCalls() for what was sent, the result list for what was
// answered, and boxes for the messages shown.
class DialogsActionCommandTest : public devtest::DeviceTreeTest
{
protected:
    void SetUp() override
    {
        devtest::DeviceTreeTest::SetUp();
        // A fatal failure in the base SetUp() returns from that function alone, so it has to be
        // asked for here before the tree is used.
        if (HasFatalFailure())
            return;
        // Stands in for the user. Message boxes are recorded and get their default answer, while
        // real dialogs are handed to the user callback, whose clicks set the result that is
        // returned. With no callback set, a dialog ends with the result it already has.
        responder->setHandler([this](const JUXCustomBoxRecord& record, QDialog* box) {
            if (record.kind != JUXCustomBoxRecord::Dialog) {
                boxes.append(record);
                return record.defaultAnswer;
            }
            if (user)
                user(box);
            return box->result();
        });
        window = std::make_unique<ZELActionCommandWidget>();
        window->SetNetworks(tree.get());
        ASSERT_GE(window->AdapterList()->count(), 1);
        for (const StructDeviceInfo& record : devices(TransportGigE)) {
            if (record.deviceState != quint32(DeviceState::CameraNoReachable))
                okLines << QString("[%1] Status:OK").arg(QHostAddress(record.cameraInfo.SpecialInfo.stGigEInfo.nCurrentIp).toString());
        }
        ASSERT_GE(okLines.size(), 2) << "the simulated set has two reachable GigE cameras";
        // Building the tree and the window may have made calls of its own; from here on the call
        // list holds what the test causes.
        WOXSIM_ClearCallList();
    }
    void TearDown() override
    {
        // The window was given a plain pointer to the tree, so it has to go before the base class
        // takes the tree down.
        window.reset();
        devtest::DeviceTreeTest::TearDown();
    }

    // Row of the simulated adapter (the one the cameras answer through).
    int simAdapterRow() const
    {
        const StructDeviceInfo camera = firstDevice(TransportGigE);
        for (int row = 0; row < window->AdapterList()->count(); ++row) {
            // The adapter record is stored in the row's item data, and the row's check box is a
            // separate widget reached through AdapterCheckBox().
            const StructNetWork adapter =
                window->AdapterList()->item(row)->data(ZELActionCommandWidget::kAdapterRole).value<StructNetWork>();
            for (const StructNetWorkAddress& address : adapter.addresses) {
                // An adapter can have several addresses; one that equals the address the camera
                // was found through is enough. Without any match the result is -1, which the
                // callers assert against.
                if (address.ip == camera.netInfo.adapterIp)
                    return row;
            }
        }
        return -1;
    }
    // Sets the check box of each row, so earlier choices do not linger: rows in the list are
    // checked, the rest unchecked, and an empty list unchecks them all.
    void checkOnly(const QList<int>& rows)
    {
        for (int row = 0; row < window->AdapterList()->count(); ++row)
            window->AdapterCheckBox(row)->setChecked(rows.contains(row));
    }
    // One button both starts and stops, so while periodic sending runs a further press ends it.
    void press() { window->StartButton()->click(); }
    // Chooses the benchmark camera through the picker as the user would.
    void chooseBenchmark(const StructDeviceInfo& camera)
    {
        // The callback holds references to this call's arguments. That works because it runs
        // inside the click on the select button below, which opens the picker and returns after it
        // has closed.
        user = [&](QDialog* box) {
            auto* picker = qobject_cast<ZELCamSelecteWidget*>(box);
            // A failed assertion leaves the callback, not the test, and the picker is then not
            // accepted.
            ASSERT_NE(picker, nullptr);
            for (QTreeWidgetItemIterator it(picker->Tree()); *it; ++it) {
                const QVariant data = (*it)->data(0, ZELCamSelecteWidget::kDeviceRole);
                // Adapter rows keep a plain -1 under the same role, so the type is checked before
                // the value is read as a camera record.
                if (data.userType() == qMetaTypeId<StructDeviceInfo>() &&
                    data.value<StructDeviceInfo>().deviceId == camera.deviceId)
                    picker->Tree()->setCurrentItem(*it);
            }
            picker->GetOKBtn()->click();
        };
        window->BenchmarkField()->selectButton()->click();
        // Cleared so that a later dialog does not run a callback whose references have expired.
        user = nullptr;
    }

    std::unique_ptr<ZELActionCommandWidget> window;
    // Message boxes in the order shown; dialogs such as the picker are not added.
    QList<JUXCustomBoxRecord> boxes;
    // Plays the user in the next dialog. It is called with the open box and is expected to click
    // its way to a result.
    std::function<void(QDialog*)> user;
    // The result lines a fully answered send must produce, one per reachable GigE camera. Its size
    // doubles as the number of rows each such send adds.
    QStringList okLines;
};

TEST_F(DialogsActionCommandTest, StartsWithDefaultsAndEveryAdapterChecked)
{
    EXPECT_EQ(window->TitleText(), "GigE Vision Action Command");
    EXPECT_EQ(window->DeviceKeyEdit()->text(), "0x00000000");
    EXPECT_EQ(window->GroupKeyEdit()->text(), "0x00000000");
    EXPECT_EQ(window->GroupMaskEdit()->text(), "0xFFFFFFFF");
    EXPECT_EQ(window->DelaySpin()->value(), 20);
    EXPECT_EQ(window->IntervalSpin()->value(), 1000);
    EXPECT_TRUE(window->AcknowledgeCheck()->isChecked());
    EXPECT_EQ(window->StartButton()->text(), "Start Sending");
    EXPECT_EQ(window->AdapterList()->count(), tree->GetNetworkList().size());
    for (int row = 0; row < window->AdapterList()->count(); ++row) {
        EXPECT_TRUE(window->AdapterCheckBox(row)->isChecked());
        // Rows follow the order of the tree's network list, so the same index serves for both.
        EXPECT_EQ(window->AdapterCheckBox(row)->text(), tree->GetNetworkList().at(row).name);
    }

    // Optional rows follow their check boxes.
    EXPECT_TRUE(window->BenchmarkField()->isHidden());
    // The window itself is not shown in this test, so isVisible() would be false for everything.
    // isHidden() tells whether the row was hidden on its own account.
    EXPECT_TRUE(window->DelaySpin()->isHidden());
    EXPECT_TRUE(window->IntervalSpin()->isHidden());
    window->ScheduledCheck()->setChecked(true);
    EXPECT_FALSE(window->BenchmarkField()->isHidden());
    EXPECT_FALSE(window->DelaySpin()->isHidden());
    window->PeriodicCheck()->setChecked(true);
    EXPECT_FALSE(window->IntervalSpin()->isHidden());
    // Periodic sending excludes acknowledgement: the tick is taken away and the box locked until
    // periodic sending is switched off again.
    EXPECT_FALSE(window->AcknowledgeCheck()->isChecked());
    EXPECT_FALSE(window->AcknowledgeCheck()->isEnabled());
    window->PeriodicCheck()->setChecked(false);
    EXPECT_TRUE(window->IntervalSpin()->isHidden());
    EXPECT_TRUE(window->AcknowledgeCheck()->isEnabled());
}

TEST_F(DialogsActionCommandTest, SendOnceListsTheAnswerOfEveryReachableGigECamera)
{
    press();
    // One command reaches all cameras, as all adapters are checked. The answers are in the list
    // when press() returns, so nothing has to be waited for.
    EXPECT_EQ(actionCalls(), 1);
    QStringList got = lines(window->ResultList());
    got.sort();
    okLines.sort();
    EXPECT_EQ(got, okLines);
    // A single send returns to idle by itself, with the button text and the inputs as they were
    // before.
    EXPECT_FALSE(window->IsSending());
    EXPECT_EQ(window->StartButton()->text(), "Start Sending");
    EXPECT_TRUE(window->DeviceKeyEdit()->isEnabled());
    EXPECT_TRUE(window->AdapterList()->isEnabled());
    EXPECT_TRUE(boxes.isEmpty());

    // Without acknowledgement the cameras act but nobody answers.
    window->AcknowledgeCheck()->setChecked(false);
    press();
    EXPECT_EQ(actionCalls(), 2);
    // The list is not emptied by a new send. The rows of the first send are still there and the
    // second adds none, so with two cameras the count is 2 both times.
    EXPECT_EQ(window->ResultList()->count(), okLines.size());
}

// Shows how the check boxes choose the destination: all of them give one broadcast, a part of them
// one command per checked adapter, none of them no command. The call count tells these apart, and
// the result list tells whether the cameras' subnet was among the targets.
TEST_F(DialogsActionCommandTest, TargetsFollowTheCheckedAdapters)
{
    const int sim = simAdapterRow();
    ASSERT_GE(sim, 0);
    window->onNewNetwork(QVariant::fromValue(adapterAt("10.9.8.7", "255.0.0.0", "Other")));
    window->onNewNetwork(QVariant(42));  // not an adapter record: ignored
    // New adapters go to the end. Had the number 42 made a row as well, the last row would not
    // carry the name checked next.
    const int other = window->AdapterList()->count() - 1;
    ASSERT_EQ(window->AdapterCheckBox(other)->text(), "Other");
    EXPECT_TRUE(window->AdapterCheckBox(other)->isChecked());

    // Includes the adapter just added; leaving one row out would turn the single broadcast into
    // sends per adapter.
    QList<int> all;
    for (int row = 0; row < window->AdapterList()->count(); ++row)
        all << row;
    const struct {
        const char* name;
        QList<int> checked;
        int calls;
        bool answered;
    } cases[] = {
        {"all checked: one broadcast", all, 1, true},
        {"the cameras' adapter only: its subnet broadcast", {sim}, 1, true},
        {"another adapter only: nobody on its subnet", {other}, 1, false},
        {"none checked: nothing sent", {}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        checkOnly(c.checked);
        // Results pile up over sends, so both the list and the call count start afresh for each
        // case.
        window->ResultList()->clear();
        WOXSIM_ClearCallList();
        press();
        EXPECT_EQ(actionCalls(), c.calls);
        EXPECT_EQ(window->ResultList()->count(), c.answered ? okLines.size() : 0);
    }

    EXPECT_EQ(ZELActionCommandWidget::AdapterBroadcast(adapterAt("192.168.1.20", "255.255.255.0", "a")), "192.168.1.255");
    EXPECT_EQ(ZELActionCommandWidget::AdapterBroadcast(adapterAt("10.9.8.7", "255.0.0.0", "a")), "10.9.8.255");
    // An adapter without an address has no broadcast; the text is empty instead of an address made
    // up from zeros.
    EXPECT_EQ(ZELActionCommandWidget::AdapterBroadcast(StructNetWork()), "");
}

// Checks the reading of a key text apart from the limits on typing. Plain digits are decimal, so
// "16" is 16 and not 22; letters or an 0x prefix make it hexadecimal, so "1A" is 26. Blanks around
// the number are allowed, blanks inside are not, and a value above 0xFFFFFFFF is refused: cut to
// 32 bits, 4294967297 would pass as 1.
TEST_F(DialogsActionCommandTest, KeyTexts)
{
    const struct {
        const char* text;
        bool valid;
        quint32 value;
    } cases[] = {
        {"16", true, 16},           {"1A", true, 26},         {"0x1A", true, 26},
        {"0X1a", true, 26},         {"0", true, 0},           {"4294967295", true, 0xFFFFFFFFu},
        {"0xFFFFFFFF", true, 0xFFFFFFFFu},
        {"zz", false, 0},           {"", false, 0},           {"0x", false, 0},
        {"-1", false, 0},           {"4294967297", false, 0}, {"0x100000000", false, 0},
        {"0x0x1", false, 0},        {"1 6", false, 0},       {" 16 ", true, 16},
    };
    for (const auto& c : cases) {
        // Starts at a number that no case expects, so a valid text whose value was not written
        // back is noticed. What the variable holds after a refusal is left open.
        quint32 value = 12345;
        EXPECT_EQ(ZELActionCommandWidget::ParseKey(c.text, &value), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }

    // Typing is limited to digits with an optional 0x; longer texts are refused.
    const QValidator* validator = window->DeviceKeyEdit()->validator();
    ASSERT_NE(validator, nullptr);
    for (const char* text : {"zz", "0x123456789", "12345678901", "1 2", "-5"}) {
        QString input(text);
        int pos = 0;
        // Invalid, unlike Intermediate, makes a line edit reject the keystroke at once. The second
        // and third texts fail by length: nine hex digits after 0x and eleven decimal digits.
        EXPECT_EQ(validator->validate(input, pos), QValidator::Invalid) << text;
    }
}

// The cameras compare the device key and group key for equality and need a common bit in the group
// mask. With their mask of 0xFFFFFFFF, a sent mask of 1 has one and a mask of 0 has none. The
// group key stays at its default 0 throughout, so it matches in all cases.
TEST_F(DialogsActionCommandTest, KeysDecideWhoActsAndAnInvalidKeyIsNeverSent)
{
    const struct {
        const char* deviceKey;
        const char* groupMask;
        bool sent;
        bool answered;
    } cases[] = {
        {"0x0", "0xFFFFFFFF", true, true},
        {"1", "0xFFFFFFFF", true, false},   // another device key
        {"0", "0", true, false},            // no group bit in common
        {"0", "1", true, true},
        {"zz", "0xFFFFFFFF", false, false}, // refused, not sent as key 0
        {"0", "4294967296", false, false},  // does not fit in 32 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.deviceKey) + " / " + c.groupMask);
        // setText() goes past the validator, which is how a text like "zz" can reach the check
        // made when sending.
        window->DeviceKeyEdit()->setText(c.deviceKey);
        window->GroupMaskEdit()->setText(c.groupMask);
        window->ResultList()->clear();
        boxes.clear();
        WOXSIM_ClearCallList();
        press();
        EXPECT_EQ(actionCalls(), c.sent ? 1 : 0);
        EXPECT_EQ(window->ResultList()->count(), c.answered ? okLines.size() : 0);
        // A box appears for a refused key. A command that goes out and finds no taker is not an
        // error and shows nothing.
        EXPECT_EQ(boxes.size(), c.sent ? 0 : 1);
        EXPECT_FALSE(window->IsSending());
        EXPECT_EQ(window->StartButton()->text(), "Start Sending");
    }
}

// From the keyboard: Enter in a key field sends, as Start does; Enter on the focused Close
// closes, and Escape closes, both without sending.
TEST_F(DialogsActionCommandTest, EnterSendsFromAFieldAndEscapeCloses)
{
    const struct {
        const char* name;
        bool onClose;  // Close has the focus, else the device key field
        Qt::Key key;
        int sent;
        bool visible;
    } cases[] = {
        {"Enter in the key field", false, Qt::Key_Return, 1, true},
        {"keypad Enter in the key field", false, Qt::Key_Enter, 1, true},
        {"Enter on Close", true, Qt::Key_Return, 0, false},
        {"Escape in the key field", false, Qt::Key_Escape, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shown again for each case, as Close and Escape hide the window and focus needs a
        // visible, active one.
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->DeviceKeyEdit()->setText(QStringLiteral("0"));
        (c.onClose ? static_cast<QWidget*>(window->CloseButton()) : window->DeviceKeyEdit())->setFocus();
        // Focus can arrive with a delay after the window becomes active. The key goes to whichever
        // widget really has it, so sending it too early would hit a null widget.
        ASSERT_TRUE(dorvtest::waitUntil([&] { return QApplication::focusWidget() != nullptr; }));
        WOXSIM_ClearCallList();
        QTest::keyClick(QApplication::focusWidget(), c.key);
        // The command goes out within the key press, so the count can be read at once.
        EXPECT_EQ(actionCalls(), c.sent);
        EXPECT_EQ(window->isVisible(), c.visible);
        EXPECT_FALSE(window->IsSending());
    }
}

TEST_F(DialogsActionCommandTest, ResultLineTexts)
{
    EXPECT_EQ(ZELActionCommandWidget::ResultLine("192.168.1.64", 0), "[192.168.1.64] Status:OK");
    // The code arrives as a signed int and is negative here, yet it has to be printed as the
    // unsigned 0x80000203. Small codes are not padded, as 0x1f shows.
    EXPECT_EQ(ZELActionCommandWidget::ResultLine("192.168.1.64", int(0x80000203u)),
              "[192.168.1.64] Status:(Error Code : 0x80000203)");
    EXPECT_EQ(ZELActionCommandWidget::ResultLine("10.0.0.1", 0x1f), "[10.0.0.1] Status:(Error Code : 0x1f)");
}

TEST_F(DialogsActionCommandTest, AFailedSendShowsABoxAndTheOtherAdaptersAreStillTried)
{
    const int sim = simAdapterRow();
    ASSERT_GE(sim, 0);
    window->onNewNetwork(QVariant::fromValue(adapterAt("10.9.8.7", "255.0.0.0", "Other")));
    window->onNewNetwork(QVariant::fromValue(adapterAt("172.16.0.2", "255.255.0.0", "Third")));
    // The second last row is "Other". "Third" stays unchecked, so not all adapters are chosen and
    // the window sends one command per checked adapter instead of a single broadcast.
    const int other = window->AdapterList()->count() - 2;
    checkOnly({sim, other});

    // The failure applies to one call. The simulated adapter comes first in the list, so its
    // command fails and the one for "Other" still goes out.
    WOXSIM_FailNextCall("WOX_GIGE_IssueActionCommand", 0x80000206u);
    press();
    EXPECT_EQ(actionCalls(), 2);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first().text, "Failed to send action command.(Error Code : 0x80000206)");
    EXPECT_EQ(boxes.first().iconStyle, 3);
    // No rows: the cameras' own adapter failed and nobody lives on the subnet of the other one.
    EXPECT_EQ(window->ResultList()->count(), 0);

    // The single broadcast simply ends.
    checkOnly({});
    // With all adapters checked there is one command, and its failure is not followed by sends per
    // adapter, hence a call count of 1.
    for (int row = 0; row < window->AdapterList()->count(); ++row)
        window->AdapterCheckBox(row)->setChecked(true);
    boxes.clear();
    WOXSIM_ClearCallList();
    WOXSIM_FailNextCall("WOX_GIGE_IssueActionCommand", 0x80000004u);
    press();
    EXPECT_EQ(actionCalls(), 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first().text, "Failed to send action command.(Error Code : 0x80000004)");
}

// Follows the benchmark camera through its states: none chosen, chosen but closed, open, open with
// a failing time stamp read, and closed again. A command goes out in the two open states alone. In
// the others the press ends quietly with the button back at "Start Sending".
TEST_F(DialogsActionCommandTest, ScheduledCommandTakesItsTimeFromTheBenchmarkCamera)
{
    window->ScheduledCheck()->setChecked(true);

    // No benchmark camera: nothing sent, no message, back to idle.
    press();
    EXPECT_EQ(actionCalls(), 0);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(window->StartButton()->text(), "Start Sending");

    const StructDeviceInfo camera = firstDevice(TransportGigE);
    chooseBenchmark(camera);
    // The window keeps the record of the chosen camera, and its text is the one the picker shows
    // for the same camera.
    EXPECT_EQ(window->BenchmarkCamera().deviceId, camera.deviceId);
    EXPECT_EQ(window->BenchmarkField()->text(), ZELCamSelecteWidget::CameraText(camera));
    EXPECT_EQ(window->BenchmarkField()->toolTip(), window->BenchmarkField()->text());
    EXPECT_TRUE(window->BenchmarkField()->text().endsWith(QString(" (%1)").arg(devtest::gigeSerial(camera))));

    // Chosen but not open: still nothing.
    press();
    EXPECT_EQ(actionCalls(), 0);

    // Open: the action time is the camera's 64-bit time stamp (far above 2^32 ns) plus the
    // delay; the cameras accept it as a time that is not in the past.
    ASSERT_TRUE(openCamera(camera));
    // The action time must still lie ahead when the command reaches the cameras; a delay far above
    // the default 20 leaves room for that.
    window->DelaySpin()->setValue(1000);
    press();
    EXPECT_EQ(actionCalls(), 1);
    QStringList got = lines(window->ResultList());
    got.sort();
    okLines.sort();
    EXPECT_EQ(got, okLines);

    // A time stamp that cannot be read leaves the action time at 0 while scheduled: the
    // cameras answer that it lies in the past.
    window->ResultList()->clear();
    WOXSIM_FailNextCall("WOX_CC_GetIntValueEx", 0x80000106u);
    press();
    // The command is sent in spite of the failed read: there is a row for each reachable camera,
    // now with an error.
    ASSERT_EQ(window->ResultList()->count(), okLines.size());
    for (const QString& line : lines(window->ResultList()))
        EXPECT_TRUE(line.endsWith("Status:(Error Code : 0x80000004)")) << qPrintable(line);

    // The benchmark camera closed since: nothing is sent, the button is back.
    QCameraTaskList::GetInstance()->RemoveCamera(camera.deviceId);
    // Drops the sends made while the camera was open, so the zero below speaks for this press
    // alone.
    WOXSIM_ClearCallList();
    press();
    EXPECT_EQ(actionCalls(), 0);
    EXPECT_EQ(window->StartButton()->text(), "Start Sending");
}

TEST_F(DialogsActionCommandTest, PickerListsGigECamerasUnderTheirAdapter)
{
    ZELCamSelecteWidget picker;
    EXPECT_EQ(picker.TitleText(), "Select Camera");
    QVector<StructNetWork> adapters = tree->GetNetworkList();
    // An adapter without cameras still gets its row.
    adapters.append(adapterAt("10.9.8.7", "255.0.0.0", "Other"));
    QVector<StructDeviceInfo> records = tree->GetDeviceInfoList();
    // A copy of a real GigE camera with an id of its own and an adapter address that no listed
    // adapter has. With no row to hang under, it must not appear anywhere in the tree.
    StructDeviceInfo stray = firstDevice(TransportGigE);
    stray.deviceId = 777;
    stray.netInfo.adapterIp = QHostAddress(QString("172.31.0.1")).toIPv4Address();  // adapter not listed
    records.append(stray);
    picker.SetDeviceList(adapters, records);

    JUXCustomTreeWidget* view = picker.Tree();
    ASSERT_EQ(view->topLevelItemCount(), adapters.size());
    int cameraRows = 0;
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = view->topLevelItem(i);
        EXPECT_EQ(row->text(0), adapters.at(i).name);
        EXPECT_TRUE(row->font(0).bold());
        EXPECT_TRUE(row->isExpanded());
        // The -1 under the device role marks an adapter row. Camera rows hold a whole record
        // there, and OK has to tell the two apart.
        EXPECT_EQ(row->data(0, ZELCamSelecteWidget::kDeviceRole).toInt(), -1);
        EXPECT_EQ(row->data(0, ZELCamSelecteWidget::kAdapterRole).value<StructNetWork>().index, adapters.at(i).index);
        for (int c = 0; c < row->childCount(); ++c) {
            const StructDeviceInfo device =
                row->child(c)->data(0, ZELCamSelecteWidget::kDeviceRole).value<StructDeviceInfo>();
            EXPECT_EQ(device.transportLayer, quint32(TransportGigE));
            EXPECT_NE(device.deviceId, 777);
            EXPECT_EQ(row->child(c)->text(0), ZELCamSelecteWidget::CameraText(device));
            ++cameraRows;
        }
    }
    // Compared with all GigE cameras of the tree, reachable or not, so a camera that is missing or
    // listed twice shows up here.
    EXPECT_EQ(cameraRows, devices(TransportGigE).size());

    // OK on no row or an adapter row keeps the picker open; on a camera row it accepts.
    {
        // Starts at a value that no dialog result has, so the check below also fails when the
        // callback did not run.
        int answer = -1;
        user = [&](QDialog*) {
            picker.GetOKBtn()->click();
            // First OK with no row chosen, then with an adapter row. Both must leave the result at
            // 0, which is read before a camera row is picked.
            view->setCurrentItem(view->topLevelItem(0));
            picker.GetOKBtn()->click();
            answer = picker.result();
            QTreeWidgetItem* camera = nullptr;
            // Takes the first adapter that has a camera, since the first row may be one without
            // any; child(0) is null there and the search goes on.
            for (int i = 0; i < view->topLevelItemCount() && !camera; ++i)
                camera = view->topLevelItem(i)->child(0);
            ASSERT_NE(camera, nullptr);
            view->setCurrentItem(camera);
            picker.GetOKBtn()->click();
        };
        // The callback runs inside this call, and 1 is the accepted result set by its last click.
        EXPECT_EQ(picker.exec(false), 1);
        EXPECT_EQ(answer, 0);
        EXPECT_NE(picker.GetSelectedDevice().deviceId, -1);
    }
}

TEST_F(DialogsActionCommandTest, PeriodicSendingTicksUntilStoppedEvenWhenHidden)
{
    window->show();
    window->PeriodicCheck()->setChecked(true);
    window->IntervalSpin()->setValue(30);
    press();
    EXPECT_TRUE(window->IsSending());
    EXPECT_EQ(window->StartButton()->text(), "Stop Sending");
    EXPECT_EQ(actionCalls(), 0);  // the first command goes out one interval later
    // The timer takes over the interval from the spin box; the same press has locked the inputs,
    // so they cannot change between two ticks.
    EXPECT_TRUE(window->SendTimer()->isActive());
    EXPECT_EQ(window->SendTimer()->interval(), 30);
    for (QWidget* input : std::initializer_list<QWidget*>{window->AdapterList(), window->DeviceKeyEdit(),
                                                          window->GroupKeyEdit(), window->GroupMaskEdit(),
                                                          window->ScheduledCheck(), window->PeriodicCheck(),
                                                          window->IntervalSpin(), window->AcknowledgeCheck()})
        EXPECT_FALSE(input->isEnabled());
    EXPECT_FALSE(window->AcknowledgeCheck()->isChecked());

    // A language switch keeps the button's state text.
    StarTranslator translator({"Stop Sending", "Close", "GigE Vision Action Command", "Device Key"});
    // Switching the language while sending must translate the text of the present state and not
    // fall back to "Start Sending".
    QCoreApplication::installTranslator(&translator);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->StartButton()->text(), "Stop Sending*");
    EXPECT_EQ(window->CloseButton()->text(), "Close*");
    EXPECT_EQ(window->TitleText(), "GigE Vision Action Command*");
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();

    // Two commands prove that the timer repeats and does not fire once.
    ASSERT_TRUE(dorvtest::waitUntil([] { return actionCalls() >= 2; }, 5000));
    window->CloseButton()->click();
    // Close hides the window and leaves the timer running. The count taken next must therefore
    // still grow.
    EXPECT_TRUE(window->isHidden());
    const int before = actionCalls();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return actionCalls() > before; }, 5000));

    window->onButtonCliked(0);  // the same as "Stop Sending"
    EXPECT_FALSE(window->IsSending());
    EXPECT_FALSE(window->SendTimer()->isActive());
    EXPECT_EQ(window->StartButton()->text(), "Start Sending");
    EXPECT_TRUE(window->AcknowledgeCheck()->isEnabled());
    EXPECT_TRUE(window->ResultList()->count() == 0);  // no acknowledgement asked for
    const int stopped = actionCalls();
    // The condition is never true, so this just lets events run for a while. The wait is longer
    // than three intervals of 30, and a timer still alive would add calls.
    dorvtest::waitUntil([] { return false; }, 100);
    EXPECT_EQ(actionCalls(), stopped);
}

// The start button shows each of its texts whole, and so does "Close", in English and in
// Chinese: each is as wide as its style asks for the text it shows.
TEST_F(DialogsActionCommandTest, ButtonsShowTheirWholeTextsInEitherLanguage)
{
    window->show();
    window->PeriodicCheck()->setChecked(true);
    // An hour between ticks: the button can be put in its sending state without a command going
    // out during the measurements.
    window->IntervalSpin()->setValue(3600000);
    // sizeHint() is worked out for the text shown at the moment, so this has to be asked again
    // after each change of state or language.
    const auto showsWhole = [](JUXCustomPushButton* button) {
        return button->width() >= button->sizeHint().width();
    };
    dorvtest::inEitherLanguage(QStringLiteral("DORV_zh_CN.qm"), [&](bool) {
        // Lets the language change reach the window and its layout before the width is taken as
        // the reference.
        QCoreApplication::processEvents();
        const int width = window->StartButton()->width();
        EXPECT_TRUE(showsWhole(window->StartButton())) << window->StartButton()->text().toStdString() << " is cut";
        EXPECT_TRUE(showsWhole(window->CloseButton())) << window->CloseButton()->text().toStdString() << " is cut";
        press();
        ASSERT_TRUE(window->IsSending());
        EXPECT_TRUE(showsWhole(window->StartButton())) << window->StartButton()->text().toStdString() << " is cut";
        // The width has to be reserved for the longer of the two texts, since it may not move when
        // the state changes.
        EXPECT_EQ(window->StartButton()->width(), width) << "the button changes its width with its text";
        // Back to idle, so the next language starts from the same state.
        press();
        ASSERT_FALSE(window->IsSending());
    });
}

// The list drops its oldest rows beyond 50. The first send leaves error lines as a marker, later
// sends append OK lines, and the number of error lines left shows which end was cut.
TEST_F(DialogsActionCommandTest, ResultListKeepsTheLatestFiftyLines)
{
    // One scheduled send whose time stamp read fails marks its lines as errors.
    const StructDeviceInfo camera = firstDevice(TransportGigE);
    ASSERT_TRUE(openCamera(camera));
    window->ScheduledCheck()->setChecked(true);
    chooseBenchmark(camera);
    WOXSIM_FailNextCall("WOX_CC_GetIntValueEx", 0x80000106u);
    press();
    const int perSend = okLines.size();
    ASSERT_EQ(window->ResultList()->count(), perSend);
    // Unscheduled commands need no time stamp, so the rows that follow are OK lines and stand out
    // from the marked ones.
    window->ScheduledCheck()->setChecked(false);

    int appended = perSend;
    // Fills the list as far as whole sends fit. With 3 cameras it stops at 48 rows, with 2 at
    // exactly 50, so in either case nothing has been dropped yet and the next send goes over the
    // limit.
    while (appended + perSend <= 50) {
        press();
        appended += perSend;
    }
    ASSERT_EQ(window->ResultList()->count(), appended);
    EXPECT_TRUE(lines(window->ResultList()).first().contains("Error Code"));
    press();
    appended += perSend;
    EXPECT_EQ(window->ResultList()->count(), 50);
    // With 3 cameras, 51 lines were appended, 1 was dropped and 2 error lines remain. With 2
    // cameras, 52 were appended and both error lines are gone. The lower bound of 0 covers more
    // drops than marked lines.
    const int errorsLeft = qMax(0, perSend - (appended - 50));
    EXPECT_EQ(lines(window->ResultList()).filter("Error Code").size(), errorsLeft);
    EXPECT_EQ(window->ResultList()->item(0)->sizeHint(), QSize(60, 25));
}

TEST_F(DialogsActionCommandTest, SetNetworksWaitsForTheFirstEnumeration)
{
    // A device list that has not searched for cameras yet. SetNetworks() must complete that search
    // before it returns, or there would be no adapters to list.
    QDevListWidget fresh;
    ASSERT_FALSE(fresh.IsFirstEnumFinished());
    // Forgets the boxes of the set-up, so a loading box found below belongs to this window.
    responder->clear();
    ZELActionCommandWidget other;
    other.SetNetworks(&fresh);
    EXPECT_TRUE(fresh.IsFirstEnumFinished());
    bool sawLoading = false;
    for (const JUXCustomBoxRecord& record : responder->records())
        sawLoading |= record.kind == JUXCustomBoxRecord::Loading &&
                      record.text == "Searching for the camera in the same subnet with the computer...";
    EXPECT_TRUE(sawLoading);
    EXPECT_EQ(other.AdapterList()->count(), fresh.GetNetworkList().size());

    // Again: results cleared, inputs kept.
    window->GroupKeyEdit()->setText("7");
    press();
    window->SetNetworks(tree.get());
    EXPECT_EQ(window->ResultList()->count(), 0);
    EXPECT_EQ(window->GroupKeyEdit()->text(), "7");
}

}  // namespace
