// The feature panel on simulated cameras: binding, search and row visibility, edits
// through the tree's own editors down to the camera, the rules of particular features,
// favourites shared between panels, feature files, listener events and user levels.
#include "FeatureCameraFixture.h"
#include "IZELListen.h"
#include "JUXCustomComboBoxes.h"
#include "JUXCustomEdits.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTestResponder.h"
#include "QLocalCfg.h"
#include "QPropertyLineEdit.h"
#include "ZELFeatureImExThread.h"
#include "ZELInterface.h"
#include "ZELPropertyTreeDelegate.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <optional>

using featuretest::FeatureCameraTest;
using featuretest::holderOf;

namespace {

// Each test starts at user level 0, where Guru features are available as well, and gets a
// responder for the message boxes the panel raises. Most tests take their panel from shownPanel
// and reach a feature's value cell through valueIndex or openEditor.
class PanelTest : public FeatureCameraTest
{
protected:
    void SetUp() override
    {
        FeatureCameraTest::SetUp();
        // The level is set before a test creates its panel, so that the first pass over the
        // features already runs at it.
        QLocalCfg::GetInstance()->SetUserLevel(0);
    }
    void TearDown() override
    {
        // The hooks set by the tests capture local variables by reference. Those are gone once the
        // test body ends, so the hook is dropped before the base class takes the panels down.
        ZELInterface::setFileDialogHook({});
        FeatureCameraTest::TearDown();
    }

    // Returns null when the camera does not open or the panel map has no panel for it, so callers
    // check the result first. The first pass has ended by the time the panel is shown, and the
    // size gives the tree real row positions to work with.
    QFeaturesWidget* shownPanel(int index, const CameraDeviceInfo& info, int role = 0)
    {
        if (!open(index, info))
            return nullptr;
        QFeaturesWidget* panel = boundPanel(index, role);
        if (panel) {
            panel->resize(500, 900);
            panel->show();
        }
        return panel;
    }

    // The name has to exist in the tree, as the item found is used without a check. Values are in
    // column 1, next to the name and under the same parent.
    static QModelIndex valueIndex(QFeaturesWidget* panel, const char* name)
    {
        CTreeItem* item = panel->FindTreeItem(name);
        const QModelIndex nameIndex = panel->Model()->IndexOf(item);
        return panel->Model()->index(nameIndex.row(), 1, nameIndex.parent());
    }

    // Opens the tree's editor on a feature's value, as a click on it would.
    template <typename Editor>
    static Editor* openEditor(QFeaturesWidget* panel, const char* name)
    {
        // As a click does: the open editor closes, the clicked value becomes current.
        panel->CloseEditor(false, false);
        const QModelIndex index = valueIndex(panel, name);
        panel->TreeView()->setCurrentIndex(index);
        // The cast gives null both when no editor opened and when the feature got another kind of
        // editor, so a caller's null check also tests the editor's type.
        return dynamic_cast<Editor*>(panel->Delegate()->CurrentEditor());
    }

    // Asks the view, not the item: a row hidden by the search and a row of an unavailable feature
    // look the same here. Tests that must tell them apart ask IsAvailable as well.
    bool rowHidden(QFeaturesWidget* panel, CTreeItem* item)
    {
        const QModelIndex index = panel->Model()->IndexOf(item);
        return panel->TreeView()->isRowHidden(index.row(), index.parent());
    }

    QStringList favoriteNames(QFeaturesWidget* panel)
    {
        QStringList names;
        // The favourites group is the first child of the invisible root, ahead of the camera's own
        // features. A panel without one, such as the panel without a camera, gives an empty list.
        CTreeItem* favorites = panel->Model()->GetRootItem()->Child(0);
        for (int i = 0; favorites && i < favorites->ChildCount(); ++i)
            names << favorites->Child(i)->GetItemValue()->name;
        return names;
    }

    // As a fixture member it exists before SetUp and outlives TearDown, so boxes raised while
    // panels are opened or destroyed are covered too. Its records give a box's kind, text, detail
    // and icon.
    JUXCustomTestResponder responder;
};

TEST_F(PanelTest, BindingBuildsTheTreeReadsTheCameraAndSignalsTheFirstPassOnce)
{
    ASSERT_NE(open(1, gige), nullptr);
    auto* panel = qobject_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(1));
    ASSERT_NE(panel, nullptr);
    // The spy has to be connected before InitCameraFeatures starts the first pass. That is why
    // this test binds the panel by hand: boundPanel returns after the pass, when the signal has
    // already gone.
    QSignalSpy first(panel, &QFeaturesWidget::SigFirstEndUpdateFeature);
    panel->InitCameraFeatures(0);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return first.count() == 1; }));
    ASSERT_TRUE(waitIdle(panel));

    // The signal carries the camera's index, so a receiver with several panels can tell whose
    // first pass ended.
    EXPECT_EQ(first.at(0).at(0).value<long>(), 1L);
    CTreeItem* root = panel->Model()->GetRootCategory();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetItemValue()->displayName,
              QCameraTaskList::GetInstance()->GetCamera(1)->GetCameraName());
    EXPECT_TRUE(panel->NoCacheTimer()->isActive());

    WOX_CC_INTVALUE_EX width{};
    ASSERT_TRUE(QCameraTaskList::GetInstance()->GetCamera(1)->GetCameraTask()->GetLongLongNodeValue("Width", &width));
    // The expected text is read from the camera and not written down as a number, so the test
    // follows whatever width the simulated camera starts with.
    EXPECT_EQ(panel->Model()->data(valueIndex(panel, "Width")).toString(), QString::number(width.nCurValue));
    EXPECT_TRUE(panel->Model()->flags(valueIndex(panel, "Width")) & Qt::ItemIsEditable);
    EXPECT_FALSE(panel->Model()->flags(valueIndex(panel, "DeviceModelName")) & Qt::ItemIsEditable)
        << "read-only nodes are locked";
    EXPECT_EQ(panel->FindTreeItem("NoSuchNode"), nullptr);

    // A second binding changes nothing; a refresh ends with no further first-pass signal.
    panel->InitCameraFeatures(0);
    panel->OnBtnRefresh();
    ASSERT_TRUE(waitIdle(panel));
    // An idle thread may still have left queued signals behind. They are delivered here, so that a
    // wrong second first-pass signal would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(first.count(), 1);
}

