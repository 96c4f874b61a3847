// The property tree model built from small GenICam documents: the tree's shape, category
// references (nested, missing, repeated, cyclic), favourites, value equality, and what the
// view is told about text, colour and editability.
#include "CFeatureDependency.h"
#include "CTreeItem.h"
#include "CTreeItemValue.h"
#include "ZELPropertyTreeModel.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDomDocument>

namespace {

// Most tests here read this document by position, so the order of the references matters: under
// Root, Image is child 0, Gain 1, Ghost 2 and Loop 3. Gain is listed by Root and by Image, Width
// by Image and by Loop, and Ghost has no node. Reordering or adding a reference shifts the indices
// the tests use.
const char kXml[] = R"(<?xml version="1.0"?>
<RegisterDescription>
  <Category Name="Root"><pFeature>Image</pFeature><pFeature>Gain</pFeature><pFeature>Ghost</pFeature>
    <pFeature>Loop</pFeature></Category>
  <Category Name="Image"><pFeature>Width</pFeature><pFeature>Gain</pFeature></Category>
  <Category Name="Loop"><pFeature>Loop</pFeature><pFeature>Width</pFeature></Category>
  <Integer Name="Width"/>
  <Float Name="Gain"/>
</RegisterDescription>)";

// Each test gets its own model, document and node map. Members are destroyed in reverse order of
// declaration, so the owner outlives the model that was given its address.
class ModelTest : public ::testing::Test
{
protected:
    // A failed parse returns from this helper only; the calling test goes on with an unbuilt
    // model. The node map has to be filled before BuildTree, which takes it together with the
    // document.
    void build(const char* xml)
    {
        ASSERT_TRUE(document.setContent(QByteArray(xml)));
        CFeatureDependency::BuildNodeMap(document.documentElement(), nodes);
        model.BuildTree(document, nodes);
    }
    // The model keeps the item's address in the index. An invalid index carries a null pointer, so
    // the result is null for it.
    CTreeItem* at(const QModelIndex& index) { return static_cast<CTreeItem*>(index.internalPointer()); }

    // A plain QObject rather than a panel, which is what the edit test relies on when setData
    // changes nothing.
    QObject owner;
    ZELPropertyTreeModel model{&owner};
    QDomDocument document;
    QMap<QString, QDomElement> nodes;
};

TEST_F(ModelTest, TreeShapeFollowsTheCategoryReferences)
{
    build(kXml);
    // Row 0 is Favorites and row 1 the Root category; the item above both is not a row itself.
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Favorites");
    EXPECT_EQ(at(model.index(0, 0))->GetKind(), TREE_ITEM_FAVORITES);
    CTreeItem* root = model.GetRootCategory();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->ChildCount(), 4);

    CTreeItem* image = root->Child(0);
    EXPECT_EQ(image->GetKind(), TREE_ITEM_CATEGORY);
    EXPECT_EQ(image->ChildCount(), 2);
    EXPECT_EQ(image->Child(0)->GetType(), "Integer");

    // A reference to a node the document lacks is a feature without type and value.
    CTreeItem* ghost = root->Child(2);
    EXPECT_EQ(ghost->GetKind(), TREE_ITEM_FEATURE);
    EXPECT_TRUE(ghost->GetType().isEmpty());
    // Row 2 under Root is Ghost, and column 1 is the value column.
    EXPECT_EQ(model.data(model.index(2, 1, model.IndexOf(root))).toString(), "");

    // A feature referenced twice appears twice; the map holds the later row.
    EXPECT_EQ(model.GetItemMap().value("Gain"), root->Child(1));

    // A category that lists itself is shown but not entered again.
    CTreeItem* loop = root->Child(3);
    // The two children are the inner Loop and Width. Only the inner Loop stays empty, which ends
    // the recursion after one repeat.
    EXPECT_EQ(loop->ChildCount(), 2);
    EXPECT_EQ(loop->Child(0)->ChildCount(), 0);

    // Root has rows 0 to 3, so row 5 must give an invalid index and not a pointer past the
    // children.
    EXPECT_FALSE(model.index(5, 0, model.IndexOf(root)).isValid());
    EXPECT_EQ(model.parent(model.IndexOf(image)), model.IndexOf(root));
    EXPECT_FALSE(model.parent(model.IndexOf(root)).isValid());
}

