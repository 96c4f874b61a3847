/*
 * Drives the system information window through its own buttons, against a small made-up file tree
 * instead of the machine's real one. The fixture writes that tree and points a reader at it, and
 * each test then builds a window from the reader. The save dialog is replaced by a hook that
 * returns a chosen path and records the request, while a responder counts the messages shown. The
 * tests then compare the labels, the values and the bytes on disk. The hook is shared by the whole
 * process, so it has to be cleared after each test.
 */
#include "FakeTree.h"
#include "JUXCustomAdaptiveStringWidget.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTestResponder.h"
#include "SysMainWindow.h"
#include "TestEnvironment.h"
#include "ZELInterface.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTranslator>
#include <QFontMetrics>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>


namespace {

class SysMainWindowTest : public dorvtest::IsolatedTest
{
protected:
    // The base set-up comes first because the temporary path used for the tree belongs to it. The
    // values written here are the source of the expected texts: one "processor" entry gives "1"
    // core, and 8388608 kB / 1024 gives "8192MB".
    void SetUp() override
    {
        IsolatedTest::SetUp();
        tree.root = tempPath(QStringLiteral("root"));
        tree.write(QStringLiteral("/proc/cpuinfo"), "processor\t: 0\nmodel name\t: Test CPU 9000\n");
        tree.write(QStringLiteral("/proc/meminfo"), "MemAvailable:    8388608 kB\n");
        tree.write(QStringLiteral("/etc/os-release"), "PRETTY_NAME=\"Test OS 1\"\n");
        tree.write(QStringLiteral("/proc/sys/kernel/osrelease"), "6.1.0\n");
        // The member was default-constructed before the root was known, so it is replaced by a
        // reader of the fake tree.
        reader = SysInfoReader(tree.root);
        // Fixing the architecture makes the "(64-Bit)" part of the system row the same on whatever
        // machine runs the tests.
        reader.setCpuArchitecture(QStringLiteral("x86_64"));
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be gone before the fixture is destroyed, or a
        // later dialog would call into a dead object.
        ZELInterface::setFileDialogHook(nullptr);
        IsolatedTest::TearDown();
    }
    // Answers the save dialog with `path` and keeps what it was asked.
    void answerSaveWith(const QString& path)
    {
        // The path is captured by value because the hook runs long after this call has returned.
        // An empty path plays the part of a cancelled dialog.
        ZELInterface::setFileDialogHook([this, path](const ZELInterface::FileDialogRequest& request, QString*) {
            asked.append(request);
            return path;
        });
    }
    static bool writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // A short write counts as a failure too, since write() returns the number of bytes taken,
        // or -1.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        // The marker text tells a file that cannot be opened from one that is merely empty, so a
        // comparison with expected content fails readably.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    FakeTree tree;
    SysInfoReader reader;
    QList<ZELInterface::FileDialogRequest> asked;
    JUXCustomTestResponder responder;
};

TEST_F(SysMainWindowTest, ShowsTheSevenRowsInOrderInAWindowSizedByItsLabels)
{
    SysMainWindow window(reader);
    EXPECT_EQ(window.TitleText(), QStringLiteral("System Information"));
    EXPECT_EQ(window.labelTexts(),
              QStringList({"CPU: ", "CPU Core Number: ", "Available Memory: ", "Endianess: ", "Operating System: ",
                           "Graphic Chipset: ", "Screen Resolution: "}));
    const QStringList values = window.gatherValues();
    // This has to stop the test when it fails, because the at() calls below need the rows to
    // exist. Rows 3 and 6, byte order and screen resolution, depend on the machine and are left
    // out here.
    ASSERT_EQ(values.size(), SysMainWindow::kRowCount);
    EXPECT_EQ(values.at(0), QStringLiteral("Test CPU 9000"));
    EXPECT_EQ(values.at(1), QStringLiteral("1"));
    EXPECT_EQ(values.at(2), QStringLiteral("8192MB"));
    EXPECT_EQ(values.at(4), QStringLiteral("Test OS 1 (64-Bit) (Build 6.1.0)"));
    EXPECT_EQ(values.at(5), QStringLiteral("Not Supported"));
    EXPECT_EQ(window.shownValues().at(0), QStringLiteral("<p style='line-height:150%'>Test CPU 9000</p>"));

    // The flags are compared as one number, so a flag added or dropped anywhere fails the test.
    EXPECT_EQ(static_cast<int>(window.windowFlags()), 0xE801);
    EXPECT_EQ(window.height(), 480);
    // Only a lower bound of 364 is checked, because the width follows the label texts and so the
    // font in use.
    EXPECT_GE(window.width(), 104 + 260);
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the size is fixed";
}

TEST_F(SysMainWindowTest, ValuesWithMarkupAreShownAsText)
{
    // The reader already exists when this file is rewritten, so the test also relies on the reader
    // taking the values when the window is built and not when it was set up itself.
    tree.write(QStringLiteral("/proc/cpuinfo"), "processor\t: 0\nmodel name\t: <b>Fast</b> & cheap\n");
    SysMainWindow window(reader);
    // The value sits inside the window's own paragraph markup. Without escaping, the tags would
    // turn into bold text and vanish from the row.
    EXPECT_EQ(window.shownValues().at(0),
              QStringLiteral("<p style='line-height:150%'>&lt;b&gt;Fast&lt;/b&gt; &amp; cheap</p>"));
}

TEST_F(SysMainWindowTest, SaveWritesSevenLinesGatheredAtSaveTime)
{
    // The window is built while the tree still says 8192MB. After the rewrite 1048576 kB / 1024
    // gives 1024MB, which is what the saved file must hold.
    SysMainWindow window(reader);
    // Values change after the window was built: the file holds the new ones.
    tree.write(QStringLiteral("/proc/meminfo"), "MemAvailable:    1048576 kB\n");
    const QString path = tempPath(QStringLiteral("out/SystemInfo.txt"));
    // The "out" folder does not exist yet, and a missing folder would make the save fail.
    QDir().mkpath(QFileInfo(path).path());
    answerSaveWith(path);
    // click() runs the connected slot before it returns, so the file can be read straight away.
    window.saveButton()->click();

    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).kind, ZELInterface::FileDialogKind::Save);
    EXPECT_EQ(asked.at(0).caption, QStringLiteral("Save as Files"));
    // Just the end is compared, as the folder the dialog starts in is not the subject of this
    // test.
    EXPECT_TRUE(asked.at(0).startPath.endsWith(QStringLiteral("SystemInfo.txt"))) << asked.at(0).startPath.toStdString();
    EXPECT_EQ(asked.at(0).filter, QStringLiteral("File (*.txt)"));

    const QByteArray content = readAll(path);
    const QList<QByteArray> lines = content.split('\n');
    ASSERT_EQ(lines.size(), 8) << content.constData();  // seven lines, each ended, then nothing
    EXPECT_TRUE(lines.last().isEmpty());
    // Splitting at the line feed leaves the carriage return on each piece, which shows that the
    // lines end in CR LF on every platform.
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(lines.at(i).endsWith('\r')) << i;
    }
    // Two spaces are right here: the label "CPU: " ends in one and another stands between label
    // and value.
    EXPECT_EQ(lines.at(0), QByteArray("CPU:  Test CPU 9000\r"));
    EXPECT_EQ(lines.at(2), QByteArray("Available Memory:  1024MB\r"));
    EXPECT_EQ(lines.at(5), QByteArray("Graphic Chipset:  Not Supported\r"));
    EXPECT_EQ(responder.count(), 0) << "a good save shows nothing";
}