// The user saved user set 1 and chose it as the set the camera loads at power-up: the next start
// of the program shows the set's values, not the factory ones.
TEST_F(PanelTest, TheNextStartShowsTheValuesOfThePowerUpUserSet)
{
    {
        // The camera is prepared through a handle of its own, with no panel involved, and the
        // handle is closed again before the panel opens the same camera.
        WOX_HANDLE h = nullptr;
        ASSERT_EQ(WOX_CC_CreateHandle(&h, &gige), 0);
        ASSERT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0), 0);
        EXPECT_EQ(WOX_CC_SetFloatValue(h, "ExposureTime", 4321.0f), 0);
        // The selector decides which set UserSetSave writes, so both the exposure time and the
        // selector have to be set before the command runs.
        EXPECT_EQ(WOX_CC_SetEnumValue(h, "UserSetSelector", 1), 0);
        EXPECT_EQ(WOX_CC_SetCommandValue(h, "UserSetSave"), 0);
        EXPECT_EQ(WOX_CC_SetEnumValue(h, "UserSetDefault", 1), 0);
        EXPECT_EQ(WOX_CC_CloseDevice(h), 0);
        WOX_CC_DestroyHandle(h);
    }
    // The restart comes after set 1 was saved and made the default, and before the panel opens, so
    // the panel's first pass reads what the camera loaded at its start.
    WOXSIM_Restart();
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    bool number = false;
    const QString shown = panel->Model()->data(valueIndex(panel, "ExposureTime")).toString();
    EXPECT_DOUBLE_EQ(shown.toDouble(&number), 4321.0) << shown.toStdString();
    EXPECT_TRUE(number);
    EXPECT_EQ(panel->Model()->data(valueIndex(panel, "UserSetDefault")).toString(), QStringLiteral("UserSet1"));
}

TEST_F(PanelTest, DataReceiverRoleShowsEveryValueReadOnly)
{
    // Role 2 goes to InitCameraFeatures as the multicast role. The camera is opened just as in the
    // other tests, so the locked, grey values come from the role and not from the connection.
    QFeaturesWidget* panel = shownPanel(1, gige, 2);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->Model()->IsEditable());
    EXPECT_FALSE(panel->Model()->flags(valueIndex(panel, "Width")) & Qt::ItemIsEditable);
    EXPECT_EQ(panel->Model()->data(valueIndex(panel, "Width"), Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
}

TEST_F(PanelTest, SearchFiltersLeavesAndCategoriesAndLeavesUnavailableRowsAlone)
{
    // Level 2 is Beginner. It makes DeviceReset unavailable, which gives the test a row that is
    // hidden for a reason other than the search.
    QLocalCfg::GetInstance()->SetUserLevel(2);
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    CTreeItem* gain = panel->FindTreeItem("Gain");
    CTreeItem* width = panel->FindTreeItem("Width");
    CTreeItem* reset = panel->FindTreeItem("DeviceReset");  // Guru: hidden at Beginner
    ASSERT_TRUE(gain && width && reset);
    // The user level reaches the rows with the panel's pass over the camera's features.
    EXPECT_TRUE(dorvtest::waitUntil([&] { return rowHidden(panel, reset); }));

    panel->SearchEdit()->setText("gain");
    EXPECT_FALSE(rowHidden(panel, gain));
    EXPECT_TRUE(rowHidden(panel, width));
    EXPECT_TRUE(rowHidden(panel, width->Parent())) << "a category without a match";
    EXPECT_FALSE(rowHidden(panel, gain->Parent()));
    // A match in a collapsed category would stay out of sight, so the search also expands the
    // category that holds it.
    EXPECT_TRUE(panel->TreeView()->isExpanded(panel->Model()->IndexOf(gain->Parent())));

    panel->SearchEdit()->setText("");
    EXPECT_FALSE(rowHidden(panel, width));
    EXPECT_FALSE(rowHidden(panel, width->Parent()));
    EXPECT_TRUE(rowHidden(panel, reset)) << "the search never shows an unavailable feature";

    // A feature that becomes available while a search is set stays hidden unless it matches.
    panel->SearchEdit()->setText("gain");
    reset->SetAvailable(false);
    // The item is already unavailable at this level, so the call above changes nothing. This one
    // is the real change that the panel hears of while the search text is set.
    reset->SetAvailable(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(rowHidden(panel, reset));
}

// The camera is read straight after the choice, with no wait between: the write is complete when
// setCurrentIndex returns. What comes later, through the event loop, is the editor being enabled
// again.
TEST_F(PanelTest, ChoiceEditorsWriteThenPauseBriefly)
{
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    QCameraTask* task = QCameraTaskList::GetInstance()->GetCamera(1)->GetCameraTask();

    auto* combo = openEditor<JUXCustomComboBox>(panel, "AcquisitionFrameRateEnable");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), "False");
    // The combo stands on "False", so going to index 0 is a real change. Qt sends no index signal
    // when the index stays the same, and nothing would be written.
    combo->setCurrentIndex(0);  // "True"
    bool on = false;
    ASSERT_TRUE(task->GetBoolNodeValue("AcquisitionFrameRateEnable", &on));
    EXPECT_TRUE(on);
    // The editor is disabled right after its write, which keeps a second choice from following at
    // once.
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_TRUE(dorvtest::waitUntil([&] { return combo->isEnabled(); }));
    EXPECT_EQ(panel->LastSetFeature(), "AcquisitionFrameRateEnable");
    EXPECT_EQ(panel->Model()->data(valueIndex(panel, "AcquisitionFrameRateEnable")).toString(), "True");

    // An enumeration entry by its name.
    auto* mode = openEditor<JUXCustomComboBox>(panel, "AcquisitionMode");
    ASSERT_NE(mode, nullptr);
    // findText returns -1 for a missing entry, which would clear the selection and not choose a
    // mode. The camera's value is therefore checked below.
    mode->setCurrentIndex(mode->findText("SingleFrame"));
    WOX_CC_ENUMVALUE value{};
    ASSERT_TRUE(task->GetEnumNodeValue("AcquisitionMode", &value));
    EXPECT_EQ(value.nCurValue, 0u);
}

