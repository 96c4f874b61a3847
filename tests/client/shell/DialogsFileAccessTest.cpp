// The camera file access dialog against a simulated camera's file storage, with the
// camera's feature panel for the entries, the library's file dialog seam for the paths and
// the control kit's test responder for the progress window and the result boxes.
#include "FeatureCameraFixture.h"
#include "StarTranslator.h"

#include "JUXCustomComboBoxes.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomSaveDoneHintDlg.h"
#include "JUXCustomTestResponder.h"
#include "JUXCustomTitleBar.h"
#include "ZELFileAccessDialog.h"
#include "ZELFileAccessProgress.h"
#include "ZELFileAccessThread.h"
#include "ZELInterface.h"
#include "ZELProgressDialog.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

#include <functional>

namespace {

using dorvtest::StarTranslator;

// Makes test bytes that look random but depend on size and seed alone, so a failing run can be
// repeated. The 32-bit state wraps around by design, and the top byte is taken because the low
// bits of such a generator repeat after a short cycle.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    quint32 state = quint32(seed) * 2654435761u + 1u;
    for (int i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

// A short write counts as a failure. The file is closed when the function returns, so the caller
// finds the bytes on disk.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array, so callers compare with contents that
// are not empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs whole transfers without a user. A button click asks the file dialog hook for a path and
// gets answer; the box handler then plays the progress window, and the closing message or hint
// ends up in shown. transfer() ties these together, and the tests read the outcome with
// lastResult().
class DialogsFileAccessTest : public featuretest::FeatureCameraTest
{
protected:
    void SetUp() override
    {
        featuretest::FeatureCameraTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(open(kCamera, gige), nullptr);
        // The entries come from the camera's feature panel, so the camera must be open and its
        // panel bound before a dialog is made.
        ASSERT_NE(boundPanel(kCamera), nullptr);
        responder = std::make_unique<JUXCustomTestResponder>();
        responder->setHandler([this](const JUXCustomBoxRecord& record, QDialog* box) {
            // Recorded before the box is played, so the list follows the order in which the boxes
            // opened.
            shown.append(record);
            if (auto* progress = qobject_cast<ZELProgressDialog*>(box)) {
                // Plays the modal run: waits for the copy, takes one progress reading after
                // the copy and before its end signal, then waits for the end signal to close
                // the window.
                auto* owner = qobject_cast<ZELFileAccessDialog*>(progress->parent());
                EXPECT_NE(owner, nullptr);
                // Waiting here blocks the thread of the window, so the worker's end signal cannot
                // be handled yet. The copy is complete while the dialog still believes it is
                // running, which gives the progress reading a fixed moment.
                EXPECT_TRUE(owner->Worker()->wait(20000 * dorvtest::waitScale()));
                // The copy stands in a .part file at this moment, and taking over the target's
                // name is still to come. Removing it makes that last step fail.
                if (dropCopy) {
                    // The copy vanishes beside the target before it can replace it.
                    for (const QString& part : QDir(tempPath("")).entryList({"*.part"}, QDir::Files))
                        QFile::remove(tempPath(part));
                }
                EXPECT_TRUE(owner->ProgressTimer()->isActive());
                // Called by name instead of waiting for the timer, so there is exactly one reading
                // per transfer and it shows the finished count.
                QMetaObject::invokeMethod(owner, "OnProgressTimer");
                progressSeen << progress->BytesText() + " | " + progress->PercentText();
                // Events run again from here. The pending end signal is delivered and accepts the
                // progress window, whose result is then handed back as if it had been run modally.
                EXPECT_TRUE(dorvtest::waitUntil([progress] { return progress->result() == QDialog::Accepted; }, 10000));
                return progress->result();
            }
            // The hint's texts are copied now, as the box need not exist any more when the test
            // looks at them.
            if (auto* hint = qobject_cast<JUXCustomSaveDoneHintDlg*>(box)) {
                hintLink = hint->LinkArgument();
                hintFolder = hint->LinkFolder();
                hintText = hint->MsgText();
            }
            return record.defaultAnswer;
        });
        // Replaces the system's file dialog: what was asked for is kept for the checks, and answer
        // is returned as the chosen path. An empty answer means that the user cancelled.
        ZELInterface::setFileDialogHook([this](const ZELInterface::FileDialogRequest& request, QString*) {
            requests.append(request);
            return answer;
        });
    }
    void TearDown() override
    {
        // The hook and the box handler both refer to this object, so both are removed before the
        // fixture goes away.
        ZELInterface::setFileDialogHook({});
        responder.reset();
        featuretest::FeatureCameraTest::TearDown();
    }

    // Presses the button and waits until the copy's result box or hint was shown.
    void transfer(ZELFileAccessDialog& dialog, JUXCustomPushButton* button)
    {
        // Boxes from earlier transfers in the same test lie below this index and must not end the
        // wait.
        const int before = shown.size();
        button->click();
        // The result may be shown during the click or later from the event loop; the search covers
        // both. The progress window is of kind Dialog and does not count as a result.
        ASSERT_TRUE(dorvtest::waitUntil(
            [&] {
                for (int i = before; i < shown.size(); ++i) {
                    if (shown.at(i).kind == JUXCustomBoxRecord::Information ||
                        shown.at(i).kind == JUXCustomBoxRecord::SaveDoneHint)
                        return true;
                }
                return false;
            },
            20000));
    }
    JUXCustomBoxRecord lastResult() const
    {
        // Searches from the newest box back and skips the progress window. When nothing was shown,
        // an empty record comes back and the comparison in the test fails.
        for (int i = shown.size() - 1; i >= 0; --i) {
            if (shown.at(i).kind != JUXCustomBoxRecord::Dialog)
                return shown.at(i);
        }
        return JUXCustomBoxRecord();
    }
    void select(ZELFileAccessDialog& dialog, const char* entry)
    {
        const int index = dialog.EntryCombo()->findText(entry);
        // findText() gives -1 for an unknown entry, and setting that as the index would clear the
        // selection instead of failing.
        ASSERT_GE(index, 0) << entry;
        dialog.EntryCombo()->setCurrentIndex(index);
    }
    // Asks the open camera at each call, so expected names follow a change of its device record.
    QString modelName() const { return QCameraTaskList::GetInstance()->GetCamera(kCamera)->GetModelName(); }
    QString serial() const { return QCameraTaskList::GetInstance()->GetCamera(kCamera)->GetSerialNumber(); }

    // The camera that SetUp() opens; tests derive ids of other cameras from it by adding a number.
    static constexpr int kCamera = 3;
    std::unique_ptr<JUXCustomTestResponder> responder;
    QList<JUXCustomBoxRecord> shown;
    QList<ZELInterface::FileDialogRequest> requests;
    // One text per transfer, with bytes and percent joined by a bar sign.
    QStringList progressSeen;
    QString answer;
    QString hintLink, hintFolder, hintText;
    // Set by a test to lose the finished copy just before it would replace the target.
    bool dropCopy = false;
};

TEST_F(DialogsFileAccessTest, ListsTheCamerasFileEntries)
{
    ZELFileAccessDialog dialog(kCamera);
    EXPECT_EQ(dialog.TitleText(), "File Access");
    QStringList entries;
    for (int i = 0; i < dialog.EntryCombo()->count(); ++i)
        entries << dialog.EntryCombo()->itemText(i);
    EXPECT_EQ(entries, (QStringList{"UserSet1", "UserSet2", "UserData"}));
    EXPECT_EQ(dialog.EntryCombo()->currentText(), "UserSet1");
    EXPECT_TRUE(dialog.ImportButton()->isEnabled());
    EXPECT_TRUE(dialog.ExportButton()->isEnabled());

    // A camera that is not open has no entries: both buttons are off, the dialog still opens.
    ZELFileAccessDialog other(kCamera + 1);
    EXPECT_EQ(other.EntryCombo()->count(), 0);
    EXPECT_FALSE(other.ImportButton()->isEnabled());
    EXPECT_FALSE(other.ExportButton()->isEnabled());
    // click() on a disabled button does nothing, so no path is asked for.
    other.ExportButton()->click();
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(DialogsFileAccessTest, ExportAndImportRoundTripKeepTheBytes)
{
    ZELFileAccessDialog dialog(kCamera);
    select(dialog, "UserData");
    // The same bytes go into the camera and come out under another name; comparing the two files
    // covers both directions at once.
    const QByteArray bytes = pattern(5000, 1);
    ASSERT_TRUE(writeFile(tempPath("in.yvf"), bytes));

    answer = tempPath("in.yvf");
    transfer(dialog, dialog.ImportButton());
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.last().kind, ZELInterface::FileDialogKind::Open);
    EXPECT_EQ(requests.last().caption, "Select File.");
    EXPECT_EQ(requests.last().filter, "FileAccess File(*.yvf)");
    EXPECT_EQ(lastResult().kind, JUXCustomBoxRecord::Information);
    EXPECT_EQ(lastResult().text, "Imported.");
    EXPECT_EQ(lastResult().title, "Prompt");
    ASSERT_NE(dialog.ProgressDialog(), nullptr);
    // The progress window stays with the dialog after the copy, so its mode and title can still be
    // read. The next transfer switches them to export.
    EXPECT_TRUE(dialog.ProgressDialog()->IsImportMode());
    EXPECT_EQ(dialog.ProgressDialog()->TitleText(), "Import Progress");
    EXPECT_EQ(progressSeen.last(), "5000/5000 bytes imported... | 100%");
    // The timer that was active during the copy has to stop with it.
    EXPECT_FALSE(dialog.ProgressTimer()->isActive());

    // Out again, under a name without the extension: the local copy gets ".yvf".
    answer = tempPath("out");
    transfer(dialog, dialog.ExportButton());
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.last().kind, ZELInterface::FileDialogKind::Save);
    EXPECT_EQ(requests.last().startPath,
              ZELInterface::lastDirectory() + "/" + QString("%1_%2_UserData").arg(modelName(), serial()));
    EXPECT_EQ(lastResult().kind, JUXCustomBoxRecord::SaveDoneHint);
    EXPECT_EQ(hintText, "Exported.");
    // The extension is added before the copy starts to matter to anyone: the hint, the link and
    // the file on disk all carry the completed name.
    EXPECT_EQ(dialog.FilePath(), tempPath("out.yvf"));
    EXPECT_EQ(hintLink, "/select," + tempPath("out.yvf"));
    // Compared as folders, since a slash at the end of one path would make equal folders differ as
    // text.
    EXPECT_EQ(QDir(hintFolder), QDir(tempPath("")));
    EXPECT_EQ(readFile(tempPath("out.yvf")), bytes);
    EXPECT_EQ(dialog.ProgressDialog()->TitleText(), "Export Progress");
    EXPECT_EQ(progressSeen.last(), "5000/5000 bytes exported... | 100%");
    // Nothing else is left beside the export.
    EXPECT_EQ(QDir(tempPath("")).entryList({"out*"}, QDir::Files), QStringList{"out.yvf"});
}

TEST_F(DialogsFileAccessTest, AFailedCopyIsReportedAndLeavesAnEarlierFileAlone)
{
    ZELFileAccessDialog dialog(kCamera);
    select(dialog, "UserData");
    const QByteArray earlier = pattern(300, 2);
    ASSERT_TRUE(writeFile(tempPath("kept.yvf"), earlier));

    // The first read from the camera fails, so the export ends before it has a complete copy.
    WOXSIM_FailNextCall("WOX_CC_FileAccessRead", 0x80000106u);
    answer = tempPath("kept.yvf");
    transfer(dialog, dialog.ExportButton());
    EXPECT_EQ(lastResult().kind, JUXCustomBoxRecord::Information);
    EXPECT_EQ(lastResult().title, "Prompt");
    EXPECT_EQ(lastResult().text, "Fail to export.\r\n\r\nSDK Error:(Error Code : 0x80000106)");
    EXPECT_EQ(readFile(tempPath("kept.yvf")), earlier);
    // The partial copy is cleaned up as well, so the earlier file is alone under its name.
    EXPECT_EQ(QDir(tempPath("")).entryList({"kept*"}, QDir::Files), QStringList{"kept.yvf"});

    // The camera refuses a file larger than its storage.
    ASSERT_TRUE(writeFile(tempPath("big.yvf"), pattern(1024 * 1024, 3)));
    answer = tempPath("big.yvf");
    transfer(dialog, dialog.ImportButton());
    EXPECT_EQ(lastResult().kind, JUXCustomBoxRecord::Information);
    // The start of the message is fixed; the code after it is the camera's own and is left open.
    EXPECT_TRUE(lastResult().text.startsWith("Fail to import.\r\n\r\nSDK Error:(Error Code : 0x"))
        << qPrintable(lastResult().text);
}

// The copy replaces the earlier file in one step: when it cannot, the earlier file is still
// there, whole.
TEST_F(DialogsFileAccessTest, ACopyThatCannotReplaceTheTargetLeavesTheEarlierFile)
{
    ZELFileAccessDialog dialog(kCamera);
    select(dialog, "UserData");
    const QByteArray earlier = pattern(300, 4);
    ASSERT_TRUE(writeFile(tempPath("earlier.yvf"), earlier));
    // Here the camera delivers all its bytes and the failure comes at the replacing step, unlike a
    // failed read, where no whole copy exists.
    dropCopy = true;
    answer = tempPath("earlier.yvf");
    transfer(dialog, dialog.ExportButton());
    EXPECT_EQ(lastResult().kind, JUXCustomBoxRecord::Information);
    EXPECT_TRUE(lastResult().text.startsWith("Fail to export.\r\n")) << qPrintable(lastResult().text);
    EXPECT_EQ(readFile(tempPath("earlier.yvf")), earlier);
}

TEST_F(DialogsFileAccessTest, ALocalPathThatCannotBeWrittenFails)
{
    ZELFileAccessDialog dialog(kCamera);
    select(dialog, "UserData");
    // A folder that is a file: nobody, not even root, can create anything in it.
    ASSERT_TRUE(writeFile(tempPath("plain"), "x"));
    // The parent in this path is the plain file written above, so the export file cannot be
    // created.
    answer = tempPath("plain") + "/export.yvf";
    transfer(dialog, dialog.ExportButton());
    EXPECT_EQ(lastResult().kind, JUXCustomBoxRecord::Information);
    EXPECT_TRUE(lastResult().text.startsWith("Fail to export.\r\n")) << qPrintable(lastResult().text);
    // The file standing in the way must not be replaced or emptied by the attempt.
    EXPECT_EQ(readFile(tempPath("plain")), QByteArray("x"));
}

TEST_F(DialogsFileAccessTest, CancelledFileDialogsDoNothing)
{
    ZELFileAccessDialog dialog(kCamera);
    answer.clear();
    dialog.ExportButton()->click();
    dialog.ImportButton()->click();
    // Both buttons asked for a path, which shows that the empty answer stopped them and not a
    // disabled button.
    EXPECT_EQ(requests.size(), 2);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(dialog.Worker()->isRunning());
    // The progress window is created for the first copy, so it does not exist as long as none was
    // started.
    EXPECT_EQ(dialog.ProgressDialog(), nullptr);
}

TEST_F(DialogsFileAccessTest, ProposedNameKeepsCameraTextsOutOfThePath)
{
    ZELFileAccessDialog dialog(kCamera);
    select(dialog, "UserSet2");
    EXPECT_EQ(dialog.ProposedExportName(), QString("%1_%2_UserSet2").arg(modelName(), serial()));
    // A model name with separators in it stays one file name in the chosen folder.
    CameraDeviceInfo info = QCameraTaskList::GetInstance()->GetCamera(kCamera)->GetDeviceInfo();
    // The text is far shorter than the field, and strncpy() fills the rest with zeros, so the name
    // stays terminated.
    std::strncpy(info.SpecialInfo.stGigEInfo.chModelName, "../a/b:c", sizeof info.SpecialInfo.stGigEInfo.chModelName);
    // Puts the changed record back into the open camera, from which the proposed name is built
    // anew at each call.
    QCameraTaskList::GetInstance()->GetCamera(kCamera)->SetDeviceInfo(kCamera, info);
    const QString name = dialog.ProposedExportName();
    // Without a slash, the ".." in the model name cannot lead out of the chosen folder, and a
    // colon has a meaning of its own in Windows paths.
    EXPECT_FALSE(name.contains('/')) << qPrintable(name);
    EXPECT_FALSE(name.contains(':')) << qPrintable(name);
}

TEST_F(DialogsFileAccessTest, ClosesWhenItsCamerasRenderCellGoes)
{
    ZELFileAccessDialog dialog(kCamera);
    dialog.show();
    int other = kCamera + 7;
    // The message carries the camera id by pointer. This one is right in kind but names another
    // camera, so the dialog must stay.
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_RENDER_CELL_REMOVED, &other);
    EXPECT_TRUE(dialog.isVisible());
    int mine = kCamera;
    // The reverse case: the dialog's own camera, but a message that does not concern it.
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_SELECTION_CHANGED, &mine);
    EXPECT_TRUE(dialog.isVisible());
    // Fetches the render cell first so that there is one to remove; removing it is what sends the
    // message the dialog reacts to.
    COMMONINTERFACE::getRenderWidget(kCamera);
    COMMONINTERFACE::removeRenderWidget(kCamera);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
}

