// Picture buttons follow the four item states; control-click swallows hasty repeats;
// dock title bars drive their dock; the kit's style sheets are in the bundle.
#include "JUXCustomDockWidget.h"
#include "JUXCustomObject.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTitleBar.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QSignalSpy>
#include <QtTest/QTest>

namespace {

// Fixture that writes four solid 8 x 8 pictures, one per item state. The index into paths and rgb
// is the status number handed to cSetBackgroundImage, so the colour of one grabbed pixel tells
// which state's picture was painted.
class StateImages : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        const QColor colors[4] = {Qt::red, Qt::green, Qt::blue, Qt::gray};
        for (int i = 0; i < 4; ++i) {
            paths[i] = tempPath(QStringLiteral("state%1.png").arg(i));
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(colors[i]);
            // A fatal failure in SetUp keeps the test body from running, so a picture that could
            // not be written is not mistaken for a wrong state.
            ASSERT_TRUE(image.save(paths[i]));
            rgb[i] = colors[i].rgb();
        }
    }
    static QRgb centre(QWidget& w)
    {
        const QImage shot = w.grab().toImage();
        // The alpha byte is forced to 0xFF because the expected values come from QColor::rgb() of
        // opaque colours, which carry a full alpha.
        return shot.pixel(shot.width() / 2, shot.height() / 2) | 0xFF000000u;
    }
    QString paths[4];
    QRgb rgb[4];
};

}  // namespace

TEST_F(StateImages, PictureFollowsEnablingHoverAndPress)
{
    JUXCustomPushButton button(nullptr, 0);
    button.setFixedSize(20, 20);
    for (int status = 0; status < 4; ++status)
        button.cSetBackgroundImage(paths[status], status, QStringList());
    button.show();

    EXPECT_EQ(button.currentItemStatus(), JUXCustom::ItemNormal);
    EXPECT_EQ(centre(button), rgb[0]);

    // Enter and Leave are sent by hand, so the result does not hang on where the real pointer is;
    // sendEvent returns after delivery and the status can be read at once.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.currentItemStatus(), JUXCustom::ItemHover);
    EXPECT_EQ(centre(button), rgb[1]);

    // The button is still hovered here: the pressed picture has to win over the hover one.
    button.setDown(true);
    EXPECT_EQ(centre(button), rgb[2]);
    button.setDown(false);

    // No Leave has been sent yet, so this also shows that disabled takes precedence over hover.
    button.setEnabled(false);
    EXPECT_EQ(button.currentItemStatus(), JUXCustom::ItemDisabled);
    EXPECT_EQ(centre(button), rgb[3]);

    // Enabled again and left by the pointer, the button has to find its way back to the normal
    // picture.
    button.setEnabled(true);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(centre(button), rgb[0]);
}

TEST_F(StateImages, MissingStatePicturesFallBack)
{
    JUXCustomPushButton button;
    button.setFixedSize(20, 20);
    button.cSetBackgroundImage(paths[0], JUXCustom::ItemNormal);
    button.cSetBackgroundImage(paths[1], JUXCustom::ItemHover);
    button.show();
    button.setDown(true);  // no pressed picture: the hover one
    EXPECT_EQ(button.currentBackgroundImage(), paths[1]);
    button.setDown(false);
    button.setEnabled(false);  // no disabled picture: the normal one
    EXPECT_EQ(button.currentBackgroundImage(), paths[0]);
    // An empty path takes the picture of that state away; the getter then gives an empty string,
    // not the path set before.
    button.cSetBackgroundImage(QString(), JUXCustom::ItemNormal);
    EXPECT_EQ(button.cBackgroundImage(JUXCustom::ItemNormal), QString());
}

