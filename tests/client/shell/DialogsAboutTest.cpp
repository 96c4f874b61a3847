// The About box: its texts, the build-date conversion, the SDK version text and a
// language switch.
#include "JUXCustomTestResponder.h"
#include "StarTranslator.h"
#include "QAboutDlg.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QResource>
#include <QRegularExpression>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

using dorvtest::StarTranslator;

using DialogsAboutTest = dorvtest::IsolatedTest;

// Each case pairs a compiler-style date text with the string it must turn into: parts split at
// single blanks, a known month becomes two digits, and the order changes to year, month, day. "Aug
// 5 2019" has four parts with an empty one in the middle and still passes as 20190805, while two
// or five parts give an empty string.
TEST_F(DialogsAboutTest, BuildDateConversion)
{
    const struct {
        const char* text;
        const char* date;
    } cases[] = {
        {"Aug 20 2019", "20190820"},
        {"Aug  5 2019", "20190805"},  // the compiler's extra blank before a one-digit day
        {"Jan 1 2020", "20200101"},
        {"Dec 31 1999", "19991231"},
        {"Foo 20 2019", "2019Foo20"},  // no English month: kept as it is
        {"aug 20 2019", "2019aug20"},  // months compare case-sensitively
        {"Aug 2019", ""},
        {"Aug   5 2019", ""},  // five parts
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QAboutDlg::FormatBuildDate(c.text), QString(c.date)) << c.text;
    // The converted date follows a fixed prefix, so a text that cannot be converted leaves the
    // bare prefix instead of an error.
    EXPECT_EQ(QAboutDlg::VersionText("Aug 20 2019"), "V3.1 build20190820");
    EXPECT_EQ(QAboutDlg::VersionText("Aug 2019"), "V3.1 build");
}

TEST_F(DialogsAboutTest, SdkVersionReadsFromTheHighestByteDown)
{
    // The four bytes 03 01 02 00 are printed in decimal from the top one down, hence 3.1.2.0.
    EXPECT_EQ(QAboutDlg::FormatSDKVersion(0x03010200u), "SDK:V3.1.2.0");
    // A top byte of 0xFF must come out as 255, so it may not be read as a signed number, and 0x0A
    // must print as 10.
    EXPECT_EQ(QAboutDlg::FormatSDKVersion(0xFF00010Au), "SDK:V255.0.1.10");
    // Just the shape is checked here, because the numbers depend on the SDK the test runs with.
    EXPECT_TRUE(QRegularExpression("^SDK:V\\d+\\.\\d+\\.\\d+\\.\\d+$").match(QAboutDlg::GetSDKVersionText()).hasMatch());
}

TEST_F(DialogsAboutTest, ShowsNameAndTheVersionWithThisBuildsDate)
{
    // The responder has to exist before exec(false) below, which it records and which then returns
    // 0 without a user.
    JUXCustomTestResponder responder;
    QWidget parent;
    QAboutDlg about(&parent);
    EXPECT_EQ(about.TitleText(), "About");
    EXPECT_EQ(about.NameCaption(), "Name:");
    EXPECT_EQ(about.VersionCaption(), "Version:");
    EXPECT_EQ(about.ProductText(), "DORV CAPTURE");
    const QRegularExpressionMatch match = QRegularExpression("^V3\\.1 build(\\d{8})$").match(about.VersionValue());
    ASSERT_TRUE(match.hasMatch()) << qPrintable(about.VersionValue());
    const QDate built = QDate::fromString(match.captured(1), "yyyyMMdd");
    EXPECT_TRUE(built.isValid());
    // A build made today is allowed, so the date may equal the current one.
    EXPECT_LE(built, QDate::currentDate());
    EXPECT_EQ(about.height(), 180);

    EXPECT_EQ(about.exec(false), 0);
    ASSERT_EQ(responder.count(), 1);
    EXPECT_EQ(responder.last().className, "QAboutDlg");
    EXPECT_EQ(responder.last().title, "About");
}

TEST_F(DialogsAboutTest, ShowsTheApplicationIconFromTheBundle)
{
    ASSERT_TRUE(QResource::registerResource(QStringLiteral(DORV_BUNDLE)));
    {
        // The inner scope destroys the dialog before the bundle is unregistered, so no label
        // outlives the resource its icon comes from.
        QAboutDlg about;
        bool shown = false;
        for (QLabel* label : about.findChildren<QLabel*>()) {
            // One and the same label must have both a pixmap and the 52 x 52 size; the other
            // labels of the dialog cannot undo a hit.
            shown |= !label->pixmap(Qt::ReturnByValue).isNull() && label->size() == QSize(52, 52);
        }
        EXPECT_TRUE(shown);
    }
    QResource::unregisterResource(QStringLiteral(DORV_BUNDLE));
}

TEST_F(DialogsAboutTest, LanguageSwitchRetranslatesCaptionsAndTitleOnly)
{
    QAboutDlg about;
    StarTranslator translator({"Name:", "Version:", "About", "DORV CAPTURE"});
    QCoreApplication::installTranslator(&translator);
    // Qt posts the language change to the top-level widgets, so the captions follow once the
    // events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(about.NameCaption(), "Name:*");
    EXPECT_EQ(about.VersionCaption(), "Version:*");
    EXPECT_EQ(about.TitleText(), "About*");
    // The translator knows this text too, so its staying the same shows that the dialog does not
    // translate the product name.
    EXPECT_EQ(about.ProductText(), "DORV CAPTURE");
    // The translator lives on the stack and has to be uninstalled before it goes out of scope.
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    EXPECT_EQ(about.NameCaption(), "Name:");
}

}  // namespace
