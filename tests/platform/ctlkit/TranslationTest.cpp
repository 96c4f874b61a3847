// The kit's Chinese translation and the style helpers working with a caller's own sheet.
#include "JUXCustomDialog.h"
#include "JUXCustomLabels.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTestResponder.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QTranslator>

// The direct lookups come first, so a wrong entry in the .qm file shows apart from a widget that
// fails to pick it up.
TEST(CtlKitTranslationTest, ChineseFileTranslatesTheKitInItsOwnContexts)
{
    QTranslator translator;
    // Everything below needs the loaded file, so a failed load ends the test here; the .qm is
    // looked for beside the test executable.
    ASSERT_TRUE(translator.load(QStringLiteral("CtlKit_zh_CN.qm"), QCoreApplication::applicationDirPath()));
    EXPECT_EQ(translator.translate("JUXCustomMessageBox", "Yes"), QStringLiteral("是"));
    EXPECT_EQ(translator.translate("JUXCustomDialog", "Cancel"), QStringLiteral("取消"));

    JUXCustomDialog dialog(JUXCustomDialog::StyleOkCancel);
    EXPECT_EQ(dialog.GetOKBtn()->text(), QStringLiteral("OK"));
    QApplication::installTranslator(&translator);  // a language switch while the dialog is open
    // Widgets get the language change through a posted event, so the button keeps its old text
    // until the event loop has run; the removal below needs the same.
    QApplication::processEvents();
    EXPECT_EQ(dialog.GetOKBtn()->text(), QStringLiteral("确定"));
    {
        JUXCustomTestResponder responder;
        JUXCustomMessageBox::ask(nullptr, QStringLiteral("Exit the client?"), QString(), 7);
        EXPECT_EQ(responder.last().buttons, (QStringList{QStringLiteral("是"), QStringLiteral("否")}));
    }
    QApplication::removeTranslator(&translator);
    QApplication::processEvents();
    EXPECT_EQ(dialog.GetOKBtn()->text(), QStringLiteral("OK"));
}

TEST(JUXCustomObjectTest, KitRulesAddToACallersStyleSheet)
{
    JUXCustomLabel label(QStringLiteral("IP address:"));
    label.setStyleSheet(QStringLiteral("QLabel{color:#333333; font-family: Segoe UI;}"));
    label.cSetFontSize(14);
    EXPECT_TRUE(label.styleSheet().contains(QStringLiteral("#333333")));
    EXPECT_TRUE(label.styleSheet().contains(QStringLiteral("font-size:14px")));
    // A QColor built from three parts has alpha 255, so the rule reads #ff666666 and can be told
    // from the caller's #333333, which has to stay.
    label.cSetFontColor(QColor(0x66, 0x66, 0x66));
    EXPECT_TRUE(label.styleSheet().contains(QStringLiteral("#333333")));
    EXPECT_TRUE(label.styleSheet().contains(QStringLiteral("#ff666666")));
    // A count of 1 shows that adding the color neither dropped the earlier size rule nor wrote it
    // twice.
    EXPECT_EQ(label.styleSheet().count(QStringLiteral("font-size:14px")), 1);
}