TEST_F(DialogsFileAccessTest, ProgressWindowTextsAndBar)
{
    ZELProgressDialog progress(false);
    EXPECT_EQ(progress.TitleText(), "Export Progress");
    EXPECT_EQ(progress.size(), QSize(350, 120));
    EXPECT_EQ(progress.BytesText(), "0/0 bytes exported...");
    EXPECT_EQ(progress.PercentText(), "0%");

    // A total of 0 leaves everything at nothing done.
    progress.SetTotal(0);
    // With no total there is nothing to divide by, and the value is not shown either, so the text
    // does not become "5/0".
    progress.SetValue(5);
    EXPECT_EQ(progress.BytesText(), "0/0 bytes exported...");
    EXPECT_EQ(progress.PercentText(), "0%");

    // The percentage is rounded down: 1 of 3 gives 33, and 2999999 of 3000000 gives 99, so 100% is
    // shown for a finished copy and not shortly before.
    const struct {
        quint32 total;
        quint32 done;
        const char* bytes;
        const char* percent;
    } cases[] = {
        {3, 1, "1/3 bytes exported...", "33%"},
        {1000, 500, "500/1000 bytes exported...", "50%"},
        {262144, 262144, "262144/262144 bytes exported...", "100%"},
        {3000000, 2999999, "2999999/3000000 bytes exported...", "99%"},
    };
    for (const auto& c : cases) {
        progress.SetTotal(c.total);
        // A new total also resets the bytes done, so the window can be used for one case after
        // another.
        EXPECT_EQ(progress.BytesText(), QString("0/%1 bytes exported...").arg(c.total));
        progress.SetValue(c.done);
        EXPECT_EQ(progress.BytesText(), c.bytes);
        EXPECT_EQ(progress.PercentText(), c.percent);
    }

    progress.SetMode(true);
    EXPECT_EQ(progress.TitleText(), "Import Progress");
    // Changing the mode starts from nothing: the total of the last case is gone from the text and
    // from the bar.
    EXPECT_EQ(progress.BytesText(), "0/0 bytes imported...");
    EXPECT_EQ(progress.PercentText(), "0%");
    EXPECT_EQ(progress.Bar()->maximum(), 0);

    // The user cannot close the window while the copy runs.
    progress.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent() delivers the key at once, without needing focus or an active window.
    QCoreApplication::sendEvent(&progress, &escape);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_FALSE(progress.GetCloseBtn()->isVisibleTo(&progress));

    // The bar: half done fills the left half in the bar colour, the rest stays grey.
    ZELFileAccessProgress bar;
    bar.resize(200, 25);
    bar.setRange(0, 1000);
    bar.setValue(500);
    const QImage image = bar.grab().toImage();
    // At 500 of 1000 the fill covers 100 of the 200 pixels. The samples at x = 20 and x = 180 lie
    // well inside either half, and y = 12 is the middle of the height.
    EXPECT_EQ(image.pixelColor(20, 12), QColor(119, 119, 112));
    EXPECT_EQ(image.pixelColor(180, 12), QColor(0xE5, 0xE5, 0xE5));
    bar.setRange(0, 0);
    // An empty range draws no fill at all, where a stock progress bar would show its busy state.
    EXPECT_EQ(bar.grab().toImage().pixelColor(20, 12), QColor(0xE5, 0xE5, 0xE5));
    // The total does not fit in 32 bits and neither does the product 2000000000 * 350, so this
    // needs 64-bit arithmetic. Half of 350 is 175.
    EXPECT_EQ(ZELFileAccessProgress::FilledWidth(2000000000, 4000000000LL, 350), 175);
    // A total of 0 gives an empty bar instead of a division by zero.
    EXPECT_EQ(ZELFileAccessProgress::FilledWidth(5, 0, 350), 0);
}

TEST_F(DialogsFileAccessTest, LanguageSwitchRetranslatesTheTexts)
{
    ZELFileAccessDialog dialog(kCamera);
    ZELProgressDialog progress(true);
    // The last text is translated with its placeholders still in it and filled in afterwards, so
    // the star follows the finished sentence.
    StarTranslator translator({"File Access", "Device Feature", "Import", "Export", "Import Progress",
                               "%1/%2 bytes imported..."});
    QCoreApplication::installTranslator(&translator);
    // Delivers the language change that Qt has posted to both windows; before this they still show
    // the old texts.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.TitleText(), "File Access*");
    EXPECT_EQ(dialog.ImportButton()->text(), "Import*");
    EXPECT_EQ(dialog.ExportButton()->text(), "Export*");
    EXPECT_EQ(progress.TitleText(), "Import Progress*");
    EXPECT_EQ(progress.BytesText(), "0/0 bytes imported...*");
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
}

}  // namespace