TEST_F(PanelTest, SpinBoxSnapsAndLineEditsWriteOnlyOnCompletion)
{
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    QCameraTask* task = QCameraTaskList::GetInstance()->GetCamera(1)->GetCameraTask();

    auto* spin = openEditor<ZELPropertySpinBox>(panel, "Width");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->singleStep(), 8);
    // Ten steps of 8 plus 5 is 85 above the minimum, which is off the grid. The expected result is
    // 80 above it, so the value is rounded down and not to the nearest step, which would be 88.
    spin->setValue(spin->minimum() + 8 * 10 + 5);
    // The signal is sent by hand, in place of the Enter key or the loss of focus that would end an
    // edit.
    emit spin->editingFinished();
    WOX_CC_INTVALUE_EX width{};
    ASSERT_TRUE(task->GetLongLongNodeValue("Width", &width));
    EXPECT_EQ(width.nCurValue, spin->minimum() + 80) << "snapped down onto the step grid";

    // A commit that the view asks for itself writes nothing.
    auto* edit = openEditor<QPropertyLineEdit>(panel, "ExposureTime");
    ASSERT_NE(edit, nullptr);
    WOX_CC_FLOATVALUE before{};
    ASSERT_TRUE(task->GetFloatNodeValue("ExposureTime", &before));
    edit->setText(QString::number(double(before.fCurValue) + 1000.0));
    // This is the call a view makes to commit an open editor. It must not reach the camera, since
    // the line edit does its own writing when editing finishes; otherwise a half-typed value could
    // be sent.
    panel->Delegate()->setModelData(edit, panel->Model(), valueIndex(panel, "ExposureTime"));
    WOX_CC_FLOATVALUE after{};
    ASSERT_TRUE(task->GetFloatNodeValue("ExposureTime", &after));
    EXPECT_FLOAT_EQ(after.fCurValue, before.fCurValue);
    emit edit->editingFinished();
    ASSERT_TRUE(task->GetFloatNodeValue("ExposureTime", &after));
    // QString::number keeps six significant digits by default, so the text typed in may differ
    // slightly from the exact sum. The tolerance covers that rounding.
    EXPECT_NEAR(after.fCurValue, before.fCurValue + 1000.0f, 0.5f);

    // A "PureNumber" integer gets a line edit with its range; it is available only in
    // MultiFrame mode, which the refresh finds.
    ASSERT_TRUE(task->SetEnumNodeValue("AcquisitionMode", 1));
    // The mode was changed behind the panel's back, directly on the camera. Without this refresh
    // the panel would still treat AcquisitionFrameCount as unavailable.
    panel->OnBtnRefresh();
    ASSERT_TRUE(waitIdle(panel));
    auto* pure = openEditor<QPropertyLineEdit>(panel, "AcquisitionFrameCount");
    ASSERT_NE(pure, nullptr);
    EXPECT_EQ(pure->toolTip(), "Range: 1 to 65535");
    pure->setText("70000");
    emit pure->editingFinished();
    WOX_CC_INTVALUE_EX count{};
    ASSERT_TRUE(task->GetLongLongNodeValue("AcquisitionFrameCount", &count));
    // 70000 lies above the range of 1 to 65535, and the finished edit writes the nearest limit;
    // the text is not refused.
    EXPECT_EQ(count.nCurValue, 65535);
}

TEST_F(PanelTest, FailedWriteShowsTheReasonAndReadsTheCameraAgain)
{
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    const QString shown = panel->Model()->data(valueIndex(panel, "Width")).toString();
    WOXSIM_FailNextCall("WOX_CC_SetIntValue", WOX_E_GC_ACCESS);
    // The new value is one step above the shown one, so it would be valid: the write fails because
    // of the failure set up above and for no other reason.
    EXPECT_FALSE(panel->Model()->setData(valueIndex(panel, "Width"), shown.toLongLong() + 8, Qt::EditRole));
    ASSERT_GE(responder.count(), 1);
    const JUXCustomBoxRecord box = responder.last();
    EXPECT_EQ(box.kind, JUXCustomBoxRecord::NewMessageBox);
    EXPECT_EQ(box.iconStyle, 3);
    EXPECT_TRUE(box.text.contains("Node 'Width':failed to save value") || box.detail.contains("Node 'Width'"));
    EXPECT_EQ(panel->Model()->data(valueIndex(panel, "Width")).toString(), shown) << "the item keeps its value";
    // The failed write starts a fresh read of the camera. It has to end before the calls are
    // counted below.
    EXPECT_TRUE(waitIdle(panel));

    // A type the panel does not write is refused.
    EXPECT_FALSE(SetFeatureValue(panel, "IntReg", "Width", 64));
    // The same value again is not written at all.
    const int calls = enginetest::countCalls("WOX_CC_SetIntValue");
    // Setting an unchanged value counts as success although the camera is not called, so true from
    // setData does not prove that something was written.
    EXPECT_TRUE(panel->Model()->setData(valueIndex(panel, "Width"), shown.toLongLong(), Qt::EditRole));
    EXPECT_EQ(enginetest::countCalls("WOX_CC_SetIntValue"), calls);
}

TEST_F(PanelTest, PacketSizeFarFromTheOptimalIsRecommendedAndStillWritten)
{
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    QCameraTask* task = QCameraTaskList::GetInstance()->GetCamera(1)->GetCameraTask();
    const int optimal = task->GetOptimalPacketSize();
    // Keeps the sizes computed below well above zero: near is at most 500 under the optimal size.
    ASSERT_GT(optimal, 1000);

    WOX_CC_INTVALUE_EX size{};
    ASSERT_TRUE(task->GetLongLongNodeValue("GevSCPSPacketSize", &size));
    // An increment of 0 would make the division below fail, so the step is at least 1.
    const int step = int(std::max<int64_t>(size.nInc, 1));
    // The integer division keeps the size on the camera's grid. With an optimal size of 1500 and a
    // step of 8, 500 / 8 is 62 steps or 496 bytes, so near is 1004 and far is 996, which are 496
    // and 504 bytes away.
    const int near = optimal - (500 / step) * step;  // within 500 of the optimal size
    const int far = near - step;                     // just beyond

    responder.clear();
    EXPECT_TRUE(panel->OnIntegerNodeValueChanged("GevSCPSPacketSize", near));
    EXPECT_EQ(responder.count(), 0);
    EXPECT_TRUE(panel->OnIntegerNodeValueChanged("GevSCPSPacketSize", far));
    ASSERT_EQ(responder.count(), 1);
    EXPECT_EQ(responder.last().text, QString("Recommended value: %1").arg(optimal));
    EXPECT_EQ(responder.last().iconStyle, 1);
    // The box is advice and no veto: the size the user chose is in the camera although another one
    // was recommended.
    ASSERT_TRUE(task->GetLongLongNodeValue("GevSCPSPacketSize", &size));
    EXPECT_EQ(size.nCurValue, far);
}

