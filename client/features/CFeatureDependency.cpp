/*
 * Works out which camera features must be re-read together, using the named elements of the
 * GenICam XML. BuildNodeMap fills a name-to-element map, which the caller hands over with
 * SetNodeMap; the Build passes, run in turn by Analyse, look up references by name in it and keep
 * their results in members. GetUpdateList only combines those stored results, so it must follow
 * the analysis, whereas IsNoCache walks the elements afresh on each call.
 */
#include "CFeatureDependency.h"

#include "Evlog.h"

#include <QVector>

#include <algorithm>

namespace {
// The next element after `element` in document order below `top`, skipping the children
// of `element` when `descend` is false. Walks any depth without recursion.
QDomElement nextInDocument(const QDomElement& element, const QDomElement& top, bool descend)
{
    if (descend) {
        const QDomElement child = element.firstChildElement();
        if (!child.isNull())
            return child;
    }
    // Climbs until the element or an ancestor has a next sibling. Stopping at `top` keeps the walk
    // inside it: the siblings of `top` are not returned, and a null element marks the end.
    for (QDomElement e = element; !e.isNull() && e != top; e = e.parentNode().toElement()) {
        const QDomElement sibling = e.nextSiblingElement();
        if (!sibling.isNull())
            return sibling;
    }
    return QDomElement();
}

// An element without a name is left out of the map, but its children are still visited. When two
// elements share a name, the later one in document order replaces the earlier.
void walkNodes(const QDomElement& top, QMap<QString, QDomElement>& nodeMap)
{
    QDomElement e = top.firstChildElement();
    while (!e.isNull()) {
        const bool entry = e.tagName() == QLatin1String("EnumEntry");
        if (!entry) {
            const QString name = e.attribute(QStringLiteral("Name"));
            if (!name.isEmpty())
                nodeMap.insert(name, e);
        }
        // An EnumEntry is stepped over with its whole subtree, so a name inside an entry cannot
        // replace a node's element in the map.
        e = nextInDocument(e, top, !entry);
    }
}

// Node visits one analysis may make: generous for any real camera (a node's references
// reach a few dozen nodes), yet a description built to explode stays bounded.
qint64 stepBudget(int nodeCount)
{
    // 1000 nodes give 100000 + 16000 = 116000 visits.
    return 100000 + 16 * qint64(nodeCount);
}

}  // namespace

void CFeatureDependency::BuildNodeMap(const QDomElement& documentElement, QMap<QString, QDomElement>& nodeMap)
{
    nodeMap.clear();
    walkNodes(documentElement, nodeMap);
}

// The node map goes too, so SetNodeMap has to be called again before the next Analyse.
void CFeatureDependency::Clear()
{
    m_nodes.clear();
    m_links.Clear();
    m_valueNodes.clear();
    m_twins.clear();
    m_selectors.clear();
    m_lockedItems.clear();
    m_noCacheItems.clear();
}

void CFeatureDependency::BuildInvalidators(const QDomDocument&)
{
    static const QStringList valueTags{QStringLiteral("Enumeration"), QStringLiteral("Integer"),
                                       QStringLiteral("Boolean"),     QStringLiteral("Float"),
                                       QStringLiteral("Command"),     QStringLiteral("StringReg")};
    m_links.Build(m_nodes, valueTags);
}

void CFeatureDependency::BuildValueNodes(const QMap<QString, CTreeItem*>& features)
{
    m_valueNodes.clear();
    for (auto it = features.constBegin(); it != features.constEnd(); ++it) {
        const QDomElement element = m_nodes.value(it.key());
        // Only the first pValue child counts. A feature without an element or a pValue gets no
        // entry, which GetUpdateList sees as an empty name and skips.
        const QDomElement pValue = element.isNull() ? QDomElement() : element.firstChildElement(QStringLiteral("pValue"));
        if (!pValue.isNull())
            m_valueNodes.insert(it.key(), pValue.text());
    }
}

