/*
 * Drives the network adapter window through its controls and checks what reaches the adapter
 * source behind it. That source is either an in-memory store that records writes and state
 * changes, or a Linux host tree built in a temporary directory, with ring and MTU changes caught
 * or sent to a script. Each window takes ownership of its source, so a test keeps a raw pointer or
 * reference to it and uses that while the window lives. The usual order is to fill the source,
 * build the window, edit, press Apply, then compare the recorded writes, the reread controls and
 * the boxes shown.
 */
#include "JUXCustomButtons.h"
#include "JUXCustomComboBoxes.h"
#include "JUXCustomLabels.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTestResponder.h"
#include "JUXCustomValueControls.h"
#include "FakeNicHost.h"
#include "LinuxNicSystem.h"
#include "NicDialogLib.h"
#include "NicPropertiesDialog.h"
#include "PrivilegedNicSystem.h"
#include "QMainWidget.h"
#include "StoreNicSystem.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using Write = StoreNicSystem::Write;
using StateChange = StoreNicSystem::StateChange;

// The keys differ only in their last part, so a failed comparison of writes shows at once which
// adapter was hit. Parameter descriptions sit below a key, under "\\Ndi\\params\\" and the value
// name.
const QString kKeyA = QStringLiteral("{4d36e972-e325-11ce-bfc1-08002be10318}\\0001");
const QString kKeyB = QStringLiteral("{4d36e972-e325-11ce-bfc1-08002be10318}\\0002");
const QString kKeyC = QStringLiteral("{4d36e972-e325-11ce-bfc1-08002be10318}\\0003");
const QString kKeyUsb = QStringLiteral("{4d36e972-e325-11ce-bfc1-08002be10318}\\0009");

// Fixture over the in-memory store. The store is filled in SetUp, can be altered by a test before
// the window exists, and then passes to the window. Changes made later through the raw pointer are
// seen by the window when it next reads or is notified.
class QMainWidgetTest : public dorvtest::IsolatedTest
{
protected:
    // A host with two PCI adapters of one model, one of another and, listed first, a USB one.
    void SetUp() override
    {
        IsolatedTest::SetUp();
        auto owned = std::make_unique<StoreNicSystem>();
        // Taken before the move: moving a unique_ptr hands over the pointer and leaves the object
        // where it is, so this address stays good after both moves.
        store = owned.get();
        pending = std::move(owned);
        // The resulting list positions are used as plain numbers in the tests: 0 is the USB
        // adapter, 1 is kKeyA, 2 is kKeyC and 3 is kKeyB. PCI adapters keep the order in which
        // they are added, not that of their keys.
        store->addAdapter("USB", "USB GigE Adapter", kKeyUsb.toLatin1(), "USB\\VID_0B95&PID_1790\\1");
        store->addAdapter("PCI", "Intel Gigabit CT", kKeyA.toLatin1(), "PCI\\VEN_8086&DEV_10D3\\1");
        store->addAdapter("PCI", "Realtek PCIe GbE", kKeyC.toLatin1(), "PCI\\VEN_10EC&DEV_8168\\1");
        store->addAdapter("PCI", "Intel Gigabit CT", kKeyB.toLatin1(), "PCI\\VEN_8086&DEV_10D3\\2");
        // After the key come the current packet size, the allowed sizes in order, the receive
        // buffers and the transmit buffers. The order of the allowed sizes matters, because the
        // window picks from the ends of that list.
        store->addDriver(kKeyUsb, "1514", {"1514", "4088"}, 512, 256);
        store->addDriver(kKeyA, "1514", {"1514", "4088", "9014"}, 256, 512);
        store->addDriver(kKeyB, "9014", {"1514", "9014"}, 1024, 1024);
        store->addDriver(kKeyC, "9014", {"1514", "9014"}, 2048, 2048);
    }
    // Can be called once per test, since it empties pending; a second window would be given a null
    // pointer. From here on the store dies with the window, so the returned pointer must be kept
    // as long as store is used.
    std::unique_ptr<QMainWidget> makeWindow()
    {
        auto window = std::make_unique<QMainWidget>(std::move(pending));
        EXPECT_TRUE(window->isInitialised());
        return window;
    }

    // Not an owner: the object belongs to pending first and to the window afterwards.
    StoreNicSystem* store = nullptr;
    std::unique_ptr<StoreNicSystem> pending;
    // Records the boxes the window opens, so a test can count them and read their text without a
    // user.
    JUXCustomTestResponder responder;
};