TEST_F(SysMainWindowTest, CancelledSaveLeavesFilesAlone)
{
    SysMainWindow window(reader);
    // The earlier file carries the name the dialog proposes, so a save that ignored the cancel and
    // used the proposal in this folder would overwrite it.
    const QString existing = tempPath(QStringLiteral("SystemInfo.txt"));
    ASSERT_TRUE(writeFile(existing, "kept"));
    answerSaveWith(QString());  // cancelled
    window.saveButton()->click();
    EXPECT_EQ(readAll(existing), QByteArray("kept"));
    EXPECT_EQ(responder.count(), 0);
}

// A save the system refuses: the user is told where the file was to go and the system's own
// reason (in Chinese where Qt words it so), and whatever was there before stays as it was, with
// no temporary left beside it.
TEST_F(SysMainWindowTest, FailedSaveNamesTheSystemsReasonAndKeepsTheEarlierFile)
{
    enum class Cause { MissingFolder, ReadOnlyFolder, FullDisk };
    const struct
    {
        Cause cause;
        // The errno value the refused save is expected to end with; strerror() turns it into the
        // text looked for in the message.
        int error;
        const char* chineseReason;  // nullptr: the system's own words, which nobody translates
    } cases[] = {
        {Cause::MissingFolder, ENOENT, "\xE6\xAD\xA4\xE6\x96\x87\xE4\xBB\xB6\xE6\x88\x96\xE7\x9B\xAE\xE5\xBD\x95"
                                       "\xE4\xB8\x8D\xE5\xAD\x98\xE5\x9C\xA8"},                  // 此文件或目录不存在
        {Cause::ReadOnlyFolder, EACCES, "\xE6\x9D\x83\xE9\x99\x90\xE8\xA2\xAB\xE6\x8B\x92\xE7\xBB\x9D"},  // 权限被拒绝
        {Cause::FullDisk, EFBIG, nullptr},  // the disk refuses the bytes half way
    };
    QTranslator qt, tool;
    // The translation files are loaded from the folder of the test program, so they must have been
    // put there for this test to run.
    ASSERT_TRUE(qt.load(QStringLiteral("qt_zh_CN.qm"), QCoreApplication::applicationDirPath()));
    ASSERT_TRUE(tool.load(QStringLiteral("DORV_System_Info_zh_CN.qm"), QCoreApplication::applicationDirPath()));
    for (const bool inChinese : {false, true}) {
        SCOPED_TRACE(inChinese ? "Chinese" : "English");
        if (inChinese) {
            QCoreApplication::installTranslator(&qt);
            // Qt asks the translator installed last first, so the tool's own wording wins over
            // Qt's where both have a text.
            QCoreApplication::installTranslator(&tool);
        }
        // Built inside the loop, after the translators are installed, so that each window starts
        // in the language being tested.
        SysMainWindow window(reader);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.error);
            // Each cause and language gets its own folder, for example "case1zh" for the read-only
            // folder in Chinese, so nothing left by one turn can affect the file counts of
            // another.
            const QString folder = tempPath(QStringLiteral("case%1%2").arg(int(c.cause)).arg(inChinese ? "zh" : "en"));
            ASSERT_TRUE(QDir().mkpath(folder));
            QString target = folder + QStringLiteral("/SystemInfo.txt");
            if (c.cause == Cause::MissingFolder) {
                target = folder + QStringLiteral("/missing/SystemInfo.txt");
            } else {
                ASSERT_TRUE(writeFile(target, "kept"));
            }
            if (c.cause == Cause::ReadOnlyFolder) {
                // Taking away write permission stops files from being created or renamed in the
                // folder. It has to happen after "kept" is written, which needs that permission
                // itself.
                ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            }
            answerSaveWith(target);
            // The responder keeps counting over all turns, so the check below compares against the
            // count just before the click.
            const int before = responder.count();
            {
                dorvtest::WithoutFileOverride asUser;  // root would write into the read-only folder
                std::unique_ptr<dorvtest::FileSizeLimit> fullDisk;
                // The first line alone, "CPU:  Test CPU 9000" with its line end, is 21 bytes, so a
                // limit of 16 is passed before the report is complete. Both guards end with this
                // block, and the checks after it run under the normal conditions.
                if (c.cause == Cause::FullDisk)
                    fullDisk = std::make_unique<dorvtest::FileSizeLimit>(16);
                window.saveButton()->click();
            }
            // Write permission is given back so that the temporary folder can be cleared away
            // afterwards.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

            // Without a new message, last() would describe an earlier turn or nothing, so the test
            // stops here.
            ASSERT_EQ(responder.count(), before + 1);
            // tr() is called while the translators are still installed, so it gives the Chinese
            // text the message should carry.
            EXPECT_EQ(responder.last().title, inChinese ? SysMainWindow::tr("Error") : QStringLiteral("Error"));
            EXPECT_EQ(responder.last().text, inChinese ? SysMainWindow::tr("Failed to save the file.")
                                                       : QStringLiteral("Failed to save the file."));
            EXPECT_EQ(responder.last().iconStyle, int(JUXCustomAdaptiveStringWidget::HintFailure)) << "a failure, shown as one";
            const QString detail = responder.last().detail;
            EXPECT_TRUE(detail.contains(target)) << "where it was to go: " << detail.toStdString();
            // The full disk has no Chinese wording in the table, so the system's text is expected
            // in both languages. strerror() answers in the locale's encoding, hence the
            // conversion.
            const QString reason = inChinese && c.chineseReason ? QString::fromUtf8(c.chineseReason)
                                                                : QString::fromLocal8Bit(std::strerror(c.error));
            EXPECT_TRUE(detail.contains(reason)) << "no '" << reason.toStdString() << "' in: " << detail.toStdString();
            if (c.cause == Cause::MissingFolder) {
                EXPECT_FALSE(QFile::exists(target));
            } else {
                EXPECT_EQ(readAll(target), QByteArray("kept"));
            }
            // Hidden files are counted because a temporary file may have a name starting with a
            // dot. One file, the kept one, may remain, or none where the target folder was
            // missing.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), c.cause == Cause::MissingFolder ? 0 : 1)
                << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
        }
        if (inChinese) {
            QCoreApplication::removeTranslator(&tool);
            QCoreApplication::removeTranslator(&qt);
        }
    }
}

