// The NIC configurator started in a network namespace of its own (the test program enters one
// before it starts), on the real system: sysfs still shows the host's adapters, and the window
// must offer none of them, nor show their details, nor change one.
#include "JUXCustomComboBoxes.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTestResponder.h"
#include "NicKernel.h"
#include "QMainWidget.h"
#include "ScreenTest.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QSet>
#include <QWindow>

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

}  // namespace
