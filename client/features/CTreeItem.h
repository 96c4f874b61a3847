// CTreeItem: one row of a camera's feature tree. It owns its children and, unless it is a
// favourites copy, its value holder; a copy shares its source item's holder.
#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

class CTreeItemValue;
class ZELPropertyTreeModel;

enum TreeItemKind : uint32_t {
    TREE_ITEM_FAVORITE_COPY = 0,
    TREE_ITEM_FAVORITES = 1,
    TREE_ITEM_FEATURE = 2,
    TREE_ITEM_CATEGORY = 3,
};

class CTreeItem
{
public:
    CTreeItem(ZELPropertyTreeModel* model, CTreeItem* parent);
    ~CTreeItem();
    CTreeItem(const CTreeItem&) = delete;
    CTreeItem& operator=(const CTreeItem&) = delete;

    // The loading threads write holders, visibility and next-copy walks while the GUI
    // thread reads them and changes the tree's structure. This one lock guards the holders'
    // fields, the visibility texts, the next-copy links and the children lists of every
    // feature tree; it is held only for short copies, never across a camera call.
    static std::recursive_mutex& TreeLock();

    // ---- Structure (GUI thread) --------------------------------------------------------
    void AppendChild(CTreeItem* child);
    void InsertChild(int position, CTreeItem* child);
    void RemoveChild(CTreeItem* child);
    CTreeItem* Child(int row) const;
    int ChildCount() const;
    int Row() const;
    CTreeItem* Parent() const { return m_parent; }
    void SetParent(CTreeItem* parent);
    void DeleteChildren();

    // A new uncopied item with no parent and no children that shares this item's holder;
    // null for a copy.
    CTreeItem* Clone() const;
    bool IsCopy() const { return m_isCopy; }
    void SetCopy(bool copy) { m_isCopy = copy; }
    CTreeItem* GetNextCopy() const;
    void SetNextCopy(CTreeItem* copy);
    TreeItemKind GetKind() const { return m_kind; }
    void SetKind(TreeItemKind kind) { m_kind = kind; }

    bool IsLocked() const { return m_locked.load(); }
    void SetLocked(bool locked);
    bool IsAvailable() const;
    void SetAvailable(bool available);

    void SetType(const QString& type);
    QString GetType() const { return m_type; }
    void SetVisibility(const QString& visibility);
    QString GetVisibility() const;
    CTreeItemValue* GetItemValue() const { return m_value; }
    ZELPropertyTreeModel* GetModel() const { return m_model; }

    bool Matches(const QString& text) const;
    void SetExpanded(bool expand);

private:
    bool m_isCopy = false;
    std::atomic<bool> m_available{true};
    std::atomic<bool> m_locked{true};
    TreeItemKind m_kind = TREE_ITEM_CATEGORY;
    QString m_type;                    // set while building (GUI thread)
    QString m_visibility = QStringLiteral("Beginner");  // TreeLock
    CTreeItemValue* m_value = nullptr;  // owned unless m_isCopy
    CTreeItem* m_parent = nullptr;
    CTreeItem* m_nextCopy = nullptr;  // TreeLock
    ZELPropertyTreeModel* m_model = nullptr;
    QList<CTreeItem*> m_children;  // owned; TreeLock for changes
};