TEST_F(PanelTest, AcquisitionStartRightAfterAStopIsDroppedOnce)
{
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    // Marks the acquisition as stopped. The next AcquisitionStart is then swallowed: it returns
    // false and sends no command. That uses up the mark, so the start after it goes through to the
    // camera.
    panel->OnCameraStopGrabbing();
    EXPECT_TRUE(panel->IsAcquisitionStopped());
    // Opening the panel and stopping may have made camera calls already. With an empty list the
    // counts below are those of the two start clicks.
    WOXSIM_ClearCallList();
    EXPECT_FALSE(panel->OnCommandNodeBtnClicked("AcquisitionStart"));
    EXPECT_EQ(enginetest::countCalls("WOX_CC_SetCommandValue"), 0);
    EXPECT_TRUE(panel->OnCommandNodeBtnClicked("AcquisitionStart"));
    EXPECT_EQ(enginetest::countCalls("WOX_CC_SetCommandValue"), 1);
    EXPECT_TRUE(panel->OnCommandNodeBtnClicked("AcquisitionStop"));
    ASSERT_TRUE(waitIdle(panel));
}

TEST_F(PanelTest, CommandButtonsComeBackExceptDeviceReset)
{
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    auto* stop = openEditor<JUXCustomPushButton>(panel, "AcquisitionStop");
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->text(), "Execute");
    emit stop->clicked();
    EXPECT_FALSE(stop->isEnabled());
    // The button is enabled again from the event loop, so the test has to wait and cannot check
    // right after the click.
    EXPECT_TRUE(dorvtest::waitUntil([&] { return stop->isEnabled(); }));

    // openEditor closes the editor that is open, so the pointer to the stop button must not be
    // used from here on.
    auto* reset = openEditor<JUXCustomPushButton>(panel, "DeviceReset");
    ASSERT_NE(reset, nullptr);
    responder.clear();
    emit reset->clicked();
    // After a reset the camera goes away, so the panel locks its values and stops both timers,
    // which would otherwise go on asking a camera that is rebooting.
    EXPECT_FALSE(panel->Model()->IsEditable());
    EXPECT_FALSE(panel->NoCacheTimer()->isActive());
    EXPECT_FALSE(panel->InvalidatorTimer()->isActive());
    ASSERT_GE(responder.count(), 1);
    EXPECT_EQ(responder.last().text, "The camera is about to reboot. Reconnect the\ncamera later.");
    EXPECT_EQ(responder.last().iconStyle, 5);
    panel->StopFeatureThreads(true);
}

// In Chinese a command's button reads in Chinese, whole: it is the interface's own text, not
// one of the camera's names or values.
TEST_F(PanelTest, CommandButtonSpeaksTheInterfaceLanguage)
{
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral("DORV_zh_CN.qm"), QCoreApplication::applicationDirPath()));
    // Installed before the panel exists, so that its texts are made in Chinese from the start.
    QCoreApplication::installTranslator(&chinese);
    // Declared after the translator, so it is destroyed first: the application lets go of the
    // translator while that still exists, also when an ASSERT leaves the test early.
    struct Removed {
        QTranslator* translator;
        ~Removed() { QCoreApplication::removeTranslator(translator); }
    } removed{&chinese};

    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    auto* execute = openEditor<JUXCustomPushButton>(panel, "AcquisitionStop");
    ASSERT_NE(execute, nullptr);
    EXPECT_EQ(execute->text(), QStringLiteral("执行"));
    // A translated text can need more room than the English one, so the button's width is measured
    // against the text it really shows.
    EXPECT_GE(execute->width(), execute->fontMetrics().horizontalAdvance(execute->text()));
}

TEST_F(PanelTest, FavouritesAreSharedBetweenPanelsInNameOrder)
{
    QFeaturesWidget* a = shownPanel(1, gige);
    QFeaturesWidget* b = shownPanel(2, usb);
    ASSERT_TRUE(a && b);
    // Index -1 gives the panel without a camera. It shares the favourites with the others but has
    // no features to show them with, so its list must stay empty.
    auto* none = qobject_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(-1));
    ASSERT_NE(none, nullptr);

    // The context item is set directly, in place of a right click, and the menu's action then
    // works on it.
    a->SetContextItem(a->FindTreeItem("Width"));
    a->OnActionFavoriteAdd();
    a->SetContextItem(a->FindTreeItem("Gain"));
    a->OnActionFavoriteAdd();
    EXPECT_EQ(favoriteNames(a), (QStringList{"Width", "Gain"})) << "appended where the user added them";
    EXPECT_EQ(favoriteNames(b), (QStringList{"Gain", "Width"})) << "the others rebuild in name order";
    EXPECT_TRUE(favoriteNames(none).isEmpty());
    EXPECT_EQ(COMMONINTERFACE::getFavoritesMap().value("Gain"), a->FindTreeItem("Gain")->GetItemValue()->displayName);

    // Adding twice adds one copy; the copy shows the source's value.
    a->SetContextItem(a->FindTreeItem("Width"));
    a->OnActionFavoriteAdd();
    EXPECT_EQ(favoriteNames(a).size(), 2);
    // Each model keeps its copies by feature name. The copy is a separate tree item in the
    // favourites group.
    CTreeItem* copy = a->Model()->GetFavoriteMap().value("Width");
    ASSERT_NE(copy, nullptr);
    // Both items point to the same value object, not to equal ones, so a value read for the
    // feature shows in the favourite without a second update.
    EXPECT_EQ(copy->GetItemValue(), a->FindTreeItem("Width")->GetItemValue());

    // Removal starts from the copy in the favourites group, whereas adding starts from the feature
    // itself.
    a->SetContextItem(copy);
    a->OnActionFavoriteRemove();
    EXPECT_EQ(favoriteNames(a), QStringList{"Gain"});
    EXPECT_EQ(favoriteNames(b), QStringList{"Gain"});
    // The source item can be marked again.
    a->SetContextItem(a->FindTreeItem("Width"));
    a->OnActionFavoriteAdd();
    EXPECT_EQ(favoriteNames(a), (QStringList{"Gain", "Width"}));

    // Called on the second panel on purpose: the first panel's list and the shared map must be
    // emptied as well.
    b->OnActionFavoriteRemoveAll();
    EXPECT_TRUE(favoriteNames(a).isEmpty());
    EXPECT_TRUE(COMMONINTERFACE::getFavoritesMap().isEmpty());
}