TEST_F(StateImages, PictureButtonWithTextColoursItsTextPerState)
{
    // The tools' Refresh button: state pictures as its icon, a text colour per state.
    JUXCustomPushButton button(QStringLiteral("Refresh"), nullptr, 0);
    for (int status = 0; status < 4; ++status)
        button.cSetBackgroundImage(paths[status], status);
    button.setIconSize(QSize(20, 20));
    button.cSetFontSize(16);
    button.cSetFontColor(QColor(0, 0, 255));
    button.cSetFontColor(QColor(255, 0, 0), JUXCustom::ItemDisabled);
    EXPECT_EQ(button.cFontColor(JUXCustom::ItemHover), QColor(0, 0, 255));  // no hover colour: the normal one
    EXPECT_EQ(button.cFontColor(JUXCustom::ItemDisabled), QColor(255, 0, 0));
    const QSize hint = button.sizeHint();
    // A lower bound only: the 20 pixel icon and the text must fit side by side, while the margins
    // around them are left to the control.
    EXPECT_GE(hint.width(), 20 + button.fontMetrics().horizontalAdvance(QStringLiteral("Refresh")));
    button.setFixedSize(hint + QSize(5, 0));
    button.show();

    // Looks for a matching pixel from column 28 on, right of the icon. The state pictures are red
    // and blue themselves, so a scan from column 0 would take the normal state's red icon for red
    // text.
    auto textHas = [&button](auto isColour) {
        const QImage shot = button.grab().toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 28; x < shot.width(); ++x)
                if (isColour(QColor(shot.pixel(x, y))))
                    return true;
        return false;
    };
    // The limits accept the nearly pure colour inside a stroke and reject blended edges: blue
    // mixed half with white is about (128, 128, 255) and fails on red and green.
    auto blue = [](const QColor& c) { return c.blue() > 180 && c.red() < 90 && c.green() < 90; };
    auto red = [](const QColor& c) { return c.red() > 180 && c.blue() < 90 && c.green() < 90; };
    EXPECT_TRUE(textHas(blue));
    EXPECT_FALSE(textHas(red));
    // The same widget changes state without any new colour being set, so the repaint itself must
    // pick the disabled colour and drop the blue.
    button.setEnabled(false);
    EXPECT_TRUE(textHas(red));
    EXPECT_FALSE(textHas(blue));
}

TEST(JUXCustomPushButtonTest, ControlClickSwallowsAHastyRepeat)
{
    // The run with control click off shows that both clicks do arrive and count 2; only then does
    // a count of 1 in the other run prove that the repeat was swallowed.
    for (bool on : {false, true}) {
        JUXCustomPushButton button(QStringLiteral("Connect"), nullptr, 0);
        button.resize(80, 30);
        button.controlClickEvent(on);
        button.show();
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(clicked.count(), on ? 1 : 2) << "control click " << on;
        // A swallowed click must not leave the button stuck in its pressed state.
        EXPECT_FALSE(button.isDown());
    }
}

TEST(JUXCustomObjectTest, FontAndColourHelpers)
{
    JUXCustomPushButton button(QStringLiteral("Save"), nullptr, 1);
    button.cSetFontSize(13);
    button.cSetFontColor(JUXCustom::fontColor(2));
    button.cSetBackgroundColor(QColor(Qt::white));
    EXPECT_EQ(button.font().pixelSize(), 13);
    EXPECT_EQ(button.cFontColor(), JUXCustom::fontColor(2));
    EXPECT_NE(JUXCustom::fontColor(0), JUXCustom::fontColor(1));
    // An index far past the ones used above still has to give a usable colour.
    EXPECT_TRUE(JUXCustom::fontColor(99).isValid());
    // The button is never shown in this test, so it is polished by hand before its palette is
    // read; the colour must reach the palette, not just the getter.
    button.ensurePolished();
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), JUXCustom::fontColor(2));
}

TEST(JUXCustomDockTest, TitleBarButtonsDriveTheDock)
{
    QMainWindow host;
    // Created without a parent: addDockWidget() hands the dock to the host, and
    // setTitleBarWidget() hands the bar to the dock, so the host on the stack frees both.
    auto* dock = new JUXCustomDockWidget(QStringLiteral("Log"));
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetFloatable |
                      QDockWidget::DockWidgetMovable);
    auto* bar = new JUXCustomDockTitleBar(QStringLiteral("Log"));
    bar->SetDrawHeightMinus();
    dock->setTitleBarWidget(bar);
    host.addDockWidget(Qt::LeftDockWidgetArea, dock);
    host.show();
    EXPECT_EQ(bar->TitleText(), QStringLiteral("Log"));
    EXPECT_TRUE(bar->isDrawHeightMinus());
    EXPECT_TRUE(dock->isVisible());

    bar->floatButton()->click();
    EXPECT_TRUE(dock->isFloating());
    // The same button works both ways: the first click floats the dock, the second puts it back.
    bar->floatButton()->click();
    EXPECT_FALSE(dock->isFloating());
    bar->closeButton()->click();
    EXPECT_FALSE(dock->isVisible());
}

TEST(CtlKitResourcesTest, StyleSheetsAreInTheBundle)
{
    // The last path lacks the slash after the colon and must open just like the other two.
    for (const char* path : {":/CtlKit/QSS/CustomTreeWidget.qss", ":/CtlKit/QSS/CustomScrollBar.qss",
                             ":CtlKit/QSS/CustomTabBar.qss"}) {
        QFile file(QString::fromLatin1(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path;
        EXPECT_FALSE(file.readAll().trimmed().isEmpty()) << path;
    }
    EXPECT_FALSE(JUXCustom::styleSheet(QStringLiteral("CustomTabBar")).isEmpty());
    // An unknown sheet name gives an empty string, which a caller can tell from a sheet that was
    // found.
    EXPECT_TRUE(JUXCustom::styleSheet(QStringLiteral("NoSuchSheet")).isEmpty());
}
