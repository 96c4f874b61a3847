/*
 * Presents a tree of CTreeItem objects to Qt views as rows of name and value. A valid index
 * carries its CTreeItem in the internal pointer; the hidden m_root gets no index and holds the
 * favourites branch first, then the root category. BuildTree replaces the whole content inside a
 * model reset and fills m_items, through which a favourite later finds its source item. An edit
 * runs through setData: it is compared with the held value, handed to the panel, and stored in the
 * item only if that write succeeds. Values are compared, stored and shown under the shared tree
 * lock.
 */
#include "ZELPropertyTreeModel.h"

#include "CTreeItem.h"
#include "CTreeItemValue.h"
#include "Evlog.h"
#include "QFeaturesWidget.h"

#include <QColor>
#include <QCoreApplication>
#include <QDomNodeList>
#include <QSet>
#include <QVector>

#include <cmath>

namespace {
// QT_TRANSLATE_NOOP only marks the text for the translation tools; the constant stays English
// until FavoritesTitle translates it at run time.
const char kFavorites[] = QT_TRANSLATE_NOOP("ZELPropertyTreeModel", "Favorites");
const char kRootCategory[] = "Root";
// Float values at most this far apart count as equal in ValueEquals.
constexpr double kFloatTolerance = 0.001;
}  // namespace

ZELPropertyTreeModel::ZELPropertyTreeModel(QObject* owner, QObject* parent)
    : QAbstractItemModel(parent), m_root(new CTreeItem(this, nullptr)), m_owner(owner)
{
}

ZELPropertyTreeModel::~ZELPropertyTreeModel()
{
    delete m_root;
}

// Shown in the current language; the item keeps the English name the favourites file and
// the filter know it by.
QString ZELPropertyTreeModel::FavoritesTitle()
{
    return QCoreApplication::translate("ZELPropertyTreeModel", kFavorites);
}

QFeaturesWidget* ZELPropertyTreeModel::Panel() const
{
    // Null when there is no owner or it is not a QFeaturesWidget, so callers test the result
    // before use.
    return qobject_cast<QFeaturesWidget*>(m_owner);
}

void ZELPropertyTreeModel::ClearItems()
{
    // Both maps hold bare pointers into the tree, so they are emptied together with the items. No
    // model signal is sent here: the caller has to have a reset open.
    m_root->DeleteChildren();
    m_items.clear();
    m_favorites.clear();
}

void ZELPropertyTreeModel::Clear()
{
    // The reset makes views drop their indexes, whose internal pointers would otherwise refer to
    // deleted items.
    beginResetModel();
    ClearItems();
    endResetModel();
}

CTreeItem* ZELPropertyTreeModel::GetRootCategory() const
{
    // The position follows from the order of creation in BuildTree: favourites at 0, root category
    // at 1.
    return m_root->Child(1);
}

void ZELPropertyTreeModel::BuildTree(const QDomDocument& document, const QMap<QString, QDomElement>& nodeMap)
{
    beginResetModel();
    ClearItems();
    // Created before the root category because the favourites methods look this branch up as child
    // 0 of m_root.
    auto* favorites = new CTreeItem(this, m_root);
    favorites->GetItemValue()->displayName = QString::fromLatin1(kFavorites);
    favorites->SetKind(TREE_ITEM_FAVORITES);

    // Categories by name; the first of a name wins, as the lookups below expect.
    QMap<QString, QDomElement> categories;
    const QDomNodeList list = document.elementsByTagName(QStringLiteral("Category"));
    for (int i = 0; i < list.size(); ++i) {
        const QDomElement element = list.at(i).toElement();
        const QString name = element.attribute(QStringLiteral("Name"));
        // QMap::insert would replace an earlier entry, hence the test.
        if (!categories.contains(name))
            categories.insert(name, element);
    }
    const auto root = categories.constFind(QString::fromLatin1(kRootCategory));
    if (root != categories.constEnd()) {
        auto* rootItem = new CTreeItem(this, m_root);
        rootItem->SetKind(TREE_ITEM_CATEGORY);
        AddCategoryFeatures(rootItem, root.value(), categories, nodeMap);
    }
    endResetModel();
}

