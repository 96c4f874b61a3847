// ZELPropertyTreeModel: the two-column item model (feature name, value) of one camera's
// feature panel: a "Favorites" branch of copies, then the camera's GenICam category tree
// from the category "Root". Value edits go to the panel, which writes them to the camera.
#pragma once

#include <QAbstractItemModel>
#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QStringList>

class CTreeItem;
class QFeaturesWidget;

class ZELPropertyTreeModel : public QAbstractItemModel
{
public:
    // Bounds of the tree a camera's XML may build: far above any real camera's, far below
    // what a description listing its categories again and again would ask for.
    static constexpr int kMaxTreeItems = 20000;
    static constexpr int kMaxTreeDepth = 64;

    ZELPropertyTreeModel(QObject* owner, QObject* parent = nullptr);
    ~ZELPropertyTreeModel() override;

    // ---- Tree content (GUI thread) -------------------------------------------------------
    void BuildTree(const QDomDocument& document, const QMap<QString, QDomElement>& nodeMap);
    void Clear();
    CTreeItem* GetRootItem() const { return m_root; }
    CTreeItem* GetRootCategory() const;
    const QMap<QString, CTreeItem*>& GetItemMap() const { return m_items; }
    const QMap<QString, CTreeItem*>& GetFavoriteMap() const { return m_favorites; }
    QModelIndex IndexOf(CTreeItem* item) const;
    void SetHeaders(const QStringList& headers) { m_headers = headers; }
    void SetEditable(bool editable) { m_editable = editable; }
    bool IsEditable() const { return m_editable; }

    void AddFavorite(CTreeItem* item);
    void RemoveFavorite(CTreeItem* copy);
    void RemoveAllFavorites();

    // From the items, possibly on a loading thread.
    void NotifyAvailableChanged(CTreeItem* item, bool available);
    void NotifyExpand(CTreeItem* item, bool expand);

    // Whether `value` equals what the item holds, compared by the item's type.
    static bool ValueEquals(const CTreeItem* item, const QVariant& value);
    // The caption of the favourites branch, in the current language.
    static QString FavoritesTitle();

    // ---- QAbstractItemModel ---------------------------------------------------------------
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void ClearItems();
    void AddCategoryFeatures(CTreeItem* rootItem, const QDomElement& rootCategory,
                             const QMap<QString, QDomElement>& categories,
                             const QMap<QString, QDomElement>& nodeMap);
    static void StoreValue(CTreeItem* item, const QVariant& value);
    QFeaturesWidget* Panel() const;

    bool m_editable = true;
    CTreeItem* m_root = nullptr;  // owned
    QStringList m_headers;
    QObject* m_owner = nullptr;
    QMap<QString, CTreeItem*> m_items;      // node name -> item shown; GUI thread writes
    QMap<QString, CTreeItem*> m_favorites;  // node name -> favourites copy
};
