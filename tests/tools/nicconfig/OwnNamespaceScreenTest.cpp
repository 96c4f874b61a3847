// The NIC configurator started in a network namespace of its own (the test program enters one
// before it starts), on the real system: sysfs still shows the host's adapters, and the window
// must offer none of them, nor show their details, nor change one.
#include "JUXCustomComboBoxes.h"
#include "JUXCustomLabels.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomValueControls.h"
#include "JUXCustomTestResponder.h"
#include "NicKernel.h"
#include "PrivateNetwork.h"
#include "QMainWidget.h"
#include "ScreenTest.h"
#include "TestEnvironment.h"
#include "TextFit.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QSet>
#include <QWindow>

#include <initializer_list>
#include <iostream>

#include <gtest/gtest.h>

namespace {

QSet<QByteArray> namespaceInterfaces()
{
    QSet<QByteArray> names;
    for (const NicInterface& nic : NicKernel::interfaces())
        names.insert(nic.name);
    return names;
}

TEST(OwnNamespaceScreenTest, OnlyThisNamespacesAdaptersAreOfferedAndApplyClaimsNothing)
{
    DORV_REQUIRE_SCREEN();
    const QSet<QByteArray> own = namespaceInterfaces();
    ASSERT_TRUE(own.contains("lo"));
    QStringList foreign;  // the host's adapters, as sysfs shows them here
    for (const QString& name : QDir(QStringLiteral("/sys/class/net")).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System))
        if (!own.contains(name.toLocal8Bit()))
            foreign << name;
    if (foreign.isEmpty())
        std::cout << "sysfs shows only this namespace's interfaces here\n";

    JUXCustomTestResponder responder;
    QMainWidget window;
    ASSERT_TRUE(window.isInitialised());
    window.move(100, 100);
    ASSERT_TRUE(dorvtest::showOnScreen(&window));

    QStringList offered;
    for (int i = 0; i < window.adapterBox()->count(); ++i)
        offered << window.adapterBox()->itemText(i);
    for (const NicAdapterRecord& adapter : window.adapters()) {
        EXPECT_TRUE(own.contains(adapter.driverKey)) << adapter.description.constData() << " is not in this namespace";
    }
    for (const QString& name : foreign)
        for (const QString& text : offered)
            EXPECT_FALSE(text == name || text.startsWith(name + QLatin1Char(' '))) << text.toStdString();

    // Nothing was changed: Apply says nothing happened to any adapter.
    window.applyButton()->click();
    EXPECT_EQ(responder.count(), 0);
    window.close();
}

// With only the loopback adapter, there is nothing to configure: the window says so where
// the user looks, and nothing in it can be used but Close.
TEST(OwnNamespaceScreenTest, WithOnlyLoopbackTheWindowSaysThereIsNoAdapter)
{
    DORV_REQUIRE_SCREEN();
    QString why;
    ASSERT_TRUE(dorvtest::onlyLoopbackNetwork(&why)) << why.toStdString();
    JUXCustomTestResponder responder;
    QMainWidget window;
    ASSERT_TRUE(window.isInitialised());
    EXPECT_TRUE(window.adapters().isEmpty());
    window.move(100, 100);
    ASSERT_TRUE(dorvtest::showOnScreen(&window));
    JUXCustomLabel* note = window.noAdapterNote();
    ASSERT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("No Ethernet network adapter was found."))) << note->text().toStdString();
    // Whole: every line of the note inside the window, none cut off at its edge.
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    EXPECT_TRUE(window.rect().contains(QRect(note->mapTo(&window, QPoint(0, 0)), note->size())));
    // Its words drawn in the failure red.
    const auto redPixels = [&] {
        const QImage image = dorvtest::grabWidgetArea(note);
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 140 && c.blue() < 140 ? 1 : 0;
            }
        return red;
    };
    EXPECT_TRUE(dorvtest::waitUntil([&] { return redPixels() > 30; }, 3000));
    for (QWidget* control : std::initializer_list<QWidget*>{window.adapterBox(), window.propertiesButton(),
                                                            window.ipButton(), window.applyButton()})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    // The buffer boxes show that there is no number, whole.
    for (JUXCustomSpinBox* box : {window.receiveBox(), window.transmitBox()}) {
        const QLineEdit* edit = box->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("\u2014"));
        EXPECT_TRUE(dorvtest::showsWhole(edit, edit->text())) << edit->text().toStdString();
    }
    window.close();
}

}  // namespace
