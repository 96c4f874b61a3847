// The system information window's rows as they reach a real X server: each label's text and its
// value's stand on one baseline, in English and in Chinese, whose characters come from a font
// that stands taller than the Latin one. The same test runs in a program scaled by 1.5.
#include "FakeTree.h"
#include "JUXCustomLabels.h"
#include "ScreenTest.h"
#include "SysMainWindow.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QImage>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kDark = 140;  // grey level below which a pixel is the text's

bool isDark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < kDark;
}

// The lowest row of text drawn in `area` of the image, among the columns from `left` on;
// -1 when nothing is drawn there.
int lowestTextRow(const QImage& image, const QRect& area, int left)
{
    for (int y = area.bottom(); y >= area.top(); --y)
        for (int x = std::max(left, area.left()); x <= area.right(); ++x)
            if (isDark(image, x, y))
                return y;
    return -1;
}

// The rightmost column of text drawn in `area`; -1 when nothing is.
int rightmostTextColumn(const QImage& image, const QRect& area)
{
    for (int x = area.right(); x >= area.left(); --x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (isDark(image, x, y))
                return x;
    return -1;
}

using RowsScreenTest = dorvtest::IsolatedTest;

// Where a label and its value start at the same top, a Chinese label's line (as tall as its
// characters' font) put its text about 4 pixels below the value's.
TEST_F(RowsScreenTest, LabelAndValueOfARowStandOnOneBaselineInEitherLanguage)
{
    DORV_REQUIRE_SCREEN();
    // Values without descenders: their lowest pixels stand on the baseline.
    const FakeTree tree{tempPath(QStringLiteral("root"))};
    tree.write(QStringLiteral("/proc/cpuinfo"), "processor\t: 0\nmodel name\t: TEST CPU 9000\n");
    tree.write(QStringLiteral("/proc/meminfo"), "MemAvailable:    8388608 kB\n");
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral("DORV_System_Info_zh_CN.qm"), QCoreApplication::applicationDirPath()));
    // The rows whose values have no descenders: the processor, its count, the memory, the screen.
    const int rows[] = {0, 1, 2, 6};
    for (const bool inChinese : {false, true}) {
        SCOPED_TRACE(inChinese ? "Chinese" : "English");
        if (inChinese)
            QCoreApplication::installTranslator(&chinese);
        SysMainWindow window{SysInfoReader(tree.root)};
        window.move(40, 40);
        ASSERT_TRUE(dorvtest::showOnScreen(&window));
        const QList<JUXCustomLabel*> labels = window.findChildren<JUXCustomLabel*>(QStringLiteral("sysInfoLabel"));
        const QList<JUXCustomLabel*> values = window.findChildren<JUXCustomLabel*>(QStringLiteral("sysInfoValue"));
        ASSERT_EQ(labels.size(), SysMainWindow::kRowCount);
        ASSERT_EQ(values.size(), SysMainWindow::kRowCount);
        QImage image;
        double scale = 1;
        const auto inImage = [&](const QWidget* widget) {
            const QRect area(widget->mapTo(&window, QPoint(0, 0)), widget->size());
            return QRect(area.topLeft() * scale, area.size() * scale);
        };
        // Every row drawn: the window may reach the screen before its first picture.
        ASSERT_TRUE(dorvtest::waitUntil(
            [&] {
                image = dorvtest::grabWidgetArea(&window);
                if (image.isNull())
                    return false;
                scale = double(image.width()) / window.width();
                for (const int row : rows)
                    if (rightmostTextColumn(image, inImage(labels.at(row))) < 0 ||
                        rightmostTextColumn(image, inImage(values.at(row))) < 0)
                        return false;
                return true;
            },
            5000));
        for (const int row : rows) {
            SCOPED_TRACE(row);
            const QRect label = inImage(labels.at(row));
            const QRect value = inImage(values.at(row));
            // The label's last character is its colon, whose lower dot stands on the baseline.
            const int colon = rightmostTextColumn(image, label);
            const int labelBaseline = lowestTextRow(image, label, colon - int(2 * scale));
            const int valueBaseline = lowestTextRow(image, value, value.left());
            EXPECT_LE(std::abs(labelBaseline - valueBaseline), 1)
                << labels.at(row)->text().toStdString() << " at " << labelBaseline << ", "
                << values.at(row)->text().toStdString() << " at " << valueBaseline;
        }
    }
    QCoreApplication::removeTranslator(&chinese);
}

}  // namespace