TEST_F(PanelTest, ContextMenuOffersWhatFitsTheItem)
{
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    auto menuOn = [&](CTreeItem* item) {
        const QModelIndex index = panel->Model()->IndexOf(item);
        // A row outside the visible part of the tree has no usable position, and the request finds
        // its item by position.
        panel->TreeView()->scrollTo(index);
        const QPoint at = panel->TreeView()->visualRect(index).center();
        // The request below opens the menu and waits until it closes. The timer has to be started
        // first, so that it fires inside that wait; without it the test would hang.
        QTimer::singleShot(0, panel->ContextMenu(), &QMenu::close);
        panel->OnTreeFeaturesCustomContextMenuRequested(at);
    };
    CTreeItem* width = panel->FindTreeItem("Width");
    menuOn(width);
    EXPECT_EQ(panel->ContextItem(), width);
    EXPECT_TRUE(panel->AddAction()->isEnabled());
    EXPECT_FALSE(panel->RemoveAction()->isVisible());
    panel->OnActionFavoriteAdd();
    menuOn(width);
    EXPECT_FALSE(panel->AddAction()->isEnabled()) << "already a favourite";
    // A category offers nothing to mark, and the context item stays on the feature chosen before.
    // An action run afterwards would therefore still work on Width.
    menuOn(width->Parent());
    EXPECT_FALSE(panel->AddAction()->isEnabled()) << "categories are not marked";
    EXPECT_EQ(panel->ContextItem(), width) << "a category leaves the context item";
    // On a favourite's copy the menu swaps its actions: removing takes the place of adding.
    menuOn(panel->Model()->GetFavoriteMap().value("Width"));
    EXPECT_TRUE(panel->RemoveAction()->isVisible());
    EXPECT_FALSE(panel->AddAction()->isVisible());
}

TEST_F(PanelTest, FeatureChangedEventReReadsThatFeatureOnly)
{
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    QCameraTask* task = QCameraTaskList::GetInstance()->GetCamera(1)->GetCameraTask();
    const char* name = "AcquisitionFrameRateEnable";
    // Written directly to the camera, so the panel does not know of it and goes on showing the old
    // value until an event names the feature.
    ASSERT_TRUE(task->SetBoolNodeValue(name, true));
    EXPECT_EQ(panel->Model()->data(valueIndex(panel, name)).toString(), "False");

    // Same feature but camera 2. The panel of camera 1 must compare the index as well as the name,
    // or it would read its camera for another one's change.
    FeatureChangedEvent other{2, name};
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_FEATURE_CHANGED, &other);
    ASSERT_TRUE(waitIdle(panel));
    EXPECT_EQ(panel->Model()->data(valueIndex(panel, name)).toString(), "False");

    // The listeners get a pointer to this local object, which stays alive until the test ends and
    // so outlasts the wait below.
    FeatureChangedEvent mine{1, name};
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_FEATURE_CHANGED, &mine);
    ASSERT_TRUE(waitIdle(panel));
    EXPECT_EQ(panel->Model()->data(valueIndex(panel, name)).toString(), "True");
}

TEST_F(PanelTest, SavedFeatureFileLoadsBackAndEndsWithARefresh)
{
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(QFunction::GetInstance(), nullptr);
    QCameraTask* task = QCameraTaskList::GetInstance()->GetCamera(1)->GetCameraTask();
    const QString path = tempPath("features.yvt");
    QString proposed;
    // Stands in for the file dialog. It notes the path the panel proposes and returns the test's
    // own, for saving as well as for loading.
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest& request, QString*) {
        proposed = request.startPath;
        return path;
    });
    // The rate is 12.5 when the file is saved and is changed to 20 before loading, so finding 12.5
    // again shows that the value came from the file.
    ASSERT_TRUE(task->SetFloatNodeValue("AcquisitionFrameRate", 12.5f));
    responder.setHandler([&](const JUXCustomBoxRecord& record, QDialog*) {
        // The loading dialog stays until the end of the run closes it.
        return record.kind == JUXCustomBoxRecord::Loading ? -1 : record.defaultAnswer;
    });
    responder.clearReply();
    responder.clear();
    panel->SaveFeatures(false, QString());
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        // Other boxes, such as the loading dialog, may be recorded before or after the hint, so
        // the whole list is searched and not just its last entry.
        for (const auto& r : responder.records())
            if (r.kind == JUXCustomBoxRecord::SaveDoneHint)
                return true;
        return false;
    }));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("AcquisitionFrameRate"));
    QCameraBasicTask* entry = QCameraTaskList::GetInstance()->GetCamera(1);
    // The proposed name is made of model and serial number, so files of two cameras of the same
    // model do not get the same name.
    EXPECT_TRUE(proposed.endsWith(QString("%1_%2.yvt").arg(entry->GetModelName(), entry->GetSerialNumber())));

    ASSERT_TRUE(task->SetFloatNodeValue("AcquisitionFrameRate", 20.0f));
    responder.clear();
    panel->LoadFeatures(false, QString());
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        return responder.count() > 0 && responder.last().text == "Loading features completed.";
    }));
    EXPECT_EQ(responder.last().iconStyle, 5);
    WOX_CC_FLOATVALUE rate{};
    ASSERT_TRUE(task->GetFloatNodeValue("AcquisitionFrameRate", &rate));
    EXPECT_FLOAT_EQ(rate.fCurValue, 12.5f);
    ASSERT_TRUE(waitIdle(panel));
    // The panel shows the loaded value because a refresh follows the loading; the text has two
    // decimals.
    EXPECT_EQ(panel->Model()->data(valueIndex(panel, "AcquisitionFrameRate")).toString(), "12.50");
}