void ZELPropertyTreeModel::AddCategoryFeatures(CTreeItem* rootItem, const QDomElement& rootCategory,
                                               const QMap<QString, QDomElement>& categories,
                                               const QMap<QString, QDomElement>& nodeMap)
{
    // Depth first without recursion, in document order: a frame is a category being filled,
    // its item and the next of its child elements. A feature listed by several categories
    // appears under each; a category is not entered again below itself, nor deeper than
    // kMaxTreeDepth, nor once the tree holds kMaxTreeItems items: a description can list
    // categories so that the tree would never end or outgrow any memory. What is cut is logged.
    struct Frame {
        // The item that receives the children of this category.
        CTreeItem* item;
        QString name;
        // The next element to handle; null once the category is finished.
        QDomElement child;
    };
    QVector<Frame> stack{{rootItem, QString::fromLatin1(kRootCategory), rootCategory.firstChildElement()}};
    QSet<QString> onBranch{QString::fromLatin1(kRootCategory)};
    int items = 2;  // "Favorites" and the root category
    int selfListed = 0;
    int tooDeep = 0;
    QString firstSelfListed;
    QString firstTooDeep;
    bool full = false;
    while (!stack.isEmpty() && !full) {
        // This reference into the stack is valid only until the append further down, which may
        // move the frames. Nothing uses it after that.
        Frame& frame = stack.last();
        const QDomElement child = frame.child;
        if (child.isNull()) {
            // A finished category leaves the branch, so the same name can be expanded again under
            // a sibling; only nesting below itself is blocked.
            onBranch.remove(frame.name);
            stack.removeLast();
            continue;
        }
        // Advanced before anything else, so that the loop resumes at the next sibling when it
        // returns from a subcategory, and skipped elements cannot be met twice.
        frame.child = child.nextSiblingElement();
        if (child.tagName() != QLatin1String("pFeature"))
            continue;
        // Tested only when a further feature is waiting, so a tree that ends at exactly
        // kMaxTreeItems is not reported as cut.
        if (items >= kMaxTreeItems) {
            full = true;
            break;
        }
        const QString name = child.text();
        auto* item = new CTreeItem(this, frame.item);
        ++items;
        item->GetItemValue()->name = name;
        item->GetItemValue()->displayName = name;
        // Every entry starts as a category and becomes a feature below if no Category element has
        // its name. A category that is not expanded therefore still shows as one, without
        // children.
        item->SetKind(TREE_ITEM_CATEGORY);
        // A name listed under several categories has several items in the tree, but the map keeps
        // the one created last.
        m_items.insert(name, item);
        const auto sub = categories.constFind(name);
        if (sub == categories.constEnd()) {
            item->SetKind(TREE_ITEM_FEATURE);
            // The element's tag, such as "Integer" or "Float", becomes the type by which
            // ValueEquals and StoreValue choose the value class. A name without a node gets no
            // type here.
            const auto node = nodeMap.constFind(name);
            if (node != nodeMap.constEnd())
                item->SetType(node.value().tagName());
        } else if (onBranch.contains(name)) {
            if (selfListed++ == 0)
                firstSelfListed = name;
        } else if (stack.size() >= kMaxTreeDepth) {
            // The stack size is the current depth, with the root category as 1. At 64 frames the
            // category keeps its item but is not entered.
            if (tooDeep++ == 0)
                firstTooDeep = name;
        } else {
            onBranch.insert(name);
            stack.append({item, name, sub.value().firstChildElement()});
        }
    }
    if (selfListed > 0)
        EVLOG_AT(EVLOG_ERROR, "ZEL", "ZELPropertyTreeModel::AddCategoryFeatures",
                 "%d categories listed below themselves were not expanded again (first: %s).", selfListed,
                 qUtf8Printable(firstSelfListed));
    if (tooDeep > 0)
        EVLOG_AT(EVLOG_ERROR, "ZEL", "ZELPropertyTreeModel::AddCategoryFeatures",
                 "%d categories deeper than %d levels were not expanded (first: %s).", tooDeep, kMaxTreeDepth,
                 qUtf8Printable(firstTooDeep));
    // The loop stopped without removing a frame, so the last one still names the category that was
    // being filled.
    if (full)
        EVLOG_AT(EVLOG_ERROR, "ZEL", "ZELPropertyTreeModel::AddCategoryFeatures",
                 "The feature tree was cut at %d items; the features listed after category %s are not shown.",
                 kMaxTreeItems, qUtf8Printable(stack.last().name));
}

QModelIndex ZELPropertyTreeModel::IndexOf(CTreeItem* item) const
{
    // An item without a parent, such as m_root, maps to the invalid index, which is how Qt denotes
    // the top level.
    if (!item || !item->Parent())
        return QModelIndex();
    const int row = item->Row();
    if (row < 0)
        return QModelIndex();
    return createIndex(row, 0, item);
}

