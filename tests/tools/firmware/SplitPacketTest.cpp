// The package splitter window: lists the models of a package and saves the chosen part.
#include "FirmwareSim.h"
#include "QSplitPacketDialog.h"

#include "JUXCustomEdits.h"
#include "JUXCustomTestResponder.h"
#include "ZELInterface.h"

#include <QFile>
#include <QTableWidget>

namespace {

class SplitPacketTest : public FirmwareSimTest
{
protected:
    void TearDown() override
    {
        // The hook is set through a static call and outlives the test object. Clearing it before
        // the base class tears down keeps a later test from being answered with this test's path.
        ZELInterface::setFileDialogHook(nullptr);
        FirmwareSimTest::TearDown();
    }
    void answerDialogs(const QString& path)
    {
        // One answer serves open and save dialogs alike, since the request is ignored. It stays in
        // force until the next call, so a test calls this before each button that needs another
        // path.
        ZELInterface::setFileDialogHook([path](const ZELInterface::FileDialogRequest&, QString*) { return path; });
    }
    JUXCustomTestResponder responder;
};

TEST_F(SplitPacketTest, SavesThePartOfTheChosenModel)
{
    const QString pkg = package("all.dav", {{kColourBoard, "DV-GC2010C", image(kColourBoard, "V2")},
                                            {kMonoBoard, "DV-GM1310M", image(kMonoBoard, "V3")}});
    QSplitPacketDialog dlg;
    answerDialogs(pkg);
    dlg.OnBtnSelectBig();
    ASSERT_EQ(dlg.modelTable()->rowCount(), 2);
    EXPECT_EQ(dlg.modelTable()->item(1, 0)->text(), QStringLiteral("DV-GM1310M"));
    const QString target = tempPath("mono.dav");
    answerDialogs(target);
    dlg.OnBtnSelectSmall();
    EXPECT_EQ(dlg.targetEdit()->text(), target);
    // Row 1 is the second part, so a window that saved the first one regardless would write the V2
    // colour image and fail the comparison below.
    dlg.modelTable()->selectRow(1);
    dlg.OnGenerateBtn();
    EXPECT_EQ(responder.last().text, QStringLiteral("Splitting packet completed."));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), image(kMonoBoard, "V3"));
}

TEST_F(SplitPacketTest, ABrokenPackageListsNothing)
{
    const QString path = tempPath("broken.dav");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a package");
    f.close();
    QSplitPacketDialog dlg;
    answerDialogs(path);
    dlg.OnBtnSelectBig();
    EXPECT_EQ(dlg.modelTable()->rowCount(), 0);
    EXPECT_EQ(responder.last().text, QStringLiteral("Failed to split the packet."));
    // Taken after the failure message, so an equal count later means the generate button added no
    // box.
    const int boxes = responder.count();
    dlg.OnGenerateBtn();  // no row: nothing happens
    EXPECT_EQ(responder.count(), boxes);
}

}  // namespace
