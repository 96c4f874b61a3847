// The pixel probe: reading the screen under the cursor, the colour word's byte order, the
// places where no pixel is to be had, and the test seam.
#include "PixProbe.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QWidget>

#include <thread>

namespace {

class PixProbeTest : public dorvtest::IsolatedTest
{
protected:
    void TearDown() override
    {
        PP_SetProbeHook(nullptr);
        dorvtest::IsolatedTest::TearDown();
    }
};

TEST_F(PixProbeTest, ReadsTheScreenPixelUnderTheCursorAsBlueGreenRed)
{
    QWidget patch;
    patch.setAutoFillBackground(true);
    QPalette palette = patch.palette();
    palette.setColor(QPalette::Window, QColor(0x12, 0x80, 0xE0));  // R, G, B
    patch.setPalette(palette);
    patch.setGeometry(40, 30, 80, 60);
    patch.show();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return patch.isVisible(); }));
    QApplication::processEvents();

    QCursor::setPos(patch.mapToGlobal(QPoint(40, 30)));
    unsigned int colour = 0xFFFFFFFFu;
    ASSERT_TRUE(dorvtest::waitUntil([&] { return PP_GetScreenPixel(&colour) == 1 && colour != 0; }))
        << std::hex << colour;
    EXPECT_EQ(colour, 0x00E08012u) << std::hex << colour;
}

TEST_F(PixProbeTest, GivesZeroWhereThereIsNoPixel)
{
    unsigned int colour = 0x55u;
    QCursor::setPos(-100000, -100000);  // on no screen
    EXPECT_EQ(PP_GetScreenPixel(&colour), 0);
    EXPECT_EQ(colour, 0u);

    EXPECT_EQ(PP_GetScreenPixel(nullptr), 0);

    // Screens belong to the GUI thread; another thread gets nothing, not a crash.
    QCursor::setPos(10, 10);
    int status = -1;
    colour = 0x55u;
    std::thread other([&] { status = PP_GetScreenPixel(&colour); });
    other.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(colour, 0u);
}

TEST_F(PixProbeTest, HookAnswersForTheCursorPosition)
{
    QCursor::setPos(17, 23);
    QPoint asked;
    PP_SetProbeHook([&](int x, int y) {
        asked = QPoint(x, y);
        return 0xAB010203u;
    });
    unsigned int colour = 0;
    EXPECT_EQ(PP_GetScreenPixel(&colour), 1);
    EXPECT_EQ(colour, 0x00010203u);  // the top byte is not part of a colour word
    EXPECT_EQ(asked, QCursor::pos());

    PP_SetProbeHook(nullptr);
    QCursor::setPos(-100000, -100000);
    EXPECT_EQ(PP_GetScreenPixel(&colour), 0);
}

}  // namespace
