/*
 * Checks the file dialogs in two ways: with a hook that answers in place of the dialog, and with
 * the real dialog driven by a timer. The hooked steps follow one remembered folder from call to
 * call, so an expected start path can depend on earlier answers. A table covers how a chosen name
 * is completed from the filters. The last test needs the hook gone, because it has to meet the
 * real overwrite question.
 */
#include "TestEnvironment.h"
#include "ZELInterface.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace ZELInterface;

// The remembered folder is per process, so the steps run in one test, in order,
// through the seam that answers in place of the modal dialog.
class FileDialogMemory : public dorvtest::IsolatedTest
{
protected:
    void TearDown() override
    {
        // An empty hook brings the real dialog back. The one set by the test refers to that test's
        // locals, which are gone by now, so it must not stay for a later test.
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
    // A chosen file leaves its folder behind, a chosen folder leaves itself: after the save to
    // b/c/cam.yvt the memory is b/c, after the folder dialog answers b it is b, and the last step
    // starts there.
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
        // Taken before the call, as a cancelled step is compared with it: step 1 answers an empty
        // string and must leave a.
        const QString before = lastDirectory();
        EXPECT_EQ(steps[i].call(), steps[i].answer) << "step " << i;
        EXPECT_EQ(seenStart, steps[i].expectedStart) << "step " << i;
        EXPECT_EQ(seenKind, steps[i].kind) << "step " << i;
        EXPECT_EQ(lastDirectory(), steps[i].expectedRemembered.isEmpty() ? before : steps[i].expectedRemembered)
            << "step " << i;
    }
}

// The suffix is added unless the name already ends in one that some filter lists, whatever its
// case: shot.jpg stays although the bmp filter is chosen, while shot.png becomes shot.png.jpg.
// Dots in folder names and a leading dot do not count as an extension.
TEST(FileDialogSuffix, NamesWithoutAnExtensionOfTheFiltersGetTheChosenOne)
{
    const char* const pictures = "Images (*.bmp);;RawData (*.raw);;Images (*.jpg)";
    const struct {
        const char* path;
        const char* filters;
        // When empty, the first pattern of the first filter is used: *.txt *.log gives .txt. A
        // filter of * adds nothing.
        const char* selected;
        const char* expected;
    } cases[] = {
        {"/d/proj1", "project file(*.yvcfg)", "", "/d/proj1.yvcfg"},
        {"/d/proj1.yvcfg", "project file(*.yvcfg)", "", "/d/proj1.yvcfg"},
        {"/d/proj1.YVCFG", "project file(*.yvcfg)", "", "/d/proj1.YVCFG"},
        {"/d/proj1.v2", "project file(*.yvcfg)", "", "/d/proj1.v2.yvcfg"},
        {"/d/.yvcfg", "project file(*.yvcfg)", "", "/d/.yvcfg.yvcfg"},
        {"/x.raw/myrec", "AVI (*.avi);;RawData(*.raw)", "", "/x.raw/myrec.avi"},
        {"/d/shot", pictures, "RawData (*.raw)", "/d/shot.raw"},
        {"/d/shot.jpg", pictures, "Images (*.bmp)", "/d/shot.jpg"},
        {"/d/shot.png", pictures, "Images (*.jpg)", "/d/shot.png.jpg"},
        {"/d/list", "Text (*.txt *.log)", "", "/d/list.txt"},
        {"/d/list", "All (*)", "", "/d/list"},
        {"/d/list", "", "", "/d/list"},
        {"", "Text (*.txt)", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withFilterSuffix(QString::fromUtf8(c.path), QString::fromUtf8(c.filters),
                                   QString::fromUtf8(c.selected)),
                  QString::fromUtf8(c.expected))
            << c.path << " " << c.filters;
    }
}

// The real save dialog: a name typed without extension gets the chosen filter's before the
// dialog checks for an existing file, so replacing "shot.bmp" is asked about.
TEST_F(FileDialogMemory, SaveDialogAsksBeforeReplacingTheFileItsExtensionNames)
{
    const QString folder = tempPath("pictures");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile existing(folder + "/shot.bmp");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier picture");
    existing.close();

    QStringList questions;
    QStringList typed = {QStringLiteral("shot"), QStringLiteral("other")};
    QTimer driver;
    // The save call blocks in the dialog's own event loop, so the test acts from ticks inside it:
    // type shot, answer No to the question about shot.bmp, then type other, a name no file has
    // yet.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            questions << box->text();
            box->button(QMessageBox::No)->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name || typed.isEmpty())
                return;
            name->setText(typed.takeFirst());
            // Accepting can open the question and wait in a nested loop. Queued, it runs after
            // this slot has returned, so the timer can fire again and answer.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    });
    driver.start(20);
    QString filter = QStringLiteral("Images (*.bmp)");
    const QString chosen = getSaveFileName(nullptr, "Save Image", folder, QString(),
                                           "Images (*.bmp);;RawData (*.raw);;Images (*.jpg)", &filter);
    driver.stop();
    // Just one question, as other.bmp does not exist; the next line reads that entry.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("shot.bmp")) << questions[0].toStdString();
    EXPECT_EQ(chosen, folder + "/other.bmp");
    EXPECT_EQ(filter, QStringLiteral("Images (*.bmp)"));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("earlier picture"));
}
