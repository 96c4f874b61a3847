// The firmware updater window on simulated cameras: versions in the table, two cameras
// upgraded together, one of them failing, and an upgrade that stalls: the user can always
// cancel it and close the window.
#include "FirmwareSim.h"
#include "MainWidget.h"
#include "QUpgradeThread.h"

#include "JUXCustomAdaptiveStringWidget.h"
#include "JUXCustomBrowserBtn.h"
#include "JUXCustomCheckHeaderView.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTableWidget.h"
#include "JUXCustomTestResponder.h"
#include "TextFit.h"
#include "QDevFinder.h"
#include "ZELInterface.h"

#include <QCloseEvent>
#include <QTableWidgetItem>
#include <QTranslator>

#include <memory>

namespace {

class FirmwareWindowTest : public FirmwareSimTest
{
protected:
    void TearDown() override
    {
        ZELInterface::setFileDialogHook(nullptr);
        FirmwareSimTest::TearDown();
    }
    int rowOfModel(MainWidget& w, const QString& model)
    {
        for (int r = 0; r < w.table()->rowCount(); ++r)
            if (w.table()->item(r, 1) && w.table()->item(r, 1)->text() == model)
                return r;
        return -1;
    }
    JUXCustomTestResponder responder;
};

TEST_F(FirmwareWindowTest, UpgradesCheckedCamerasEachInItsRow)
{
    MainWidget w;
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w.CountRowsWithCheckBox() == 3; }, 10000));
    // The finder's pass looks at the cameras too; the upgrades start after it.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !w.finder()->isRefreshing(); }, 10000));
    const int mono = rowOfModel(w, QStringLiteral("DV-GM1310M"));
    const int colour = rowOfModel(w, QStringLiteral("DV-GC2010C"));
    const int usb = rowOfModel(w, QStringLiteral("DV-UC2010C"));
    ASSERT_GE(mono, 0);
    ASSERT_GE(colour, 0);
    ASSERT_GE(usb, 0);
    EXPECT_EQ(w.table()->item(mono, 6)->text(), QStringLiteral("V1.3.0"));
    EXPECT_EQ(w.table()->item(usb, 6)->text(), QStringLiteral("V2.0.1"));  // from the USB3 part
    EXPECT_FALSE(w.upgradeButton()->isEnabled());

    w.table()->userToggled(mono, 0);
    w.table()->userToggled(colour, 0);
    EXPECT_EQ(w.CountCheckedRows(), 2);
    EXPECT_EQ(w.table()->cellCheckState(mono, 0), Qt::Checked);
    EXPECT_TRUE(w.upgradeButton()->isEnabled());

    w.upgradeButton()->click();  // no package yet
    ASSERT_EQ(responder.count(), 1);
    EXPECT_EQ(responder.last().text, QStringLiteral("Please select the upgrade file."));
    EXPECT_EQ(responder.last().title, QStringLiteral("Error"));
    EXPECT_EQ(responder.last().iconStyle, int(JUXCustomAdaptiveStringWidget::HintFailure));

    const QString pkg = package("mono.dav", {{kMonoBoard, "DV-GM1310M", image(kMonoBoard, "V1.3.1")}});
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return pkg; });
    w.OnBtnOpen();
    ZELInterface::setFileDialogHook([](const ZELInterface::FileDialogRequest&, QString*) { return QString(); });
    w.OnBtnOpen();  // a cancelled second choice keeps the first
    EXPECT_EQ(w.packageChooser()->text(), pkg);

    w.show();  // at the default width, as the user sees it
    responder.clear();
    w.upgradeButton()->click();
    // The progress can be scrolled to; what would change the operation cannot be touched.
    EXPECT_TRUE(w.table()->isEnabled());
    EXPECT_FALSE(w.table()->cellCheckEnable(mono, 0));
    EXPECT_FALSE(w.table()->cellCheckEnable(usb, 0));
    EXPECT_FALSE(w.header()->isEnabled());
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w.runningCount() > 0; }, 5000));
    bool sawBar = false;
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        sawBar = sawBar || w.table()->isProgressBarVisible(mono, 7);
        return w.runningCount() == 0;
    }, 15000));
    EXPECT_TRUE(sawBar);
    EXPECT_TRUE(w.table()->isEnabled());
    EXPECT_EQ(w.table()->item(mono, 7)->text(), QStringLiteral("Upgraded.")) << w.table()->detailTip(mono, 7).toStdString();
    EXPECT_FALSE(w.table()->isProgressBarVisible(mono, 7));
    const QTableWidgetItem* failed = w.table()->item(colour, 7);
    EXPECT_TRUE(failed->text().startsWith(QStringLiteral("Failed to load upgrade file. Error code: 0x80000004")));
    EXPECT_EQ(failed->foreground().color(), QColor(Qt::red));
    EXPECT_TRUE(w.table()->detailTip(colour, 7).startsWith(QStringLiteral("The Reasons of failure :\r\n")));
    // The reason is shown whole in its row, not cut off with an ellipsis.
    EXPECT_GE(w.table()->columnWidth(7), w.table()->sizeHintForIndex(w.table()->model()->index(colour, 7)).width())
        << failed->text().toStdString();
    EXPECT_FALSE(w.table()->isProgressBarVisible(colour, 7));
    EXPECT_EQ(versionOf("DV-GM1310M"), QStringLiteral("V1.3.1"));
    EXPECT_TRUE(w.table()->cellCheckEnable(usb, 0));
    // The results are in view, the end is said once, and the new version is listed
    // without Refresh.
    const auto inView = [&](int row) {
        const QRect cell = w.table()->visualRect(w.table()->model()->index(row, 7));
        const QRect seen = cell.intersected(w.table()->viewport()->rect());
        return seen.left() == cell.left() && seen.width() >= std::min(cell.width(), 60);
    };
    EXPECT_TRUE(inView(colour));
    EXPECT_TRUE(inView(mono));
    int ends = 0;
    for (const JUXCustomBoxRecord& r : responder.records())
        if (r.text.startsWith(QStringLiteral("Upgrading process is over."))) {
            ++ends;
            EXPECT_EQ(r.text, QStringLiteral("Upgrading process is over.\n1 of 2 cameras failed: their rows say why."));
            EXPECT_EQ(r.iconStyle, int(JUXCustomAdaptiveStringWidget::HintWarning));
        }
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(dorvtest::waitUntil([&] {
        const int row = rowOfModel(w, QStringLiteral("DV-GM1310M"));
        return row >= 0 && w.table()->item(row, 6)->text() == QStringLiteral("V1.3.1");
    }, 10000));
}

