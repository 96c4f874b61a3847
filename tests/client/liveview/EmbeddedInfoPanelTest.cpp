// The embedded information panel: value texts by mask and mode, rows by the camera's
// selector entries, and the values of a streaming simulated camera.
#include "LiveViewFixture.h"
#include "QEmbededdedImgInfoWidget.h"

#include <QTreeWidgetItem>

#include <memory>

namespace {

using liveviewtest::LiveViewTest;
using Panel = QEmbededdedImgInfoWidget;

// Supplies one record with a known value in each field it sets, which the text tests turn into row
// texts through the static ValueTexts, without a panel or a camera. The panel tests then go
// through the widget: a replaceable lookup names the selector entries that decide which rows are
// visible, while the camera's mask decides which values are filled in. The last test takes its
// record from a streaming simulated camera instead.
EmbeddedFrameInfo sampleRecord()
{
    EmbeddedFrameInfo info{};
    info.secondCount = 12;
    info.cycleCount = 34;
    info.cycleOffset = 56;
    info.gain = 3.5f;
    info.exposureTime = 2500.5f;
    info.exposureScale = 1.0f;
    info.averageBrightness = 128;
    info.red = 1;
    info.green = 2;
    info.blue = 3;
    info.frameCounter = 77;
    info.triggerIndex = 9;
    info.inputLines = 5;
    info.outputLines = 128;
    info.offsetX = 16;
    info.offsetY = 8;
    info.width = 640;
    info.height = 480;
    return info;
}

TEST(EmbeddedInfoTextsTest, FrameSpecMaskSelectsRows)
{
    // Outside chunk mode bit n selects row n: 0x101 is 0x100 + 0x1, so rows 0 and 8 have values
    // and the others show dashes.
    const auto texts = Panel::ValueTexts(0x101, sampleRecord(), false);  // bits 0 and 8
    EXPECT_EQ(texts[0], "Second_count: 12  Cycle_count: 34  Cycle_offset: 56");
    EXPECT_EQ(texts[1], "--");
    // Rows with several values keep their labels and put a dash in each place.
    EXPECT_EQ(texts[4], "R: --  G: --  B: --");
    EXPECT_EQ(texts[7], "Input: --  Output: --");
    EXPECT_EQ(texts[8], "OffsetX: 16 OffsetY: 8  Width: 640 Height: 480");
}

TEST(EmbeddedInfoTextsTest, ChunkModeUsesItsOwnBits)
{
    // In chunk mode bit 0 means nothing.
    for (const QString& text : Panel::ValueTexts(0x1, sampleRecord(), true))
        EXPECT_TRUE(text.contains("--")) << text.toStdString();
    // Nine bits for the nine rows. They are not the row numbers: the first seven start at bit 1,
    // the last two are bits 20 and 21.
    const uint32_t all = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 7) | (1u << 20)
                         | (1u << 21);
    const auto texts = Panel::ValueTexts(all, sampleRecord(), true);
    // Gain and exposure time are printed with six decimals, and the line states as eight binary
    // digits: 5 becomes 00000101 and 128 becomes 10000000.
    const char* expected[Panel::kRows] = {
        "Second_count: 12  Cycle_count: 34  Cycle_offset: 56",
        "3.500000",
        "2500.500000",
        "128",
        "R: 1  G: 2  B: 3",
        "77",
        "9",
        "Input: 00000101  Output: 10000000",
        "OffsetX: 16 OffsetY: 8  Width: 640 Height: 480",
    };
    for (int row = 0; row < Panel::kRows; ++row)
        EXPECT_EQ(texts[size_t(row)], QString::fromLatin1(expected[row])) << row;
}

TEST(EmbeddedInfoTextsTest, NegativeValuesAreNotShown)
{
    EmbeddedFrameInfo info = sampleRecord();
    info.gain = -1.0f;
    info.exposureTime = -5.0f;
    // One negative line state blanks the whole row, although the input value 5 is valid.
    info.outputLines = -1;
    // 0x1FF sets bits 0 to 8, so every row is selected and the dashes can only come from the
    // negative values.
    const auto texts = Panel::ValueTexts(0x1FF, info, false);
    EXPECT_EQ(texts[1], "--");
    EXPECT_EQ(texts[2], "--");
    EXPECT_EQ(texts[7], "Input: --  Output: --");
}

// Holds the panel as a member so that TearDown can delete it ahead of the lookup. The lookup may
// refer to locals of a finished test, and with the panel gone first nothing is left here to call
// it.
class EmbeddedInfoPanelTest : public LiveViewTest
{
protected:
    void TearDown() override
    {
        panel.reset();
        Panel::SetSelectorEntriesLookup(nullptr);
        LiveViewTest::TearDown();
    }
    // A row consists of a title item and a value item; it counts as shown only when neither is
    // hidden.
    bool rowShown(int row) const { return !panel->TitleItem(row)->isHidden() && !panel->ValueItem(row)->isHidden(); }

