// Tree items and their value holders: the value column's texts per representation, the
// tree structure, availability with its notices, copies and holder replacement, search.
#include "CTreeItem.h"
#include "CTreeItemValue.h"

#include <gtest/gtest.h>


#include <memory>

namespace {

// One row of the table: name and representation choose the format, and the value is brought into
// minimum to maximum before it is formatted.
struct IntegerCase {
    const char* name;
    const char* representation;
    // 64 bits are needed: 0xFFFFFFFF does not fit a signed 32-bit integer, and a MAC address takes
    // 48 bits.
    int64_t value, minimum, maximum;
    const char* shown;
};

class IntegerTextTest : public ::testing::TestWithParam<IntegerCase>
{
};

TEST_P(IntegerTextTest, ShowsTheClampedValueInItsRepresentation)
{
    const IntegerCase& c = GetParam();
    CTreeIntergerItemValue holder;
    holder.name = QString::fromLatin1(c.name);
    holder.representation = QString::fromLatin1(c.representation);
    holder.value = c.value;
    holder.minimum = c.minimum;
    holder.maximum = c.maximum;
    // Comparing as std::string compares the characters, not the pointers, and prints readable text
    // on failure.
    EXPECT_EQ(holder.toString().toStdString(), c.shown);
}

// Clamping comes first: 50 in 0 to 10 shows 10, and -5 shows 0. The hexadecimal case is 3956 =
// 15*256 + 7*16 + 4, hence 0xf74. With both limits at -1 the MAC value is clamped to -1, whose
// bits are all set, so its low 48 bits print as six FF.
INSTANTIATE_TEST_SUITE_P(
    Representations, IntegerTextTest,
    ::testing::Values(IntegerCase{"Width", "", 50, 0, 10, "10"}, IntegerCase{"Width", "", -5, 0, 10, "0"},
                      IntegerCase{"Width", "", 10, 0, 10, "10"}, IntegerCase{"Width", "Linear", 7, 0, 10, "7"},
                      // Address nodes show dotted quads whatever representation they report.
                      IntegerCase{"GevSCDA", "HexNumber", 0xC0A80101, 0, 0xFFFFFFFF, "192.168.1.1"},
                      IntegerCase{"GevSCSP", "HexNumber", 3956, 0, 0xFFFFFFFF, "0xf74"},
                      IntegerCase{"GevCurrentSubnetMask", "HexNumber", 0xFFFFFF00, 0, 0xFFFFFFFF, "255.255.255.0"},
                      IntegerCase{"Anything", "IPV4Address", 0x0A000001, 0, 0xFFFFFFFF, "10.0.0.1"},
                      IntegerCase{"GevMACAddress", "HexNumber", 0xAABBCCDDEEFF, 0, (int64_t(1) << 48) - 1,
                                  "AA:BB:CC:DD:EE:FF"},
                      IntegerCase{"GevMACAddress", "HexNumber", 0xAABBCCDDEEFF, -1, -1, "FF:FF:FF:FF:FF:FF"},
                      IntegerCase{"GevCurrentIPAddress", "", 0x0A000001, 0, 0xFFFFFFFF, "167772161"}));

TEST(ItemValueTest, OtherHoldersShowTheirValues)
{
    // A float holder that was never assigned a value holds -1 and shows it like a real reading.
    CTreeFloatItemValue never;
    EXPECT_EQ(never.toString(), "-1.00");
    CTreeFloatItemValue f;
    f.value = 12.3456f;
    // Two decimals, rounded and not cut: 12.3456 gives 12.35.
    EXPECT_EQ(f.toString(), "12.35");

    CTreeEnumationItemValue e;
    e.entries = {{0, "Off"}, {1, "On"}};
    e.currentValue = 1;
    EXPECT_EQ(e.toString(), "On");
    // No entry has the number 7, so the text is empty; neither the former "On" nor the bare number
    // is shown.
    e.currentValue = 7;
    EXPECT_EQ(e.toString(), "");

    CTreeBooleanItemValue b;
    EXPECT_EQ(b.toString(), "False");
    b.value = true;
    EXPECT_EQ(b.toString(), "True");
    EXPECT_EQ(CTreeCommandItemValue().toString(), "");
}

TEST(TreeItemTest, StructureKeepsOneEntryPerChildAndAnswersOutOfRangeWithNull)
{
    CTreeItem root(nullptr, nullptr);
    // Passing the parent to the constructor already enters the item among its children. The later
    // AppendChild for the same item is therefore a duplicate and must leave the count at 2.
    auto* a = new CTreeItem(nullptr, &root);
    auto* b = new CTreeItem(nullptr, &root);
    root.AppendChild(a);
    EXPECT_EQ(root.ChildCount(), 2);
    EXPECT_EQ(root.Child(-1), nullptr);
    EXPECT_EQ(root.Child(2), nullptr);
    EXPECT_EQ(b->Row(), 1);
    // An item without a parent has no position, which reads as -1.
    EXPECT_EQ(root.Row(), -1);

    // Moving an item detaches it from its old parent.
    b->SetParent(a);
    // SetParent updates three places: the old parent's list, the new parent's list and the item's
    // own parent pointer. If the first were skipped, b would hang under two parents.
    EXPECT_EQ(root.ChildCount(), 1);
    EXPECT_EQ(a->Child(0), b);
    EXPECT_EQ(b->Parent(), a);
}

TEST(TreeItemTest, AvailabilityOfCategoriesFollowsTheirFeatures)
{
    CTreeItem category(nullptr, nullptr);
    EXPECT_TRUE(category.IsAvailable()) << "a category without children is its own flag";
    auto* f1 = new CTreeItem(nullptr, &category);
    auto* f2 = new CTreeItem(nullptr, &category);
    f1->SetAvailable(false);
    // One available feature is enough. The second has not been touched and still counts as
    // available.
    EXPECT_TRUE(category.IsAvailable());
    f2->SetAvailable(false);
    EXPECT_FALSE(category.IsAvailable());

    // A category's own flag is not set.
    category.SetAvailable(true);
    // With children present the answer is computed from them, so the call neither overrides the
    // result nor switches the two features back on.
    EXPECT_FALSE(category.IsAvailable());
}

TEST(TreeItemTest, CopiesShareTheHolderAndFollowTheSourceItem)
{
    CTreeItem source(nullptr, nullptr);
    source.GetItemValue()->name = "Gain";
    source.SetType("Float");
    source.SetLocked(false);
    // Clone hands a new item to the caller, which has to delete it; here the smart pointer does.
    std::unique_ptr<CTreeItem> copy(source.Clone());
    ASSERT_TRUE(copy);
    // The addresses are equal: the clone points to the source's holder, so a value written through
    // one is seen through the other.
    EXPECT_EQ(copy->GetItemValue(), source.GetItemValue());
    EXPECT_FALSE(copy->IsAvailable()) << "a fresh clone starts unavailable";
    // The lock state is carried over at cloning, while availability is not.
    EXPECT_FALSE(copy->IsLocked());
    copy->SetCopy(true);
    EXPECT_EQ(copy->Clone(), nullptr) << "a copy is never cloned";

    // The link is what makes later changes travel. Before it is set, the clone only has the state
    // it was made with.
    source.SetNextCopy(copy.get());
    source.SetLocked(true);
    EXPECT_TRUE(copy->IsLocked());
    source.SetAvailable(false);  // the source already reads available: the walk reaches the copy
    source.SetAvailable(true);
    EXPECT_TRUE(copy->IsAvailable());

    // Destroying the copy leaves the shared holder alone.
    source.SetNextCopy(nullptr);
    // The link was cleared just before; otherwise the source would keep the address of a destroyed
    // item and its next SetLocked or SetAvailable could follow it.
    copy.reset();
    EXPECT_EQ(source.GetItemValue()->name, "Gain");
}

TEST(TreeItemTest, SetTypeReplacesTheHolderOnceAndKeepsItsTexts)
{
    CTreeItem item(nullptr, nullptr);
    item.GetItemValue()->name = "Width";
    item.GetItemValue()->displayName = "Width";
    item.GetItemValue()->description = "Width of the image.";
    // The type decides the holder's class, so the item gets a new holder here and the three texts
    // set above are carried into it. A holder pointer fetched before this call is no longer the
    // item's holder.
    item.SetType("Integer");
    auto* holder = dynamic_cast<CTreeIntergerItemValue*>(item.GetItemValue());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->description, "Width of the image.");
    holder->value = 640;
    item.SetType("Integer");
    EXPECT_EQ(item.GetItemValue(), holder) << "the same type keeps the holder and its value";
    EXPECT_EQ(holder->value, 640);
    // IntReg is not served by the integer holder, in spite of its name. From here on the test asks
    // the item for its holder again and leaves the old pointer alone.
    item.SetType("IntReg");
    EXPECT_EQ(dynamic_cast<CTreeIntergerItemValue*>(item.GetItemValue()), nullptr);
    EXPECT_EQ(item.GetItemValue()->name, "Width");
}

TEST(TreeItemTest, MatchesNameOrDisplayNameIgnoringCase)
{
    CTreeItem item(nullptr, nullptr);
    item.GetItemValue()->name = "GainAuto";
    item.GetItemValue()->displayName = "Gain Auto";
    // A filter of blanks is empty once trimmed, and an empty filter matches every item.
    EXPECT_TRUE(item.Matches("   "));
    EXPECT_TRUE(item.Matches("gain"));
    EXPECT_TRUE(item.Matches(" n a"));  // trimmed to "n a": in the display name
    EXPECT_TRUE(item.Matches("AUTO"));
    EXPECT_FALSE(item.Matches("Exposure"));
}

}  // namespace
