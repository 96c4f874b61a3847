// Composite controls: the drawn rectangle in camera pixels, the rounded dialog, the
// background frame and the path fields.
#include "JUXCustomContainers.h"
#include "JUXCustomDrawRect.h"
#include "JUXCustomEdits.h"
#include "JUXCustomPathWidgets.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomRoundRectDialog.h"
#include "JUXCustomTestResponder.h"
#include "TestEnvironment.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest/QTest>

namespace {

// Drags over widget pixels of the sensor area: from area pixel (u1, v1) to (u2, v2).
void drawOver(JUXCustomDrawRect& editor, QPoint from, QPoint to)
{
    // Both points are offset by the area's corner, so the cases can count from pixel (0, 0) of the
    // sensor area whatever margin the editor keeps.
    const QPoint origin = editor.sensorArea().topLeft();
    QTest::mousePress(&editor, Qt::LeftButton, Qt::NoModifier, origin + from);
    // The move is built by hand to carry the left button as held, which is what makes it part of a
    // drag and not a plain hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(origin + to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&editor, &move);
    QTest::mouseRelease(&editor, Qt::LeftButton, Qt::NoModifier, origin + to);
}

}  // namespace

TEST(JUXCustomDrawRectTest, DrawnRectangleMapsToInclusiveCameraPixels)
{
    // The ROI page's editor: 260 x 200 over a 2448 x 2048 sensor: x and y scale differently.
    JUXCustomDrawRect editor(10000, 10000);
    editor.setFixedSize(260, 200);
    editor.setMaxValue(2448, 2048);
    editor.show();
    const QRect area = editor.sensorArea();
    // The editor keeps 8 pixels of each dimension for itself: 260 - 8 = 252 and 200 - 8 = 192. The
    // expected values below are worked out from this size, so the test stops if it differs.
    ASSERT_EQ(area.size(), QSize(252, 192));
    QSignalSpy changed(&editor, &JUXCustomDrawRect::SigCurrentRectChange);

    // In the second case the drag starts at u = 63, camera column 63 * 2448 / 252 = 612, and ends
    // at u = 125, whose last column is 126 * 2448 / 252 - 1 = 1223. For v, 48 * 2048 / 192 = 512
    // and 96 * 2048 / 192 - 1 = 1023. Starts that do not divide evenly round down: u = 10 gives
    // 97.14, hence 97.
    struct Case {
        QPoint from, to;
        QRect expected;  // camera pixels, inclusive corners
    };
    // Pixel u covers camera columns [u * 2448 / 252, (u + 1) * 2448 / 252); v likewise with 2048 / 192.
    const std::vector<Case> cases = {
        {QPoint(0, 0), QPoint(251, 191), QRect(QPoint(0, 0), QPoint(2447, 2047))},
        {QPoint(63, 48), QPoint(125, 95), QRect(QPoint(612, 512), QPoint(1223, 1023))},
        {QPoint(125, 95), QPoint(63, 48), QRect(QPoint(612, 512), QPoint(1223, 1023))},  // drawn backwards
        {QPoint(10, 20), QPoint(400, 300), QRect(QPoint(97, 213), QPoint(2447, 2047))},  // past the edge
    };
    // The editor is shared by the cases, so each drag must replace the rectangle of the one
    // before.
    for (const Case& c : cases) {
        drawOver(editor, c.from, c.to);
        EXPECT_EQ(editor.getCurrentRect(), c.expected) << c.from.x() << "," << c.from.y();
    }
    // One signal for a whole drag, including the backward one and the one that leaves the area.
    EXPECT_EQ(changed.count(), int(cases.size()));
}