TEST_F(QMainWidgetTest, ListsUsbAdaptersBeforePciAndReadsTheFirst)
{
    auto window = makeWindow();
    EXPECT_EQ(window->TitleText(), QStringLiteral("NIC Configurator"));
    EXPECT_EQ(window->size(), QSize(376, 474));
    // Compared as a whole number, so an added flag fails the test just as a missing one does.
    EXPECT_EQ(static_cast<int>(window->windowFlags()), 0xE801);
    ASSERT_EQ(window->adapterBox()->count(), 4);
    EXPECT_TRUE(window->adapterBox()->isEnabled());
    // The window has not been shown, so isVisible() would be false for any child. isVisibleTo()
    // tells whether the note would appear once the window does.
    EXPECT_FALSE(window->noAdapterNote()->isVisibleTo(window.get()));
    EXPECT_EQ(window->adapterBox()->itemText(0), QStringLiteral("USB GigE Adapter"));
    EXPECT_EQ(window->adapterBox()->itemText(1), QStringLiteral("Intel Gigabit CT"));
    EXPECT_EQ(window->adapterBox()->itemText(3), QStringLiteral("Intel Gigabit CT"));
    // Entries 1 and 3 read the same, so the driver key is what proves that the second Intel
    // adapter stands at position 3.
    EXPECT_EQ(window->adapters().at(3).driverKey, kKeyB.toLatin1());

    EXPECT_TRUE(window->jumboBox()->isEnabled());
    EXPECT_FALSE(window->jumboBox()->isChecked());
    EXPECT_TRUE(window->receiveBox()->isEnabled());
    // 512 and 256 are the USB adapter's buffers from SetUp: the first entry is read without
    // anything being chosen.
    EXPECT_EQ(window->receiveBox()->value(), 512);
    EXPECT_EQ(window->receiveBox()->minimum(), 80);
    EXPECT_EQ(window->receiveBox()->maximum(), 4096);
    EXPECT_EQ(window->receiveBox()->singleStep(), 8);
    EXPECT_EQ(window->transmitBox()->value(), 256);

    // Choosing another entry loads that adapter's values: kKeyB holds 9014 and 1024, so the tick
    // appears and the receive count doubles from 512.
    window->adapterBox()->setCurrentIndex(3);
    EXPECT_EQ(window->selectedAdapter(), 3);
    EXPECT_TRUE(window->jumboBox()->isChecked());
    EXPECT_EQ(window->receiveBox()->value(), 1024);
    EXPECT_TRUE(store->writes.isEmpty()) << "reading writes nothing";
}

TEST_F(QMainWidgetTest, JumboCheckBoxFollowsTheStoredPacketSize)
{
    // Packet sizes here include the 14-byte Ethernet header, so 1514 is the standard MTU of 1500.
    // The box is ticked above 1514, with 1515 as the first such size, and enabled when the text
    // holds a number; blanks around it do no harm.
    const struct
    {
        const char* stored;  // nullptr: no value at all
        bool enabled;
        bool checked;
    } cases[] = {
        {nullptr, false, false},
        {"1514", true, false},
        {"9014", true, true},
        {"4088", true, true},
        {"1515", true, true},
        {"1414", true, false},  // an MTU below the standard one is no jumbo frame
        {"590", true, false},
        {" 1514 ", true, false},
        {"big", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "<none>");
        auto owned = std::make_unique<StoreNicSystem>();
        // This adapter has a packet size at most: no allowed sizes and no buffers. The check box
        // is therefore enabled by the stored value alone.
        owned->addAdapter("PCI", "NIC", "key", "PCI\\1");
        // Leaving the value out differs from the last row, which stores an empty one. Both must
        // disable the box.
        if (c.stored) {
            owned->set("key", "*JumboPacket", c.stored);
        }
        QMainWidget window(std::move(owned));
        EXPECT_EQ(window.jumboBox()->isEnabled(), c.enabled);
        // For a disabled box the tick is left unchecked by the test, as there is no size it could
        // stand for.
        if (c.enabled) {
            EXPECT_EQ(window.jumboBox()->isChecked(), c.checked);
        }
    }
}

// Ticking takes the last entry of the allowed list and unticking the first, so 4088 in the middle
// is not written. The buffers are untouched, which is why each Apply gives a single write.
TEST_F(QMainWidgetTest, JumboOnWritesTheLastAllowedSizeAndOffTheFirst)
{
    auto window = makeWindow();
    window->adapterBox()->setCurrentIndex(1);  // allowed 1514, 4088, 9014; now 1514
    window->jumboBox()->setChecked(true);
    window->applyButton()->click();
    ASSERT_EQ(store->writes.size(), 1);
    EXPECT_EQ(store->writes.at(0), (Write{kKeyA, "*JumboPacket", "9014"}));
    EXPECT_TRUE(window->jumboBox()->isChecked());

    // Without this the first Apply's write would still be at position 0 and the size would be 2.
    store->writes.clear();
    window->jumboBox()->setChecked(false);
    window->applyButton()->click();
    ASSERT_EQ(store->writes.size(), 1);
    EXPECT_EQ(store->writes.at(0), (Write{kKeyA, "*JumboPacket", "1514"}));
}

// The write goes to the selected adapter's key alone, but the restart covers both adapters with
// the same name and PCI\VEN_8086&DEV_10D3 in their ID. The Realtek one between them in the list is
// left running.
TEST_F(QMainWidgetTest, ChangedReceiveBuffersRestartEveryPciAdapterOfTheModelOnce)
{
    auto window = makeWindow();
    window->adapterBox()->setCurrentIndex(1);
    window->receiveBox()->setValue(1024);
    window->applyButton()->click();

    ASSERT_EQ(store->writes.size(), 1);
    EXPECT_EQ(store->writes.at(0), (Write{kKeyA, "*ReceiveBuffers", "1024"}));
    EXPECT_EQ(window->receiveBox()->value(), 1024);
    // Each adapter is switched off and on again before the next is touched, so the two are not
    // down at the same time.
    const QList<StateChange> expected = {{"PCI\\VEN_8086&DEV_10D3\\1", false}, {"PCI\\VEN_8086&DEV_10D3\\1", true},
                                         {"PCI\\VEN_8086&DEV_10D3\\2", false}, {"PCI\\VEN_8086&DEV_10D3\\2", true}};
    EXPECT_EQ(store->stateChanges, expected);
}

TEST_F(QMainWidgetTest, ApplyWithoutChangeOrOnAUsbAdapterRestartsNothing)
{
    auto window = makeWindow();
    window->applyButton()->click();
    EXPECT_TRUE(store->writes.isEmpty());
    EXPECT_TRUE(store->stateChanges.isEmpty());

    // Index 0 is the USB adapter: its values are written, but no PCI adapter matches it.
    window->transmitBox()->setValue(1024);
    window->jumboBox()->setChecked(true);
    window->applyButton()->click();
    // The packet size is written before the buffers, although the test sets them the other way
    // round: the order is the window's, not the user's. 4088 is the last size allowed for the USB
    // adapter, and the untouched receive buffers are missing from the list.
    const QList<Write> expected = {{kKeyUsb, "*JumboPacket", "4088"}, {kKeyUsb, "*TransmitBuffers", "1024"}};
    EXPECT_EQ(store->writes, expected);
    EXPECT_TRUE(store->stateChanges.isEmpty());
}