// Follows pValue two steps from each feature: if A points to B and B points to C, A and C are
// twins when C is itself a feature. B need not be one. A break anywhere in the chain leaves A
// without a twin of its own finding.
void CFeatureDependency::BuildTwins(const QMap<QString, CTreeItem*>& features)
{
    m_twins.clear();
    for (auto it = features.constBegin(); it != features.constEnd(); ++it) {
        const QString n = it.key();
        const QDomElement element = m_nodes.value(n);
        if (element.isNull())
            continue;
        const QDomElement p = element.firstChildElement(QStringLiteral("pValue"));
        if (p.isNull())
            continue;
        const QDomElement pElement = m_nodes.value(p.text());
        if (pElement.isNull())
            continue;
        const QDomElement q = pElement.firstChildElement(QStringLiteral("pValue"));
        if (q.isNull())
            continue;
        const QString twin = q.text();
        // Both directions are stored, so a change of either feature finds the other. The test
        // against `n` keeps a pValue loop (A to B to A) from making a feature its own twin.
        if (features.contains(twin) && twin != n) {
            m_twins.insert(n, twin);
            m_twins.insert(twin, n);
        }
    }
}

void CFeatureDependency::BuildLockedItems(const QMap<QString, CTreeItem*>& features)
{
    m_lockedItems.clear();
    for (auto it = features.constBegin(); it != features.constEnd(); ++it) {
        const QDomElement element = m_nodes.value(it.key());
        // The presence of pIsLocked is enough; the node it refers to is not evaluated here.
        if (!element.isNull() && !element.firstChildElement(QStringLiteral("pIsLocked")).isNull())
            m_lockedItems.append(it.key());
    }
}

void CFeatureDependency::BuildSelectors(const QMap<QString, CTreeItem*>& features)
{
    m_selectors.clear();
    for (auto it = features.constBegin(); it != features.constEnd(); ++it) {
        const QDomElement element = m_nodes.value(it.key());
        if (element.isNull())
            continue;
        QStringList selected;
        for (QDomElement s = element.firstChildElement(QStringLiteral("pSelected")); !s.isNull();
             s = s.nextSiblingElement(QStringLiteral("pSelected")))
            selected.append(s.text());
        // Features that select nothing are not stored; a lookup for them yields an empty list.
        if (!selected.isEmpty())
            m_selectors.insert(it.key(), selected);
    }
}

bool CFeatureDependency::NoCache(const QString& name, qint64& steps) const
{
    // Depth first without recursion, each node once; the children in document order, the
    // first true ends the test.
    QSet<QString> visited;
    QVector<QDomElement> stack;  // the next child to look at, per node on the path
    // Starts a node by putting its first child on the stack. Unknown names, nodes already seen and
    // a spent budget add nothing, so a cycle such as A to B to A ends by itself and the loop below
    // just empties the stack.
    const auto enter = [&](const QString& n) {
        const QDomElement element = m_nodes.value(n);
        if (element.isNull() || visited.contains(n) || steps <= 0)
            return;
        --steps;
        visited.insert(n);
        stack.append(element.firstChildElement());
    };
    enter(name);
    while (!stack.isEmpty()) {
        const QDomElement child = stack.last();
        if (child.isNull()) {
            stack.removeLast();
            continue;
        }
        // The parent's position moves on before the child is entered: entering appends to the
        // stack, and once that node is done the walk resumes at the next sibling.
        stack.last() = child.nextSiblingElement();
        const QString tag = child.tagName();
        // The property passes up through references: a feature whose pValue names a register with
        // Cachable "NoCache" is itself no-cache.
        if (tag == QLatin1String("pValue") || tag == QLatin1String("pVariable"))
            enter(child.text());
        else if (tag == QLatin1String("Cachable") && child.text() == QLatin1String("NoCache"))
            return true;
    }
    return false;
}