void ZELPropertyTreeModel::AddFavorite(CTreeItem* item)
{
    // A copy cannot become a favourite again; only items of the camera's own tree are cloned.
    if (!item || !item->GetItemValue() || item->IsCopy())
        return;
    const QString name = item->GetItemValue()->name;
    CTreeItem* favorites = m_root->Child(0);
    if (m_favorites.contains(name) || !favorites)
        return;
    const int n = favorites->ChildCount();
    // Qt wants the range announced before the tree changes. The copy goes to the end, so with
    // three favourites present the new row is 3.
    beginInsertRows(IndexOf(favorites), n, n);
    CTreeItem* copy = item->Clone();
    // Links the source to its copy; both removal methods undo this link.
    item->SetNextCopy(copy);
    copy->SetCopy(true);
    copy->SetKind(TREE_ITEM_FAVORITE_COPY);
    copy->SetParent(favorites);
    m_favorites.insert(name, copy);
    endInsertRows();
    // Done after endInsertRows, so that any notification this causes refers to a row the views
    // already know.
    copy->SetAvailable(item->IsAvailable());
    favorites->SetExpanded(true);
}

void ZELPropertyTreeModel::RemoveFavorite(CTreeItem* copy)
{
    if (!copy || !copy->IsCopy() || !copy->GetItemValue())
        return;
    const QString name = copy->GetItemValue()->name;
    // The link is cut first, so the source does not keep pointing to a copy that has left the
    // branch.
    if (CTreeItem* source = m_items.value(name))
        source->SetNextCopy(nullptr);
    m_favorites.remove(name);
    CTreeItem* favorites = copy->Parent();
    // Read while the copy is still attached, because detaching it loses the row that
    // beginRemoveRows has to announce.
    const int row = copy->Row();
    if (favorites && row >= 0) {
        beginRemoveRows(IndexOf(favorites), row, row);
        copy->SetParent(nullptr);
        endRemoveRows();
    }
}

void ZELPropertyTreeModel::RemoveAllFavorites()
{
    CTreeItem* favorites = m_root->Child(0);
    // With no children the range below would be 0 to -1, which is not a valid removal.
    if (!favorites || favorites->ChildCount() < 1)
        return;
    // The source items stay in the tree, so their links must be cleared before the copies are
    // deleted.
    for (auto it = m_favorites.constBegin(); it != m_favorites.constEnd(); ++it) {
        if (CTreeItem* source = m_items.value(it.key()))
            source->SetNextCopy(nullptr);
    }
    m_favorites.clear();
    beginRemoveRows(IndexOf(favorites), 0, favorites->ChildCount() - 1);
    favorites->DeleteChildren();
    endRemoveRows();
}

void ZELPropertyTreeModel::NotifyAvailableChanged(CTreeItem* item, bool available)
{
    QFeaturesWidget* panel = Panel();
    if (!panel || !item)
        return;
    // Items may call this from a loading thread, so row and parent index are taken under the lock.
    // It is recursive, so a caller that already holds it does not block itself.
    std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
    const int row = item->Row();
    if (row < 0)
        return;
    panel->ForwardItemVisible(row, IndexOf(item->Parent()), available);
}

void ZELPropertyTreeModel::NotifyExpand(CTreeItem* item, bool expand)
{
    QFeaturesWidget* panel = Panel();
    if (!panel || !item)
        return;
    panel->ForwardItemExpanded(IndexOf(item), expand);
}

QModelIndex ZELPropertyTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // An invalid parent stands for the hidden root, so top-level rows are looked up in m_root.
    CTreeItem* parentItem = parent.isValid() && parent.internalPointer()
                                ? static_cast<CTreeItem*>(parent.internalPointer())
                                : m_root;
    CTreeItem* child = parentItem->Child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex ZELPropertyTreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid() || !index.internalPointer())
        return QModelIndex();
    CTreeItem* parentItem = static_cast<CTreeItem*>(index.internalPointer())->Parent();
    // Top-level items report no parent; m_root itself must not become visible to views.
    if (!parentItem || parentItem == m_root)
        return QModelIndex();
    return IndexOf(parentItem);
}

int ZELPropertyTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return m_root->ChildCount();
    auto* item = static_cast<CTreeItem*>(parent.internalPointer());
    return item ? item->ChildCount() : 0;
}

int ZELPropertyTreeModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant ZELPropertyTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    auto* item = static_cast<CTreeItem*>(index.internalPointer());
    if (!item || !item->GetItemValue())
        return QVariant();
    const CTreeItemValue* holder = item->GetItemValue();
    // StoreValue writes under the same lock, so a value is not read while it is being replaced.
    std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0)
            return item->GetKind() == TREE_ITEM_FAVORITES ? FavoritesTitle() : holder->displayName;
        if (index.column() == 1)
            return holder->toString();
        return QVariant();
    case Qt::ToolTipRole:
        if (index.column() == 0)
            return item->GetKind() == TREE_ITEM_FAVORITES ? FavoritesTitle() : holder->displayName;
        if (index.column() == 1)
            return holder->toolTip;
        return QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // The same condition that makes flags() withhold editing, so gray values are the ones that
        // cannot be edited.
        if (index.column() == 1 && (item->IsLocked() || !m_editable))
            return QColor(Qt::gray);
        return QColor(QStringLiteral("#333333"));
    default:
        return QVariant();
    }
}

bool ZELPropertyTreeModel::ValueEquals(const CTreeItem* item, const QVariant& value)
{
    // The type picks both the value class and the conversion. If the holder is of another class
    // the cast gives null and the result is false, so setData treats the value as changed.
    const QString type = item->GetType();
    std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
    const CTreeItemValue* holder = item->GetItemValue();
    if (type == QLatin1String("Boolean")) {
        const auto* h = dynamic_cast<const CTreeBooleanItemValue*>(holder);
        return h && h->value == (value.toInt() >= 1);
    }
    if (type == QLatin1String("Integer")) {
        const auto* h = dynamic_cast<const CTreeIntergerItemValue*>(holder);
        return h && h->value == value.toLongLong();
    }
    if (type == QLatin1String("Enumeration")) {
        const auto* h = dynamic_cast<const CTreeEnumationItemValue*>(holder);
        return h && h->currentValue == value.toInt();
    }
    if (type == QLatin1String("Float")) {
        const auto* h = dynamic_cast<const CTreeFloatItemValue*>(holder);
        // The new value is narrowed to float first, as the held one is. With 10.0 held, 10.0005
        // counts as equal and 10.002 as a change.
        return h && std::fabs(double(value.toFloat()) - double(h->value)) <= kFloatTolerance;
    }
    if (type == QLatin1String("StringReg")) {
        const auto* h = dynamic_cast<const CTreeStringItemValue*>(holder);
        return h && h->value == value.toString();
    }
    // Other types never compare equal, so setData passes each of their edits on to the panel.
    return false;
}

void ZELPropertyTreeModel::StoreValue(CTreeItem* item, const QVariant& value)
{
    // Uses the same types and conversions as ValueEquals, so a value just stored compares equal
    // when it is entered again. Other types, and holders of another class, stay unchanged.
    const QString type = item->GetType();
    std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
    CTreeItemValue* holder = item->GetItemValue();
    if (type == QLatin1String("Boolean")) {
        if (auto* h = dynamic_cast<CTreeBooleanItemValue*>(holder))
            h->value = value.toInt() > 0;
    } else if (type == QLatin1String("Integer")) {
        if (auto* h = dynamic_cast<CTreeIntergerItemValue*>(holder))
            h->value = value.toLongLong();
    } else if (type == QLatin1String("Enumeration")) {
        if (auto* h = dynamic_cast<CTreeEnumationItemValue*>(holder))
            h->currentValue = value.toInt();
    } else if (type == QLatin1String("Float")) {
        if (auto* h = dynamic_cast<CTreeFloatItemValue*>(holder))
            h->value = value.toFloat();
    } else if (type == QLatin1String("StringReg")) {
        if (auto* h = dynamic_cast<CTreeStringItemValue*>(holder))
            h->value = value.toString();
    }
}

bool ZELPropertyTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return true;
    QFeaturesWidget* panel = Panel();
    auto* item = static_cast<CTreeItem*>(index.internalPointer());
    if (!panel || !item || !item->GetItemValue())
        return true;
    // An unchanged value counts as success without a write, for instance when an editor is closed
    // with the old text.
    if (ValueEquals(item, value))
        return true;
    const QString name = item->GetItemValue()->name;
    // The write comes before the store: if it fails, the item keeps its old value and the view
    // goes on showing that.
    if (!SetFeatureValue(panel, item->GetType(), name, value))
        return false;
    StoreValue(item, value);
    return true;
}

QVariant ZELPropertyTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

Qt::ItemFlags ZELPropertyTreeModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    auto* item = index.isValid() ? static_cast<CTreeItem*>(index.internalPointer()) : nullptr;
    // Only the value column can become editable, and both the item's lock and the model-wide
    // switch can prevent it.
    if (item && index.column() == 1 && !item->IsLocked() && m_editable)
        result |= Qt::ItemIsEditable;
    return result;
}
