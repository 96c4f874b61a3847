// What the user sees of the tools on an X server with a window manager: the NIC
// configurator's help icons and property values, a failed row that stays red when selected,
// boxes (the loading box too) and file dialogs that open over their own window.
#include "CtlKitPlace.h"
#include "JUXCustomComboBoxes.h"
#include "JUXCustomLoadingDialog.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTableWidget.h"
#include "JUXCustomValueControls.h"
#include "NicAdapterDetails.h"
#include "NicPropertiesDialog.h"
#include "QMainWidget.h"
#include "ScreenTest.h"
#include "StoreNicSystem.h"
#include "TestEnvironment.h"
#include "WindowManager.h"
#include "ZELInterface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QResource>
#include <QTemporaryDir>
#include <QTableWidgetItem>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

class LooksScreenTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QResource::registerResource(QCoreApplication::applicationDirPath() + QStringLiteral("/rcc/zel.rcc"));
    }

    // Shown, placed by the window manager, and drawn.
    static bool shownOnScreen(QWidget* w)
    {
        return dorvtest::waitUntil([&] {
            QApplication::processEvents();
            return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
        }, 5000);
    }

    // The pixels of the image no lighter than `limit` in every channel.
    static int darkPixels(const QImage& image, int limit)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() <= limit && c.green() <= limit && c.blue() <= limit)
                    ++count;
            }
        return count;
    }
};

TEST_F(LooksScreenTest, NicHelpIconsAndValuesCanBeSeen)
{
    DORV_REQUIRE_SCREEN();
    auto store = std::make_unique<StoreNicSystem>();
    const QString key = QStringLiteral("{4d36e972-e325-11ce-bfc1-08002be10318}\\0001");
    store->addAdapter("PCI", "Intel Gigabit CT", key.toLatin1(), "PCI\\VEN_8086&DEV_10D3\\1");
    // Buffers without a range: shown, and not to be changed.
    store->set(key, "*ReceiveBuffers", "256");
    store->set(key, "*TransmitBuffers", "512");
    QMainWidget window(std::move(store));
    window.move(200, 100);
    window.show();
    ASSERT_TRUE(shownOnScreen(&window));
    const QList<QLabel*> icons = window.findChildren<QLabel*>(QStringLiteral("helpIcon"));
    ASSERT_EQ(icons.size(), 5);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return darkPixels(dorvtest::grabWidgetArea(icons.first()), 140) > 0; }, 3000));
    for (QLabel* icon : icons) {
        EXPECT_GT(darkPixels(dorvtest::grabWidgetArea(icon), 140), 20) << icon->toolTip().left(30).toStdString();
        EXPECT_FALSE(icon->toolTip().isEmpty());
    }
    for (JUXCustomSpinBox* box : window.findChildren<JUXCustomSpinBox*>()) {
        ASSERT_FALSE(box->isEnabled());
        // The value's digits as dark as text, not the faint grey of an empty field.
        EXPECT_GT(darkPixels(dorvtest::grabWidgetArea(box), 110), 5) << box->value();
    }

    NicAdapterDetails details;
    details.found = true;
    details.record.description = "Intel Gigabit CT";
    details.driver = QStringLiteral("e1000e");
    details.macAddress = QStringLiteral("00:1B:21:AA:BB:CC");
    NicPropertiesDialog properties(NicPropertiesDialog::Kind::Device, details, &window);
    properties.show();
    ASSERT_TRUE(shownOnScreen(&properties));
    int legible = 0;
    for (QLineEdit* value : properties.findChildren<QLineEdit*>())
        if (value->text() == QLatin1String("00:1B:21:AA:BB:CC"))
            legible = darkPixels(dorvtest::grabWidgetArea(value), 110);
    EXPECT_GT(legible, 20) << "the MAC address reads as text";
}

// The IPv4 sheet in Chinese: its note on where the address is changed is shown whole, every
// line of it inside the sheet above its OK button.
TEST_F(LooksScreenTest, Ipv4SheetSaysWhereTheAddressIsChangedInChinese)
{
    DORV_REQUIRE_SCREEN();
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral("DORV_Network_Adapter_Configuration_zh_CN.qm"),
                             QCoreApplication::applicationDirPath()));
    QCoreApplication::installTranslator(&chinese);
    NicAdapterDetails details;
    details.found = true;
    details.record.description = "Intel Gigabit CT";
    details.ipv4.append({QStringLiteral("192.168.10.1"), QStringLiteral("255.255.255.0")});
    NicPropertiesDialog sheet(NicPropertiesDialog::Kind::Ipv4, details);
    QCoreApplication::removeTranslator(&chinese);
    EXPECT_EQ(sheet.TitleText(), QStringLiteral("网络协议属性"));
    sheet.show();
    ASSERT_TRUE(shownOnScreen(&sheet));
    QLabel* note = nullptr;
    for (QLabel* label : sheet.findChildren<QLabel*>())
        if (label->text() == sheet.note())
            note = label;
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains(QStringLiteral("IP配置工具"))) << note->text().toStdString();
    EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "a line of the note is cut off";
    const QRect noteArea(note->mapTo(&sheet, QPoint(0, 0)), note->size());
    EXPECT_TRUE(sheet.rect().contains(noteArea));
    const QRect okArea(sheet.GetOKBtn()->mapTo(&sheet, QPoint(0, 0)), sheet.GetOKBtn()->size());
    EXPECT_LE(noteArea.bottom(), okArea.top());
    EXPECT_GT(darkPixels(dorvtest::grabWidgetArea(note), 110), 100) << "the note reads as text";
}