TEST_F(QMainWidgetTest, RefusedWriteShowsTheOldValueAndRestartsNothing)
{
    // The store can still be changed through the raw pointer here, before the window is built, so
    // the refusal is in force from the start.
    store->refusedWrites.insert("*ReceiveBuffers");
    auto window = makeWindow();
    window->receiveBox()->setValue(2048);
    window->applyButton()->click();
    // The store lists the attempt even though it refuses it. The box falls back from 2048 to 512
    // because the controls show the stored value after Apply, not the one asked for.
    EXPECT_EQ(store->writes.size(), 1);
    EXPECT_EQ(window->receiveBox()->value(), 512);
    EXPECT_TRUE(store->stateChanges.isEmpty());
}

TEST_F(QMainWidgetTest, RestartStopsAtTheFirstRefusedStateChange)
{
    // The refusal is set on the first adapter of the model while the test selects the second. The
    // restart runs in list order, not from the selected adapter, so it meets the refusal at once.
    store->refusedStateChanges.insert("PCI\\VEN_8086&DEV_10D3\\1");
    auto window = makeWindow();
    window->adapterBox()->setCurrentIndex(3);
    window->transmitBox()->setValue(512);
    window->applyButton()->click();
    // One entry: the refused switching off is recorded, then neither the switching on of that
    // adapter nor anything for the adapter ending in 2 is tried.
    const QList<StateChange> expected = {{"PCI\\VEN_8086&DEV_10D3\\1", false}};
    EXPECT_EQ(store->stateChanges, expected);
}

TEST_F(QMainWidgetTest, BufferRangeMustBeCompleteAndAValueOutsideItIsNotClamped)
{
    store->values[kKeyA + "\\Ndi\\params\\*ReceiveBuffers"].removeLast();  // no "Step"
    store->set(kKeyA + "\\Ndi\\params\\*TransmitBuffers", "Max", "256");
    // The box must show 512 although the range ends at 256. Were it cut to 256, it would differ
    // from the stored value and Apply would write a change nobody made.
    store->set(kKeyA, "*TransmitBuffers", "512");  // above the stated maximum
    store->set(kKeyB + "\\Ndi\\params\\*ReceiveBuffers", "Min", "8192");  // minimum above maximum
    auto window = makeWindow();
    window->adapterBox()->setCurrentIndex(1);
    // A range with a part missing cannot drive the box, so it is disabled. The transmit box has
    // its own range and stays usable: the two are judged separately.
    EXPECT_FALSE(window->receiveBox()->isEnabled());
    EXPECT_TRUE(window->transmitBox()->isEnabled());
    EXPECT_EQ(window->transmitBox()->value(), 512);
    window->applyButton()->click();
    EXPECT_TRUE(store->writes.isEmpty()) << "an unchanged value is never written back";

    window->adapterBox()->setCurrentIndex(3);
    EXPECT_FALSE(window->receiveBox()->isEnabled());
}

TEST_F(QMainWidgetTest, HostWithoutAdaptersSaysSoAndDoesNothing)
{
    // A store with nothing in it, not the one from SetUp. An empty list still counts as a
    // successful start.
    QMainWidget window(std::make_unique<StoreNicSystem>());
    EXPECT_TRUE(window.isInitialised());
    EXPECT_EQ(window.adapterBox()->count(), 0);
    EXPECT_TRUE(window.noAdapterNote()->isVisibleTo(&window));
    EXPECT_EQ(window.noAdapterNote()->text(),
              QStringLiteral("No Ethernet network adapter was found. Connect one: it appears here."));
    // The element type is spelled out because the controls are of different classes, and a plain
    // braced list of such pointers has no common type to deduce.
    for (QWidget* control : std::initializer_list<QWidget*>{window.adapterBox(), window.jumboBox(), window.receiveBox(),
                                                            window.transmitBox(), window.propertiesButton(),
                                                            window.ipButton(), window.applyButton()})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_TRUE(window.closeButton()->isEnabled());
    // No made-up number for buffers there are none of.
    EXPECT_EQ(window.receiveBox()->text(), QStringLiteral("\u2014"));
    EXPECT_EQ(window.transmitBox()->text(), QStringLiteral("\u2014"));
    // click() does nothing on a disabled button, so no dialog and no message may come of these
    // three.
    window.applyButton()->click();
    window.propertiesButton()->click();
    window.ipButton()->click();
    EXPECT_EQ(responder.count(), 0);
}