TEST_F(ModelTest, WithoutARootCategoryOnlyFavoritesRemain)
{
    // The category exists but no Root leads to it, so it gets no row; being in the node map is not
    // enough.
    build(R"(<RegisterDescription><Category Name="Other"><pFeature>A</pFeature></Category></RegisterDescription>)");
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.GetRootCategory(), nullptr);
    model.Clear();
    // Clear takes the Favorites row away too, unlike a build without a Root.
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(ModelTest, ValueColumnColoursAndEditability)
{
    build(kXml);
    // Width has two rows and the map knows one of them. Deriving the value index from this item's
    // own index keeps both columns on the same row.
    CTreeItem* width = model.GetItemMap().value("Width");
    const QModelIndex index = model.IndexOf(width);
    const QModelIndex value = model.index(index.row(), 1, index.parent());
    EXPECT_FALSE(model.flags(value) & Qt::ItemIsEditable) << "items start locked";
    EXPECT_EQ(model.data(value, Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    width->SetLocked(false);
    EXPECT_TRUE(model.flags(value) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(index) & Qt::ItemIsEditable) << "names are never edited";
    EXPECT_EQ(model.data(value, Qt::ForegroundRole).value<QColor>(), QColor("#333333"));
    // Editing needs both the unlocked item and the editable model: the item is still unlocked
    // here, yet the model's switch alone turns the value grey and read-only.
    model.SetEditable(false);
    EXPECT_FALSE(model.flags(value) & Qt::ItemIsEditable);
    EXPECT_EQ(model.data(value, Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));

    // Without a panel as owner an edit is accepted and changes nothing.
    EXPECT_TRUE(model.setData(value, 99, Qt::EditRole));
    EXPECT_TRUE(model.setData(value, 99, Qt::DisplayRole));
    // The holder still has the -1 it was created with, so neither call wrote the 99.
    EXPECT_EQ(dynamic_cast<CTreeIntergerItemValue*>(width->GetItemValue())->value, -1);
}

TEST_F(ModelTest, ValueEqualityByType)
{
    build(kXml);
    CTreeItem* gain = model.GetItemMap().value("Gain");
    dynamic_cast<CTreeFloatItemValue*>(gain->GetItemValue())->value = 10.0f;
    // Floats compare with a tolerance: a difference of 0.0005 counts as equal, 0.002 does not.
    EXPECT_TRUE(ZELPropertyTreeModel::ValueEquals(gain, 10.0005));
    EXPECT_FALSE(ZELPropertyTreeModel::ValueEquals(gain, 10.002));
    CTreeItem* width = model.GetItemMap().value("Width");
    dynamic_cast<CTreeIntergerItemValue*>(width->GetItemValue())->value = 64;
    EXPECT_TRUE(ZELPropertyTreeModel::ValueEquals(width, qlonglong(64)));
    EXPECT_FALSE(ZELPropertyTreeModel::ValueEquals(width, qlonglong(65)));
    CTreeItem boolean(nullptr, nullptr);
    boolean.SetType("Boolean");
    // The new Boolean holder is false, so 0 equals it and 3 does not.
    EXPECT_TRUE(ZELPropertyTreeModel::ValueEquals(&boolean, 0));
    EXPECT_FALSE(ZELPropertyTreeModel::ValueEquals(&boolean, 3));
    CTreeItem command(nullptr, nullptr);
    command.SetType("Command");
    EXPECT_FALSE(ZELPropertyTreeModel::ValueEquals(&command, QVariant())) << "commands always run";
}

TEST_F(ModelTest, FavouritesAreCopiesLinkedToTheirSource)
{
    build(kXml);
    CTreeItem* width = model.GetItemMap().value("Width");
    model.AddFavorite(width);
    // The second call finds the item already marked and adds no row.
    model.AddFavorite(width);
    CTreeItem* favorites = model.GetRootItem()->Child(0);
    ASSERT_EQ(favorites->ChildCount(), 1);
    CTreeItem* copy = favorites->Child(0);
    EXPECT_TRUE(copy->IsCopy());
    EXPECT_EQ(copy->GetKind(), TREE_ITEM_FAVORITE_COPY);
    EXPECT_TRUE(copy->IsAvailable()) << "takes the source's availability";
    EXPECT_EQ(model.data(model.index(0, 0, model.index(0, 0))).toString(), "Width");
    model.AddFavorite(copy);
    EXPECT_EQ(favorites->ChildCount(), 1) << "a copy is never marked";

    // The change is made on the source only and reaches the copy through the link between them.
    width->SetAvailable(false);
    EXPECT_FALSE(copy->IsAvailable());
    model.RemoveFavorite(copy);
    // RemoveFavorite unlinks the copy but leaves it alive, so the caller deletes it. The order
    // matters: the source must have dropped its link before the copy goes.
    delete copy;
    EXPECT_EQ(favorites->ChildCount(), 0);
    width->SetAvailable(true);  // the link is gone: nothing dangles
    // Removal also clears the mark, otherwise this call would be taken for a duplicate and add
    // nothing.
    model.AddFavorite(width);
    EXPECT_EQ(favorites->ChildCount(), 1);
    model.RemoveAllFavorites();
    EXPECT_EQ(favorites->ChildCount(), 0);
    // Rows and map have to be emptied together; a leftover entry would still point to a removed
    // favourite.
    EXPECT_TRUE(model.GetFavoriteMap().isEmpty());
}

}  // namespace