// A feature file that does not load says so with the box's usual text and, on the line below
// it, why: a file of another model, a damaged file, an empty one, a feature the camera refused.
TEST_F(PanelTest, FailedFeatureFileSaysWhyItDidNotLoad)
{
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(QFunction::GetInstance(), nullptr);
    QCameraBasicTask* entry = QCameraTaskList::GetInstance()->GetCamera(1);
    const QString model = entry->GetModelName();
    // Builds a small valid file with the functions of the export thread and a model name of
    // choice. With a foreign name it is refused for its model; with the camera's own name it gets
    // as far as writing the rate.
    const auto featureSet = [&](const QString& fileModel) {
        return ZELFeatureImExThread::FormatHead(entry->GetTLayerType(), fileModel) +
               ZELFeatureImExThread::FormatFeatureElement("AcquisitionFrameRate", "Float", "12.500000") +
               ZELFeatureImExThread::FormatTail();
    };
    const QString path = tempPath("load.yvt");
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return path; });
    // The failure box is not modal: it is answered on the next turn of the event loop, which
    // may come before a wait looks again. So what it shows is read while it is on screen.
    struct Shown
    {
        bool visible = false;
        QString text, detail;
    };
    std::optional<Shown> shown;
    // The text is taken from the box itself, while it is open, as well as from the record. The two
    // are compared later, which shows that the user sees what was recorded.
    responder.setHandler([&](const JUXCustomBoxRecord& record, QDialog* box) {
        if (auto* b = qobject_cast<JUXCustomMessageBox*>(box); b && record.kind == JUXCustomBoxRecord::NewMessageBox)
            shown = Shown{b->isVisible(), b->text(), b->detail()};
        return record.kind == JUXCustomBoxRecord::Loading ? -1 : record.defaultAnswer;
    });
    // Each row gives the file's content, a camera call to fail if there is one, and the parts its
    // reason must contain. In the damaged file the name element is closed by a misspelt tag in the
    // fourth line, so the message has to give that line.
    const struct {
        const char* what;
        QByteArray file;
        const char* failingCall;  // a camera call that fails once, with a write-protect status
        QStringList reasonHas;
    } cases[] = {
        {"another model", featureSet("MV-OTHER-9").toUtf8(), nullptr,
         {"camera model \"MV-OTHER-9\"", QString("\"%1\"").arg(model)}},
        {"damaged at line 4",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Features>\r\n<DeviceModelName>x</DeviceModelName>\r\n"
         "<Feature><Name>Gain</Nmae></Feature>\r\n</Features>",
         nullptr, {"damaged at line 4"}},
        {"empty", QByteArray(), nullptr, {"The file is empty."}},
        {"refused by the camera", featureSet(model).toUtf8(), "WOX_CC_SetFloatValue",
         {"\"AcquisitionFrameRate\"", "The address is read only.", "0x80000202"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(path);
        // The cases share one path, so the old content is cut off; a longer file from the case
        // before would otherwise leave its end behind.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // For the empty file both sides are 0, so this check holds there too.
        ASSERT_EQ(file.write(c.file), c.file.size());
        file.close();
        if (c.failingCall)
            WOXSIM_FailNextCall(c.failingCall, WOX_E_WRITE_PROTECT);
        responder.clear();
        // Forgets the box of the previous case. Otherwise a case whose box never came up would be
        // checked against the old one.
        shown.reset();
        panel->LoadFeatures(false, QString());
        ASSERT_TRUE(dorvtest::waitUntil([&] {
            return responder.count() > 0 && responder.last().kind == JUXCustomBoxRecord::NewMessageBox;
        }));
        const JUXCustomBoxRecord box = responder.last();
        EXPECT_EQ(box.text, "Failed to load features.") << "the main line stays as it always was";
        EXPECT_EQ(box.iconStyle, 3);
        for (const QString& part : c.reasonHas)
            EXPECT_TRUE(box.detail.contains(part)) << qPrintable(box.detail) << " lacks " << qPrintable(part);
        // The box on screen shows both lines.
        ASSERT_TRUE(shown.has_value());
        EXPECT_TRUE(shown->visible);
        EXPECT_EQ(shown->text, box.text);
        EXPECT_EQ(shown->detail, box.detail);
        // The panel has to be idle before the next case, so that a pass left over from this one
        // does not run into it.
        ASSERT_TRUE(waitIdle(panel));
    }
}

TEST_F(PanelTest, UserLevelIsStoredAndFollowedByEveryPanel)
{
    QFeaturesWidget* a = shownPanel(1, gige);
    QFeaturesWidget* b = shownPanel(2, usb);
    ASSERT_TRUE(a && b);
    CTreeItem* reset = a->FindTreeItem("DeviceReset");
    EXPECT_TRUE(reset->IsAvailable());
    // The entry is looked up by its level and not by its row, so the order of the entries in the
    // list does not matter.
    a->UserLevelCombo()->setCurrentIndex(a->UserLevelCombo()->findData(2));
    EXPECT_EQ(QLocalCfg::GetInstance()->GetUserLevel(), 2);
    EXPECT_EQ(b->UserLevelCombo()->currentData().toInt(), 2);
    ASSERT_TRUE(waitIdle(a));
    // waitIdle tells that the threads have ended, not that their queued signals have arrived. The
    // rows are hidden in the panel's own thread, so those events have to run first.
    QCoreApplication::processEvents();
    EXPECT_FALSE(reset->IsAvailable());
    EXPECT_TRUE(rowHidden(a, reset));
    ASSERT_TRUE(waitIdle(b));
    QCoreApplication::processEvents();
    // This panel's list was not touched. It learned of the new level from the other panel's change
    // and read its own camera again.
    EXPECT_FALSE(b->FindTreeItem("DeviceReset")->IsAvailable()) << "the other panel re-reads at the new level";
}

// Level changes that arrive while a pass at an older level still runs: the tree ends at the
// level chosen last, whatever the passes' order.
TEST_F(PanelTest, LastChosenUserLevelWinsOverPassesStillRunning)
{
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    CTreeItem* guru = panel->FindTreeItem("DeviceReset");
    CTreeItem* expert = panel->FindTreeItem("DeviceTemperature");
    CTreeItem* beginner = panel->FindTreeItem("Width");
    ASSERT_TRUE(guru && expert && beginner);
    ASSERT_TRUE(guru->IsAvailable() && expert->IsAvailable());
    JUXCustomPropertyComboBox* combo = panel->UserLevelCombo();
    {
        // The tree is held, so a full pass at Guru level is under way while the user picks
        // Expert and then Beginner.
        std::lock_guard<std::recursive_mutex> hold(CTreeItem::TreeLock());
        // The pass cannot get at the tree while this thread holds its lock, so it is certain to be
        // still running when the level changes. The lock is recursive, so panel code on this
        // thread can take it again, and it is released with the block because the wait below needs
        // the passes to end.
        panel->RefreshFeatures();
        ASSERT_TRUE(panel->LoadingThread(1)->isRunning());
        combo->setCurrentIndex(combo->findData(1));
        combo->setCurrentIndex(combo->findData(2));
    }
    EXPECT_EQ(QLocalCfg::GetInstance()->GetUserLevel(), 2);
    // Every pass that the changes caused ends; the last one shows Beginner features only.
    EXPECT_TRUE(dorvtest::waitUntil([&] {
        // Idle threads alone are not enough: there may be a short gap between an old pass and the
        // one that follows it. So the wait also asks for the result of the last level.
        return !panel->LoadingThread(0)->isRunning() && !panel->LoadingThread(1)->isRunning() &&
               !guru->IsAvailable() && !expert->IsAvailable();
    }, 30000));
    ASSERT_TRUE(waitIdle(panel));
    QCoreApplication::processEvents();
    // Checked again after the events have run, in case a late result of an older pass made the
    // features available once more.
    EXPECT_FALSE(guru->IsAvailable());
    EXPECT_FALSE(expert->IsAvailable());
    EXPECT_TRUE(beginner->IsAvailable());
    EXPECT_TRUE(rowHidden(panel, expert));
}

// The camera, its categories and "Favorites" span the tree's width; the feature names on show
// are shown whole where the dock leaves the values their room, and the values keep that room
// in a narrow dock (a name cut short there is whole in its tooltip).
TEST_F(PanelTest, NamesOnShowAreShownWholeAndValuesKeepTheirRoom)
{
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    ZELFeatureTreeView* tree = panel->TreeView();
    // The loop below steps along visible rows, so categories that stay closed would keep their
    // features out of the check.
    tree->expandAll();
    // An item view keeps a margin of the focus frame and one pixel on each side of a text.
    const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    // The first width has room for names and values, the second does not. In the narrow one names
    // may be cut, but the value column must keep its minimum.
    for (int width : {700, 300}) {
        SCOPED_TRACE(width);
        panel->resize(width, 700);
        QCoreApplication::processEvents();
        EXPECT_GE(tree->viewport()->width() - tree->columnWidth(0), QFeaturesWidget::kValueColumnMinWidth);
        int features = 0;
        int groups = 0;
        int cut = 0;
        // indexBelow goes from row to row across all levels and gives an invalid index after the
        // last one. Hidden rows are not visited.
        for (QModelIndex index = panel->Model()->index(0, 0); index.isValid(); index = tree->indexBelow(index)) {
            const QString name = index.data(Qt::DisplayRole).toString();
            // The model keeps the tree item in the index, which is how the kind of a row is found
            // without searching for it by name.
            const TreeItemKind kind = static_cast<CTreeItem*>(index.internalPointer())->GetKind();
            const bool hasValue = kind == TREE_ITEM_FEATURE || kind == TREE_ITEM_FAVORITE_COPY;
            const int needed = tree->fontMetrics().horizontalAdvance(name) + margins;
            if (!hasValue) {
                EXPECT_TRUE(tree->isFirstColumnSpanned(index.row(), index.parent())) << name.toStdString();
                ++groups;
                continue;
            }
            ++features;
            // The rectangle begins after the indentation, so its width is the room the name really
            // has at its depth in the tree.
            if (tree->visualRect(index).width() >= needed)
                continue;
            ++cut;
            EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), name);
        }
        // The two lower limits keep the test from passing on a tree that is empty or still closed,
        // where the loop would find nothing to complain about.
        EXPECT_GT(features, 20);
        EXPECT_GT(groups, 3);
        if (width == 700) {
            EXPECT_EQ(cut, 0);
        }
    }
}

