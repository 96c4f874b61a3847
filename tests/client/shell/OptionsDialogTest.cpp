// The options dialog as the central window runs it, and its General, Buffer and Packet
// Resend pages: what each page shows of the stored settings, what OK stores and writes,
// and that Cancel and a refused OK store nothing.
#include "OptionsTestSupport.h"

#include "JUXCustomCheckBox.h"
#include "JUXCustomFolderSelectWidget.h"
#include "JUXCustomGroupBox.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomRadioButton.h"
#include "JUXCustomSpinBox.h"
#include "QBufferCfg.h"
#include "QGeneralCfgWidget.h"
#include "QNetworkCfg.h"
#include "QOptionsWidget.h"
#include "QRecordingCfg.h"
#include "ZELRetransmitCfg.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>

#include <memory>

namespace {

using optionstest::named;

const char* const kMissingFolderText = "The saving path in Recording tab doesn't exist. Please reselect saving path.";

// The tests open the whole dialog or build a single page, find controls by object name through
// named, and compare them with the stored settings behind cfg(). Renaming a control therefore
// breaks tests even when the dialog looks the same.
class OptionsDialog : public optionstest::OptionsTest
{
protected:
    // A dialog on the page, for no camera; null when Init failed.
    std::unique_ptr<QOptionsWidget> open(int page)
    {
        auto dialog = std::make_unique<QOptionsWidget>(nullptr, 0);
        if (!dialog->Init(-1, page, false))
            return nullptr;
        return dialog;
    }