bool CFeatureDependency::IsNoCache(const QString& name) const
{
    // Each call gets a full budget of its own, unlike BuildNoCacheItems.
    qint64 steps = stepBudget(m_nodes.size());
    return NoCache(name, steps);
}

void CFeatureDependency::BuildNoCacheItems(const QMap<QString, CTreeItem*>& features)
{
    m_noCacheItems.clear();
    // One budget serves all features together; once it is spent, the features still to come are
    // not entered and stay off the list.
    qint64 steps = stepBudget(m_nodes.size());
    for (auto it = features.constBegin(); it != features.constEnd(); ++it) {
        if (NoCache(it.key(), steps))
            m_noCacheItems.append(it.key());
    }
    if (steps <= 0)
        EVLOG_AT(EVLOG_ERROR, "ZEL", "CFeatureDependency::BuildNoCacheItems",
                 "References of the GenICam XML exceed %lld node visits; the no-cache list is incomplete.",
                 stepBudget(m_nodes.size()));
}

// SetNodeMap must have run before, since every pass reads m_nodes. The passes do not read each
// other's results.
void CFeatureDependency::Analyse(const QDomDocument& document, const QMap<QString, CTreeItem*>& features)
{
    BuildInvalidators(document);
    BuildValueNodes(features);
    BuildTwins(features);
    BuildLockedItems(features);
    BuildSelectors(features);
    BuildNoCacheItems(features);
}

QStringList CFeatureDependency::GetUpdateList(const QString& name) const
{
    QStringList result = m_links.InvalidatedBy(name);
    // A feature whose value node is among the invalidators invalidates as well.
    const QString valueNode = m_valueNodes.value(name);
    if (!valueNode.isEmpty() && valueNode != name) {
        // std::unique drops only neighbouring duplicates, so the merged list has to be sorted
        // first.
        result += m_links.InvalidatedBy(valueNode);
        std::sort(result.begin(), result.end());
        result.erase(std::unique(result.begin(), result.end()), result.end());
    }
    // The length is fixed before twins are appended, so the loop does not go on to look up the
    // twins of twins.
    const int direct = result.size();
    for (int i = 0; i < direct; ++i) {
        const auto twin = m_twins.constFind(result.at(i));
        if (twin != m_twins.constEnd())
            result.append(twin.value());
    }
    const auto ownTwin = m_twins.constFind(name);
    if (ownTwin != m_twins.constEnd())
        result.append(ownTwin.value());
    // Features sharing one of its variables (not the variables themselves).
    QStringList variables = m_links.Variables(name);
    variables.removeDuplicates();
    if (!variables.isEmpty()) {
        const QSet<QString> own(variables.begin(), variables.end());
        for (const QString& sharing : m_links.SharingVariables(variables)) {
            if (!own.contains(sharing))
                result.append(sharing);
        }
    }
    result.append(m_selectors.value(name));
    // Start and stop always bring each other along, whatever the XML says; the packet size names
    // below are paired the same way. Repeats are harmless because of the final pass.
    if (name == QLatin1String("AcquisitionStart") || name == QLatin1String("AcquisitionStop"))
        result << QStringLiteral("AcquisitionStop") << QStringLiteral("AcquisitionStart");
    if (name == QLatin1String("DeviceStreamChannelPacketSize") || name == QLatin1String("GevSCPSPacketSize"))
        result << QStringLiteral("GevSCPSPacketSize") << QStringLiteral("DeviceStreamChannelPacketSize");
    // The feature itself is always in the list, at the end if nothing above has added it.
    if (!result.contains(name))
        result.append(name);
    // Once each, in the order found.
    QStringList unique;
    QSet<QString> seen;
    // A, B, A, C becomes A, B, C: the set answers the membership test while the list keeps the
    // order.
    for (const QString& n : result) {
        if (!seen.contains(n)) {
            seen.insert(n);
            unique.append(n);
        }
    }
    return unique;
}
