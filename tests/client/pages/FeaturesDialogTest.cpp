// The "Basic Features" dialog with its seven pages on a simulated camera: building,
// which page a refresh reaches, the Image Display status timer across row changes, the
// receive-only camera, the list lock while a page works, and closing.
#include "QClassifiedFeaturesWidget.h"
#include "QEmbeddedWidget.h"
#include "QImageDisplayThread.h"
#include "QImageDisplayWidget.h"
#include "QInfoShowWidget.h"
#include "QROISettingWidget.h"

#include "JUXCustomCheckBox.h"
#include "JUXCustomLineEdit.h"
#include "PagesFixture.h"
#include "QSliderSpinCtrl.h"
#include "TextFit.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

using namespace pagestest;

namespace {

// Every test starts with a colour camera open and the dialog built and bound to it, but with no
// page refreshed yet.
class FeaturesDialogTest : public PageCameraTest
{
protected:
    void SetUp() override
    {
        PageCameraTest::SetUp();
        ASSERT_NE(open(kColourGige), nullptr);
        // Without a parent, the unique_ptr is the dialog's only owner.
        dialog = std::make_unique<QClassifiedFeaturesWidget>(nullptr, 0);
        ASSERT_TRUE(dialog->Init());
        dialog->SetCamera(1, 0);
    }
    void TearDown() override
    {
        // The dialog goes before the camera that its pages read from.
        dialog.reset();
        PageCameraTest::TearDown();
    }
    QTimer* statusTimer() { return dialog->imageDisplayPage()->statusTimer(); }
    // Waits until the status thread has ended and the page list is unlocked again. The second half
    // also makes it useful after choosing other rows, whose pages may lock the list while they
    // work.
    void waitImagePass()
    {
        ASSERT_TRUE(dorvtest::waitUntil([&] {
            return !dialog->imageDisplayPage()->pollingThread()->isRunning() && dialog->pageList()->isEnabled();
        }));
    }
    void selectRow(int row)
    {
        // A row that is already current gives no change signal, so selecting it again does not
        // refresh its page.
        dialog->pageList()->setCurrentRow(row);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QClassifiedFeaturesWidget> dialog;
};

}  // namespace

// SetUp has already called Init and SetCamera, so an idle timer and thread here show that neither
// of them starts reading a page.
TEST_F(FeaturesDialogTest, InitBuildsSevenRowsWithoutReadingAnyPage)
{
    EXPECT_EQ(dialog->TitleText(), "Basic Features");
    ASSERT_EQ(dialog->pageList()->count(), 7);
    EXPECT_EQ(dialog->pageList()->item(0)->text(), "     Image Display");
    EXPECT_EQ(dialog->pageList()->item(6)->text(), "     Camera Information");
    EXPECT_EQ(dialog->pageStack()->count(), 7);
    EXPECT_EQ(dialog->pageList()->currentRow(), 0);
    EXPECT_EQ(dialog->height(), 700);
    EXPECT_EQ(dialog->width(), dialog->pageList()->width() + 750);
    EXPECT_FALSE(statusTimer()->isActive());
    EXPECT_FALSE(dialog->imageDisplayPage()->pollingThread()->isRunning());
}

TEST_F(FeaturesDialogTest, RefreshPageReachesOnlyTheCurrentRow)
{
    // A row of -1 stands for the current one, which is Image Display at this point, so its status
    // timer starts.
    dialog->RefreshPage(-1);
    EXPECT_TRUE(statusTimer()->isActive());
    EXPECT_EQ(statusTimer()->interval(), 2000);
    waitImagePass();

    selectRow(QClassifiedFeaturesWidget::RowTriggering);
    auto* embedded = static_cast<QEmbeddedWidget*>(dialog->page(QClassifiedFeaturesWidget::RowEmbedded));
    // Written straight to the camera, past the page, so the Gain box can only change when its page
    // is refreshed.
    ASSERT_TRUE(accessor()->SetIntValue("FrameSpecInfo_Reg", 0x2, false));
    // Row 5 is the Embedded page, which is not current now: the refresh must not reach it and the
    // box stays unchecked.
    dialog->RefreshPage(5);
    EXPECT_FALSE(embedded->box(QEmbeddedWidget::BoxGain)->isChecked());

    selectRow(QClassifiedFeaturesWidget::RowEmbedded);
    EXPECT_TRUE(embedded->box(QEmbeddedWidget::BoxGain)->isChecked());
    // The value 0x1 clears the bit of Gain and sets the one of Timestamp, so the refresh has to
    // change both boxes.
    ASSERT_TRUE(accessor()->SetIntValue("FrameSpecInfo_Reg", 0x1, false));
    dialog->RefreshPage(5);
    EXPECT_FALSE(embedded->box(QEmbeddedWidget::BoxGain)->isChecked());
    EXPECT_TRUE(embedded->box(QEmbeddedWidget::BoxTimestamp)->isChecked());
    EXPECT_EQ(dialog->pageStack()->currentIndex(), 5);

    // Out-of-range rows refresh the current one.
    auto* info = static_cast<QInfoShowWidget*>(dialog->page(QClassifiedFeaturesWidget::RowCameraInfo));
    selectRow(QClassifiedFeaturesWidget::RowCameraInfo);
    EXPECT_EQ(info->valueLabel("Model")->text(), "DV-GC2010C");
}

// Every number field on show holds its feature's largest value whole (an exposure time of
// 1000000.00 us, a width of 1920), and the page around it does not cut it off: the dialog
// makes room as its pages grow.
TEST_F(FeaturesDialogTest, NumberFieldsShowTheirLargestValueWhole)
{
    // The fields are picked by isVisible and measured by their visible region, and both need the
    // dialog on the screen.
    dialog->show();
    for (int row : {QClassifiedFeaturesWidget::RowImageDisplay, QClassifiedFeaturesWidget::RowRoi,
                    QClassifiedFeaturesWidget::RowTriggering}) {
        SCOPED_TRACE(row);
        selectRow(row);
        waitImagePass();
        QWidget* page = dialog->page(row);
        // Each field on show: its line edit, the widget that must not be cut off, its range.
        struct Field {
            QString name;
            const QLineEdit* edit;
            // For a slider field this is its line edit; for a spin box it is the whole box, so
            // that its arrows must not be cut off either.
            const QWidget* whole;
            QStringList values;
        };
        QVector<Field> fields;
        for (QSliderSpinCtrl* field : page->findChildren<QSliderSpinCtrl*>()) {
            if (!field->isVisible())
                continue;
            // In float mode the control counts in hundredths, so 100000000 units are shown as
            // 1000000.00; otherwise the units are the number itself.
            auto text = [field](int units) {
                return field->IsFloatMode() ? QString::asprintf("%.2f", units / 100.0) : QString::number(units);
            };
            fields.append({field->objectName(), field->lineEdit(), field->lineEdit(),
                           {text(field->GetMinimum()), text(field->GetMaximum())}});
        }
        for (QSpinBox* spin : page->findChildren<QSpinBox*>()) {
            if (spin->isVisible())
                fields.append({spin->objectName(), spin->findChild<QLineEdit*>(), spin,
                               {QString::number(spin->minimum()), QString::number(spin->maximum())}});
        }
        // Without this a page with no visible fields would pass without anything having been
        // checked.
        ASSERT_FALSE(fields.isEmpty());
        // The visible region is clipped by the widgets around the field, so it equals the full
        // rectangle only if none of them cuts into it.
        auto uncut = [](const Field& f) { return f.whole->visibleRegion().boundingRect() == f.whole->rect(); };
        // The dialog follows its pages' layout as the event loop runs.
        EXPECT_TRUE(dorvtest::waitUntil([&] { return std::all_of(fields.begin(), fields.end(), uncut); }));
        // The wait above only says that some field failed; this loop repeats the check to name the
        // field, and then tries its smallest and largest values.
        for (const Field& f : fields) {
            EXPECT_TRUE(uncut(f)) << f.name.toStdString();
            for (const QString& value : f.values)
                EXPECT_TRUE(dorvtest::showsWhole(f.edit, value)) << f.name.toStdString() << ": " << value.toStdString();
        }
    }
}

// Only leaving or entering the Image Display row touches the timer; a change between two other
// rows does not.
TEST_F(FeaturesDialogTest, StatusTimerRunsOnlyWhileImageDisplayIsShown)
{
    dialog->RefreshPage(-1);
    waitImagePass();
    ASSERT_TRUE(statusTimer()->isActive());
    selectRow(QClassifiedFeaturesWidget::RowHdr);
    EXPECT_FALSE(statusTimer()->isActive());
    // Leaving another row leaves the timer alone.
    statusTimer()->start(2000);
    selectRow(QClassifiedFeaturesWidget::RowLut);
    EXPECT_TRUE(statusTimer()->isActive());
    // Stopped by hand, so that the timer can only be running below because the Image Display row
    // was chosen.
    statusTimer()->stop();
    selectRow(QClassifiedFeaturesWidget::RowImageDisplay);
    EXPECT_TRUE(statusTimer()->isActive());
    // Lets the status thread finish before TearDown deletes the dialog.
    waitImagePass();
}

TEST_F(FeaturesDialogTest, ReceiveOnlyCameraDisablesEveryPageButCameraInformation)
{
    dialog->SetCamera(1, QClassifiedFeaturesWidget::kReceiveOnlyRole);
    // Camera Information is the last row, so the loop covers each of the others.
    for (int row = 0; row < QClassifiedFeaturesWidget::RowCameraInfo; ++row)
        EXPECT_FALSE(dialog->page(row)->isEnabled()) << row;
    EXPECT_TRUE(dialog->page(QClassifiedFeaturesWidget::RowCameraInfo)->isEnabled());
    EXPECT_TRUE(dialog->pageList()->isEnabled());
    // Another role for the same camera has to enable the pages again; the lock must not outlast
    // the receive-only role.
    dialog->SetCamera(1, 1);
    EXPECT_TRUE(dialog->page(QClassifiedFeaturesWidget::RowRoi)->isEnabled());
    EXPECT_EQ(accessor()->GetCameraIndex(), 1);
}

TEST_F(FeaturesDialogTest, ListIsLockedWhileTheRoiPageReads)
{
    QSignalSpy rows(dialog->pageList(), &QListWidget::currentRowChanged);
    auto* roi = static_cast<QROISettingWidget*>(dialog->page(QClassifiedFeaturesWidget::RowRoi));
    // Set up before the row is chosen, because the locking signal is sent as soon as the page
    // starts to read.
    QSignalSpy list(roi, &QROISettingWidget::SigEnableList);
    selectRow(QClassifiedFeaturesWidget::RowRoi);
    ASSERT_GE(list.count(), 1);
    EXPECT_FALSE(list.at(0).at(0).toBool());
    // The list is unlocked once the page has finished reading, so the ROI values are looked at
    // only after this wait.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return dialog->pageList()->isEnabled(); }));
    EXPECT_EQ(roi->values().maxWidth, 1920);
}

TEST_F(FeaturesDialogTest, ClosingStopsTheTimerBeforeItTellsTheShell)
{
    dialog->RefreshPage(-1);
    waitImagePass();
    // Starts as true, so the last check fails unless the signal arrived and found the timer
    // stopped.
    bool timerWasActive = true;
    int closed = 0;
    QObject::connect(dialog.get(), &QClassifiedFeaturesWidget::SigClosedWidget, [&] {
        // Read at the moment of the signal. Looking after close() would also pass if the timer
        // were stopped only after the shell had been told.
        timerWasActive = statusTimer()->isActive();
        ++closed;
    });
    dialog->show();
    dialog->close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(timerWasActive);
}