TEST_F(PanelTest, PressingTheNameShowsTheDescription)
{
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    panel->OnChangeItem(panel->Model()->IndexOf(panel->FindTreeItem("Width")));
    EXPECT_TRUE(panel->DescriptionBox()->toPlainText().contains("Width of the image in pixels."));
    ASSERT_TRUE(waitIdle(panel));

    // A feature a lower user level hides takes its description with it.
    CTreeItem* reset = panel->FindTreeItem("DeviceReset");
    ASSERT_NE(reset, nullptr);
    panel->OnChangeItem(panel->Model()->IndexOf(reset));
    // Makes sure that there is a description to begin with; without it the check for an empty box
    // further down would prove nothing.
    ASSERT_FALSE(panel->DescriptionBox()->toPlainText().isEmpty());
    ASSERT_TRUE(waitIdle(panel));
    panel->UserLevelCombo()->setCurrentIndex(panel->UserLevelCombo()->findData(2));
    // The level change reaches the row through a pass over the camera, so the description is
    // looked at only after the row has gone.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return rowHidden(panel, reset); }));
    EXPECT_TRUE(panel->DescriptionBox()->toPlainText().isEmpty())
        << "the box still describes a hidden feature: " << panel->DescriptionBox()->toPlainText().toStdString();
    // One the level keeps keeps its description.
    panel->OnChangeItem(panel->Model()->IndexOf(panel->FindTreeItem("Width")));
    ASSERT_TRUE(waitIdle(panel));
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->DescriptionBox()->toPlainText().contains("Width of the image in pixels."));
}

TEST_F(PanelTest, AvailabilityChangesReachThePanelOncePerChange)
{
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    QSignalSpy visible(panel, &QFeaturesWidget::SigSetItemVisible);
    CTreeItem* width = panel->FindTreeItem("Width");
    width->SetAvailable(false);
    width->SetAvailable(false);
    // The second call sets the state the item already has, so it must not send a signal.
    ASSERT_EQ(visible.count(), 1);
    EXPECT_EQ(visible.at(0).at(0).value<QModelIndex>(), panel->Model()->IndexOf(width->Parent()));
    EXPECT_EQ(visible.at(0).at(1).toInt(), width->Row());
    // The third argument is true when the row is to be hidden, despite the signal's name. It
    // matches the argument of setRowHidden, with the parent index and the row before it.
    EXPECT_TRUE(visible.at(0).at(2).toBool());
    EXPECT_TRUE(rowHidden(panel, width));
    width->Parent()->SetAvailable(false);  // categories follow their features only
    EXPECT_EQ(visible.count(), 1);
    width->SetAvailable(true);
    EXPECT_FALSE(rowHidden(panel, width));
}

