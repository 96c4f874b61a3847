// The feature import/export window on simulated cameras: table, export of the checked
// cameras with the end hint, and import that reports a model mismatch in its row.
#include "JUXCustomAdaptiveStringWidget.h"
#include "FeatureSim.h"
#include "MainWidget.h"
#include "QOperateThread.h"

#include "JUXCustomCheckHeaderView.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomSaveDoneHintDlg.h"
#include "JUXCustomTableWidget.h"
#include "JUXCustomTestResponder.h"
#include "TextFit.h"
#include "QDevFinder.h"
#include "ZELInterface.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableWidgetItem>
#include <QTranslator>

#include <memory>

namespace {

// Opens the real window on the simulated cameras and answers what would wait for a user: a hook
// replies to the file dialogs, and the responder takes the message boxes and records them.
class FeatureWindowTest : public FeatureSimTest
{
protected:
    void TearDown() override
    {
        // The hooks set by the tests refer to their local variables, which are gone by now, so
        // none may remain for the next test.
        ZELInterface::setFileDialogHook(nullptr);
        FeatureSimTest::TearDown();
    }
    // Returns once the given number of cameras is listed and the finder has stopped. Waiting for
    // the rows alone could let a refresh that is still running change the table under the test.
    std::unique_ptr<MainWidget> openWindow(int rows)
    {
        auto w = std::make_unique<MainWidget>();
        EXPECT_TRUE(dorvtest::waitUntil([&] { return w->CountRowsWithCheckBox() == rows; }, 10000));
        dorvtest::waitUntil([&] { return !w->finder()->isRefreshing(); }, 5000);
        return w;
    }
    // Looks the row up by model, as the order of the cameras in the table is not something to rely
    // on. Rows without an item are passed over, and -1 means the model is not listed.
    int rowOfModel(MainWidget& w, const QString& model)
    {
        for (int r = 0; r < w.table()->rowCount(); ++r)
            if (w.table()->item(r, 1) && w.table()->item(r, 1)->text() == model)
                return r;
        return -1;
    }
    // Whether a row's result cell is in view, at least the start of its text.
    static bool resultInView(MainWidget& w, int row)
    {
        const QRect cell = w.table()->visualRect(w.table()->model()->index(row, w.spec().resultColumn));
        const QRect seen = cell.intersected(w.table()->viewport()->rect());
        // The cell's left edge must be visible, together with 60 pixels or the whole cell if it is
        // narrower: a 300-pixel cell needs 60 in view, a 40-pixel cell all 40. A cell fully out of
        // view has an empty intersection and fails on the width.
        return seen.left() == cell.left() && seen.width() >= std::min(cell.width(), 60);
    }
    JUXCustomTestResponder responder;
};

// Exports from all three cameras, then imports one of the files into all three, so that a single
// run covers success, failure by model and the folder carried from one dialog to the next.
TEST_F(FeatureWindowTest, ExportsEveryCheckedCameraAndShowsTheHintOnce)
{
    auto w = openWindow(3);
    // Three cameras are listed, yet the table has ten rows. Cameras must therefore be counted by
    // their check boxes and not by rowCount().
    EXPECT_EQ(w->table()->rowCount(), 10);
    EXPECT_EQ(w->TitleText(), QStringLiteral("Import/Export Features"));
    EXPECT_FALSE(w->exportButton()->isEnabled());
    // Acts as a click on the header box, which checks every camera and thereby enables the
    // buttons.
    w->header()->setCheckState(0, Qt::Checked, true);
    EXPECT_EQ(w->CountCheckedRows(), 3);
    EXPECT_TRUE(w->exportButton()->isEnabled());

    const QString folder = tempPath(QStringLiteral("fs"));
    QDir().mkpath(folder);
    QString startedIn;
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest& request, QString*) {
        startedIn = request.startPath;
        return folder;
    });
    w->exportButton()->click();
    // The export runs on worker threads, so the click returns early. The results can be read only
    // when no worker is left and the window is enabled again.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w->runningCount() == 0 && w->isEnabled(); }, 15000));
    // Nothing has been exported yet, so the dialog opens in the user data folder.
    EXPECT_EQ(startedIn, ZELInterface::userDataPath());
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(w->table()->item(r, 6)->text(), QStringLiteral("Exported.")) << r;
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.yvt")}).size(), 3);
    int hints = 0;
    for (const JUXCustomBoxRecord& r : responder.records())
        if (r.kind == JUXCustomBoxRecord::SaveDoneHint) {
            ++hints;
            EXPECT_EQ(r.text, QStringLiteral("Exporting process is over."));
        }
    // The hint belongs to the whole run: three cameras give one hint, not three.
    EXPECT_EQ(hints, 1);
    EXPECT_EQ(w->lastPath(), folder);

    // The import dialog starts where the export went; a file of one model fails on the others.
    const QString file = folder + QStringLiteral("/") + QOperateThread::exportFileName(camera("DV-GM1310M", 0));
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest& request, QString*) {
        startedIn = request.startPath;
        return file;
    });
    // Removes the records of the export, so that only the boxes of the import are counted below.
    responder.clear();
    w->importButton()->click();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w->runningCount() == 0 && w->isEnabled(); }, 15000));
    EXPECT_EQ(startedIn, folder);
    const int mono = rowOfModel(*w, QStringLiteral("DV-GM1310M"));
    const int colour = rowOfModel(*w, QStringLiteral("DV-GC2010C"));
    ASSERT_GE(mono, 0);
    ASSERT_GE(colour, 0);
    EXPECT_EQ(w->table()->item(mono, 6)->text(), QStringLiteral("Imported."));
    EXPECT_EQ(w->table()->item(colour, 6)->text(), QStringLiteral("Failed to import features. Camera models mismatch."));
    EXPECT_EQ(w->table()->item(colour, 6)->foreground().color(), QColor(Qt::red));
    // 0x0100 is Qt::UserRole, so this reads the role two above it, which must not be true on a
    // failed row.
    EXPECT_FALSE(w->table()->item(colour, 6)->data(0x0100 + 2).toBool());
    int overs = 0;
    for (const JUXCustomBoxRecord& r : responder.records())
        if (r.text.contains(QStringLiteral("Importing process is over."))) {
            ++overs;
            EXPECT_EQ(r.title, QStringLiteral("DORV"));
            // The file comes from one model, so of the three checked cameras one succeeds and two
            // fail.
            EXPECT_EQ(r.text, QStringLiteral("Importing process is over.\n2 of 3 cameras failed: their rows say why."));
            EXPECT_EQ(r.iconStyle, JUXCustomAdaptiveStringWidget::HintWarning) << "no completion mark";
        }
    EXPECT_EQ(overs, 1);
}

