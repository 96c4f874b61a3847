#include "TestEnvironment.h"
#include "ZELInterface.h"

#include <QDir>

using namespace ZELInterface;

// The remembered folder is per process, so the steps run in one test, in order,
// through the seam that answers in place of the modal dialog.
class FileDialogMemory : public dorvtest::IsolatedTest
{
protected:
    void TearDown() override
    {
        setFileDialogHook(FileDialogHook());
        dorvtest::IsolatedTest::TearDown();
    }
};

TEST_F(FileDialogMemory, remembersTheLastChosenFolder)
{
    QString seenStart;
    FileDialogKind seenKind = FileDialogKind::Open;
    QString answer;
    setFileDialogHook([&](const FileDialogRequest& request, QString*) {
        seenStart = request.startPath;
        seenKind = request.kind;
        return answer;
    });

    const QString initial = lastDirectory();  // the user-data folder of the first use
    EXPECT_TRUE(initial.endsWith("/DORV"));

    struct Step {
        std::function<QString()> call;
        QString answer;
        QString expectedStart;
        QString expectedRemembered;  // empty: unchanged
        FileDialogKind kind;
    };
    const QString a = tempPath("a");
    const QString b = tempPath("b/c");
    QDir().mkpath(a);
    QDir().mkpath(b);
    std::vector<Step> steps = {
        // first dialog with an empty folder opens where the process started
        {[] { return getOpenFileName(nullptr, "Open", QString(), "*.yvt"); }, a + "/x.yvt", initial, a,
         FileDialogKind::Open},
        // cancel leaves it as it was
        {[] { return getOpenFileName(nullptr, "Open", QString(), "*.yvt"); }, QString(), a, QString(),
         FileDialogKind::Open},
        // a proposed name joins the remembered folder with one "/"
        {[] { return getSaveFileName(nullptr, "Save", QString(), "cam.yvt", "*.yvt"); }, b + "/cam.yvt",
         a + "/cam.yvt", b, FileDialogKind::Save},
        // a caller's folder is not overridden, but its choice is remembered
        {[&] { return getExistingDirectory(nullptr, "Folder", a); }, tempPath("b"), a, tempPath("b"),
         FileDialogKind::Directory},
        {[] { return getSaveFileName(nullptr, "Save", QString(), QString(), "*.bmp"); }, QString(),
         tempPath("b"), QString(), FileDialogKind::Save},
    };
    QString remembered = a;
    for (size_t i = 0; i < steps.size(); ++i) {
        answer = steps[i].answer;
        const QString before = lastDirectory();
        EXPECT_EQ(steps[i].call(), steps[i].answer) << "step " << i;
        EXPECT_EQ(seenStart, steps[i].expectedStart) << "step " << i;
        EXPECT_EQ(seenKind, steps[i].kind) << "step " << i;
        EXPECT_EQ(lastDirectory(), steps[i].expectedRemembered.isEmpty() ? before : steps[i].expectedRemembered)
            << "step " << i;
    }
}