// A chooser that cannot be used looks it: grey, with nothing drawn as dark as the text and
// arrow of one that can, in both of the kit's looks.
TEST_F(LooksScreenTest, DisabledChooserIsGrey)
{
    DORV_REQUIRE_SCREEN();
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        QWidget host(nullptr, Qt::Window | Qt::FramelessWindowHint);
        host.setStyleSheet(QStringLiteral("background: #FFFFFF;"));
        host.resize(300, 120);
        host.move(200, 200);
        JUXCustomComboBox enabled(&host, style);
        JUXCustomComboBox disabled(&host, style);
        for (JUXCustomComboBox* box : {&enabled, &disabled}) {
            box->addItem(QStringLiteral("Intel Gigabit CT"));
            box->setFixedSize(240, 25);
        }
        enabled.move(20, 20);
        disabled.move(20, 70);
        disabled.setEnabled(false);
        ASSERT_TRUE(dorvtest::showOnScreen(&host));
        ASSERT_TRUE(dorvtest::waitUntil([&] { return darkPixels(dorvtest::grabWidgetArea(&enabled), 110) > 20; }, 3000))
            << "the usable chooser's text and arrow";
        const QImage image = dorvtest::grabWidgetArea(&disabled);
        EXPECT_EQ(darkPixels(image, 140), 0) << "a disabled chooser has text or an arrow drawn as if usable";
        // Its face is grey, not the white of a usable one.
        const QColor face = image.pixelColor(image.width() / 2, 2);
        EXPECT_LT(face.lightness(), 250) << face.name().toStdString();
        EXPECT_NE(face, dorvtest::grabWidgetArea(&enabled).pixelColor(image.width() / 2, 2));
    }
}

TEST_F(LooksScreenTest, FailedRowStaysRedWhenSelected)
{
    DORV_REQUIRE_SCREEN();
    JUXCustomTableWidget table(3, 2);
    table.resize(400, 200);
    table.move(300, 300);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            table.setItem(r, c, new QTableWidgetItem(QStringLiteral("MMMMMMMMMM")));
    table.item(1, 1)->setForeground(Qt::red);
    table.show();
    ASSERT_TRUE(shownOnScreen(&table));
    const auto redIn = [&](int row) {
        const QRect cell = table.visualRect(table.model()->index(row, 1));
        const QImage image = dorvtest::grabScreen(QRect(table.viewport()->mapToGlobal(cell.topLeft()), cell.size()));
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 120 && c.blue() < 120)
                    ++red;
            }
        return red;
    };
    ASSERT_TRUE(dorvtest::waitUntil([&] { return redIn(1) > 10; }, 3000));
    table.selectRow(1);
    EXPECT_TRUE(dorvtest::waitUntil([&] {
        QApplication::processEvents();
        return redIn(1) > 10;
    }, 3000)) << "the failure's text lost its red on the selected row";
}

TEST_F(LooksScreenTest, BoxesOpenOverTheirWindow)
{
    DORV_REQUIRE_SCREEN();
    DORV_REQUIRE_WINDOW_MANAGER();
    // Frameless and placed by the window manager, as the tools' windows are.
    QWidget host(nullptr, Qt::Window | Qt::FramelessWindowHint);
    host.resize(700, 500);
    host.show();
    ASSERT_TRUE(shownOnScreen(&host));
    QPointer<JUXCustomMessageBox> box = JUXCustomMessageBox::newMessageBox(&host, QStringLiteral("Saved."));
    box->show();
    ASSERT_TRUE(shownOnScreen(box));
    const QPoint hostCentre = host.frameGeometry().center();
    const QPoint boxCentre = box->frameGeometry().center();
    EXPECT_LE((hostCentre - boxCentre).manhattanLength(), 40)
        << "box at " << box->frameGeometry().x() << "," << box->frameGeometry().y() << ", window centre "
        << hostCentre.x() << "," << hostCentre.y();
    delete box;

    // A dialog run to be placed over its window (the NIC configurator's property sheets).
    NicAdapterDetails details;
    details.found = true;
    details.record.description = "Intel Gigabit CT";
    NicPropertiesDialog sheet(NicPropertiesDialog::Kind::Device, details, &host);
    QPoint sheetCentre;
    QTimer::singleShot(0, &sheet, [&] {
        if (shownOnScreen(&sheet))
            sheetCentre = sheet.frameGeometry().center();
        sheet.done(0);
    });
    sheet.exec(false);
    EXPECT_LE((hostCentre - sheetCentre).manhattanLength(), 40)
        << "sheet centre " << sheetCentre.x() << "," << sheetCentre.y() << ", window centre " << hostCentre.x() << ","
        << hostCentre.y();
}