// The end hint's link is the folder the files went to, as Linux names it: a back-slash in a
// folder's name stays, the link opens that very folder, and where nothing opens folders the
// hint shows that path.
TEST_F(FeatureWindowTest, ExportHintLinksTheFolderTheFilesWentTo)
{
    auto w = openWindow(3);
    w->header()->setCheckState(0, Qt::Checked, true);
    // The back-slash is part of the folder's name here. Code that took it for a separator would
    // produce a different path and fail the comparisons below.
    const QString folder = tempPath(QStringLiteral("Line\\3 features"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return folder; });
    QString argument, opened, shown;
    // Runs while the box is open, which is the time to read the hint: its values are copied into
    // locals because the dialog may be gone when the export has ended. Other boxes fail the cast
    // and just get their default answer.
    responder.setHandler([&](const JUXCustomBoxRecord& record, QDialog* box) {
        if (auto* hint = qobject_cast<JUXCustomSaveDoneHintDlg*>(box)) {
            argument = hint->LinkArgument();
            opened = hint->LinkFolder();
            // Puts the hint into the state it has when no program opens the folder, so that its
            // label can be read without starting one.
            hint->ShowFolderUnopened();
            shown = hint->LinkLabel()->text();
        }
        return record.defaultAnswer;
    });
    w->exportButton()->click();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w->runningCount() == 0 && w->isEnabled(); }, 15000));
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.yvt")}).size(), 3);
    EXPECT_EQ(argument, folder);
    EXPECT_EQ(opened, folder);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\n") + folder)) << shown.toStdString();
}