TEST(JUXCustomDrawRectTest, SettersClipAndNeverSignal)
{
    JUXCustomDrawRect editor(1000, 800);
    editor.resize(200, 160);
    editor.show();
    QSignalSpy changed(&editor, &JUXCustomDrawRect::SigCurrentRectChange);
    editor.setCurrentRect(100, 50, 300, 200);
    EXPECT_EQ(editor.getCurrentRect(), QRect(100, 50, 300, 200));
    // Offset 100 and width 300 end at column 399, as right() names the last column inside.
    EXPECT_EQ(editor.getCurrentRect().right(), 399);
    editor.setCurrentXOffset(900);  // the width is cut at the sensor's edge
    EXPECT_EQ(editor.getCurrentRect(), QRect(900, 50, 100, 200));
    editor.setCurrentWidth(40);
    // Offset -20 becomes 0, and from there the height of 5000 is cut to the full 800. The width of
    // 40 fits beside offset 900 and stays.
    editor.setCurrentYOffset(-20);
    editor.setCurrentHeight(5000);
    EXPECT_EQ(editor.getCurrentRect(), QRect(900, 0, 40, 800));
    // Shrinking the sensor clips what is already set: offset 900 moves to 500, where no column is
    // left and the width becomes 0, and the height of 800 is cut to 400.
    editor.setMaxValue(500, 400);
    EXPECT_EQ(editor.getCurrentRect(), QRect(500, 0, 0, 400));
    editor.setCurrentRect(0, 0, 0, 0);  // how the pages reset it
    EXPECT_EQ(editor.getCurrentRect().size(), QSize(0, 0));
    // A click is not a drawing; without a sensor nothing can be drawn.
    QTest::mouseClick(&editor, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    editor.setMaxValue(0, 0);
    drawOver(editor, QPoint(5, 5), QPoint(100, 100));
    // A single count at the end covers the setters, the click and the drag without a sensor.
    EXPECT_EQ(changed.count(), 0);
    // Painting with a 0 x 0 sensor merely has to get through; no pixel is looked at.
    editor.grab();
}

TEST(JUXCustomRoundRectDialogTest, HoldsOneCentralWidgetItDoesNotOwn)
{
    QWidget host;
    // A QPointer turns null when its widget is deleted, which lets the test see after the dialog's
    // end whether the widgets outlived it.
    QPointer<QWidget> toolBar = new QLabel(QStringLiteral("tool bar"));
    QPointer<QWidget> other = new QLabel(QStringLiteral("other"));
    {
        // The inner block ends the dialog's life before the ownership checks, while the host is
        // still there.
        JUXCustomRoundRectDialog dialog(20, &host);
        dialog.setBorderWidth(0);
        EXPECT_EQ(dialog.radius(), 20);
        EXPECT_EQ(dialog.borderWidth(), 0);
        dialog.setCentralWidget(toolBar);
        EXPECT_EQ(toolBar->parentWidget(), &dialog);
        EXPECT_EQ(dialog.centralWidget(), toolBar.data());
        EXPECT_EQ(dialog.removeCentralWidget(), toolBar.data());
        EXPECT_EQ(toolBar->parentWidget(), nullptr);
        // With nothing held, removal gives null, so a caller may repeat it.
        EXPECT_EQ(dialog.removeCentralWidget(), nullptr);
        dialog.setCentralWidget(toolBar);
        dialog.setCentralWidget(other);  // lets the tool bar go
        EXPECT_EQ(toolBar->parentWidget(), nullptr);
        dialog.grab();
    }
    // Asserted, not expected, because the lines below dereference and delete these widgets.
    ASSERT_FALSE(toolBar.isNull());
    ASSERT_FALSE(other.isNull());
    EXPECT_EQ(other->parentWidget(), nullptr);
    // The dialog let go of both widgets without a parent to free them, so the test has to.
    delete toolBar;
    delete other;
}

TEST(JUXCustomBackgroundWidgetTest, PositionFlagsLeaveAnEdgeOfTheColour)
{
    JUXCustomBackgroundWidget frame(QColor(0x77, 0x77, 0x70), 15);
    auto* content = new QWidget;
    content->setFixedSize(326, 121);
    content->setStyleSheet(QStringLiteral("QWidget{background-color:#FFFFFF;}"));
    frame.setCentralWidget(content);
    // The frame is 2 pixels larger than its content in each direction, which leaves one pixel of
    // the frame's colour on every side.
    frame.setFixedSize(328, 123);
    frame.show();
    EXPECT_EQ(content->geometry(), QRect(1, 1, 326, 121));
    const QImage shot = frame.grab().toImage();
    // Three probes: the left edge at half height, the top edge at half width, and the middle,
    // where the white content must cover the frame.
    EXPECT_EQ(QColor(shot.pixel(0, 60)), QColor(0x77, 0x77, 0x70));
    EXPECT_EQ(QColor(shot.pixel(164, 0)), QColor(0x77, 0x77, 0x70));
    EXPECT_EQ(QColor(shot.pixel(164, 60)), QColor(Qt::white));

    // With the top edge alone the content starts at x = 0 and takes the full width of 326; the
    // height needs just 121 + 1 = 122.
    frame.SetPositionFlags(JUXCustomBackgroundWidget::EdgeTop);
    frame.setFixedSize(326, 122);
    EXPECT_EQ(content->geometry(), QRect(0, 1, 326, 121));
}

TEST(JUXCustomBackgroundWidgetTest, CallersMayLayItOutThemselves)
{
    // The live view's status bar is a dark background widget with its own row of labels.
    JUXCustomBackgroundWidget bar;
    bar.SetBackgroundColor(QColor(0x32, 0x32, 0x32));
    // QHBoxLayout installs itself only on a widget that has no layout yet, so the background
    // widget must not create one of its own before a central widget is set.
    auto* row = new QHBoxLayout(&bar);
    EXPECT_EQ(bar.layout(), row);
    auto* first = new QLabel(QStringLiteral("Acquisition Rate"));
    auto* second = new QLabel(QStringLiteral("Resolution"));
    row->addWidget(first);
    row->addWidget(second);
    bar.resize(300, 25);
    bar.show();
    EXPECT_LT(first->geometry().right(), second->geometry().left());
}

TEST(JUXCustomFolderSelectWidgetTest, FolderModeAsksForAFolder)
{
    JUXCustomFolderSelectWidget field;  // folder mode by default
    field.setText(QStringLiteral("/data/old"));
    QSignalSpy clicked(&field, &JUXCustomFolderSelectWidget::SigSelectClicked);
    QSignalSpy changed(&field, &JUXCustomFolderSelectWidget::SigFolderChanged);
    JUXCustomTestResponder responder;
    // The responder answers the folder dialog in place of a user, so it has to exist, with its
    // reply set, before the button is clicked.
    responder.setPathReply(QStringLiteral("/data/new"));
    field.selectButton()->click();
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(field.text(), QStringLiteral("/data/new"));
    ASSERT_EQ(changed.count(), 1);
    ASSERT_EQ(responder.count(), 1);
    EXPECT_EQ(responder.last().kind, JUXCustomBoxRecord::FolderDialog);
    // The path already in the field is handed to the dialog.
    EXPECT_EQ(responder.last().text, QStringLiteral("/data/old"));

    // An empty reply stands for a cancelled dialog: the field keeps its path and no second change
    // is reported.
    responder.setPathReply(QString());  // cancelled
    field.selectButton()->click();
    EXPECT_EQ(field.text(), QStringLiteral("/data/new"));
    EXPECT_EQ(changed.count(), 1);
}

TEST(JUXCustomFolderSelectWidgetTest, FileModeLeavesTheChoiceToItsOwner)
{
    JUXCustomFolderSelectWidget field(nullptr, false);
    EXPECT_FALSE(field.isFolderMode());
    EXPECT_TRUE(field.lineEdit()->isReadOnly());
    JUXCustomTestResponder responder;
    // In file mode the click merely emits the signal; the owner fills in the text, which need not
    // be a path at all.
    QObject::connect(&field, &JUXCustomFolderSelectWidget::SigSelectClicked, &field,
                     [&field] { field.setText(QStringLiteral("MV-GE2000C (192.168.1.64)")); });
    field.selectButton()->click();
    EXPECT_EQ(field.text(), QStringLiteral("MV-GE2000C (192.168.1.64)"));
    // No dialog was recorded, so the field did not ask for anything by itself.
    EXPECT_EQ(responder.count(), 0);
}

TEST(JUXCustomBrowserBtnTest, ReportsItsButtonAndShowsThePath)
{
    JUXCustomBrowserBtn chooser;
    QSignalSpy opened(&chooser, &JUXCustomBrowserBtn::openBtnClicked);
    chooser.setButtonImage(QStringLiteral(":/ZEL/tool/openFile.png"));
    // The image was given once, without a state, and yet is read back for the hover state.
    EXPECT_EQ(chooser.GetOpenBtn()->cBackgroundImage(JUXCustom::ItemHover), QStringLiteral(":/ZEL/tool/openFile.png"));
    chooser.GetOpenBtn()->click();
    EXPECT_EQ(opened.count(), 1);
    chooser.setText(QStringLiteral("/home/user/DORV/fw/package.bin"));
    EXPECT_EQ(chooser.text(), QStringLiteral("/home/user/DORV/fw/package.bin"));
    // Read-only concerns typing; setText() from code still works, as the line before shows.
    EXPECT_TRUE(chooser.lineEdit()->isReadOnly());
}
