// The texts of the kit's boxes on a real X server: a word longer than a line of the box (a
// path, a file name) is shown whole, on as many lines as it needs, not cut off at the edge.
#include "JUXCustomMessageBox.h"
#include "ScreenTest.h"
#include "TestEnvironment.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The pixels of an image darker than the boxes' lightest text: the ink of its letters.
int inkPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).lightness() < 170 ? 1 : 0;
    return count;
}

// The ink of the text drawn whole on one line, in the font and colour of the widget that shows it.
int inkOfWholeText(const QWidget* shown, const QString& text, const QColor& color)
{
    const QFontMetrics metrics(shown->font());
    QImage image(metrics.horizontalAdvance(text) + 20, metrics.height() + 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(shown->font());
    painter.setPen(color);
    painter.drawText(QPoint(10, 5 + metrics.ascent()), text);
    painter.end();
    return inkPixels(image);
}

TEST(BoxTextScreenTest, AWordLongerThanALineIsShownWhole)
{
    DORV_REQUIRE_SCREEN();
    const QString path = QStringLiteral("/home/operator/Documents/line-3/inspection-station-west/"
                                        "exports/2026-12-17/camera-DRV0001234567/SystemInformation.txt");
    const QString name = QStringLiteral("DORV_GigE_Camera_Line3_Station_West_Inspection_Unit_0001234567.yvt");
    const struct
    {
        QString text;
        QString detail;
        const char* shownIn;  // the part of the box that shows the long word
        QColor color;
    } cases[] = {
        {QStringLiteral("Failed to save the file."), path, "CtlKitHintDetail", QColor(0x66, 0x66, 0x66)},
        {name, QString(), "CtlKitHintText", QColor(0x1F, 0x2D, 0x3D)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownIn);
        QPointer<JUXCustomMessageBox> box = JUXCustomMessageBox::newMessageBox(nullptr, c.text, c.detail);
        std::unique_ptr<JUXCustomMessageBox> owner(box.data());
        box->move(300, 200);
        ASSERT_TRUE(dorvtest::showOnScreen(box));
        const QWidget* shown = box->findChild<QWidget*>(QString::fromLatin1(c.shownIn));
        ASSERT_NE(shown, nullptr);
        const QString word = c.detail.isEmpty() ? c.text : c.detail;
        ASSERT_GT(QFontMetrics(shown->font()).horizontalAdvance(word), shown->width()) << "the word fits a line anyway";
        // Its lines, and no tall empty space between them and the buttons.
        const QWidget* button = box->findChild<QPushButton*>();
        ASSERT_NE(button, nullptr);
        const int textBottom = shown->mapTo(box, QPoint(0, shown->height())).y();
        EXPECT_LT(button->mapTo(box, QPoint(0, 0)).y() - textBottom, 80);
        // Inside the box, and all of the word's letters on the screen.
        EXPECT_TRUE(box->rect().contains(QRect(shown->mapTo(box, QPoint(0, 0)), shown->size())));
        const int whole = inkOfWholeText(shown, word, c.color);
        int onScreen = 0;
        EXPECT_TRUE(dorvtest::waitUntil([&] {
            onScreen = inkPixels(dorvtest::grabWidgetArea(shown));
            return onScreen >= whole * 9 / 10;
        }, 3000)) << onScreen << " pixels of letters shown of " << whole;
    }
}

}  // namespace