// Only one camera is checked, so each import either succeeds entirely or fails entirely. The mixed
// result, with the warning mark, belongs to the test of the full export.
TEST_F(FeatureWindowTest, EndOfAnImportShowsTheCompletionMarkOnlyWhenEveryCameraMadeIt)
{
    auto w = openWindow(3);
    const int mono = rowOfModel(*w, QStringLiteral("DV-GM1310M"));
    ASSERT_GE(mono, 0);
    // The box stays checked through the export and both imports, so each of them works on this one
    // camera.
    w->table()->userToggled(mono, 0);
    const QString folder = tempPath(QStringLiteral("fs"));
    QDir().mkpath(folder);
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return folder; });
    w->exportButton()->click();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w->runningCount() == 0 && w->isEnabled(); }, 15000));
    const QString good = folder + QStringLiteral("/") + QOperateThread::exportFileName(camera("DV-GM1310M", 0));
    const QString broken = tempPath(QStringLiteral("broken.yvt"));
    {
        // The inner block closes the file, which writes its content out before the import reads
        // it.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a feature file\n");
    }
    const struct {
        const char* name;
        QString file;
        int icon;
    } cases[] = {
        {"every camera imported", good, JUXCustomAdaptiveStringWidget::HintCompletion},
        {"every camera failed", broken, JUXCustomAdaptiveStringWidget::HintFailure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return c.file; });
        // Without this, the box of the first case would be counted again in the second.
        responder.clear();
        w->importButton()->click();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return w->runningCount() == 0 && w->isEnabled(); }, 15000));
        int overs = 0;
        for (const JUXCustomBoxRecord& r : responder.records())
            if (r.text.startsWith(QStringLiteral("Importing process is over."))) {
                ++overs;
                EXPECT_EQ(r.iconStyle, c.icon);
            }
        EXPECT_EQ(overs, 1);
    }
}

// One camera of three is given a description that cannot be parsed. The failure must stay on its
// own row while the other two are exported, and both the row and the end hint must tell the user.
TEST_F(FeatureWindowTest, FailedExportIsShownOnItsRowInRedWithTheReason)
{
    auto w = openWindow(3);
    w->show();  // at the default width, as the user sees it
    const StructDeviceInfo colour = camera("DV-GC2010C", 0);
    // The length is that of the text, 7 characters. It must be in place before the export starts,
    // as the worker reads the description then.
    ASSERT_EQ(WOXSIM_SetScriptedXml(serialOf(colour), "not xml", 7, 0, true), 0);
    w->header()->setCheckState(0, Qt::Checked, true);
    const QString folder = tempPath(QStringLiteral("fs"));
    QDir().mkpath(folder);
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return folder; });
    w->exportButton()->click();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w->runningCount() == 0 && w->isEnabled(); }, 15000));

    const QString reason = QStringLiteral("Failed to export features. The camera's feature description could not be read.");
    const int failed = rowOfModel(*w, QStringLiteral("DV-GC2010C"));
    ASSERT_GE(failed, 0);
    EXPECT_EQ(w->table()->item(failed, 6)->text(), reason);
    EXPECT_EQ(w->table()->item(failed, 6)->foreground().color(), QColor(Qt::red));
    // The tip repeats the reason below a heading, so the user can also read it there in full.
    EXPECT_EQ(w->table()->detailTip(failed, 6), QStringLiteral("The Reasons of Failure :\r\n") + reason);
    // Whole in its row, not cut off with an ellipsis.
    EXPECT_GE(w->table()->columnWidth(6), w->table()->sizeHintForIndex(w->table()->model()->index(failed, 6)).width());
    for (const char* model : {"DV-GM1310M", "DV-UC2010C"})
        EXPECT_EQ(w->table()->item(rowOfModel(*w, QLatin1String(model)), 6)->text(), QStringLiteral("Exported."))
            << model;
    // Three cameras less the failed one leave two files; a half-written or empty file would make
    // it three.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.yvt")}).size(), 2) << "no file for the failed camera";
    // The table is wider than the window: the results are brought into view.
    EXPECT_TRUE(resultInView(*w, failed));
    // The end says that not every camera made it.
    int hints = 0;
    for (const JUXCustomBoxRecord& r : responder.records())
        if (r.kind == JUXCustomBoxRecord::SaveDoneHint) {
            ++hints;
            EXPECT_EQ(r.text, QStringLiteral("Exporting process is over.\n1 of 3 cameras failed: their rows say why."));
        }
    EXPECT_EQ(hints, 1);
    WOXSIM_SetScriptedXml(serialOf(colour), nullptr, 0, 0, true);
}