// The file dialogs of the common library (a tool's Export, Import and Save as Files) open over
// their window as the X server has it, not where the toolkit believes a window is that the
// window manager placed.
TEST_F(LooksScreenTest, FileDialogsOpenOverTheirWindow)
{
    DORV_REQUIRE_SCREEN();
    DORV_REQUIRE_WINDOW_MANAGER();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Frameless and placed by the window manager, as the tools' windows are.
    QWidget host(nullptr, Qt::Window | Qt::FramelessWindowHint);
    host.resize(900, 600);
    host.show();
    ASSERT_TRUE(shownOnScreen(&host));
    const std::vector<std::pair<const char*, std::function<QString()>>> asks = {
        {"folder", [&] { return ZELInterface::getExistingDirectory(&host, QStringLiteral("Export"), folder.path()); }},
        {"open", [&] {
             return ZELInterface::getOpenFileName(&host, QStringLiteral("Import"), folder.path(),
                                                  QStringLiteral("Features (*.txt)"));
         }},
        {"save", [&] {
             return ZELInterface::getSaveFileName(&host, QStringLiteral("Save"), folder.path(),
                                                  QStringLiteral("SystemInfo.txt"), QStringLiteral("File (*.txt)"));
         }},
    };
    for (const auto& ask : asks) {
        SCOPED_TRACE(ask.first);
        QRect window;
        QRect dialog;
        bool seen = false;
        QTimer watch;
        QElapsedTimer running;
        running.start();
        // Answered from inside its own modal loop once the X server shows it, or given up on.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!shown)
                return;
            // Frames as the X server has them. The dialog is placed before the window manager
            // adds its title bar, which moves its middle down by half of that bar.
            window = CtlKitPlace::frameOnScreen(&host);
            dialog = CtlKitPlace::frameOnScreen(shown);
            seen = !window.isEmpty() && !dialog.isEmpty() && (window.center() - dialog.center()).manhattanLength() <= 30;
            if (seen || running.elapsed() > 10000 * dorvtest::waitScale())
                shown->reject();
        });
        watch.start(20);
        EXPECT_TRUE(ask.second().isEmpty());
        EXPECT_TRUE(seen) << "dialog at " << dialog.x() << "," << dialog.y() << " " << dialog.width() << "x"
                          << dialog.height() << ", window at " << window.x() << "," << window.y() << " "
                          << window.width() << "x" << window.height();
    }
}

// The loading box over the middle of its window as the X server has both, whether it is asked
// for once the window is in place or at the moment the window is shown, before the window
// manager has placed it.
TEST_F(LooksScreenTest, LoadingBoxOpensOverItsWindow)
{
    DORV_REQUIRE_SCREEN();
    DORV_REQUIRE_WINDOW_MANAGER();
    for (const bool placedFirst : {true, false}) {
        SCOPED_TRACE(placedFirst ? "window in place" : "window just shown");
        // Frameless and placed by the window manager, as the tools' windows are.
        QWidget host(nullptr, Qt::Window | Qt::FramelessWindowHint);
        host.resize(700, 500);
        host.show();
        if (placedFirst) {
            ASSERT_TRUE(shownOnScreen(&host));
        }
        JUXCustomLoadingDialog loading(&host);
        loading.SetLabelText(QStringLiteral("Configuring..."));
        loading.show();
        QRect window;
        QRect box;
        const bool centred = dorvtest::waitUntil(
            [&] {
                QApplication::processEvents();
                window = dorvtest::nativeGeometry(std::uint32_t(host.winId()));
                box = dorvtest::nativeGeometry(std::uint32_t(loading.winId()));
                return !window.isEmpty() && !box.isEmpty() && (window.center() - box.center()).manhattanLength() <= 2;
            },
            10000);
        EXPECT_TRUE(centred) << "box at " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height()
                             << ", window at " << window.x() << "," << window.y() << " " << window.width() << "x"
                             << window.height();
        loading.close();
    }
}

}  // namespace