// The file is written whole beside the target and renamed over it: a program that has the
// earlier file open keeps reading the earlier file, never a half-written one.
TEST_F(SysMainWindowTest, SaveReplacesTheFileByRenamingANewOneOverIt)
{
    SysMainWindow window(reader);
    const QString target = tempPath(QStringLiteral("SystemInfo.txt"));
    ASSERT_TRUE(writeFile(target, "earlier"));
    // This handle stays open across the save. It stands for the other program, and it also keeps
    // the old file's inode in use.
    QFile reading(target);
    ASSERT_TRUE(reading.open(QIODevice::ReadOnly));
    // stat() takes the path in the file system's own encoding, hence encodeName().
    struct stat before{};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &before), 0);
    answerSaveWith(target);
    window.saveButton()->click();
    EXPECT_EQ(responder.count(), 0);
    struct stat after{};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &after), 0);
    // A rename brings in the new file's inode, whereas writing in place would keep the old one.
    // The open handle prevents the old number from being reused, so the comparison cannot be
    // fooled.
    EXPECT_NE(after.st_ino, before.st_ino) << "the file was written over in place";
    EXPECT_EQ(reading.readAll(), QByteArray("earlier"));
    EXPECT_TRUE(readAll(target).startsWith("CPU:  Test CPU 9000\r\n"));
    // The fake tree lies in the same folder but is a directory, so it is not counted. The one file
    // is the target, with no temporary beside it.
    EXPECT_EQ(QDir(tempPath(QString())).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(SysMainWindowTest, CancelClosesTheWindow)
{
    SysMainWindow window(reader);
    window.show();
    ASSERT_TRUE(window.isVisible());
    window.cancelButton()->click();
    EXPECT_FALSE(window.isVisible());
}

// From the keyboard: Enter presses the button that has the focus, as Space does.
TEST_F(SysMainWindowTest, EnterPressesTheFocusedButton)
{
    SysMainWindow window(reader);
    window.show();
    QApplication::setActiveWindow(&window);
    // A widget reports focus only while its window is active, so the focus checks below would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    answerSaveWith(QString());  // the save dialog cancelled
    window.saveButton()->setFocus();
    ASSERT_TRUE(window.saveButton()->hasFocus());
    // Return is the main key and Enter, used further down, the one on the keypad; Qt reports them
    // as different keys, and both must press a button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(asked.size(), 1) << "Enter on Save did not ask where to save";
    EXPECT_TRUE(window.isVisible());
    window.cancelButton()->setFocus();
    ASSERT_TRUE(window.cancelButton()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    EXPECT_FALSE(window.isVisible()) << "Enter on Cancel did not close the window";
    // The count is still one, so Enter on Cancel did not also press Save.
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(SysMainWindowTest, LanguageChangeReappliesTitleLabelsAndSizes)
{
    SysMainWindow window(reader);
    // Kept to show at the end that going back to English restores the very same width.
    const int englishWidth = window.width();
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral("DORV_System_Info_zh_CN.qm"), QCoreApplication::applicationDirPath()));
    QCoreApplication::installTranslator(&chinese);
    // The change reaches widgets as a posted event.
    EXPECT_TRUE(dorvtest::waitUntil([&] { return window.TitleText() != QStringLiteral("System Information"); }, 3000));
    EXPECT_EQ(window.TitleText(), QStringLiteral("系统信息"));
    EXPECT_EQ(window.labelTexts().at(0), QStringLiteral("处理器: "));
    EXPECT_EQ(window.saveButton()->text(), QStringLiteral("另存为文件"));
    EXPECT_EQ(window.height(), 480);
    EXPECT_GE(window.width(), 104 + 260);
    // The save dialog speaks the language too, down to its file type, and the file holds the
    // labels as shown.
    const QString path = tempPath(QStringLiteral("SystemInfo.txt"));
    answerSaveWith(path);
    window.saveButton()->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).caption, QStringLiteral("另存为文件"));
    EXPECT_EQ(asked.at(0).filter, QStringLiteral("文件 (*.txt)"));
    EXPECT_TRUE(readAll(path).startsWith(QStringLiteral("处理器:  Test CPU 9000\r\n").toUtf8())) << readAll(path).constData();
    // The byte order is the tool's own words, shown and saved in the language as the others are.
    const QString byteOrder = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? QStringLiteral("小端序") : QStringLiteral("大端序");
    EXPECT_TRUE(readAll(path).contains((QStringLiteral("字节序:  ") + byteOrder + QStringLiteral("\r\n")).toUtf8()))
        << readAll(path).constData();
    // Asked of a new window, built with the translator in place; the first one was built in
    // English.
    EXPECT_EQ(SysMainWindow(reader).shownValues().at(3), QStringLiteral("<p style='line-height:150%'>%1</p>").arg(byteOrder));
    // Removing the translator posts a language change as well, so the return to English has to be
    // waited for in the same way.
    QCoreApplication::removeTranslator(&chinese);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return window.TitleText() == QStringLiteral("System Information"); }, 3000));
    EXPECT_EQ(window.TitleText(), QStringLiteral("System Information"));
    EXPECT_EQ(window.width(), englishWidth);
}

}  // namespace
