/*
 * Keeps the feature tree's structure and the state of its rows. Parent and child links are changed
 * together by the constructor and SetParent, while a separate next-copy chain links a feature to
 * rows that show it elsewhere. SetLocked and SetAvailable pass a state along that chain, and
 * SetType swaps the shared value holder. One process-wide lock guards all trees; it is recursive
 * because these methods call each other while holding it.
 */
#include "CTreeItem.h"

#include "CTreeItemValue.h"
#include "ZELPropertyTreeModel.h"

std::recursive_mutex& CTreeItem::TreeLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Starts with a plain holder, which SetType later replaces by one fitting the feature's type.
CTreeItem::CTreeItem(ZELPropertyTreeModel* model, CTreeItem* parent)
    : m_value(new CTreeItemValue), m_model(model)
{
    if (parent) {
        m_parent = parent;
        parent->AppendChild(this);
    }
}

// The item does not take itself out of its parent's list, so whoever deletes a single row must
// remove it there first. Among items sharing a holder, only one may be a non-copy when destroyed,
// as that one deletes it.
CTreeItem::~CTreeItem()
{
    DeleteChildren();
    if (!m_isCopy)
        delete m_value;
}

// Null and a child already listed are ignored. The child's parent pointer is not set here;
// SetParent does both.
void CTreeItem::AppendChild(CTreeItem* child)
{
    std::lock_guard<std::recursive_mutex> guard(TreeLock());
    if (child && !m_children.contains(child))
        m_children.append(child);
}

void CTreeItem::InsertChild(int position, CTreeItem* child)
{
    std::lock_guard<std::recursive_mutex> guard(TreeLock());
    // The position is clamped: with 3 children, -1 inserts at 0 and 9 at the end.
    if (child && !m_children.contains(child))
        m_children.insert(qBound(0, position, m_children.size()), child);
}

void CTreeItem::RemoveChild(CTreeItem* child)
{
    std::lock_guard<std::recursive_mutex> guard(TreeLock());
    m_children.removeOne(child);
}

CTreeItem* CTreeItem::Child(int row) const
{
    std::lock_guard<std::recursive_mutex> guard(TreeLock());
    return row >= 0 && row < m_children.size() ? m_children.at(row) : nullptr;
}

int CTreeItem::ChildCount() const
{
    std::lock_guard<std::recursive_mutex> guard(TreeLock());
    return m_children.size();
}

// Gives -1 for a root, and also when the parent does not list this item.
int CTreeItem::Row() const
{
    if (!m_parent)
        return -1;
    std::lock_guard<std::recursive_mutex> guard(TreeLock());
    return m_parent->m_children.indexOf(const_cast<CTreeItem*>(this));
}

void CTreeItem::SetParent(CTreeItem* parent)
{
    std::lock_guard<std::recursive_mutex> guard(TreeLock());
    // Leaving the old list first means that setting the same parent again moves the item to the
    // end.
    if (m_parent)
        m_parent->m_children.removeOne(this);
    m_parent = parent;
    if (parent)
        parent->AppendChild(this);
}

void CTreeItem::DeleteChildren()
{
    QList<CTreeItem*> children;
    {
        std::lock_guard<std::recursive_mutex> guard(TreeLock());
        // The list is emptied under the lock, but the children are deleted after it is released,
        // so a large subtree does not hold up other threads.
        children.swap(m_children);
    }
    qDeleteAll(children);
}

CTreeItem* CTreeItem::Clone() const
{
    if (m_isCopy)
        return nullptr;
    auto* copy = new CTreeItem(m_model, nullptr);
    // The constructor made a holder of its own; it is freed before the shared one takes its place.
    delete copy->m_value;
    copy->m_value = m_value;
    copy->m_isCopy = false;
    copy->m_available = false;
    copy->m_locked = m_locked.load();
    copy->m_kind = m_kind;
    copy->m_type = m_type;
    copy->m_visibility = GetVisibility();
    return copy;
}

CTreeItem* CTreeItem::GetNextCopy() const
{
    std::lock_guard<std::recursive_mutex> guard(TreeLock());
    return m_nextCopy;
}

void CTreeItem::SetNextCopy(CTreeItem* copy)
{
    std::lock_guard<std::recursive_mutex> guard(TreeLock());
    m_nextCopy = copy;
}

// Runs from this item forward only, so a call on a copy does not reach its source.
void CTreeItem::SetLocked(bool locked)
{
    std::lock_guard<std::recursive_mutex> guard(TreeLock());
    for (CTreeItem* item = this; item; item = item->m_nextCopy)
        item->m_locked = locked;
}

// A row with children has no state of its own: it is available as soon as one descendant leaf is.
bool CTreeItem::IsAvailable() const
{
    std::lock_guard<std::recursive_mutex> guard(TreeLock());
    if (m_children.isEmpty())
        return m_available.load();
    for (const CTreeItem* child : m_children) {
        if (child->IsAvailable())
            return true;
    }
    return false;
}

void CTreeItem::SetAvailable(bool available)
{
    std::lock_guard<std::recursive_mutex> guard(TreeLock());
    if (!m_children.isEmpty())
        return;
    for (CTreeItem* item = this; item; item = item->m_nextCopy) {
        // Setting a state the item already has ends here, without notifying the model.
        if (item->m_available.load() == available)
            break;
        item->m_available = available;
        if (item->m_model)
            item->m_model->NotifyAvailableChanged(item, available);
    }
}

// Only the four common texts move to the new holder; a value or range in the old one is lost.
// Pointers obtained from GetItemValue before the call are no longer valid.
void CTreeItem::SetType(const QString& type)
{
    if (type.isEmpty() || type == m_type || m_isCopy || !m_value)
        return;
    std::lock_guard<std::recursive_mutex> guard(TreeLock());
    m_type = type;
    CTreeItemValue* holder = CreateItemValue(type);
    holder->name = m_value->name;
    holder->description = m_value->description;
    holder->displayName = m_value->displayName;
    holder->toolTip = m_value->toolTip;
    delete m_value;
    m_value = holder;
    // The copy shares the holder just deleted, so it must be pointed at the new one.
    if (m_nextCopy)
        m_nextCopy->m_value = holder;
}

void CTreeItem::SetVisibility(const QString& visibility)
{
    std::lock_guard<std::recursive_mutex> guard(TreeLock());
    m_visibility = visibility;
}

QString CTreeItem::GetVisibility() const
{
    std::lock_guard<std::recursive_mutex> guard(TreeLock());
    return m_visibility;
}

bool CTreeItem::Matches(const QString& text) const
{
    const QString needle = text.trimmed();
    // An empty or blank search text matches every item.
    if (needle.isEmpty())
        return true;
    if (!m_value)
        return false;
    std::lock_guard<std::recursive_mutex> guard(TreeLock());
    return m_value->name.contains(needle, Qt::CaseInsensitive)
        || m_value->displayName.contains(needle, Qt::CaseInsensitive);
}

void CTreeItem::SetExpanded(bool expand)
{
    if (ChildCount() > 0 && m_model)
        m_model->NotifyExpand(this, expand);
}
