// A language switch while the device tree, its caption bar and its dialogs are up
// re-sets the texts they own.
#include "DeviceTreeFixture.h"
#include "StarTranslator.h"
#include "JUXCustomCheckBox.h"
#include "JUXCustomLabel.h"
#include "JUXCustomPushButton.h"
#include "QAddCameraWidget.h"
#include "QDevListToolBar.h"
#include "QMulitcastSettingDlg.h"

#include <QApplication>
#include <QLabel>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

using dorvtest::StarTranslator;

// The test translation puts an asterisk after each listed text, so "Port:" becomes "Port:*" and a
// label that was not set again stands out by lacking it.
class LanguageTest : public devtest::DeviceTreeTest
{
protected:
    void switchLanguage()
    {
        // "Role:" is listed although its label is expected to stay as it is; the missing asterisk
        // then shows that the dialog did not re-set it, not that a translation was lacking.
        translator = std::make_unique<StarTranslator>(QStringList{
            "Auto-Refresh", "Refresh", "Copy Information", "Add Remote Camera", "Device", "Connect Camera",
            "Capture and Save", "Camera IP Address:", "IP Address:", "Port:", "Multicast Setting", "Role:"});
        QCoreApplication::installTranslator(translator.get());
        // Qt posts the language change to the top-level widgets, so their texts change only once
        // events are processed.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Null when a test ended before switchLanguage(). Removing the translator keeps asterisks
        // out of later tests.
        if (translator)
            QCoreApplication::removeTranslator(translator.get());
        devtest::DeviceTreeTest::TearDown();
    }
    static bool hasLabel(QWidget* parent, const char* text)
    {
        for (QLabel* label : parent->findChildren<QLabel*>()) {
            // Compares the whole text, so "Role:" does not match "Role:*".
            if (label->text() == QLatin1String(text))
                return true;
        }
        return false;
    }
    std::unique_ptr<StarTranslator> translator;
};

TEST_F(LanguageTest, TreeCaptionBarAndDialogsFollowALanguageSwitch)
{
    // Everything is built and shown before the switch, so an asterisk can come only from a text
    // set again.
    tree->show();
    QDevListToolBar bar;
    bar.show();
    QAddCameraWidget add(nullptr, 2);
    ASSERT_TRUE(add.Init());
    add.show();
    QMulitcastSettingDlg multicast(nullptr, 2);
    ASSERT_TRUE(multicast.Init());
    multicast.show();
    QCoreApplication::processEvents();

    switchLanguage();

    EXPECT_EQ(tree->findChild<JUXCustomCheckBox*>()->text(), QStringLiteral("Auto-Refresh*"));
    QStringList tips;
    for (JUXCustomPushButton* button : tree->findChildren<JUXCustomPushButton*>())
        tips << button->toolTip();
    // Sorted so that the order of the child objects does not matter. The comparison also fixes the
    // number of buttons at three.
    tips.sort();
    EXPECT_EQ(tips, (QStringList{"Add Remote Camera*", "Copy Information*", "Refresh*"}));

    EXPECT_TRUE(hasLabel(&bar, "Device*"));
    EXPECT_EQ(bar.findChild<JUXCustomPushButton*>(QStringLiteral("ZELConnect"))->toolTip(),
              QStringLiteral("Connect Camera*"));
    EXPECT_EQ(bar.findChild<JUXCustomPushButton*>(QStringLiteral("ZELSaveImg"))->toolTip(),
              QStringLiteral("Capture and Save*"));

    EXPECT_TRUE(hasLabel(&add, "Camera IP Address:*"));
    EXPECT_EQ(add.TitleText(), QStringLiteral("Add Remote Camera*"));

    // The multicast dialog re-sets its address and port labels and its title only.
    EXPECT_TRUE(hasLabel(&multicast, "IP Address:*"));
    EXPECT_TRUE(hasLabel(&multicast, "Port:*"));
    EXPECT_TRUE(hasLabel(&multicast, "Role:"));
    EXPECT_EQ(multicast.TitleText(), QStringLiteral("Multicast Setting*"));
}

}  // namespace