    std::unique_ptr<Panel> panel;
};

TEST_F(EmbeddedInfoPanelTest, RowsFollowTheSelectorEntries)
{
    QString askedSelector;
    QStringList entries{QStringLiteral("timestamp"), QStringLiteral("roiposition")};
    bool available = true;
    // The captures are by reference, so changing available later changes the answer without
    // installing a new lookup.
    Panel::SetSelectorEntriesLookup([&](int, const QString& selector, QStringList* names) {
        askedSelector = selector;
        *names = entries;
        return available;
    });
    panel = std::make_unique<Panel>();
    for (int row = 0; row < Panel::kRows; ++row)
        EXPECT_FALSE(rowShown(row)) << "no camera: every row hidden";

    ASSERT_NE(openCamera(3, gige), nullptr);
    // SetCamera asks the lookup straight away. The entry timestamp opens row 0 and roiposition row
    // 8; the next test spells them with capitals, so case does not matter.
    panel->SetCamera(3);
    EXPECT_EQ(askedSelector, "FrameSpecInfoSelector");
    for (int row = 0; row < Panel::kRows; ++row)
        EXPECT_EQ(rowShown(row), row == 0 || row == 8) << row;

    available = false;  // the selector node missing or unavailable
    // The panel does not notice the changed answer by itself; this call makes it ask again.
    panel->UpdateItemVisibility();
    for (int row = 0; row < Panel::kRows; ++row)
        EXPECT_FALSE(rowShown(row)) << row;

    ASSERT_NE(openCamera(4, usb), nullptr);
    available = true;
    panel->SetCamera(4);
    EXPECT_EQ(askedSelector, "ChunkSelector") << "the USB3 camera has chunk data";
}

TEST_F(EmbeddedInfoPanelTest, StreamingCameraFillsTheValues)
{
    Panel::SetSelectorEntriesLookup([](int, const QString&, QStringList* names) {
        *names = QStringList{QStringLiteral("Timestamp"), QStringLiteral("Framecounter"), QStringLiteral("ROIPosition"),
                             QStringLiteral("Gain")};
        return true;
    });
    QCameraBasicTask* entry = openCamera(3, gige);
    ASSERT_NE(entry, nullptr);
    QCameraTask* task = entry->GetCameraTask();
    // The offsets go to zero before the size is set, giving the 320 x 240 region that the wait
    // below looks for.
    ASSERT_TRUE(task->SetIntegerNodeValue("OffsetX", 0));
    ASSERT_TRUE(task->SetIntegerNodeValue("OffsetY", 0));
    ASSERT_TRUE(task->SetIntegerNodeValue("Width", 320));
    ASSERT_TRUE(task->SetIntegerNodeValue("Height", 240));
    // 0x121 is 0x100 + 0x20 + 0x1, bits 8, 5 and 0. Bit 1 stays clear although the lookup offers
    // Gain, so that row is visible but has no value.
    ASSERT_TRUE(task->SetIntegerNodeValue("FrameSpecInfo_Reg", 0x121));  // time stamp, counter, region
    panel = std::make_unique<Panel>();
    panel->show();
    panel->SetCamera(3);
    EXPECT_TRUE(rowShown(1));
    EXPECT_FALSE(rowShown(3));
    const int started = task->StartGrabbing();
    // A camera that cannot stream skips the test; any other status but 0 fails it.
    if (started == int(WOX_E_SUPPORT))
        GTEST_SKIP() << "the simulated camera does not stream";
    ASSERT_EQ(started, 0);
    // The region is the one row whose text is known in advance, so its arrival shows that a record
    // has been displayed and the other rows can be checked.
    ASSERT_TRUE(dorvtest::waitUntil(
        [&] { return panel->ValueItem(8)->text(0) == "OffsetX: 0 OffsetY: 0  Width: 320 Height: 240"; }));
    EXPECT_EQ(panel->ValueItem(1)->text(0), "--") << "gain is not in the mask";
    EXPECT_TRUE(panel->ValueItem(0)->text(0).startsWith("Second_count: "));
    EXPECT_NE(panel->ValueItem(5)->text(0), "--");
    // Grabbing ends before the camera is closed, so no new record can change the text that is
    // compared below.
    ASSERT_EQ(task->StopGrabbing(), 0);

    // A closed camera hides every row; its last values stay in the hidden items.
    ASSERT_EQ(entry->_DisConnectCamera(), 0);
    const QString last = panel->ValueItem(8)->text(0);
    panel->UpdateItemVisibility();
    // Calling the timer's handler directly spares the test a wait for the next tick.
    panel->OnEmbeddedInfoTimer();
    EXPECT_EQ(panel->ValueItem(8)->text(0), last);
}

}  // namespace