    static QListWidget* list(QOptionsWidget* dialog) { return dialog->findChild<QListWidget*>(); }
    static QStackedWidget* stack(QOptionsWidget* dialog) { return dialog->findChild<QStackedWidget*>(); }
    // Matches the shown text, so after a language change the caller has to pass the translated
    // one. isVisibleTo also answers for a dialog that has not been shown yet, which lets tests
    // click buttons without calling show, and it passes over buttons hidden within the dialog.
    static JUXCustomPushButton* button(QOptionsWidget* dialog, const QString& text)
    {
        for (JUXCustomPushButton* b : dialog->findChildren<JUXCustomPushButton*>()) {
            if (b->text() == text && b->isVisibleTo(dialog))
                return b;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    // Finds a page by its class instead of its index, so the tests that edit pages do not depend
    // on the page order. A missing stack skips the loop and ends in the same recorded failure as a
    // missing page.
    template <typename Page>
    static Page* page(QOptionsWidget* dialog)
    {
        QStackedWidget* pages = stack(dialog);
        for (int i = 0; pages && i < pages->count(); ++i) {
            if (auto* found = dynamic_cast<Page*>(pages->widget(i)))
                return found;
        }
        ADD_FAILURE() << "page missing";
        return nullptr;
    }

    // Gives every page an edit, so that a test sees whether the edits reach the settings.
    void editEveryPage(QOptionsWidget* dialog)
    {
        // Each value differs from the default that expectStoredDefaults checks: level 0 becomes 1,
        // the prefix Image_ becomes Line_7, 1 buffer becomes 12, and the three ticked boxes are
        // cleared. An edit equal to its default could not show whether it was stored.
        named<JUXCustomRadioButton>(page<QGeneralCfgWidget>(dialog), "expert")->setChecked(true);
        named<JUXCustomCheckBox>(page<QGeneralCfgWidget>(dialog), "autoRefresh")->setChecked(false);
        named<JUXCustomLineEdit>(page<QRecordingCfg>(dialog), "prefix")->setText(QStringLiteral("Line_7"));
        named<JUXCustomCheckBox>(page<QNetworkCfg>(dialog), "dropFrame")->setChecked(false);
        named<JUXCustomSpinBox>(page<QBufferCfg>(dialog), "sdkBuffers")->setValue(12);
        named<JUXCustomCheckBox>(page<ZELRetransmitCfg>(dialog), "resend")->setChecked(false);
    }

    void expectStoredDefaults()
    {
        // The counterparts of the edits above, with at least one setting from each of the five
        // pages, so a single page that stored too early is noticed. dropFrame is the box behind
        // GetAutoLostPacketConfig.
        EXPECT_EQ(cfg()->GetUserLevel(), 0);
        EXPECT_TRUE(cfg()->GetAutoScanNewDev());
        EXPECT_EQ(cfg()->GetImgSavePreFileName(), "Image_");
        EXPECT_TRUE(cfg()->GetAutoLostPacketConfig());
        EXPECT_EQ(cfg()->GetSDKBufferSize(), 1);
        EXPECT_TRUE(cfg()->GetResendIsChecked());
    }
};

TEST_F(OptionsDialog, OpensOnTheRequestedPageAndOnGeneralForAnyOtherIndex)
{
    const struct {
        int page;
        // Indexes 0 to 4 map to themselves; 7 lies past the last page and -1 before the first, and
        // both fall back to row 0.
        int row;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {7, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        auto dialog = open(c.page);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(list(dialog.get())->currentRow(), c.row);
        EXPECT_EQ(stack(dialog.get())->currentIndex(), c.row);
    }

    auto dialog = open(3);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->TitleText(), "Setting");
    // 720 x 520 unless the texts in the fonts at hand need more; never resizable.
    EXPECT_GE(dialog->width(), 720);
    EXPECT_GE(dialog->height(), 520);
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    const QStringList rows = {"     General", "     Recording", "     Network", "     Buffer", "     Packet Resend"};
    ASSERT_EQ(list(dialog.get())->count(), rows.size());
    dialog->show();
    for (int i = 0; i < rows.size(); ++i) {
        QListWidgetItem* item = list(dialog.get())->item(i);
        EXPECT_EQ(item->text(), rows[i]);
        // Each row is drawn across the list, one below the other.
        const QRect drawn = list(dialog.get())->visualItemRect(item);
        EXPECT_GE(drawn.width(), 110) << i;
        // Rows start 45 pixels apart: row 0 at 0 and row 4 at 180, measured from the top of the
        // list's viewport.
        EXPECT_EQ(drawn.top(), i * 45) << i;
    }
    // The stack holds the pages in list order.
    QStackedWidget* pages = stack(dialog.get());
    ASSERT_EQ(pages->count(), 5);
    EXPECT_NE(dynamic_cast<QGeneralCfgWidget*>(pages->widget(0)), nullptr);
    EXPECT_NE(dynamic_cast<QRecordingCfg*>(pages->widget(1)), nullptr);
    EXPECT_NE(dynamic_cast<QNetworkCfg*>(pages->widget(2)), nullptr);
    EXPECT_NE(dynamic_cast<QBufferCfg*>(pages->widget(3)), nullptr);
    EXPECT_NE(dynamic_cast<ZELRetransmitCfg*>(pages->widget(4)), nullptr);
    EXPECT_NE(button(dialog.get(), "OK"), nullptr);
    EXPECT_NE(button(dialog.get(), "Cancel"), nullptr);
}

TEST_F(OptionsDialog, NoPageCutsALabelOrValueShortInAnyMode)
{
    // Continuous capturing with neither capture mode chosen shows both capture blocks.
    for (int saveMode : {0, 1}) {
        // The settings have to be in place before open, because the pages take their values from
        // them while they are built.
        cfg()->SetSaveMode(saveMode);
        cfg()->SetImgSaveMode(7);
        auto dialog = open(0);
        ASSERT_NE(dialog, nullptr);
        dialog->show();
        for (int row = 0; row < 5; ++row) {
            list(dialog.get())->setCurrentRow(row);
            QWidget* shown = stack(dialog.get())->currentWidget();
            // Switching the page can leave layout work queued. Handling it first gives the widgets
            // their final widths; without it the comparison could use stale geometry.
            QApplication::processEvents();
            for (QWidget* w : shown->findChildren<QWidget*>()) {
                // Labels, buttons, spin boxes and combo boxes are the kinds checked for cut text.
                // Hidden ones are skipped as they may not have been laid out, and word-wrapped
                // labels because they answer a narrow width with more lines.
                const bool holdsText = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)
                    || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w);
                if (!holdsText || !w->isVisible() || (qobject_cast<QLabel*>(w) && qobject_cast<QLabel*>(w)->wordWrap()))
                    continue;
                EXPECT_GE(w->width(), w->minimumSizeHint().width())
                    << "save mode " << saveMode << ", page " << row << ": " << w->metaObject()->className() << " "
                    << w->objectName().toStdString();
            }
        }
    }
}

TEST_F(OptionsDialog, ChoosingARowShowsItsPageAndKeepsUnsavedEdits)
{
    auto dialog = open(0);
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    // The pointer is kept across the page changes, so checking it at the end also requires that
    // the page keeps its widgets instead of building them anew.
    auto* expert = named<JUXCustomRadioButton>(page<QGeneralCfgWidget>(dialog.get()), "expert");
    expert->click();

    list(dialog.get())->setCurrentRow(3);
    EXPECT_TRUE(page<QBufferCfg>(dialog.get())->isVisible());
    EXPECT_FALSE(page<QGeneralCfgWidget>(dialog.get())->isVisible());
    auto* buffers = named<JUXCustomSpinBox>(page<QBufferCfg>(dialog.get()), "sdkBuffers");
    buffers->setValue(9);

    list(dialog.get())->setCurrentRow(1);
    list(dialog.get())->setCurrentRow(0);
    EXPECT_TRUE(page<QGeneralCfgWidget>(dialog.get())->isVisible());
    EXPECT_TRUE(expert->isChecked());
    list(dialog.get())->setCurrentRow(3);
    EXPECT_EQ(buffers->value(), 9);
    EXPECT_EQ(cfg()->GetSDKBufferSize(), 1);
}

TEST_F(OptionsDialog, OkStoresEveryPageAndRewritesTheWholeFile)
{
    // A file holding few keys: OK writes all of them back, not only the pages' keys.
    {
        // The inner block closes the file, and so flushes it, before the settings are read from
        // it.
        QFile file(QLocalCfg::FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[View]\nFrameShowFlage=2\n[ResendPackage]\nIsChecked=true\n");
    }
    ASSERT_EQ(cfg()->GetFrameShowFlage(), 2);
    // OK is refused while the chosen folder does not exist, so it is created before the edit that
    // names it.
    QDir().mkpath(tempPath("pictures"));
    auto dialog = open(2);
    ASSERT_NE(dialog, nullptr);
    editEveryPage(dialog.get());
    named<JUXCustomFolderSelectWidget>(page<QRecordingCfg>(dialog.get()), "folder")->setText(tempPath("pictures"));

    // The central window runs the dialog with exec and reads 1 as accepted.
    responder.setHandler([&](const JUXCustomBoxRecord& record, QDialog* box) {
        // exec would otherwise wait for a user. The responder gets the dialog itself here, clicks
        // OK and hands back the result as the answer of exec; any other box receives its default
        // answer and raises the count.
        if (box == dialog.get()) {
            button(dialog.get(), "OK")->click();
            return box->result();
        }
        return record.defaultAnswer;
    });
    EXPECT_EQ(dialog->exec(false), 1);
    // The one recorded call is the dialog's own exec, so a second would mean that OK brought up a
    // message.
    EXPECT_EQ(responder.count(), 1) << "no message box";

    EXPECT_EQ(cfg()->GetUserLevel(), 1);
    EXPECT_FALSE(cfg()->GetAutoScanNewDev());
    EXPECT_EQ(cfg()->GetOutputFolder(), tempPath("pictures"));
    EXPECT_EQ(cfg()->GetImgSavePreFileName(), "Line_7");
    EXPECT_FALSE(cfg()->GetAutoLostPacketConfig());
    EXPECT_EQ(cfg()->GetSDKBufferSize(), 12);
    EXPECT_FALSE(cfg()->GetResendIsChecked());

    // The total over all groups, not just those of the pages, after starting from a file with two
    // keys. A setting added to the file or taken out of it changes this number.
    EXPECT_EQ(optionstest::storedKeys().size(), 42);
    EXPECT_EQ(optionstest::storedGroup("General").value("UserLevel"), "1");
    EXPECT_EQ(optionstest::storedGroup("Buffers").value("SDKBufferSize"), "12");
    EXPECT_EQ(optionstest::storedGroup("ResendPackage").value("IsChecked"), "false");
    EXPECT_EQ(optionstest::storedGroup("View").value("FrameShowFlage"), "2");
}

TEST_F(OptionsDialog, CancelStoresNothing)
{
    cfg()->Save();
    const QByteArray before = optionstest::settingsFile();
    auto dialog = open(0);
    ASSERT_NE(dialog, nullptr);
    editEveryPage(dialog.get());

    button(dialog.get(), "Cancel")->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    expectStoredDefaults();
    EXPECT_EQ(optionstest::settingsFile(), before);
}

TEST_F(OptionsDialog, OkWithAMissingSavingFolderIsRefusedUntilTheFolderExists)
{
    cfg()->Save();
    const QByteArray before = optionstest::settingsFile();
    auto dialog = open(4);
    ASSERT_NE(dialog, nullptr);
    editEveryPage(dialog.get());
    auto* folder = named<JUXCustomFolderSelectWidget>(page<QRecordingCfg>(dialog.get()), "folder");
    folder->setText(tempPath("missing"));

    button(dialog.get(), "OK")->click();
    ASSERT_EQ(responder.count(), 1);
    EXPECT_EQ(responder.last().text, kMissingFolderText);
    EXPECT_EQ(responder.last().iconStyle, 3);
    EXPECT_TRUE(responder.last().parent.data() == page<QRecordingCfg>(dialog.get()));
    // The dialog runs without exec here, so its result is still the initial 0. Rejected has the
    // same value, hence this only rules out that it was accepted.
    EXPECT_EQ(dialog->result(), 0);
    // Nothing may be stored by halves: General comes before Recording in the stack, yet its level
    // has to stay 0 when the folder is refused.
    expectStoredDefaults();
    EXPECT_EQ(optionstest::settingsFile(), before);
    // Every edit is still there for the user to correct or cancel.
    EXPECT_TRUE(named<JUXCustomRadioButton>(page<QGeneralCfgWidget>(dialog.get()), "expert")->isChecked());
    EXPECT_EQ(named<JUXCustomSpinBox>(page<QBufferCfg>(dialog.get()), "sdkBuffers")->value(), 12);
    EXPECT_EQ(folder->text(), tempPath("missing"));

    // The same dialog is used again with nothing but the folder created, so the second OK stores
    // the earlier edits, and the count staying at 1 shows that no further message came.
    ASSERT_TRUE(QDir().mkpath(tempPath("missing")));
    button(dialog.get(), "OK")->click();
    EXPECT_EQ(responder.count(), 1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(cfg()->GetUserLevel(), 1);
    EXPECT_EQ(cfg()->GetOutputFolder(), tempPath("missing"));
    EXPECT_NE(optionstest::settingsFile(), before);
}

TEST_F(OptionsDialog, LanguageChangeRetranslatesTheDialogAndThePagesThatFollowIt)
{
    auto dialog = open(0);
    ASSERT_NE(dialog, nullptr);
    {
        optionstest::MarkingTranslator translator;
        // Qt posts the language change to the windows, so the events have to be handled before the
        // new texts can be read.
        QApplication::processEvents();

        EXPECT_EQ(dialog->TitleText(), "[QOptionsWidget]Setting");
        const QStringList rows = {"General", "Recording", "Network", "Buffer", "Packet Resend"};
        // The marker follows the five spaces, so the indent stands outside the translated text:
        // row 0 reads five spaces, then [QOptionsWidget]General.
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_EQ(list(dialog.get())->item(i)->text(), "     [QOptionsWidget]" + rows[i]);
        EXPECT_NE(button(dialog.get(), "[QOptionsWidget]OK"), nullptr);
        EXPECT_NE(button(dialog.get(), "[QOptionsWidget]Cancel"), nullptr);

        EXPECT_EQ(named<JUXCustomRadioButton>(page<QGeneralCfgWidget>(dialog.get()), "guru")->text(),
                  "[QGeneralCfgWidget]Guru");
        EXPECT_EQ(page<QBufferCfg>(dialog.get())->findChild<JUXCustomGroupBox*>()->title(),
                  "[QBufferCfg]Buffers for Getting Stream");
        EXPECT_EQ(named<JUXCustomCheckBox>(page<QNetworkCfg>(dialog.get()), "autoCheckNetwork")->text(),
                  "[QNetworkCfg]Automatic Network Detection");
        // These two pages keep the language they were built in.
        EXPECT_EQ(named<JUXCustomRadioButton>(page<QRecordingCfg>(dialog.get()), "recording")->text(), "Recording");
        bool resendLabelFound = false;
        for (QLabel* label : page<ZELRetransmitCfg>(dialog.get())->findChildren<QLabel*>())
            resendLabelFound = resendLabelFound || label->text() == "Enable Packet Resend Function";
        EXPECT_TRUE(resendLabelFound);
    }
    EXPECT_EQ(list(dialog.get())->item(4)->text(), "     Packet Resend");
}

TEST_F(OptionsDialog, GeneralPageShowsTheStoredUserLevelAndStoresTheChosenOne)
{
    const struct {
        int stored;
        const char* checked;  // null: none
    } loads[] = {{0, "guru"}, {1, "expert"}, {2, "beginner"}, {5, nullptr}, {-1, nullptr}};
    // Each pass builds a bare page, whose constructor reads the settings, so no dialog or Init
    // call is needed. The three buttons are compared one by one: for level 1 expert is checked and
    // the other two are not; for 5 and -1 none is.
    for (const auto& c : loads) {
        SCOPED_TRACE(c.stored);
        cfg()->SetUserLevel(c.stored);
        QGeneralCfgWidget page;
        for (const char* name : {"guru", "expert", "beginner"})
            EXPECT_EQ(named<JUXCustomRadioButton>(&page, name)->isChecked(), c.checked && qstrcmp(name, c.checked) == 0)
                << name;
        // OK without touching the page: an unknown level becomes Beginner.
        page.SaveToCfg();
        EXPECT_EQ(cfg()->GetUserLevel(), c.checked ? c.stored : 2);
    }

    const struct {
        const char* click;
        int stored;
    } saves[] = {{"guru", 0}, {"expert", 1}, {"beginner", 2}};
    for (const auto& c : saves) {
        SCOPED_TRACE(c.click);
        // Starting from 5 leaves all three buttons unchecked, so the click is a real change in
        // each case, guru included.
        cfg()->SetUserLevel(5);
        QGeneralCfgWidget page;
        named<JUXCustomRadioButton>(&page, c.click)->click();
        page.SaveToCfg();
        EXPECT_EQ(cfg()->GetUserLevel(), c.stored);
    }

    for (bool autoScan : {false, true}) {
        cfg()->SetAutoScanNewDev(autoScan);
        QGeneralCfgWidget page;
        auto* box = named<JUXCustomCheckBox>(&page, "autoRefresh");
        EXPECT_EQ(box->isChecked(), autoScan);
        box->click();
        page.SaveToCfg();
        EXPECT_EQ(cfg()->GetAutoScanNewDev(), !autoScan);
    }
}

TEST_F(OptionsDialog, BufferPageClampsStoredCountsIntoItsRanges)
{
    // The shown values give the ranges 1 to 30 and 1 to 200. A stored 50 and 250 come up as 30 and
    // 200, 0 and -4 both as 1, and 7 and 120 pass unchanged.
    const struct {
        int sdkStored, saveStored, sdkShown, saveShown;
    } cases[] = {{50, 250, 30, 200}, {0, -4, 1, 1}, {7, 120, 7, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sdkStored);
        cfg()->SetSDKBufferSize(c.sdkStored);
        cfg()->SetImgSaveBufferSize(c.saveStored);
        QBufferCfg page;
        EXPECT_EQ(named<JUXCustomSpinBox>(&page, "sdkBuffers")->value(), c.sdkShown);
        EXPECT_EQ(named<JUXCustomSpinBox>(&page, "saveBuffers")->value(), c.saveShown);
        // No edit was made, yet saving writes the clamped numbers back, so values out of range are
        // corrected by the first OK.
        page.SaveToCfg();
        EXPECT_EQ(cfg()->GetSDKBufferSize(), c.sdkShown);
        EXPECT_EQ(cfg()->GetImgSaveBufferSize(), c.saveShown);
    }
}

TEST_F(OptionsDialog, PacketResendPageKeepsItsControlsUsableWhenSwitchedOff)
{
    cfg()->SetResendIsChecked(true);
    cfg()->SetResendPercent(37);
    cfg()->SetResendTime(5000);
    ZELRetransmitCfg page;
    auto* resend = named<JUXCustomCheckBox>(&page, "resend");
    auto* percent = named<QIntegerParamSetCtrl>(&page, "resendPercent");
    auto* time = named<JUXCustomSpinBox>(&page, "resendTime");
    EXPECT_TRUE(resend->isChecked());
    EXPECT_EQ(percent->GetValue(), 37);
    EXPECT_EQ(time->value(), 1000);

    // The click switches resending off. Percentage and time stay editable and are stored all the
    // same, so switching off does not discard them.
    resend->click();
    EXPECT_TRUE(percent->isEnabled());
    EXPECT_TRUE(time->isEnabled());
    optionstest::commit(percent, 120);  // above the range: the control keeps to 100
    time->setValue(80);
    page.SaveToCfg();
    EXPECT_FALSE(cfg()->GetResendIsChecked());
    EXPECT_EQ(cfg()->GetResendPercent(), 100);
    EXPECT_EQ(cfg()->GetResendTime(), 80);
}

TEST_F(OptionsDialog, PageInitBuildsTheControlsAgainFromTheStoredValues)
{
    QGeneralCfgWidget general;
    QBufferCfg buffer;
    QNetworkCfg network;
    QRecordingCfg recording;
    // Counts every widget below the page, not just radio buttons, as the base for finding controls
    // left over from the first build.
    const int radios = general.findChildren<QWidget*>().size();
    const int recordingControls = recording.findChildren<QWidget*>().size();
    named<JUXCustomSpinBox>(&buffer, "sdkBuffers")->setValue(20);

    cfg()->SetUserLevel(1);
    cfg()->SetSDKBufferSize(4);
    cfg()->SetAutoCheckNetwork(false);
    cfg()->SetImgSavePreFileName(QStringLiteral("Again"));
    ASSERT_TRUE(general.Init());
    ASSERT_TRUE(buffer.Init());
    ASSERT_TRUE(network.Init());
    ASSERT_TRUE(recording.Init());

    // No events are handled between Init and the count, so old controls that were still children
    // awaiting deferred deletion would raise it.
    EXPECT_EQ(general.findChildren<QWidget*>().size(), radios);
    EXPECT_EQ(recording.findChildren<QWidget*>().size(), recordingControls);
    EXPECT_TRUE(named<JUXCustomRadioButton>(&general, "expert")->isChecked());
    EXPECT_EQ(named<JUXCustomSpinBox>(&buffer, "sdkBuffers")->value(), 4);
    EXPECT_FALSE(named<JUXCustomCheckBox>(&network, "autoCheckNetwork")->isChecked());
    EXPECT_EQ(named<JUXCustomLineEdit>(&recording, "prefix")->text(), "Again");
}

}  // namespace