// A camera whose progress stops is given up after the stall limit with a message; a second
// upgrade while the camera still writes the first is refused for that reason, not the file's.
TEST_F(FirmwareWindowTest, StallEndsWithAMessageAndARetryNamesTheCameraNotTheFile)
{
    WOXSIM_StallUpgradeAt(40);
    MainWidget w;
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w.CountRowsWithCheckBox() == 3; }, 10000));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !w.finder()->isRefreshing(); }, 10000));
    const int mono = rowOfModel(w, QStringLiteral("DV-GM1310M"));
    ASSERT_GE(mono, 0);
    const long id = w.table()->item(mono, 0)->data(kCameraIdRole).value<long>();
    w.GetOrCreateWorker(id)->SetStallLimit(500);
    w.table()->userToggled(mono, 0);
    const QString pkg = package("mono.dav", {{kMonoBoard, "DV-GM1310M", image(kMonoBoard, "V1.3.1")}});
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return pkg; });
    w.OnBtnOpen();
    const QString stallEnd = QStringLiteral("Upgrading process is over.\n1 of 1 cameras failed: their rows say why.");
    const auto ended = [&] {
        for (const JUXCustomBoxRecord& r : responder.records())
            if (r.text == stallEnd)
                return true;
        return false;
    };
    w.upgradeButton()->click();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w.runningCount() == 0 && ended(); }, 20000));
    EXPECT_TRUE(w.table()->item(mono, 7)->text().startsWith(QStringLiteral("Upgrade stopped: the camera's progress stayed at 40%")))
        << w.table()->item(mono, 7)->text().toStdString();

    responder.clear();
    w.upgradeButton()->click();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w.runningCount() == 0 && ended(); }, 20000));
    const QString retry = w.table()->item(mono, 7)->text();
    EXPECT_FALSE(retry.contains(QStringLiteral("upgrade file"))) << retry.toStdString();
    EXPECT_EQ(retry, QStringLiteral("The camera is still writing the firmware of an earlier upgrade (40%). Leave it "
                                    "powered until it restarts, then upgrade again."));
}