// Without a camera the header box stays clear, also when clicked, and nothing can be
// started: no dialog asks for a file that nothing would use.
TEST_F(FeatureWindowTest, WithoutCamerasNothingIsCheckedOrStarted)
{
    const QString ini = tempPath(QStringLiteral("SimCameras.ini"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Cameras]\nCount=0\n");
    file.close();
    // The simulator takes up the new camera list at the reset, so the variable must be set first,
    // and both must happen before the window starts its listing.
    qputenv("DORV_SIM_CAMERAS", ini.toLocal8Bit());
    WOXSIM_Reset();
    auto w = openWindow(0);
    // Waiting for zero rows proves nothing, as a new window has none yet. The Refresh button
    // coming back shows that the listing has really ended.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w->refreshButton()->isEnabled(); }, 10000));
    EXPECT_EQ(w->header()->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(w->importButton()->isEnabled());
    EXPECT_FALSE(w->exportButton()->isEnabled());
    w->header()->setCheckState(0, Qt::Checked, true);  // the user clicks the header box
    EXPECT_EQ(w->header()->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(w->importButton()->isEnabled());
    EXPECT_FALSE(w->exportButton()->isEnabled());
    int asked = 0;
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) {
        ++asked;
        return tempPath(QString());
    });
    // Called directly, because a click on a disabled button does nothing. The handlers themselves
    // must turn the request down before they open a dialog.
    w->OnBtnExport();
    w->OnBtnImport();
    EXPECT_EQ(asked, 0);
}

// An empty path is what a cancelled dialog returns. It must leave no trace: no remembered folder,
// no worker, and a window that can still be closed.
TEST_F(FeatureWindowTest, CancelledDialogStartsNothingAndRefusesNothing)
{
    auto w = openWindow(3);
    w->table()->userToggled(0, 0);
    ZELInterface::setFileDialogHook([](const ZELInterface::FileDialogRequest&, QString*) { return QString(); });
    w->exportButton()->click();
    EXPECT_TRUE(w->lastPath().isEmpty());
    // firstKey() needs a map that is not empty, which the three listed cameras ensure.
    EXPECT_FALSE(w->hasWorker(w->deviceMap().firstKey()));
    QCloseEvent close;
    // sendEvent() delivers the event at once, so the window's decision can be read on the next
    // line. A close event starts out accepted; the check fails only if the window ignores it.
    QCoreApplication::sendEvent(w.get(), &close);
    EXPECT_TRUE(close.isAccepted());
}

// The only checked camera is unplugged, so its row takes the check with it. The header box and the
// buttons must follow, or the user could start an import for no camera.
TEST_F(FeatureWindowTest, CheckedCameraThatDisappearsUpdatesHeaderAndButtons)
{
    auto w = openWindow(3);
    const int usb = rowOfModel(*w, QStringLiteral("DV-UC2010C"));
    ASSERT_GE(usb, 0);
    w->table()->userToggled(usb, 0);
    EXPECT_TRUE(w->importButton()->isEnabled());
    // The record is fetched while the camera is still connected, since the lookup goes through the
    // current device list and would fail afterwards.
    const StructDeviceInfo gone = camera("DV-UC2010C", 0);
    ASSERT_EQ(WOXSIM_PullCable(serialOf(gone)), 0);
    w->OnBtnRefresh();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w->CountRowsWithCheckBox() == 2; }, 10000));
    // The table keeps its ten rows when a camera goes; only the number of rows with a check box
    // falls from 3 to 2.
    EXPECT_EQ(w->table()->rowCount(), 10);
    EXPECT_EQ(w->CountCheckedRows(), 0);
    EXPECT_EQ(w->header()->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(w->importButton()->isEnabled());
}

// The camera table's captions are shown whole, in English and in Chinese, with room for the
// sort arrow.
TEST_F(FeatureWindowTest, TableCaptionsAreShownWholeInEitherLanguage)
{
    // The window is created inside the callback, so it is built anew under each language.
    dorvtest::inEitherLanguage(QStringLiteral("DORV_Import_Export_Features_zh_CN.qm"), [](bool) {
        auto w = std::make_unique<MainWidget>();
        w->show();
        // The second argument tells the helper which columns can be sorted, and so need room for
        // the arrow. An empty list means that no caption is cut, and a failure prints those that
        // are.
        EXPECT_EQ(dorvtest::clippedCaptions(w->header(), [&](int c) { return w->header()->isSortEnabled(c); }), QStringList());
    });
}

}  // namespace