TEST_F(PanelTest, EnumerationEntriesOfTheSameNameWriteTheSmallerValue)
{
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    QCameraTask* task = QCameraTaskList::GetInstance()->GetCamera(1)->GetCameraTask();
    auto* format = holderOf<CTreeEnumationItemValue>(panel->FindTreeItem("PixelFormat"));
    ASSERT_NE(format, nullptr);
    const int32_t mono8 = 17301505, bayer = 17301513;
    {
        std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
        // Two values get the same name, and the current one is the second. The loading threads
        // work on the same data, so it is changed under the tree's lock.
        format->entries = {{mono8, "Mono8"}, {bayer, "Mono8"}};
        format->entryNames = QStringList{"Mono8"};
        format->currentValue = bayer;
    }
    panel->StopFeatureThreads(true);  // nothing re-reads the entries meanwhile
    auto* combo = openEditor<JUXCustomComboBox>(panel, "PixelFormat");
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), "Mono8");
    // The current value belongs to the second entry, but the combo finds its place by name and so
    // stops at the first.
    EXPECT_EQ(combo->currentIndex(), 0);
    // The step from 0 to 1 is a change for the combo and causes a write. The value is then looked
    // up by name, and of 17301505 and 17301513 the smaller one is sent.
    combo->setCurrentIndex(1);
    WOX_CC_ENUMVALUE value{};
    ASSERT_TRUE(task->GetEnumNodeValue("PixelFormat", &value));
    EXPECT_EQ(value.nCurValue, uint32_t(mono8));
}

TEST_F(PanelTest, AFeatureLockedWhileItsEditorIsOpenIsNotWritten)
{
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    QCameraTask* task = QCameraTaskList::GetInstance()->GetCamera(1)->GetCameraTask();
    auto* combo = openEditor<JUXCustomComboBox>(panel, "AcquisitionFrameRateEnable");
    ASSERT_NE(combo, nullptr);
    panel->StopFeatureThreads(true);
    // Locked after the editor was opened, with the threads stopped so that no pass can set the
    // state anew. The write therefore has to check the lock itself, not rely on how things were at
    // opening.
    panel->FindTreeItem("AcquisitionFrameRateEnable")->SetLocked(true);
    combo->setCurrentIndex(0);
    // Starts as true, so the false expected below has to come from the camera.
    bool on = true;
    ASSERT_TRUE(task->GetBoolNodeValue("AcquisitionFrameRateEnable", &on));
    EXPECT_FALSE(on);
    EXPECT_EQ(panel->Delegate()->CurrentEditor(), nullptr) << "the editor was closed";
}

TEST_F(PanelTest, SavingWithoutAUserSetWritesNothing)
{
    // This XML has Width and no user set features. Saving takes its list of features from what a
    // user set restores, so here there is nothing to save.
    const char xml[] = R"(<?xml version="1.0"?>
<RegisterDescription ModelName="DV-GC2010C" VendorName="DORV">
  <Category Name="Root"><pFeature>Width</pFeature></Category>
  <Integer Name="Width"><Visibility>Beginner</Visibility></Integer>
</RegisterDescription>)";
    ASSERT_NE(open(1, gige, xml), nullptr);
    QFeaturesWidget* panel = boundPanel(1);
    ASSERT_NE(panel, nullptr);
    const QString path = tempPath("none.yvt");
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return path; });
    QSignalSpy exported(panel, &QFeaturesWidget::SigEndExportFeature);
    responder.clear();
    // Both ways are tried: the user's save, which asks for a path, and the project's, which is
    // given one. Neither may write a file or show a box.
    panel->SaveFeatures(false, QString());
    panel->SaveFeatures(true, path);
    QCoreApplication::processEvents();
    EXPECT_EQ(responder.count(), 0);
    // Not even the end of the export is reported, so whoever saves a project must not wait for
    // this signal from such a camera.
    EXPECT_EQ(exported.count(), 0);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(PanelTest, StoppingAProjectExportReportsItsEndExactlyOnce)
{
    QFeaturesWidget* panel = shownPanel(1, gige);
    ASSERT_NE(panel, nullptr);
    QSignalSpy exported(panel, &QFeaturesWidget::SigEndExportFeature);
    // A project export gets its path from the caller, so no file dialog hook is needed here.
    panel->SaveFeatures(true, tempPath("project.yvcfg"));
    // The camera closes at once: the run may have ended or not; either way one end.
    panel->StopFeatureThreads(true);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return exported.count() >= 1; }));
    // A second report could still be waiting in the queue. Several rounds of events give it the
    // chance to arrive before the count is checked.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(exported.count(), 1);

    // A run that is not stopped reports its own end.
    panel->StopFeatureThreads(false);
    // This run is left alone, so the signal comes from its regular end; its argument is true and
    // the file is there.
    panel->SaveFeatures(true, tempPath("project2.yvcfg"));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return exported.count() == 2; }));
    EXPECT_TRUE(exported.at(1).at(0).toBool());
    EXPECT_TRUE(QFile::exists(tempPath("project2.yvcfg")));
}

TEST_F(PanelTest, NoCameraPanelIgnoresTheBusAndLanguageChangesRetitleTheMenu)
{
    ASSERT_NE(open(1, gige), nullptr);
    auto* none = qobject_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(-1));
    ASSERT_NE(none, nullptr);
    int other = 1;
    // Put straight into the shared map, so the notice below concerns a favourite that a panel with
    // a camera could show. This one has no such feature and must stay without rows.
    COMMONINTERFACE::getFavoritesMap().insert("Width", "Width");
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_FAVORITES_CHANGED, &other);
    // The index equals this panel's own, so the comparison of indexes does not keep the event out.
    // The panel still must not start a pass, because there is no camera to read.
    FeatureChangedEvent notice{-1, "Width"};
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_FEATURE_CHANGED, &notice);
    EXPECT_EQ(none->Model()->rowCount(), 0);
    EXPECT_FALSE(none->LoadingThread(0)->isRunning());
    EXPECT_FALSE(none->LoadingThread(1)->isRunning());

    EXPECT_EQ(none->RemoveAction()->text(), "Remove from Favorites");
    QEvent change(QEvent::LanguageChange);
    // sendEvent returns after the panel has handled the event, so the new text can be checked at
    // once.
    QCoreApplication::sendEvent(none, &change);
    EXPECT_EQ(none->RemoveAction()->text(), "Remove");
    EXPECT_EQ(none->Model()->headerData(1, Qt::Horizontal).toString(), "Value");
}

}  // namespace