TEST_F(FirmwareWindowTest, StalledUpgradeCanBeCancelledAndTheWindowClosed)
{
    WOXSIM_StallUpgradeAt(30);
    auto w = std::make_unique<MainWidget>();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w->CountRowsWithCheckBox() == 3; }, 10000));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !w->finder()->isRefreshing(); }, 10000));
    const int mono = rowOfModel(*w, QStringLiteral("DV-GM1310M"));
    ASSERT_GE(mono, 0);
    w->table()->userToggled(mono, 0);
    const QString pkg = package("mono.dav", {{kMonoBoard, "DV-GM1310M", image(kMonoBoard, "V1.3.1")}});
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return pkg; });
    w->OnBtnOpen();
    const auto stalled = [&] {
        return w->table()->isProgressBarVisible(mono, 7) && w->table()->progressBarValue(mono, 7) == 10 + 30 * 90 / 100;
    };

    // While the camera hangs, the window stays usable: its button now cancels.
    w->upgradeButton()->click();
    ASSERT_TRUE(dorvtest::waitUntil(stalled, 10000));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->table()->isEnabled());
    EXPECT_FALSE(w->table()->cellCheckEnable(mono, 0));
    EXPECT_EQ(w->upgradeButton()->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(w->upgradeButton()->isEnabled());
    w->upgradeButton()->click();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w->runningCount() == 0; }, 5000));
    const QString cancelled = QStringLiteral(
        "Upgrade cancelled. The camera may still be writing its firmware: leave it powered until it restarts.");
    EXPECT_EQ(w->table()->item(mono, 7)->text(), cancelled);
    EXPECT_EQ(w->table()->item(mono, 7)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(w->upgradeButton()->text(), QStringLiteral("Upgrade"));
    EXPECT_TRUE(w->table()->isEnabled());

    // Closing while a camera hangs asks first; "No" leaves it running, "Yes" stops following
    // and closes. (The first camera still hangs in its own upgrade: the second one is used.)
    const int colour = rowOfModel(*w, QStringLiteral("DV-GC2010C"));
    ASSERT_GE(colour, 0);
    w->table()->userToggled(mono, 0);
    w->table()->userToggled(colour, 0);
    const QString colourPkg = package("colour.dav", {{kColourBoard, "DV-GC2010C", image(kColourBoard, "V9")}});
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return colourPkg; });
    w->OnBtnOpen();
    w->upgradeButton()->click();
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        return w->runningCount() > 0 && w->table()->isProgressBarVisible(colour, 7) &&
               w->table()->progressBarValue(colour, 7) == 10 + 30 * 90 / 100;
    }, 10000));
    responder.clear();
    responder.setReply(0);
    QCloseEvent keep;
    QCoreApplication::sendEvent(w.get(), &keep);
    EXPECT_FALSE(keep.isAccepted());
    ASSERT_EQ(responder.count(), 1);
    EXPECT_EQ(responder.last().kind, JUXCustomBoxRecord::Ask);
    EXPECT_EQ(responder.last().defaultAnswer, 0) << "Enter on the question closes during a firmware write";
    EXPECT_GT(w->runningCount(), 0);
    responder.setReply(1);
    QCloseEvent close;
    QCoreApplication::sendEvent(w.get(), &close);
    EXPECT_TRUE(close.isAccepted());
    w.reset();  // waits for the workers, which stop following at once
}

// The close question asked while upgrades run is withdrawn when they end before the user
// answers: the end is said with no question about running upgrades left open under it, and a
// late "Yes" to the question that was gone closes nothing.
TEST_F(FirmwareWindowTest, CloseQuestionLeftOpenWhileTheUpgradesEndIsWithdrawn)
{
    MainWidget w;
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w.CountRowsWithCheckBox() == 3; }, 10000));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !w.finder()->isRefreshing(); }, 10000));
    const int mono = rowOfModel(w, QStringLiteral("DV-GM1310M"));
    ASSERT_GE(mono, 0);
    w.table()->userToggled(mono, 0);
    const QString pkg = package("mono.dav", {{kMonoBoard, "DV-GM1310M", image(kMonoBoard, "V1.3.2")}});
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return pkg; });
    w.OnBtnOpen();
    w.show();
    w.upgradeButton()->click();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return w.runningCount() > 0 && w.table()->isProgressBarVisible(mono, 7); },
                                    10000));

    bool questionFinished = false;
    int questionResult = -1;
    bool questionOpenAtTheEnd = false;
    responder.clear();
    responder.setHandler([&](const JUXCustomBoxRecord& record, QDialog* box) {
        if (record.kind == JUXCustomBoxRecord::Ask) {
            QObject::connect(box, &QDialog::finished, [&](int result) {
                questionFinished = true;
                questionResult = result;
            });
            // The user leaves the question up until the upgrade has ended, then says "Yes".
            EXPECT_TRUE(dorvtest::waitUntil([&] { return w.runningCount() == 0; }, 15000));
            return 1;
        }
        if (record.text.startsWith(QStringLiteral("Upgrading process is over.")))
            questionOpenAtTheEnd = !questionFinished;
        return record.defaultAnswer;
    });
    QCloseEvent close;
    QCoreApplication::sendEvent(&w, &close);

    EXPECT_FALSE(close.isAccepted());
    EXPECT_TRUE(questionFinished);
    EXPECT_EQ(questionResult, 0);
    EXPECT_FALSE(questionOpenAtTheEnd);
    QStringList texts;
    for (const JUXCustomBoxRecord& r : responder.records())
        texts << r.text;
    // The end box was answered inside the question's time, so it is recorded first.
    ASSERT_EQ(texts.size(), 2) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(texts.at(0), QStringLiteral("Upgrading process is over."));
    EXPECT_TRUE(texts.at(1).startsWith(QStringLiteral("Firmware upgrades are still running.")));
    EXPECT_EQ(w.table()->item(mono, 7)->text(), QStringLiteral("Upgraded."));
    EXPECT_TRUE(w.isVisible());
}

// The camera table's captions are shown whole, in English and in Chinese, with room for the
// sort arrow.
TEST_F(FirmwareWindowTest, TableCaptionsAreShownWholeInEitherLanguage)
{
    dorvtest::inEitherLanguage(QStringLiteral("DORV_Firmware_Updater_zh_CN.qm"), [](bool) {
        auto w = std::make_unique<MainWidget>();
        w->show();
        EXPECT_EQ(dorvtest::clippedCaptions(w->header(), [&](int c) { return w->header()->isSortEnabled(c); }), QStringList());
    });
}

}  // namespace
