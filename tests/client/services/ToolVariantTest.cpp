/*
 * Checks the error texts, error codes, signals and message box that this build of QFunction
 * offers, mostly through static calls.
 */
#include "JUXCustomTestResponder.h"
#include "QFunction.h"

#include <QMetaObject>
#include <gtest/gtest.h>

TEST(ToolVariant, sameTextsExceptTheFrameQueueCode)
{
    EXPECT_EQ(QFunction::GetErrorText(-27), "Operation failed.");
    EXPECT_EQ(QFunction::GetErrorCodeText(-27), "(Error Code : 0x800000ff)");
    EXPECT_EQ(QFunction::GetErrorText(-26), "Recording is not supported. The current frame rate is 0 fps.");
    EXPECT_EQ(QFunction::GetErrorText(-104), "Failed to connect the camera. Network error.");
    EXPECT_EQ(QFunction::SdkToAppError(0x80000203u), -103);
    EXPECT_EQ(QFunction::SdkToAppError(0x80000005u), -105);
}

TEST(ToolVariant, hasNoPromptSignal)
{
    const QMetaObject& meta = QFunction::staticMetaObject;
    // indexOfSignal returns -1 for an unknown signature. The lookup of SigShowMessage, written in
    // the same form, shows that the -1 does not come from the spelling.
    EXPECT_EQ(meta.indexOfSignal("SigShowPromptByThread(int,QString,QString)"), -1);
    EXPECT_GE(meta.indexOfSignal("SigShowMessage(int,QString,QString)"), 0);
    ASSERT_NE(QFunction::GetInstance(), nullptr);
    QFunction::ReleaseInstance();
}

TEST(ToolVariant, messageBoxesGoThroughTheKit)
{
    // The responder must exist before the box is shown, since it records the box. The first text
    // becomes the detail and the second the main text.
    JUXCustomTestResponder responder;
    QFunction::ShowMessageBox(nullptr, "Export failed.", "Operation failed.(Error Code : 0x800000ff)", "", 3);
    ASSERT_EQ(responder.count(), 1);
    EXPECT_EQ(responder.last().text, "Operation failed.(Error Code : 0x800000ff)");
    EXPECT_EQ(responder.last().detail, "Export failed.");
    EXPECT_EQ(responder.last().title, "DORV");
    EXPECT_EQ(responder.last().iconStyle, 3);
}