// A container (or a host) whose Ethernet links are all virtual: no adapter will ever appear by
// connecting one, and the note says what is there instead of inviting the user to wait. It
// follows links coming and going while there is no adapter, and goes with the first adapter.
TEST_F(QMainWidgetTest, WithOnlyVirtualLinksTheNoteDoesNotAskForAnAdapterToBeConnected)
{
    const QString connectOne = QStringLiteral("No Ethernet network adapter was found. Connect one: it appears here.");
    const QString virtualOnly =
        QStringLiteral("This system or container has no Ethernet network adapter; virtual links are not listed.");
    // Each link is a name and a kind. One link is enough to change the note, and an empty kind, as
    // for old0, still counts as a link.
    const struct
    {
        const char* name;
        QList<NicVirtualLink> links;
        QString note;
    } cases[] = {
        {"only the loopback", {}, connectOne},
        {"a container's veth", {{"eth0", "veth"}}, virtualOnly},
        {"a bridge and a link the system names no kind of", {{"br0", "bridge"}, {"old0", ""}}, virtualOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto owned = std::make_unique<StoreNicSystem>();
        owned->links = c.links;
        QMainWidget window(std::move(owned));
        EXPECT_TRUE(window.noAdapterNote()->isVisibleTo(&window));
        EXPECT_EQ(window.noAdapterNote()->text(), c.note);
        EXPECT_FALSE(window.applyButton()->isEnabled());
    }

    auto owned = std::make_unique<StoreNicSystem>();
    // Taken before the move, as the object goes on living inside the window.
    StoreNicSystem& system = *owned;
    QMainWidget window(std::move(owned));
    // The window sets this callback when it is built. The test calls it by hand below to play the
    // part of the host, so it has to be there before going on.
    ASSERT_TRUE(system.changed);
    EXPECT_EQ(window.noAdapterNote()->text(), connectOne);
    system.links = {{"eth0", "veth"}};
    system.changed();
    EXPECT_EQ(window.noAdapterNote()->text(), virtualOnly);
    system.links.clear();
    system.changed();
    EXPECT_EQ(window.noAdapterNote()->text(), connectOne);
    system.links = {{"eth0", "veth"}};
    // The veth link is still present, so this shows that a real adapter outweighs virtual links:
    // the note goes and Apply can be used.
    system.addAdapter("PCI", "Intel Gigabit CT", kKeyA.toLatin1(), "PCI\\VEN_8086&DEV_10D3\\1");
    system.addDriver(kKeyA, "1514", {"1514", "9014"}, 256, 512);
    system.changed();
    EXPECT_FALSE(window.noAdapterNote()->isVisibleTo(&window));
    EXPECT_TRUE(window.applyButton()->isEnabled());
}

// Adapters plugged in or removed while the window is open: the list follows them, and what the
// user is changing for the selected adapter stays while that adapter does, wherever it moves
// in the list. A notification that changes nothing (a link went up) leaves everything alone.
TEST_F(QMainWidgetTest, AdaptersComingAndGoingKeepWhatTheUserIsChanging)
{
    const QString keyD = QStringLiteral("{4d36e972-e325-11ce-bfc1-08002be10318}\\0004");
    // Only the driver's values are stored now. The adapter itself joins the list further down, so
    // the window starts with four entries.
    store->addDriver(keyD, "1514", {"1514", "9014"}, 128, 128);
    auto window = makeWindow();
    ASSERT_TRUE(store->changed) << "the window watches the adapters";
    window->adapterBox()->setCurrentIndex(2);  // Realtek, PCI
    ASSERT_EQ(window->receiveBox()->value(), 2048);
    window->jumboBox()->click();  // off, from 9014
    window->receiveBox()->setValue(1024);
    // The cleared tick and 1024 are edits not yet applied; 2048 is the stored transmit count. If a
    // notification made the window read this adapter again, the tick would return and the receive
    // count would go back to 2048.
    const auto expectEdited = [&](int index) {
        EXPECT_EQ(window->selectedAdapter(), index);
        EXPECT_EQ(window->adapterBox()->currentIndex(), index);
        EXPECT_EQ(window->adapterBox()->currentText(), QStringLiteral("Realtek PCIe GbE"));
        EXPECT_FALSE(window->jumboBox()->isChecked());
        EXPECT_EQ(window->receiveBox()->value(), 1024);
        EXPECT_EQ(window->transmitBox()->value(), 2048);
    };
    const auto texts = [&] {
        QStringList list;
        for (int i = 0; i < window->adapterBox()->count(); ++i)
            list << window->adapterBox()->itemText(i);
        return list;
    };

    store->changed();  // nothing came or went
    expectEdited(2);
    // Put in front of the PCI adapters, it comes after the USB one and moves Realtek from 2 to 3.
    // A window that kept the bare index would now be showing an Intel adapter.
    store->adapters["PCI"].prepend({"Broadcom NetXtreme", keyD.toLatin1(), "PCI\\VEN_14E4&DEV_165F\\1"});
    store->changed();
    EXPECT_EQ(texts(), (QStringList{"USB GigE Adapter", "Broadcom NetXtreme", "Intel Gigabit CT", "Realtek PCIe GbE",
                                    "Intel Gigabit CT"}));
    expectEdited(3);
    // Taking away the entry at 0 moves Realtek back from 3 to 2. The edits must follow a move in
    // either direction.
    store->adapters["USB"].clear();  // unplugged
    store->changed();
    ASSERT_EQ(window->adapters().size(), 4);
    expectEdited(2);
    EXPECT_TRUE(store->writes.isEmpty());

    // Applied, the edits reach the adapter that was being changed.
    window->applyButton()->click();
    // 1514 is the first size allowed for kKeyC. The transmit count was not edited, so no third
    // write appears.
    EXPECT_EQ(store->writes, (QList<Write>{{kKeyC, "*JumboPacket", "1514"}, {kKeyC, "*ReceiveBuffers", "1024"}}));

    // The selected adapter gone, the first one is shown with its own values.
    window->jumboBox()->click();
    // The PCI list is now Broadcom, Intel, Realtek, Intel, so 2 is the selected adapter. The tick
    // set just before is an edit that must go with it: Broadcom stores 1514 and so shows none.
    store->adapters["PCI"].removeAt(2);
    store->changed();
    EXPECT_EQ(window->selectedAdapter(), 0);
    EXPECT_EQ(window->adapterBox()->currentText(), QStringLiteral("Broadcom NetXtreme"));
    EXPECT_FALSE(window->jumboBox()->isChecked());
    EXPECT_EQ(window->receiveBox()->value(), 128);

    // None left: the window says so, with no tick left over from the adapter that went; one
    // plugged in again: it is offered with its values.
    window->jumboBox()->click();
    // Empties the lists of adapters but not the stored driver values, which is why the USB adapter
    // shows 512 again when it is added back below.
    store->adapters.clear();
    store->changed();
    EXPECT_TRUE(window->noAdapterNote()->isVisibleTo(window.get()));
    EXPECT_FALSE(window->jumboBox()->isChecked());
    for (QWidget* control : std::initializer_list<QWidget*>{window->adapterBox(), window->jumboBox(),
                                                            window->receiveBox(), window->propertiesButton(),
                                                            window->ipButton(), window->applyButton()})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_EQ(window->receiveBox()->text(), QStringLiteral("\u2014"));
    store->addAdapter("USB", "USB GigE Adapter", kKeyUsb.toLatin1(), "USB\\VID_0B95&PID_1790\\1");
    store->changed();
    EXPECT_FALSE(window->noAdapterNote()->isVisibleTo(window.get()));
    EXPECT_EQ(texts(), QStringList{"USB GigE Adapter"});
    for (QWidget* control : std::initializer_list<QWidget*>{window->adapterBox(), window->jumboBox(),
                                                            window->receiveBox(), window->propertiesButton(),
                                                            window->ipButton(), window->applyButton()})
        EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_EQ(window->receiveBox()->value(), 512);
}

// An adapter whose driver reports no buffer counts: the boxes show a dash, rather than keep the
// numbers of the adapter chosen before, and Apply writes none; back on that adapter, its own.
TEST_F(QMainWidgetTest, BuffersAnAdapterDoesNotReportAreUnknownNotThePreviousOnes)
{
    const QString keyD = QStringLiteral("{4d36e972-e325-11ce-bfc1-08002be10318}\\0004");
    store->addAdapter("PCI", "Virtual Adapter", keyD.toLatin1(), "PCI\\VEN_1AF4&DEV_1041\\1");
    // A packet size and nothing about buffers, so the two buffer boxes have no value to show.
    // Added after the others, this adapter stands at position 4.
    store->set(keyD, "*JumboPacket", "1514");
    auto window = makeWindow();
    ASSERT_EQ(window->adapterBox()->count(), 5);
    // Visiting an adapter with known counts first gives the boxes numbers, 256 and 512, that could
    // wrongly be left standing.
    window->adapterBox()->setCurrentIndex(1);
    ASSERT_EQ(window->receiveBox()->text(), QStringLiteral("256"));
    window->adapterBox()->setCurrentIndex(4);
    for (JUXCustomSpinBox* box : {window->receiveBox(), window->transmitBox()}) {
        EXPECT_EQ(box->text(), QStringLiteral("\u2014"));
        EXPECT_FALSE(box->isEnabled());
    }
    // A dash is no value, so Apply has nothing to compare or write for these boxes.
    window->applyButton()->click();
    EXPECT_TRUE(store->writes.isEmpty());
    window->adapterBox()->setCurrentIndex(1);
    EXPECT_EQ(window->receiveBox()->text(), QStringLiteral("256"));
    EXPECT_EQ(window->transmitBox()->text(), QStringLiteral("512"));
    EXPECT_TRUE(window->receiveBox()->isEnabled());
}

TEST_F(QMainWidgetTest, LongNamesAreCut)
{
    auto owned = std::make_unique<StoreNicSystem>();
    // Each text is longer than its limit: 2000 and 1500 characters are cut to 1023, and 300 to
    // 127. The adapter is still listed.
    owned->addAdapter("PCI", QByteArray(2000, 'd'), QByteArray(1500, 'k'), QByteArray(300, 'i'));
    QMainWidget window(std::move(owned));
    ASSERT_EQ(window.adapters().size(), 1);
    EXPECT_EQ(window.adapters().at(0).description.size(), 1023);
    EXPECT_EQ(window.adapters().at(0).driverKey.size(), 1023);
    EXPECT_EQ(window.adapters().at(0).instanceId.size(), 127);
}

TEST_F(QMainWidgetTest, CloseEndsTheWindow)
{
    auto window = makeWindow();
    // A window that was never shown is not visible either, so without this the last check would
    // hold whatever the button did.
    window->show();
    window->closeButton()->click();
    EXPECT_FALSE(window->isVisible());
}

// The window over a host tree of its own: what the host lists and shows, and that Apply
// changes only what the user changed. The kernel's appliers are replaced, so nothing
// reaches the host's adapters.
// The adapters' ring sizes and largest MTU as the host's driver would report them.
template <class Base>
class FakeDriverOf : public Base
{
public:
    using Base::Base;
    // Gives the same sizes for any adapter name. They come from a member, not from constants, so
    // that a derived class can store a write and have the next read return it.
    bool readRings(const QByteArray&, NicRings* out) override
    {
        *out = rings;
        return true;
    }
    // Larger than the MTU of 9000 that a test below expects jumbo frames to set, so the driver's
    // limit does not get in the way.
    int maxMtu(const QByteArray&) override { return 9216; }
    NicRings rings{4096, 4096, 256, 256};
};

// Catches the two kinds of change before they can leave the process and makes each visible to the
// next read, as a real driver would: rings through the member, the MTU through the file in the
// tree.
class FakeHostNicSystem : public FakeDriverOf<LinuxNicSystem>
{
public:
    using FakeDriverOf<LinuxNicSystem>::FakeDriverOf;
    // These point into the fixture because the window owns this object and may be gone when the
    // lists are read. Both must be set before the first Apply, as the writers use them unchecked.
    QList<QPair<QByteArray, int>>* mtuWrites = nullptr;
    QList<Rings>* ringWrites = nullptr;

protected:
    bool writeRings(const QByteArray&, const Rings& r) override
    {
        ringWrites->append(r);
        rings = r;
        return true;
    }
    // Opening for writing empties the file first, so no digits of a longer old value remain. The
    // change is reported as failed if the file cannot be opened or nothing is written.
    bool writeMtu(const QByteArray& name, int mtu) override
    {
        mtuWrites->append(qMakePair(name, mtu));
        QFile f(sysRoot + "/class/net/" + QString::fromLatin1(name) + "/mtu");
        return f.open(QIODevice::WriteOnly) && f.write(QByteArray::number(mtu) + "\n") > 0;
    }

public:
    // Must be the same directory the constructor is given; otherwise the new MTU would be written
    // to one tree and read from another.
    QString sysRoot;
};

// Fixture over a host tree on disk. Call addAdapter first and makeWindow after it, so that the
// window finds the adapter when it is built.
class HostAdaptersInWindowTest : public dorvtest::IsolatedTest
{
protected:
    // An ASSERT here leaves this helper only; the test itself goes on, with the failure recorded.
    void addAdapter(const QString& name, const QString& device, const QString& bus, int mtu)
    {
        const QString root = tempPath("host");
        const QString net = root + "/sys/class/net/" + name;
        ASSERT_TRUE(QDir().mkpath(root + device) && QDir().mkpath(root + bus) && QDir().mkpath(net));
        // QFile::link takes the target first and the new link second. The directories are made
        // before this, since a link cannot be created in one that does not exist.
        ASSERT_TRUE(QFile::link(root + bus, root + device + "/subsystem"));
        ASSERT_TRUE(QFile::link(root + device, net + "/device"));
        // The adapter's own directory already exists and is counted, so the first adapter gets 2
        // and the next 3; index 1 is not handed out.
        const int index = QDir(root + "/sys/class/net").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() + 1;
        for (const auto& file : {qMakePair(QStringLiteral("type"), QByteArray("1")),
                                 qMakePair(QStringLiteral("mtu"), QByteArray::number(mtu)),
                                 qMakePair(QStringLiteral("ifindex"), QByteArray::number(index))}) {
            QFile f(net + "/" + file.first);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(file.second + "\n");
        }
    }
    // Builds a new source each time, so it can be called repeatedly in one test. The interface
    // list is taken from the same tree, which keeps the adapters of the machine running the test
    // out of the window.
    std::unique_ptr<QMainWidget> makeWindow()
    {
        auto system = std::make_unique<FakeHostNicSystem>(tempPath("host") + "/sys",
                                                          dorvtest::interfacesOf(tempPath("host") + "/sys"));
        system->sysRoot = tempPath("host") + "/sys";
        system->mtuWrites = &mtuWrites;
        system->ringWrites = &ringWrites;
        return std::make_unique<QMainWidget>(std::move(system));
    }
    QList<QPair<QByteArray, int>> mtuWrites;
    QList<LinuxNicSystem::Rings> ringWrites;
    JUXCustomTestResponder responder;
};

TEST_F(HostAdaptersInWindowTest, VirtioAdapterIsListedAndJumboShowsOnlyAboveTheStandardMtu)
{
    // An MTU does not count the Ethernet header, so the border is 1500 here where it is 1514 for
    // stored packet sizes. 1501 is the first value that shows a tick.
    const struct
    {
        int mtu;
        bool jumbo;
    } cases[] = {{576, false}, {1400, false}, {1500, false}, {1501, true}, {9000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mtu);
        // The links must go before the next round, because QFile::link fails when a file of that
        // name already exists.
        QDir(tempPath("host")).removeRecursively();
        addAdapter("ens3", "/sys/devices/pci0000:00/0000:00:03.0/virtio0", "/sys/bus/virtio", c.mtu);
        auto window = makeWindow();
        ASSERT_EQ(window->adapterBox()->count(), 1);
        EXPECT_EQ(window->adapterBox()->itemText(0), QStringLiteral("ens3"));
        EXPECT_TRUE(window->jumboBox()->isEnabled());
        EXPECT_EQ(window->jumboBox()->isChecked(), c.jumbo);
    }
}

// 1400 shows no tick, just as 1500 does. If Apply wrote the size for an empty box without asking
// whether the box had changed, it would raise this MTU to 1500 along with the ring change.
TEST_F(HostAdaptersInWindowTest, ApplyNeverChangesAnMtuTheUserDidNotAskToChange)
{
    addAdapter("ens3", "/sys/devices/pci0000:00/0000:00:03.0/virtio0", "/sys/bus/virtio", 1400);
    auto window = makeWindow();
    window->receiveBox()->setValue(1024);
    window->applyButton()->click();
    EXPECT_TRUE(mtuWrites.isEmpty());
    ASSERT_EQ(ringWrites.size(), 1);
    EXPECT_EQ(ringWrites.at(0).rx, 1024u);
    EXPECT_FALSE(window->jumboBox()->isChecked());

    // Asked for, jumbo frames are switched on, and off again to the standard size.
    window->jumboBox()->setChecked(true);
    window->applyButton()->click();
    window->jumboBox()->setChecked(false);
    window->applyButton()->click();
    // Switching off gives 1500, not the 1400 the adapter started with: the earlier MTU is not
    // remembered.
    const QList<QPair<QByteArray, int>> expected = {{"ens3", 9000}, {"ens3", 1500}};
    EXPECT_EQ(mtuWrites, expected);
}

// The window over the host tree with the changes made the way the program makes them: by
// the installed helper, started through pkexec (a stand-in that answers as the helper does).
using PrivilegedHostNicSystem = FakeDriverOf<PrivilegedNicSystem>;

TEST_F(HostAdaptersInWindowTest, ChangesGoThroughTheInstalledHelperAndTheUserIsToldWhatCameOfThem)
{
    addAdapter("ens3", "/sys/devices/pci0000:00/0000:00:03.0/virtio0", "/sys/bus/virtio", 1500);
    const QString pkexec = tempPath("pkexec");
    const QString argsFile = tempPath("pkexec-arguments");
    const QString helper = PrivilegedStep::installedHelper();
    const QString self = QCoreApplication::applicationFilePath();
    // Answers yes for any path, so the step under test treats the helper, pkexec and the program
    // as installed.
    const auto installed = [](const QString&) { return true; };
    // One row for each outcome the user can be told about. An answer is a word followed by
    // tab-separated details, and ran says whether pkexec may be started at all. In the last row it
    // is not, so the notice gives the command to type instead, with receive 1024 and the unchanged
    // transmit 256.
    const struct {
        const char* name;
        std::function<bool(const QString&)> administratorOnly;
        const char* answer;  // what the stand-in prints, then its exit code
        int exitCode;
        const char* notice;
        bool ran;
    } cases[] = {
        {"not managed by NetworkManager", installed, "lasts-until-reboot\tens3", 0,
         "The change to ens3 lasts until the computer restarts", true},
        {"kept by NetworkManager", installed, "kept-by-networkmanager\tens3", 0,
         "The change to ens3 is also kept in its NetworkManager connection", true},
        {"the password question dismissed", installed, "", 126,
         "Administrator rights were not granted, so nothing was changed.", true},
        {"refused by the helper", installed, "nic-refused\tens3\tOperation not supported", 2,
         "The adapter ens3 refused the change: Operation not supported", true},
        {"a copy that is not installed", [self](const QString& p) { return p != self; }, "", 0,
         "sudo /usr/libexec/dorv-capture/dorv-host-helper set-rings ens3 1024 256", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is later taken as proof that the script ran, so one left by the previous row
        // has to go.
        QFile::remove(argsFile);
        QFile script(pkexec);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The script saves its arguments one to a line, prints the answer and exits with the given
        // code. The two texts go in through one arg() call, so a percent sign in either is not
        // taken for a marker; the next call then fills %3.
        script.write(QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nprintf '%s\\n' '%2'\nexit %3\n")
                         .arg(argsFile, QString::fromUtf8(c.answer))
                         .arg(c.exitCode)
                         .toUtf8());
        // Closing writes out the buffered text and gives up the write handle; Linux refuses to run
        // a file that is still open for writing.
        script.close();
        QFile::setPermissions(pkexec, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        responder.clear();
        auto system = std::make_unique<PrivilegedHostNicSystem>(
            PrivilegedStep::Setup{helper, pkexec, self, false, c.administratorOnly}, tempPath("host") + "/sys",
            dorvtest::interfacesOf(tempPath("host") + "/sys"));
        QMainWidget window(std::move(system));
        window.receiveBox()->setValue(1024);
        window.applyButton()->click();
        ASSERT_EQ(responder.records().size(), 1);
        EXPECT_TRUE(responder.records().first().text.contains(c.notice)) << responder.records().first().text.toStdString();
        QFile args(argsFile);
        // Opening for reading does not create the file, so it succeeds exactly when the script has
        // run.
        EXPECT_EQ(args.open(QIODevice::ReadOnly), c.ran);
        if (c.ran) {
            // Both counts are passed although one was edited: 1024 from the box and 256 as the
            // driver reported it. The helper's path comes first because pkexec takes the program
            // to run as its first argument.
            EXPECT_EQ(args.readAll(), (helper + "\nset-rings\nens3\n1024\n256\n").toUtf8());
        }
    }
}

// The two "Open" buttons show the adapter dialogs for the selected adapter, read from a
// system tree of its own.
class NicDialogsFromWindowTest : public dorvtest::IsolatedTest
{
protected:
    // Builds one adapter, camnet0, as a PCI device with a driver, and points the dialogs at the
    // same tree. The prefix is the root itself, without "/sys", because the route table is under
    // "/proc".
    void SetUp() override
    {
        IsolatedTest::SetUp();
        root = tempPath("host");
        write("/sys/bus/pci/drivers/e1000e/new_id", "");
        write("/sys/bus/pci/devices/0000:03:00.0/vendor", "0x8086\n");
        write("/sys/module/e1000e/version", "3.2.6-k\n");
        link("/sys/bus/pci/devices/0000:03:00.0/subsystem", "/sys/bus/pci");
        link("/sys/bus/pci/devices/0000:03:00.0/driver", "/sys/bus/pci/drivers/e1000e");
        link("/sys/class/net/camnet0/device", "/sys/bus/pci/devices/0000:03:00.0");
        write("/sys/class/net/camnet0/type", "1\n");
        write("/sys/class/net/camnet0/mtu", "9000\n");
        write("/sys/class/net/camnet0/address", "00:1b:21:aa:bb:cc\n");
        write("/sys/class/net/camnet0/operstate", "up\n");
        write("/sys/class/net/camnet0/speed", "1000\n");
        write("/sys/class/net/camnet0/ifindex", "7\n");
        // The gateway is in hexadecimal with its bytes reversed: 0101A8C0 read from the end is C0,
        // A8, 01, 01, which the sheet shows as 192.168.1.1. The zero destination marks the default
        // route.
        write("/proc/net/route", "Iface\tDestination\tGateway \tFlags\n"
                                 "camnet0\t00000000\t0101A8C0\t0003\n");
        setNicDialogRootPrefix(root);
        setNicDialogInterfaces(dorvtest::interfacesOf(root + "/sys"));
    }
    void TearDown() override
    {
        // These settings are not part of the fixture and would outlast it, leaving later dialogs
        // to read a tree that belongs to this test.
        setNicDialogRootPrefix(QString());
        setNicDialogInterfaces(nullptr);
        IsolatedTest::TearDown();
    }
    // The path starts with a slash and is appended to root. An existing file is replaced, which
    // lets a test change a value from SetUp.
    void write(const QString& rel, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(root + rel).path());
        QFile f(root + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Takes the link first and its target second, the reverse of QFile::link. The target is
    // created as a directory if needed, so links can be made in any order.
    void link(const QString& rel, const QString& target)
    {
        QDir().mkpath(QFileInfo(root + rel).path());
        QDir().mkpath(root + target);
        ASSERT_TRUE(QFile::link(root + target, root + rel));
    }
    // Keeps the rows of every adapter sheet shown, and closes it.
    void watchSheets()
    {
        responder.setHandler([this](const JUXCustomBoxRecord&, QDialog* box) {
            // Other dialogs give null here and leave the rows as they are. The contents are copied
            // because the sheet may not outlive the call; a second sheet replaces the rows of the
            // first.
            if (auto* sheet = qobject_cast<NicPropertiesDialog*>(box)) {
                rows = sheet->rows();
                note = sheet->note();
            }
            return 1;
        });
    }
    QString root;
    JUXCustomTestResponder responder;
    QList<QPair<QString, QString>> rows;
    QString note;
};

TEST_F(NicDialogsFromWindowTest, OpenButtonsShowTheSelectedAdaptersSheets)
{
    watchSheets();
    QMainWidget window(std::make_unique<LinuxNicSystem>(root + "/sys", dorvtest::interfacesOf(root + "/sys")));
    ASSERT_EQ(window.adapterBox()->count(), 1);
    // The name is followed by the driver, which comes from the device's driver link. The virtio
    // adapter in the earlier tests has no such link and is listed by its name alone.
    EXPECT_EQ(window.adapterBox()->itemText(0), QStringLiteral("camnet0 (e1000e)"));
    EXPECT_TRUE(window.jumboBox()->isChecked()) << "an MTU of 9000 is a 9014-byte packet";

    window.propertiesButton()->click();
    ASSERT_EQ(responder.count(), 1);
    EXPECT_EQ(responder.last().title, QStringLiteral("NIC Properties"));
    EXPECT_TRUE(rows.contains({QStringLiteral("Driver:"), QStringLiteral("e1000e")}));
    EXPECT_TRUE(rows.contains({QStringLiteral("Driver version:"), QStringLiteral("3.2.6-k")}));
    // Made of the bus and the device's directory name, both found through the links in the tree.
    EXPECT_TRUE(rows.contains({QStringLiteral("Instance ID:"), QStringLiteral("PCI\\0000:03:00.0")}));
    EXPECT_TRUE(rows.contains({QStringLiteral("MAC address:"), QStringLiteral("00:1B:21:AA:BB:CC")}));
    EXPECT_TRUE(rows.contains({QStringLiteral("Speed:"), QStringLiteral("1000 Mb/s")}));

    window.ipButton()->click();
    ASSERT_EQ(responder.count(), 2);
    EXPECT_EQ(responder.last().title, QStringLiteral("Internet Protocol Properties"));
    // The rows are now those of the second sheet, since the handler overwrote the first one's.
    EXPECT_TRUE(rows.contains({QStringLiteral("Default gateway:"), QStringLiteral("192.168.1.1")}));
    EXPECT_TRUE(rows.contains({QStringLiteral("MTU:"), QStringLiteral("9000")}));
    // The help beside the button promises that the address can be edited here; the sheet only
    // shows it, and says where it is changed.
    EXPECT_TRUE(note.contains(QStringLiteral("system's network settings"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("IP Configurator"))) << note.toStdString();
}

// What the system does not report reads "Unknown" on the sheet, and the link's words are the
// sheet's own: no value is left blank (a virtual adapter has no speed, duplex or driver version).
TEST_F(NicDialogsFromWindowTest, ValuesTheSystemDoesNotReportReadUnknown)
{
    // These edits come before the window and its sheet are built, so the sheet reads the altered
    // tree. SetUp writes no duplex file, so the next line adds one.
    write("/sys/class/net/camnet0/speed", "-1\n");
    write("/sys/class/net/camnet0/duplex", "unknown\n");
    ASSERT_TRUE(QFile::remove(root + "/sys/module/e1000e/version"));
    watchSheets();
    QMainWidget window(std::make_unique<LinuxNicSystem>(root + "/sys", dorvtest::interfacesOf(root + "/sys")));
    window.propertiesButton()->click();
    ASSERT_EQ(responder.count(), 1);
    // Covers rows not named below, so a value newly left blank is caught as well. The checks after
    // it also make sure that the list was not empty.
    for (const auto& row : rows) {
        EXPECT_FALSE(row.second.isEmpty()) << row.first.toStdString() << " is blank";
    }
    EXPECT_TRUE(rows.contains({QStringLiteral("Speed:"), QStringLiteral("Unknown")}));
    EXPECT_TRUE(rows.contains({QStringLiteral("Duplex:"), QStringLiteral("Unknown")}));
    EXPECT_TRUE(rows.contains({QStringLiteral("Driver version:"), QStringLiteral("Unknown")}));
    EXPECT_TRUE(rows.contains({QStringLiteral("Link state:"), QStringLiteral("Up")}));
}

}  // namespace
